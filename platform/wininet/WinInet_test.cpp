/*
 * Tests the WinInet HTTP client calls against loopback servers that record each request they
 * receive and answer with a reply built by each test's lambda. The Client helper holds the
 * session, connection and request handles. A test opens a request through it, sends it, queries
 * the reply's headers and reads the body, then compares with what the server recorded. The tests
 * cover GET and POST bodies, streamed uploads, oversized header blocks, cut and unbounded bodies,
 * error codes, deadlines and caller aborts, TLS and certificate trust. The trusted CA file setting
 * is cleared again before the last test returns.
 */
#include "platform/wininet/WinInet.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/win32/OsError.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TlsTestServer.h"

using testing_support::HttpReply;
using testing_support::HttpRequestRecord;
using testing_support::LoopbackHttpServer;
using testing_support::MakeLoopbackHttpsServer;
using testing_support::MakeTestCertificate;

namespace {

// Session and connection handles closed in the right order.
struct Client {
  // The user agent given here is what the first test expects the server to see as User-Agent.
  // Neither handle is checked here; a failed open shows up when Open returns null.
  explicit Client(unsigned short port, DWORD flags = 0) {
    session = InternetOpenA("OrvalenTest", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    connection = InternetConnectA(session, "127.0.0.1", port, nullptr, nullptr, INTERNET_SERVICE_HTTP, flags, 0);
  }
  // Handles are closed in reverse order of creation. request may be null, for instance after every
  // Open failed.
  ~Client() {
    if (request) InternetCloseHandle(request);
    InternetCloseHandle(connection);
    InternetCloseHandle(session);
  }
  // The new handle overwrites request without closing the old one, so a caller reusing the Client
  // closes the earlier request first.
  HINTERNET Open(const char* verb, const char* path) {
    request = HttpOpenRequestA(connection, verb, path, "HTTP/1.1", nullptr, nullptr, 0, 0);
    return request;
  }
  // Reads the body in pieces of `piece`; false when a read failed.
  bool ReadAll(std::string* body, DWORD piece = 1023) {
    // piece must stay at or below the 70000 bytes of buf.
    char buf[70000];
    for (;;) {
      DWORD n = 0;
      if (!InternetReadFile(request, buf, piece, &n)) return false;
      // A successful read of zero bytes ends the body; on a failed read the caller keeps whatever
      // was appended before it.
      if (n == 0) return true;
      body->append(buf, n);
    }
  }
  std::string Query(DWORD level) {
    char buf[4096];
    DWORD len = sizeof(buf);
    // On failure the caller can read GetLastError right after this returns. On success len is the
    // count of characters written, so the string holds no terminator.
    if (!HttpQueryInfoA(request, level, buf, &len, nullptr)) return "<none>";
    return std::string(buf, len);
  }
  HINTERNET session = nullptr;
  HINTERNET connection = nullptr;
  HINTERNET request = nullptr;
};

// Builds a repeatable text in which the i / 251 term shifts the 26-letter cycle every 251
// characters, so a misplaced chunk shows as a mismatch: i = 0 gives 'a', i = 1 gives 'h', and i =
// 251 gives 'q' where the cycle alone would give 'p'.
std::string Pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = char('a' + (i * 7 + i / 251) % 26);
  return s;
}

TEST(WinInet, GetReplyStatusHeadersAndBody) {
  const std::string big = Pattern(200000);  // more than the client buffers before pausing
  LoopbackHttpServer server([&](const HttpRequestRecord& r) {
    HttpReply reply;
    reply.headers = {{"Content-Type", "text/xml"}, {"X-AnswerFromSite", "orvalen"}};
    reply.body = r.path == "/big" ? big : "hello";
    return reply;
  });
  ASSERT_TRUE(server.Ok());
  Client c(server.Port());
  ASSERT_NE(c.Open("GET", "/big"), nullptr);
  // A length of DWORD(-1) tells the call that the header text is null-terminated.
  ASSERT_TRUE(HttpAddRequestHeadersA(c.request, "Accept: */*", DWORD(-1), HTTP_ADDREQ_FLAG_ADD));
  ASSERT_TRUE(HttpSendRequestA(c.request, nullptr, 0, nullptr, 0));
  // Query returns header text, so even numbers are compared as strings.
  EXPECT_EQ(c.Query(HTTP_QUERY_STATUS_CODE), "200");
  EXPECT_EQ(c.Query(HTTP_QUERY_CONTENT_LENGTH), "200000");
  EXPECT_EQ(c.Query(HTTP_QUERY_CONTENT_TYPE), "text/xml");
  const std::string raw = c.Query(HTTP_QUERY_RAW_HEADERS_CRLF);
  // rfind at position 0 checks that the raw block starts with the status line.
  EXPECT_EQ(raw.rfind("HTTP/1.1 200", 0), 0u) << raw;
  EXPECT_NE(raw.find("\r\nX-AnswerFromSite: orvalen\r\n"), std::string::npos) << raw;
  std::string body;
  ASSERT_TRUE(c.ReadAll(&body, 1023));
  EXPECT_EQ(body, big);
  const auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].HeaderValue("Accept"), "*/*");
  EXPECT_EQ(reqs[0].HeaderValue("User-Agent"), "OrvalenTest");

  // A second request on the same connection handle.
  InternetCloseHandle(c.request);
  // The /big request was closed just above, because Open overwrites c.request.
  ASSERT_NE(c.Open("GET", "/small"), nullptr);
  ASSERT_TRUE(HttpSendRequestA(c.request, nullptr, 0, nullptr, 0));
  body.clear();
  ASSERT_TRUE(c.ReadAll(&body));
  EXPECT_EQ(body, "hello");
}

TEST(WinInet, PostBodyAndStreamedBody) {
  LoopbackHttpServer server([](const HttpRequestRecord&) { return HttpReply{}; });
  ASSERT_TRUE(server.Ok());
  {
    // Each block has its own Client, so its handles are closed before the next block starts.
    Client c(server.Port());
    ASSERT_NE(c.Open("POST", "/form"), nullptr);
    // The optional body is passed with its length, 8 bytes.
    ASSERT_TRUE(HttpSendRequestA(c.request, nullptr, 0, "a=1&&b=2", 8));
  }
  {
    Client c(server.Port());
    ASSERT_NE(c.Open("POST", "/stream"), nullptr);
    INTERNET_BUFFERSA in{};
    in.dwStructSize = sizeof(in);
    in.lpvBuffer = const_cast<char*>("first");
    in.dwBufferLength = 5;
    // The announced total is 16, the sum of the 5, 6 and 5 bytes sent; the server must see it as
    // Content-Length.
    in.dwBufferTotal = 5 + 6 + 5;
    // The headers and the first buffer go out here; the rest follows with InternetWriteFile, and
    // HttpEndRequestA finishes the request.
    ASSERT_TRUE(HttpSendRequestExA(c.request, &in, nullptr, 0, 0));
    DWORD written = 0;
    ASSERT_TRUE(InternetWriteFile(c.request, "second", 6, &written));
    EXPECT_EQ(written, 6u);
    ASSERT_TRUE(InternetWriteFile(c.request, "third", 5, &written));
    // More than announced is refused rather than sent as a broken request.
    EXPECT_FALSE(InternetWriteFile(c.request, "x", 1, &written));
    // After the refused extra byte the request still ends with exactly the 16 announced bytes.
    ASSERT_TRUE(HttpEndRequestA(c.request, nullptr, 0, 0));
  }
  {
    Client c(server.Port());
    ASSERT_NE(c.Open("POST", "/short"), nullptr);
    INTERNET_BUFFERSA in{};
    in.dwStructSize = sizeof(in);
    in.lpvBuffer = const_cast<char*>("abc");
    in.dwBufferLength = 3;
    // Announces 10 bytes but supplies only 3.
    in.dwBufferTotal = 10;
    ASSERT_TRUE(HttpSendRequestExA(c.request, &in, nullptr, 0, 0));
    EXPECT_FALSE(HttpEndRequestA(c.request, nullptr, 0, 0));  // fewer bytes than announced
  }
  const auto reqs = server.Requests();
  // Only /form and /stream are recorded; the short POST is not among them.
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].path, "/form");
  EXPECT_EQ(reqs[0].body, "a=1&&b=2");
  EXPECT_EQ(reqs[1].body, "firstsecondthird");
  EXPECT_EQ(reqs[1].HeaderValue("Content-Length"), "16");
  EXPECT_EQ(sizeof(INTERNET_BUFFERSA), 56u);
}

TEST(WinInet, LongHeaderBlockIsQueriedWhole) {
  LoopbackHttpServer server([](const HttpRequestRecord&) {
    HttpReply reply;
    // The 3000-byte header pushes the raw header block past the 1024-byte buffer below.
    reply.headers = {{"X-Padding", std::string(3000, 'p')}, {"X-AnswerFromSite", "orvalen"}};
    return reply;
  });
  ASSERT_TRUE(server.Ok());
  Client c(server.Port());
  ASSERT_NE(c.Open("GET", "/"), nullptr);
  ASSERT_TRUE(HttpSendRequestA(c.request, nullptr, 0, nullptr, 0));
  char small[1024];
  DWORD len = sizeof(small);
  // When the buffer is too small, the call fails and stores the size it needs in len.
  EXPECT_FALSE(HttpQueryInfoA(c.request, HTTP_QUERY_RAW_HEADERS_CRLF, small, &len, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  ASSERT_GT(len, 3000u);
  std::string whole(len, '\0');
  // whole is sized from that length; after success len holds the count written, and resize trims
  // the string to it.
  ASSERT_TRUE(HttpQueryInfoA(c.request, HTTP_QUERY_RAW_HEADERS_CRLF, whole.data(), &len, nullptr));
  whole.resize(len);
  EXPECT_NE(whole.find("X-AnswerFromSite: orvalen\r\n"), std::string::npos);
}

TEST(WinInet, FailuresAreReported) {
  // A body cut short of its Content-Length fails the last read.
  LoopbackHttpServer server([](const HttpRequestRecord& r) {
    HttpReply reply;
    reply.body = std::string(5000, 'z');
    // /cut sends 3000 of its 5000 bytes; per its test below, /nolength carries no Content-Length.
    if (r.path == "/cut") reply.sendOnly = 3000;
    if (r.path == "/nolength") reply.contentLength = -2;
    if (r.path == "/missing") reply.status = 404;
    return reply;
  });
  ASSERT_TRUE(server.Ok());
  {
    Client c(server.Port());
    ASSERT_NE(c.Open("GET", "/cut"), nullptr);
    ASSERT_TRUE(HttpSendRequestA(c.request, nullptr, 0, nullptr, 0));
    std::string body;
    EXPECT_FALSE(c.ReadAll(&body));
    // The failed read still leaves the 3000 delivered bytes in body.
    EXPECT_EQ(body.size(), 3000u);
  }
  {
    // Without Content-Length the body ends with the connection.
    Client c(server.Port());
    ASSERT_NE(c.Open("GET", "/nolength"), nullptr);
    ASSERT_TRUE(HttpSendRequestA(c.request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(c.Query(HTTP_QUERY_CONTENT_LENGTH), "<none>");
    EXPECT_EQ(GetLastError(), ERROR_HTTP_HEADER_NOT_FOUND);
    std::string body;
    EXPECT_TRUE(c.ReadAll(&body));
    EXPECT_EQ(body.size(), 5000u);
  }
  {
    Client c(server.Port());
    ASSERT_NE(c.Open("GET", "/missing"), nullptr);
    ASSERT_TRUE(HttpSendRequestA(c.request, nullptr, 0, nullptr, 0));
    // A 404 reply is not a send failure; the status is read like any other.
    EXPECT_EQ(c.Query(HTTP_QUERY_STATUS_CODE), "404");
  }
  {
    // Paths that could smuggle a second request line are refused.
    Client c(server.Port());
    // Each refused Open returns null and stores that null in c.request.
    EXPECT_EQ(c.Open("GET", "/a b"), nullptr);
    EXPECT_EQ(c.Open("GET", "/a\r\nHost: x"), nullptr);
    EXPECT_EQ(c.Open("GET", "relative"), nullptr);
    c.request = nullptr;
  }
  {
    // Nobody listens on the port of a closed server.
    unsigned short port;
    {
      LoopbackHttpServer gone([](const HttpRequestRecord&) { return HttpReply{}; });
      // gone is destroyed at the end of this scope, so its port has no listener when the Client
      // below connects.
      port = gone.Port();
    }
    Client c(port);
    // Opening the request succeeds; the refused connection only shows when the request is sent.
    ASSERT_NE(c.Open("GET", "/"), nullptr);
    EXPECT_FALSE(HttpSendRequestA(c.request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_CANNOT_CONNECT);
  }
}

TEST(WinInet, ADrippingServerMeetsTheDeadlineOrTheCallersAbort) {
  // Two bytes a second pass every silence time-out, for ever.
  LoopbackHttpServer server([](const HttpRequestRecord&) {
    HttpReply reply;
    // At 2 bytes each 500 ms, 1 MiB would take 262144 seconds, so only the deadline or the abort
    // can end the read.
    reply.body = std::string(1 << 20, 'd');
    reply.pieceSize = 2;
    reply.pieceDelayMs = 500;
    return reply;
  });
  ASSERT_TRUE(server.Ok());
  {
    Client c(server.Port());
    // 1500 ms at 4 bytes a second lets only about 6 bytes arrive, well under the 1000 checked
    // below.
    DWORD ms = 1500;
    ASSERT_TRUE(InternetSetOptionA(c.session, INTERNET_OPTION_REQUEST_DEADLINE, &ms, sizeof(ms)));
    InternetCloseHandle(c.connection);  // made again: options pass down when handles are made
    // The connection is opened again after the session option is set, so that it takes the new
    // deadline.
    c.connection = InternetConnectA(c.session, "127.0.0.1", server.Port(), nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    ASSERT_NE(c.Open("GET", "/"), nullptr);
    ASSERT_TRUE(HttpSendRequestA(c.request, nullptr, 0, nullptr, 0));
    std::string body;
    EXPECT_FALSE(c.ReadAll(&body));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_TIMEOUT);
    EXPECT_LT(body.size(), 1000u);
  }
  {
    Client c(server.Port());
    std::atomic<bool> stop{false};
    // The callback gets &stop as its context and reports an abort once the flag is set.
    INTERNET_ABORT_CHECK check{[](void* flag) { return static_cast<std::atomic<bool>*>(flag)->load(); }, &stop};
    // Set on the connection before Open, so the request made from it takes the check.
    ASSERT_TRUE(InternetSetOptionA(c.connection, INTERNET_OPTION_ABORT_CHECK, &check, sizeof(check)));
    ASSERT_NE(c.Open("GET", "/"), nullptr);
    ASSERT_TRUE(HttpSendRequestA(c.request, nullptr, 0, nullptr, 0));
    // The flag is raised 1200 ms in, while ReadAll is blocked on the slow body.
    std::thread stopper([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(1200));
      stop = true;
    });
    std::string body;
    EXPECT_FALSE(c.ReadAll(&body));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_OPERATION_CANCELLED);
    // Joined before the block ends, because the thread refers to stop, which lives on this stack.
    stopper.join();
    // n starts at 1 so the check below shows that the failed read sets it to 0.
    DWORD n = 1;
    char b[4];
    EXPECT_FALSE(InternetReadFile(c.request, b, sizeof b, &n)) << "an abandoned request stays failed";
    EXPECT_EQ(n, 0u);
  }
}

TEST(WinInet, SecureConnectionsUseTls) {
  // A plain HTTP server cannot complete a TLS handshake: an https request to
  // it must fail, never fall back to plain text.
  LoopbackHttpServer server([](const HttpRequestRecord&) { return HttpReply{}; });
  ASSERT_TRUE(server.Ok());
  Client c(server.Port(), INTERNET_FLAG_SECURE);
  DWORD ms = 1000;  // the handshake never completes; do not wait long for it
  // Set on the connection before Open, so the request made from it takes the short timeout.
  ASSERT_TRUE(InternetSetOptionA(c.connection, INTERNET_OPTION_CONNECT_TIMEOUT, &ms, sizeof(ms)));
  ASSERT_NE(c.Open("GET", "/"), nullptr);
  EXPECT_FALSE(HttpSendRequestA(c.request, nullptr, 0, nullptr, 0));
  // The handshake never completed, so the server recorded no request.
  EXPECT_TRUE(server.Requests().empty());
}

// A certificate the system does not know is refused; the same server is
// reached once its certificate is the trusted authority, and again refused
// when the setting is cleared.
TEST(WinInet, CertificatesAreVerifiedAgainstTheTrustedAuthorities) {
  TempDir dir;
  ASSERT_TRUE(MakeTestCertificate(dir, "server"));
  std::unique_ptr<LoopbackHttpServer> server = MakeLoopbackHttpsServer(dir, "server", [](const HttpRequestRecord&) {
    HttpReply reply;
    reply.body = "over tls";
    return reply;
  });
  ASSERT_TRUE(server && server->Ok());
  // Each call makes a fresh Client and returns 0 on success, or the last error of the step that
  // failed.
  const auto get = [&](std::string* body) {
    Client c(server->Port(), INTERNET_FLAG_SECURE);
    if (!c.Open("GET", "/") || !HttpSendRequestA(c.request, nullptr, 0, nullptr, 0)) return GetLastError();
    return c.ReadAll(body) ? DWORD(0) : GetLastError();
  };
  std::string body;
  EXPECT_EQ(get(&body), ERROR_INTERNET_SEC_CERT_ERRORS);
  // The server's own certificate file is named as the trusted authority.
  InternetSetTrustedCaFile(dir.File("server.pem").c_str());
  EXPECT_EQ(get(&body), 0u);
  EXPECT_EQ(body, "over tls");
  // Passing nullptr clears the setting.
  InternetSetTrustedCaFile(nullptr);
  EXPECT_EQ(get(&body), ERROR_INTERNET_SEC_CERT_ERRORS);
  // A certificate made for another name is refused even when trusted.
  ASSERT_TRUE(MakeTestCertificate(dir, "other", "127.0.0.2"));
  InternetSetTrustedCaFile(dir.File("other.pem").c_str());
  std::unique_ptr<LoopbackHttpServer> misnamed = MakeLoopbackHttpsServer(dir, "other", [](const HttpRequestRecord&) {
    return HttpReply{};
  });
  ASSERT_TRUE(misnamed && misnamed->Ok());
  Client c(misnamed->Port(), INTERNET_FLAG_SECURE);
  ASSERT_NE(c.Open("GET", "/"), nullptr);
  EXPECT_FALSE(HttpSendRequestA(c.request, nullptr, 0, nullptr, 0));
  EXPECT_TRUE(misnamed->Requests().empty());
  // The setting is cleared again so that later tests start without a trusted CA file.
  InternetSetTrustedCaFile(nullptr);
}

}  // namespace
