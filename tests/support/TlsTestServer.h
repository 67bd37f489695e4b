// HTTPS for the loopback test server: a certificate for 127.0.0.1 made at
// test time by the openssl program (self-signed, trusted only by the test
// that hands it to InternetSetTrustedCaFile), and TLS sessions on the
// server's accepted connections. Tests that use it link OpenSSL::SSL.
#pragma once

#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempDir.h"

namespace testing_support {

// A key and a certificate for `host` (an IP address, the loopback
// server's) in `dir`: "<name>.key" and "<name>.pem". False when openssl
// failed.
inline bool MakeTestCertificate(const TempDir& dir, const std::string& name, const std::string& host = "127.0.0.1") {
  const std::string key = dir.File(name + ".key"), cert = dir.File(name + ".pem");
  const std::vector<std::string> args = {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                                         "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key, "-out", cert,
                                         "-days", "2", "-subj", "/CN=" + host, "-addext",
                                         "subjectAltName=IP:" + host};
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 2);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One TLS session over an accepted connection; the handshake runs in the
// constructor (bounded, so a client that never speaks TLS cannot hold the
// server's worker).
class TlsHttpConnection : public HttpConnection {
 public:
  TlsHttpConnection(int fd, SSL_CTX* context) : HttpConnection(fd), m_ssl(SSL_new(context)) {
    // OpenSSL writes with write(), not send(MSG_NOSIGNAL): a client that
    // went away must fail this worker's write, not end the test program.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    timeval limit{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    m_ok = m_ssl && SSL_set_fd(m_ssl, fd) == 1 && SSL_accept(m_ssl) == 1;
    timeval none{0, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &none, sizeof(none));
  }
  ~TlsHttpConnection() override {
    if (m_ssl && m_ok) SSL_shutdown(m_ssl);
    SSL_free(m_ssl);
  }
  bool Ok() const override { return m_ok; }
  ssize_t Recv(char* p, std::size_t n) override {
    const int got = SSL_read(m_ssl, p, int(n));
    return got > 0 ? got : -1;
  }
  ssize_t Send(const char* p, std::size_t n) override {
    const int put = SSL_write(m_ssl, p, int(n));
    return put > 0 ? put : -1;
  }
  bool Buffered() const override { return SSL_pending(m_ssl) > 0; }

 private:
  SSL* m_ssl;
  bool m_ok = false;
};

// An HTTPS loopback server serving with the key and certificate `name`
// made by MakeTestCertificate in `dir` (its Url gives https addresses);
// null when they cannot be loaded.
inline std::unique_ptr<LoopbackHttpServer> MakeLoopbackHttpsServer(const TempDir& dir, const std::string& name,
                                                                   LoopbackHttpServer::Handler handler) {
  std::shared_ptr<SSL_CTX> context(SSL_CTX_new(TLS_server_method()), SSL_CTX_free);
  if (!context ||
      SSL_CTX_use_certificate_file(context.get(), dir.File(name + ".pem").c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_use_PrivateKey_file(context.get(), dir.File(name + ".key").c_str(), SSL_FILETYPE_PEM) != 1)
    return nullptr;
  return std::make_unique<LoopbackHttpServer>(
      std::move(handler), "127.0.0.1",
      [context](int fd) -> std::unique_ptr<HttpConnection> {
        return std::make_unique<TlsHttpConnection>(fd, context.get());
      },
      "https");
}

}  // namespace testing_support
