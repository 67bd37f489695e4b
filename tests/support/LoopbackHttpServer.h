// A scripted HTTP/1.1 server for tests, on a loopback address and a port the
// system chooses. Each request is recorded and answered by the test's
// handler; replies can be cut short, sent slowly, or carry any header.
// Header-only so that the tests of every folder can use it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testing_support {

struct HttpRequestRecord {
  std::string method;
  std::string path;
  std::string headers;  // the header lines as received
  std::string body;
  std::string HeaderValue(const std::string& name) const {
    std::size_t pos = 0;
    while ((pos = headers.find('\n', pos)) != std::string::npos) {
      ++pos;
      if (strncasecmp(headers.c_str() + pos, (name + ":").c_str(), name.size() + 1) == 0) {
        std::size_t v = pos + name.size() + 1;
        while (v < headers.size() && headers[v] == ' ') ++v;
        const std::size_t end = headers.find_first_of("\r\n", v);
        return headers.substr(v, end - v);
      }
    }
    return std::string();
  }
};

struct HttpReply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // Content-Length announced; -1: the body's length; -2: none (the body
  // ends when the connection closes).
  long long contentLength = -1;
  // Bytes of the body actually sent before closing (-1: all).
  long long sendOnly = -1;
  // Sent in pieces of this size with a pause between them (0: at once).
  std::size_t pieceSize = 0;
  int pieceDelayMs = 0;
  bool close = false;  // close the connection after this reply
};

// The byte stream of one accepted connection: plain by default; a TLS
// server (tests/support/TlsTestServer.h) puts its session in between.
class HttpConnection {
 public:
  explicit HttpConnection(int fd) : m_fd(fd) {}
  virtual ~HttpConnection() { close(m_fd); }
  int Fd() const { return m_fd; }
  // False when the connection cannot be used (a failed handshake).
  virtual bool Ok() const { return true; }
  virtual ssize_t Recv(char* p, std::size_t n) { return recv(m_fd, p, n, 0); }
  virtual ssize_t Send(const char* p, std::size_t n) { return send(m_fd, p, n, MSG_NOSIGNAL); }
  // Bytes already received and decoded but not yet read.
  virtual bool Buffered() const { return false; }

 private:
  int m_fd;
};

class LoopbackHttpServer {
 public:
  using Handler = std::function<HttpReply(const HttpRequestRecord&)>;
  using ConnectionFactory = std::function<std::unique_ptr<HttpConnection>(int fd)>;

  explicit LoopbackHttpServer(Handler handler, const char* address = "127.0.0.1", ConnectionFactory factory = nullptr,
                              const char* scheme = "http")
      : m_handler(std::move(handler)), m_factory(std::move(factory)), m_scheme(scheme) {
    m_listen = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = 0;
    inet_pton(AF_INET, address, &addr.sin_addr);
    if (bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || listen(m_listen, 16) != 0) {
      close(m_listen);
      m_listen = -1;
      return;
    }
    socklen_t len = sizeof(addr);
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    m_address = address;
    m_acceptor = std::thread([this] { AcceptLoop(); });
  }

  ~LoopbackHttpServer() {
    m_stop = true;
    if (m_acceptor.joinable()) m_acceptor.join();
    std::vector<std::thread> workers;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      workers.swap(m_workers);
    }
    for (auto& t : workers) t.join();
    if (m_listen >= 0) close(m_listen);
  }

  bool Ok() const { return m_listen >= 0; }
  unsigned short Port() const { return m_port; }
  std::string Url(const std::string& path) const {
    return m_scheme + "://" + m_address + ":" + std::to_string(m_port) + path;
  }
  std::vector<HttpRequestRecord> Requests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
  }
  int Connections() const { return m_connections; }

 private:
  void AcceptLoop() {
    while (!m_stop) {
      pollfd p{m_listen, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const int fd = accept(m_listen, nullptr, nullptr);
      if (fd < 0) continue;
      ++m_connections;
      std::lock_guard<std::mutex> lock(m_mutex);
      m_workers.emplace_back([this, fd] { Serve(fd); });
    }
  }

  // Reads until `buf` holds `want` bytes; false when the peer closed or the
  // server stops.
  bool Fill(HttpConnection& c, std::string& buf, std::size_t want) {
    char chunk[4096];
    while (buf.size() < want) {
      pollfd p{c.Fd(), POLLIN, 0};
      if (m_stop) return false;
      if (!c.Buffered() && poll(&p, 1, 50) <= 0) continue;
      const ssize_t n = c.Recv(chunk, sizeof(chunk));
      if (n <= 0) return false;
      buf.append(chunk, std::size_t(n));
    }
    return true;
  }

  bool SendAll(HttpConnection& c, const char* p, std::size_t n) {
    while (n > 0) {
      const ssize_t w = c.Send(p, n);
      if (w <= 0) return false;
      p += w;
      n -= std::size_t(w);
    }
    return true;
  }

  void Serve(int fd) {
    const std::unique_ptr<HttpConnection> connection = m_factory ? m_factory(fd) : std::make_unique<HttpConnection>(fd);
    if (connection->Ok()) Exchange(*connection);
  }

  void Exchange(HttpConnection& c) {
    std::string buf;
    for (;;) {
      std::size_t end;
      while ((end = buf.find("\r\n\r\n")) == std::string::npos) {
        if (!Fill(c, buf, buf.size() + 1)) return;
      }
      HttpRequestRecord req;
      const std::string head = buf.substr(0, end + 2);
      buf.erase(0, end + 4);
      const std::size_t sp1 = head.find(' ');
      const std::size_t sp2 = head.find(' ', sp1 + 1);
      req.method = head.substr(0, sp1);
      req.path = head.substr(sp1 + 1, sp2 - sp1 - 1);
      req.headers = head;
      const std::string length = req.HeaderValue("Content-Length");
      const std::size_t bodyLen = length.empty() ? 0 : std::stoul(length);
      if (!Fill(c, buf, bodyLen)) return;
      req.body = buf.substr(0, bodyLen);
      buf.erase(0, bodyLen);
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(req);
      }
      const HttpReply reply = m_handler(req);
      std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " Status\r\n";
      for (const auto& h : reply.headers) out += h.first + ": " + h.second + "\r\n";
      if (reply.contentLength != -2) {
        const long long announced = reply.contentLength == -1 ? (long long)reply.body.size() : reply.contentLength;
        out += "Content-Length: " + std::to_string(announced) + "\r\n";
      }
      const bool closeAfter = reply.close || reply.contentLength == -2 || reply.sendOnly >= 0;
      if (closeAfter) out += "Connection: close\r\n";
      out += "\r\n";
      if (!SendAll(c, out.data(), out.size())) break;
      std::size_t bodyBytes = reply.body.size();
      if (reply.sendOnly >= 0 && std::size_t(reply.sendOnly) < bodyBytes) bodyBytes = std::size_t(reply.sendOnly);
      if (req.method == "HEAD") bodyBytes = 0;
      const std::size_t piece = reply.pieceSize ? reply.pieceSize : (bodyBytes ? bodyBytes : 1);
      bool ok = true;
      for (std::size_t pos = 0; pos < bodyBytes && ok && !m_stop; pos += piece) {
        if (pos > 0 && reply.pieceDelayMs) std::this_thread::sleep_for(std::chrono::milliseconds(reply.pieceDelayMs));
        ok = SendAll(c, reply.body.data() + pos, std::min(piece, bodyBytes - pos));
      }
      if (!ok || closeAfter || m_stop) break;
    }
  }

  Handler m_handler;
  ConnectionFactory m_factory;
  std::string m_scheme;
  int m_listen = -1;
  unsigned short m_port = 0;
  std::string m_address;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_connections{0};
  std::thread m_acceptor;
  mutable std::mutex m_mutex;
  std::vector<std::thread> m_workers;
  std::vector<HttpRequestRecord> m_requests;
};

}  // namespace testing_support
