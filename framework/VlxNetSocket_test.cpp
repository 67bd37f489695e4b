/*
 * Exercises VlxNetSocket and DownloadFileWithMd5 against a LoopbackHttpServer whose handler
 * chooses a reply by request path. RecordingProgress keeps every fraction passed to OnProgress,
 * and once cancelAfter pieces have been counted it answers IsCancelled with nonzero. The NetTest
 * fixture initialises a VlxNetManager and, for each test, creates a temporary directory with a
 * target path inside it, removing both afterwards. The tests check return codes, received bytes,
 * whether the target file exists and the requests the server recorded.
 */
#include "framework/VlxNetSocket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "framework/VlxFileManagerWINAPI.h"
#include "framework/VlxMd5.h"
#include "framework/VlxMemoryContainer.h"
#include "framework/VlxNetDownload.h"
#include "framework/VlxNetManager.h"
#include "tests/support/LoopbackHttpServer.h"

using testing_support::HttpReply;
using testing_support::HttpRequestRecord;
using testing_support::LoopbackHttpServer;

namespace {

struct RecordingProgress : VlxNetSocketCallback {
  void OnProgress(float f) override { progress.push_back(f); }
  // With cancelAfter 0 it cancels at once, with 10 after the tenth progress call, and with -1
  // never.
  int IsCancelled() override { return cancelAfter >= 0 && int(progress.size()) >= cancelAfter; }
  std::vector<float> progress;
  int cancelAfter = -1;  // cancel once this many pieces arrived
};

std::string Body(std::size_t n) {
  std::string s(n, '\0');
  // Bytes vary with position, so a lost or doubled piece changes the text the tests compare.
  for (std::size_t i = 0; i < n; ++i) s[i] = char(i * 31 + i / 7);
  return s;
}

std::string DigestHex(const std::string& data) {
  char hex[33];
  Md5OfBytes(data.data(), data.size(), hex);
  return hex;
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class NetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(net.Init(), S_OK);
    // mkdtemp replaces XXXXXX with a unique name and creates the directory; a null result stops
    // the test.
    char tmpl[] = "/tmp/orvalen-net-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    target = dir + "/setup.bin";
  }
  void TearDown() override {
    std::remove(target.c_str());
    rmdir(dir.c_str());
  }
  VlxNetManager net{"OrvalenTest"};
  VlxFileManagerWINAPI files;
  std::string dir;
  std::string target;
};

TEST_F(NetTest, ReceiveReportsStatusHeadersAndProgress) {
  const std::string body = Body(5000);
  LoopbackHttpServer server([&](const HttpRequestRecord& r) {
    HttpReply reply;
    reply.body = body;
    reply.headers = {{"Content-Type", "text/xml; charset=utf-8"}};
    // /nolength is the path the second half of this test reads without an announced
    // Content-Length.
    if (r.path == "/nolength") reply.contentLength = -2;
    return reply;
  });
  ASSERT_TRUE(server.Ok());
  RecordingProgress cb;
  VlxNetSocket* socket = nullptr;
  ASSERT_EQ(net.CreateSocket(&socket, &cb), S_OK);
  ASSERT_EQ(socket->Connect("127.0.0.1", server.Port()), S_OK);
  ASSERT_EQ(socket->SendForm("/", "POST", "a=1", 3), S_OK);
  // One request at a time.
  EXPECT_EQ(socket->SendForm("/", "POST", "b=2", 3), E_FAIL);
  VlxMemoryContainer out;
  VlxNetSocket::ReplyStatus status;
  ASSERT_EQ(socket->Receive(&out, &status, nullptr), S_OK);
  EXPECT_EQ(status.statusCode, 200);
  EXPECT_STREQ(status.contentType, "text/xml; charset=utf-8");
  EXPECT_NE(status.rawHeaders.find("Content-Length: 5000\r\n"), std::string::npos);
  std::int32_t len = 0;
  const char* data = out.GetData(&len);
  EXPECT_EQ(std::string(data, len), body);
  // Each chunk is one ReadBody piece, and ReadBody never asks for more than 1,023 bytes.
  for (std::uint32_t i = 0; i < out.GetCount(); ++i) {
    std::uint32_t n = 0;
    out.GetChunk(i, &n);
    EXPECT_LE(n, 1023u);
  }
  ASSERT_FALSE(cb.progress.empty());
  // The last piece brings the count to 5,000 of the 5,000 announced bytes.
  EXPECT_FLOAT_EQ(cb.progress.back(), 1.0f);

  // Without Content-Length: the body still arrives, no progress is told.
  cb.progress.clear();
  ASSERT_EQ(socket->SendForm("/nolength", "GET", nullptr, 0), S_OK);
  VlxMemoryContainer out2;
  ASSERT_EQ(socket->Receive(&out2, nullptr, nullptr), S_OK);
  EXPECT_EQ(out2.GetLength(), 5000);
  EXPECT_TRUE(cb.progress.empty());
  socket->Release();
  const auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  // The form headers go with every request, the GET included.
  EXPECT_EQ(reqs[0].HeaderValue("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(reqs[0].HeaderValue("Cache-Control"), "no-cache");
  EXPECT_EQ(reqs[1].HeaderValue("Content-Type"), "application/x-www-form-urlencoded");
}

TEST_F(NetTest, CancelAndBrokenBodies) {
  LoopbackHttpServer server([](const HttpRequestRecord& r) {
    HttpReply reply;
    reply.body = Body(4000);
    if (r.path == "/cut") reply.sendOnly = 1500;
    return reply;
  });
  ASSERT_TRUE(server.Ok());
  RecordingProgress cancelNow;
  // Already cancelled, so Receive stops before the first piece and out stays empty.
  cancelNow.cancelAfter = 0;
  VlxNetSocket* socket = nullptr;
  ASSERT_EQ(net.CreateSocket(&socket, nullptr), S_OK);
  ASSERT_EQ(socket->Connect("127.0.0.1", server.Port()), S_OK);
  ASSERT_EQ(socket->SendForm("/", "GET", nullptr, 0), S_OK);
  VlxMemoryContainer out;
  EXPECT_EQ(socket->Receive(&out, nullptr, &cancelNow), E_ABORT);
  EXPECT_EQ(out.GetLength(), 0);
  // The socket is ready for the next request.
  ASSERT_EQ(socket->SendForm("/cut", "GET", nullptr, 0), S_OK);
  // The server stops after 1,500 of 4,000 bytes, so the body is incomplete.
  EXPECT_EQ(socket->Receive(&out, nullptr, nullptr), E_FAIL);
  EXPECT_EQ(socket->Receive(&out, nullptr, nullptr), E_FAIL);  // no request open
  socket->Release();

  // No service behind the port.
  unsigned short port;
  {
    // The server is destroyed at the end of this block, so nothing listens on its port. Connect
    // still succeeds because it sends nothing, and the send then fails.
    LoopbackHttpServer gone([](const HttpRequestRecord&) { return HttpReply{}; });
    port = gone.Port();
  }
  ASSERT_EQ(net.CreateSocket(&socket, nullptr), S_OK);
  ASSERT_EQ(socket->Connect("127.0.0.1", port), S_OK);
  EXPECT_EQ(socket->SendForm("/", "GET", nullptr, 0), E_FAIL);
  socket->Release();
  // A socket without connection sends nothing.
  ASSERT_EQ(net.CreateSocket(&socket, nullptr), S_OK);
  // Without Connect there is no connection handle for OpenRequest.
  EXPECT_EQ(socket->SendForm("/", "GET", nullptr, 0), E_FAIL);
  socket->Release();
}

TEST_F(NetTest, DownloadChecksDigestAndLeavesNoPartialFile) {
  const std::string installer = Body(70000);
  const std::string good = DigestHex(installer);
  LoopbackHttpServer server([&](const HttpRequestRecord& r) {
    HttpReply reply;
    reply.body = installer;
    if (r.path == "/cut") reply.sendOnly = 30000;
    if (r.path == "/missing") reply.status = 404;
    if (r.path == "/slow") {
      reply.pieceSize = 1000;
      reply.pieceDelayMs = 20;
    }
    return reply;
  });
  ASSERT_TRUE(server.Ok());
  const auto url = [&](const char* path) { return server.Url(path); };

  RecordingProgress cb;
  // One attempt with the right digest writes the whole body to target and reports progress up to
  // 1.0.
  EXPECT_EQ(DownloadFileWithMd5(&net, &files, url("/setup.bin").c_str(), target.c_str(), good.c_str(), 1, &cb), S_OK);
  EXPECT_EQ(ReadFile(target), installer);
  ASSERT_FALSE(cb.progress.empty());
  EXPECT_FLOAT_EQ(cb.progress.back(), 1.0f);
  std::remove(target.c_str());

  // A wrong digest: every attempt downloads, the file goes, NTE_BAD_HASH.
  const std::size_t before = server.Requests().size();
  EXPECT_EQ(DownloadFileWithMd5(&net, &files, url("/setup.bin").c_str(), target.c_str(),
                                "0123456789abcdef0123456789abcdef", 2, nullptr),
            NTE_BAD_HASH);
  EXPECT_FALSE(Exists(target));
  // The attempt count equals the number of requests the server sees.
  EXPECT_EQ(server.Requests().size(), before + 2);
  // The digest compares exactly: upper case is another text.
  std::string upper = good;
  for (auto& ch : upper) ch = char(toupper(ch));
  EXPECT_EQ(DownloadFileWithMd5(&net, &files, url("/setup.bin").c_str(), target.c_str(), upper.c_str(), 1, nullptr),
            NTE_BAD_HASH);

  // No digest: the transfer alone decides.
  EXPECT_EQ(DownloadFileWithMd5(&net, &files, url("/setup.bin").c_str(), target.c_str(), "", 1, nullptr), S_OK);
  EXPECT_TRUE(Exists(target));
  std::remove(target.c_str());

  // Zero attempts: nothing happens.
  EXPECT_EQ(DownloadFileWithMd5(&net, &files, url("/setup.bin").c_str(), target.c_str(), good.c_str(), 0, nullptr),
            S_OK);
  EXPECT_FALSE(Exists(target));

  const struct {
    const char* path;
    HRESULT hr;
  } failures[] = {{"/cut", E_FAIL}, {"/missing", E_FAIL}};
  for (const auto& f : failures) {
    EXPECT_EQ(DownloadFileWithMd5(&net, &files, url(f.path).c_str(), target.c_str(), nullptr, 1, nullptr), f.hr)
        << f.path;
    EXPECT_FALSE(Exists(target)) << f.path;
  }
  // An empty target path and an ftp URL fail as well.
  EXPECT_EQ(DownloadFileWithMd5(&net, &files, url("/x").c_str(), "", nullptr, 1, nullptr), E_FAIL);
  EXPECT_EQ(DownloadFileWithMd5(&net, &files, "ftp://127.0.0.1/x", target.c_str(), nullptr, 1, nullptr), E_FAIL);

  // A slow body cancelled halfway.
  RecordingProgress cancel;
  // Pieces of 1,000 bytes every 20 ms leave time to cancel midway. Ten pieces of at most 1,023
  // bytes are at most 10,230 of 70,000, about 0.15, well under 0.5.
  cancel.cancelAfter = 10;
  EXPECT_EQ(DownloadFileWithMd5(&net, &files, url("/slow").c_str(), target.c_str(), good.c_str(), 1, &cancel),
            E_ABORT);
  EXPECT_FALSE(Exists(target));
  EXPECT_LT(cancel.progress.back(), 0.5f);
  // Cancelled before it starts: nothing is fetched.
  const std::size_t count = server.Requests().size();
  // cancel already holds ten or more fractions, so it answers nonzero at once and the download
  // stops before any request reaches the server.
  EXPECT_EQ(DownloadFileWithMd5(&net, &files, url("/setup.bin").c_str(), target.c_str(), good.c_str(), 1, &cancel),
            E_ABORT);
  EXPECT_EQ(server.Requests().size(), count);
}

}  // namespace
