// Service replies come from the network: the bytes are sent as a server's
// whole reply on loopback and read the way the feedback client reads them
// (status, headers, the site marker, the body with its cap, chunked or not).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

#include "framework/VlxMemoryContainer.h"
#include "framework/VlxNetManager.h"
#include "framework/VlxNetService.h"
#include "framework/VlxNetSocket.h"

namespace {

struct Listener {
  Listener() {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // Port 0 in the zeroed address lets the kernel choose a free port, read back with getsockname;
    // without a listener no input can be tried, hence the abort.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      std::abort();
    port = ntohs(addr.sin_port);
  }
  int fd = -1;
  std::uint16_t port = 0;
};

// Answers one connection with `reply`, whatever the request was.
void ServeOnce(int listenFd, const std::string& reply) {
  pollfd p{listenFd, POLLIN, 0};
  // Waits at most five seconds, so a client that never connects cannot keep the join below waiting
  // forever.
  if (::poll(&p, 1, 5000) <= 0) return;
  const int c = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
  if (c < 0) return;
  std::string request;
  char buf[4096];
  // The request is read up to the end of its headers before replying, so the client's send is
  // consumed first.
  while (request.find("\r\n\r\n") == std::string::npos) {
    const ssize_t n = ::recv(c, buf, sizeof buf, 0);
    if (n <= 0) break;
    request.append(buf, static_cast<std::size_t>(n));
  }
  std::size_t at = 0;
  while (at < reply.size()) {
    // MSG_NOSIGNAL turns a client that already hung up into an error instead of SIGPIPE.
    const ssize_t n = ::send(c, reply.data() + at, reply.size() - at, MSG_NOSIGNAL);
    if (n <= 0) break;
    at += static_cast<std::size_t>(n);
  }
  ::shutdown(c, SHUT_WR);
  ::close(c);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Statics live across inputs: one listener and one initialized manager serve every run.
  static Listener listener;
  static VlxNetManager net("OrvalenFuzz");
  static const bool opened = SUCCEEDED(net.Init());
  if (!opened) std::abort();
  const std::string reply(reinterpret_cast<const char*>(data), size);
  // The server thread starts before Connect, and the listen backlog lets the connection wait until
  // accept.
  std::thread server(ServeOnce, listener.fd, reply);
  VlxNetSocket* socket = nullptr;
  if (SUCCEEDED(net.CreateSocket(&socket, nullptr)) && SUCCEEDED(socket->Connect("127.0.0.1", listener.port)) &&
      SUCCEEDED(socket->SendForm("/", "POST", "a=1", 3))) {
    VlxNetSocket::ReplyStatus status;
    VlxMemoryContainer body;
    if (SUCCEEDED(socket->Receive(&body, &status, nullptr, 1u << 20))) {
      // The 1 MiB cap passed to Receive must bound the body it fills.
      if (static_cast<std::uint32_t>(body.GetLength()) > (1u << 20)) __builtin_trap();
      // The result is discarded; only a crash inside the marker search over these headers would
      // surface.
      HasServiceMarker(status.rawHeaders, GetServiceSiteName());
    }
  }
  if (socket) socket->Release();
  // Joined every time: ServeOnce returns after serving or after its poll times out.
  server.join();
  return 0;
}
