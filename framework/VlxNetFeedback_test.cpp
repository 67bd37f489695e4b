/*
 * Drives VlxNetFeedback against loopback HTTP and HTTPS servers from the test support code, and
 * checks both what it posts and how it treats replies. FeedbackTest starts a server whose replies
 * come from a per-test Script, chosen by the form field "Query" and the request path, and points
 * the service endpoint at that server. TearDown restores "no service" and drops the test
 * certificate. Each exchange builds a fresh client, calls ConnectToService, then calls one of
 * SendBugReport, GetVersionsInfo, DownloadUpdate or Query. RecordingFeedback keeps every callback
 * it receives so the checks can read them afterwards.
 */
#include "framework/VlxNetFeedback.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "framework/VlxErrorLog.h"
#include "framework/VlxFileManagerWINAPI.h"
#include "framework/VlxMd5.h"
#include "framework/VlxMemoryContainer.h"
#include "framework/VlxNetDownload.h"
#include "framework/VlxNetManager.h"
#include "framework/VlxNetService.h"
#include "framework/XmlElementRef.h"
#include "tests/support/FeedbackService.h"
#include "platform/wininet/WinInet.h"
#include "tests/support/TempDir.h"
#include "tests/support/TlsTestServer.h"

using namespace testing_support;

namespace {

// Gives the digest as the 32 hex characters that the service's FileHash element carries; hex has
// room for those 32 and the terminator.
std::string Md5Hex(const std::string& data) {
  char hex[33];
  Md5OfBytes(data.data(), data.size(), hex);
  return hex;
}

// Records every callback. cancelAfter and targetResult let a test make the client stop a download
// or refuse a download target.
struct RecordingFeedback : VlxNetFeedbackCallback {
  void ParseVersionsInfo(XmlElementRef& versions) override {
    ++parsed;
    versionsName = versions.GetName();
    for (int i = 0; i < versions.GetChildCount(); ++i) {
      // GetChildAt walks element children only, so the comment and the stray text in the reply
      // yield no entries; the versions test expects two numbers.
      versionNumbers.push_back(versions.GetChildAt(i).GetChild("VersionNumber").GetText());
    }
  }
  void OnAutoUpdateDelay(int seconds) override { delays.push_back(seconds); }
  void OnDownloaded(const char* path, const char* version) override {
    downloadedPath = path;
    downloadedVersion = version;
  }
  void OnProgress(float f) override { progress.push_back(f); }
  // Becomes true once cancelAfter progress reports have arrived. For example, 3 stops the download
  // after its third report, and the default -1 never cancels.
  int IsCancelled() override { return cancelAfter >= 0 && int(progress.size()) >= cancelAfter; }
  HRESULT GetTargetPath(int kind, char path[512]) override {
    kinds.push_back(kind);
    // A failure code is returned before path is touched, so the client gets the code with no file
    // name.
    if (FAILED(targetResult)) return targetResult;
    std::snprintf(path, 512, "%s", target.c_str());
    return S_OK;
  }
  int parsed = 0;
  std::string versionsName;
  std::vector<std::string> versionNumbers;
  std::vector<int> delays;
  std::vector<float> progress;
  std::vector<int> kinds;
  std::string downloadedPath, downloadedVersion, target;
  HRESULT targetResult = S_OK;
  int cancelAfter = -1;
};

// The service: `script` answers each post by its query name and path.
class FeedbackTest : public ::testing::Test {
 protected:
  using Script = std::function<HttpReply(const std::string& query, const HttpRequestRecord&)>;

  // Every test needs an open session, because sockets are created from net.
  void SetUp() override { ASSERT_EQ(net.Init(), S_OK); }
  void TearDown() override {
    // The endpoint and CA file are process-wide settings, so later tests would otherwise reach a
    // stopped server or keep trusting this test's certificate.
    SetServiceEndpoint("", 0);
    InternetSetTrustedCaFile(nullptr);
  }

  void Serve(Script s) {
    script = std::move(s);
    server = std::make_unique<LoopbackHttpServer>([this](const HttpRequestRecord& r) {
      // The client posts a form, so routing goes by its "Query" field. The lambda reads script on
      // each request.
      return script(DecodeForm(r.body)["Query"], r);
    });
    ASSERT_TRUE(server->Ok());
    ASSERT_EQ(SetServiceEndpoint("127.0.0.1", server->Port()), S_OK);
  }
  // The service over https, with a certificate made for the test and
  // trusted by this test only.
  void ServeSecure(Script s) {
    ASSERT_TRUE(MakeTestCertificate(dir, "service"));
    // Only the certificate made for this test becomes acceptable to the client, which lets the
    // https checks run without a public certificate.
    InternetSetTrustedCaFile(dir.File("service.pem").c_str());
    script = std::move(s);
    server = MakeLoopbackHttpsServer(dir, "service", [this](const HttpRequestRecord& r) {
      return script(DecodeForm(r.body)["Query"], r);
    });
    ASSERT_TRUE(server && server->Ok());
    // Port 0 keeps the port written in the URL.
    ASSERT_EQ(SetServiceEndpoint(("https://127.0.0.1:" + std::to_string(server->Port())).c_str(), 0), S_OK);
  }
  // Adds the site marker header. The nomarker and othersite modes change the reply's last header,
  // which they take to be that marker.
  HttpReply Reply(const std::string& xml) { return ServiceReply(xml, GetServiceSiteName()); }

  // Every exchange uses the same identity, and the bug report test checks these fields in the
  // first post.
  VlxNetFeedback Client() { return VlxNetFeedback(&net, &files, "Orvalen", "1.0.0", "Russian", "client-7"); }

  VlxNetManager net{"OrvalenTest"};
  VlxFileManagerWINAPI files;
  Script script;
  std::unique_ptr<LoopbackHttpServer> server;
  TempDir dir;
};

TEST_F(FeedbackTest, BugReportFollowsRelativeRedirectAndStreamsReportAndLog) {
  Serve([this](const std::string& query, const HttpRequestRecord& r) {
    if (query == "GetPage_BugReport" && r.path == "/") {
      return Reply(Answer("OK", "Send_BugReport", "<RedirectPageType>Relative</RedirectPageType><Page>/bugs/submit</Page>"));
    }
    if (query == "Send_BugReport" && r.path == "/bugs/submit") return Reply(Answer("OK", ""));
    return Reply(Answer("FAIL", ""));
  });
  // Puts a line in the log, which the report post must carry after the report text.
  VLX_LOG(6, "a line of the log before the report");
  VlxMemoryContainer report;
  report.Append("Application:\t\tOrvalen 1.0.0\n");
  report.Append("ExceptionCode:\t\tAccessViolation\n");
  VlxNetFeedback client = Client();
  ASSERT_EQ(client.ConnectToService(), S_OK);
  ASSERT_EQ(client.SendBugReport(0xBEEF, &report), S_OK);

  const auto reqs = server->Requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].method, "POST");
  EXPECT_EQ(reqs[0].path, "/");
  EXPECT_EQ(reqs[1].path, "/bugs/submit");
  auto first = DecodeForm(reqs[0].body);
  EXPECT_EQ(first["ProgrammName"], "Orvalen");
  EXPECT_EQ(first["ProgrammVersion"], "1.0.0");
  EXPECT_EQ(first["ProgrammmLanguage"], "Russian");
  EXPECT_EQ(first["ClientIdentification"], "client-7");
  EXPECT_EQ(first["QueryVersion"], "1");
  // The bug address goes out as eight lowercase hex digits padded with zeros, so 0xBEEF becomes
  // "0000beef".
  EXPECT_EQ(first["BugAddress"], "0000beef");
  EXPECT_EQ(first.count("Report"), 0u);
  EXPECT_EQ(first.count("UpdateType"), 0u);
  // The second post carries the report, then the log, after "&&Report=".
  const std::string& body = reqs[1].body;
  const std::size_t at = body.find("&&Report=");
  ASSERT_NE(at, std::string::npos);
  // 9 is the length of "&&Report=". The tail starts at the report text.
  const std::string tail = body.substr(at + 9);
  // rfind with start position 0 finds the text only at position 0, so this is a prefix test.
  EXPECT_EQ(tail.rfind("Application:\t\tOrvalen 1.0.0\nExceptionCode:\t\tAccessViolation\n", 0), 0u) << tail;
  EXPECT_NE(tail.find("a line of the log before the report\n"), std::string::npos);
  // The streamed body must match its declared length byte for byte.
  EXPECT_EQ(reqs[1].HeaderValue("Content-Length"), std::to_string(body.size()));
  EXPECT_EQ(server->Connections(), 1);  // both posts on one connection
}

TEST_F(FeedbackTest, VersionsExchangeReportsDelayAndVersions) {
  bool withDelay = true;
  Serve([&](const std::string& query, const HttpRequestRecord&) {
    if (query == "GetPage_Update") {
      return Reply(Answer("OK", "Get_Update_ProgrammVersionsInfo",
                          "<RedirectPageType>Relative</RedirectPageType><Page>/update</Page>"));
    }
    // The comment and the stray "text" between Version elements check that only Version elements
    // count.
    std::string more = "<ProgrammVersionsInfo><!-- newest first --><Version><VersionNumber>1.2</VersionNumber>"
                       "</Version>text<Version><VersionNumber>\xD0\x92\xD0\xB5\xD1\x80\xD1\x81\xD0\xB8\xD1\x8F 1.1"
                       "</VersionNumber></Version></ProgrammVersionsInfo>";
    // With the delay element, OnAutoUpdateDelay gets 10. Without it, the delay callback is not
    // called, but ParseVersionsInfo still runs.
    if (withDelay) more += "<TimeBeforeStartAutomaticUpdate>10</TimeBeforeStartAutomaticUpdate>";
    return Reply(Answer("OK", "", withDelay ? more : ""));
  });
  {
    RecordingFeedback cb;
    VlxNetFeedback client = Client();
    ASSERT_EQ(client.ConnectToService(), S_OK);
    ASSERT_EQ(client.GetVersionsInfo(&cb), S_OK);
    EXPECT_EQ(cb.delays, std::vector<int>{10});
    EXPECT_EQ(cb.parsed, 1);
    // The second number reaches the callback as the single-byte code page 1251 form of the reply's
    // UTF-8 bytes, the same conversion the language field gets.
    EXPECT_EQ(cb.versionNumbers, (std::vector<std::string>{"1.2", "\xC2\xE5\xF0\xF1\xE8\xFF 1.1"}));
    auto form = DecodeForm(server->Requests().back().body);
    EXPECT_EQ(form["UpdateType"], "ProgrammVersionsInfo");
    EXPECT_EQ(form["Query"], "Get_Update_ProgrammVersionsInfo");
    EXPECT_EQ(server->Requests().back().path, "/update");
  }
  // The reply now has no ProgrammVersionsInfo element, and the callback still gets one element
  // with that name and no children.
  withDelay = false;
  {
    RecordingFeedback cb;
    VlxNetFeedback client = Client();
    ASSERT_EQ(client.ConnectToService(), S_OK);
    ASSERT_EQ(client.GetVersionsInfo(&cb), S_OK);
    EXPECT_TRUE(cb.delays.empty());
    EXPECT_EQ(cb.parsed, 1);
    EXPECT_EQ(cb.versionsName, "ProgrammVersionsInfo");
    EXPECT_TRUE(cb.versionNumbers.empty());
  }
}

// Each mode breaks a single part of an otherwise good two-step chain, and every such mode must end
// in E_FAIL.
TEST_F(FeedbackTest, RejectedRepliesAndBrokenChainsFail) {
  std::string mode;
  Serve([&](const std::string& query, const HttpRequestRecord&) {
    const std::string page = "<RedirectPageType>Relative</RedirectPageType><Page>/next</Page>";
    HttpReply ok = Reply(Answer("OK", "Get_Update_ProgrammVersionsInfo", page));
    // The second step normally ends the chain with an empty next query. In loop mode it points
    // back to the first query.
    if (query != "GetPage_Update") ok = Reply(Answer("OK", mode == "loop" ? "GetPage_Update" : ""));
    if (mode == "nomarker") ok.headers.pop_back();
    if (mode == "othersite") ok.headers.back().second = std::string(GetServiceSiteName()) + "x";
    if (mode == "status500") ok.status = 500;
    if (mode == "notxml") ok.body = "<html";
    if (mode == "result") ok = Reply(Answer("Error", "Get_Update_ProgrammVersionsInfo", page));
    if (mode == "redirecttype") ok = Reply(Answer("OK", "Get_Update_ProgrammVersionsInfo", "<RedirectPageType>Other</RedirectPageType>"));
    if (mode == "emptynext") ok = Reply(Answer("OK", "", page));
    if (mode == "unknownquery") ok = Reply(Answer("OK", "Do_Something", page));
    // The two queries call each other without end, so only the client's own bound can stop the
    // chain.
    if (mode == "loop") ok = Reply(Answer("OK", query == "GetPage_Update" ? "Get_Update_ProgrammVersionsInfo" : "GetPage_Update", page));
    return ok;
  });
  for (const char* m : {"nomarker", "othersite", "status500", "notxml", "result", "redirecttype", "emptynext",
                        "unknownquery", "loop"}) {
    mode = m;
    RecordingFeedback cb;
    VlxNetFeedback client = Client();
    ASSERT_EQ(client.ConnectToService(), S_OK) << m;
    EXPECT_EQ(client.GetVersionsInfo(&cb), E_FAIL) << m;
  }
  // The chain was cut at its bound, not run forever.
  EXPECT_LT(server->Requests().size(), 100u);
  // Each exchange needs its own Connect.
  mode = "";
  VlxNetFeedback client = Client();
  RecordingFeedback cb;
  // Without a Connect the exchange fails. After one completed exchange, a second exchange without
  // reconnecting also fails.
  EXPECT_EQ(client.GetVersionsInfo(&cb), E_FAIL);
  ASSERT_EQ(client.ConnectToService(), S_OK);
  EXPECT_EQ(client.GetVersionsInfo(&cb), S_OK);
  EXPECT_EQ(client.GetVersionsInfo(&cb), E_FAIL);
  VlxNetFeedback::Request unknown;
  unknown.kind = 2;
  ASSERT_EQ(client.ConnectToService(), S_OK);
  // A request of kind 2 is expected to be refused with E_FAIL after a fresh Connect.
  EXPECT_EQ(client.Query(unknown), E_FAIL);
}

// An absolute Page is followed only when it names the service's own host and port over an allowed
// scheme.
TEST_F(FeedbackTest, AbsoluteRedirectOnlyToTheServiceHostAndPort) {
  // Same host, another port: another program, maybe in the clear.
  LoopbackHttpServer otherPort([this](const HttpRequestRecord&) { return Reply(Answer("OK", "")); });
  // Another loopback address counts as another host, even on the same machine.
  LoopbackHttpServer elsewhere([this](const HttpRequestRecord&) { return Reply(Answer("OK", "")); }, "127.0.0.2");
  ASSERT_TRUE(otherPort.Ok());
  std::string target;
  Serve([&](const std::string& query, const HttpRequestRecord& r) {
    // The report is answered OK only at /reports, so success shows the redirect was followed
    // exactly.
    if (query == "Send_BugReport") return Reply(Answer(r.path == "/reports" ? "OK" : "FAIL", ""));
    return Reply(Answer("OK", "Send_BugReport",
                        "<RedirectPageType>Absolute</RedirectPageType><Page>" + target + "</Page>"));
  });
  target = server->Url("/reports");
  {
    VlxNetFeedback client = Client();
    ASSERT_EQ(client.ConnectToService(), S_OK);
    EXPECT_EQ(client.SendBugReport(1, nullptr), S_OK);
    ASSERT_EQ(server->Requests().size(), 2u);
    EXPECT_EQ(server->Requests()[1].path, "/reports");
  }
  // The refused targets are another port on the same host, another host, and a non-http scheme.
  // The counts below show none of them were contacted.
  const std::string refused[] = {otherPort.Url("/steal"), elsewhere.Url("/steal"), "ftp://127.0.0.1/x"};
  for (const std::string& t : refused) {
    target = t;
    VlxNetFeedback client = Client();
    ASSERT_EQ(client.ConnectToService(), S_OK);
    EXPECT_EQ(client.SendBugReport(1, nullptr), E_FAIL) << t;
  }
  EXPECT_EQ(otherPort.Connections(), 0);
  EXPECT_EQ(elsewhere.Connections(), 0);
}

TEST_F(FeedbackTest, RepliesOverHttpsNeverLeadToPlainHttp) {
  // Without a port, the https URL gives port 443, which the cases compare against.
  ASSERT_EQ(SetServiceEndpoint("https://service.example.org", 0), S_OK);
  const struct {
    const char* host;
    std::uint16_t port;
    bool secure, fromSecure, allowed;
  } cases[] = {
      {"service.example.org", 443, true, true, true},
      {"SERVICE.example.org", 443, true, true, true},
      {"service.example.org", 443, false, true, false},  // https to http
      {"service.example.org", 80, false, true, false},
      {"service.example.org", 8443, true, true, false},  // another port
      {"elsewhere.example.org", 443, true, true, false},
      {"", 443, true, true, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsAllowedServiceTarget(c.host, c.port, c.secure, c.fromSecure), c.allowed)
        << c.host << ":" << c.port << (c.secure ? " https" : " http");
}

// The installer is served over https from the service itself. Its digest is given by the second
// step of the chain.
TEST_F(FeedbackTest, ProgramUpdateDownloadsAndChecksTheInstaller) {
  const std::string installer(50000, 'i');
  // hash is captured by reference, so the loops below change what the service announces.
  std::string hash = Md5Hex(installer);
  ServeSecure([&](const std::string& query, const HttpRequestRecord& r) {
    if (r.path == "/files/setup.exe") {
      HttpReply file;
      file.body = installer;
      // 50000 bytes in pieces of 2000 makes 25 pieces with pauses between them, so there are many
      // progress reports and cancellation lands mid-download.
      file.pieceSize = 2000;
      file.pieceDelayMs = 5;
      return file;
    }
    if (query == "GetPage_Update") {
      return Reply(Answer("OK", "Get_Update_ProgrammUpdate", "<RedirectPageType>Relative</RedirectPageType><Page>/u</Page>"));
    }
    return Reply(Answer("OK", "", "<Programm><FileNamePath>" + server->Url("/files/setup.exe") +
                                      "</FileNamePath><FileHash>" + hash + "</FileHash></Programm>"));
  });
  RecordingFeedback cb;
  cb.target = dir.File("setup.exe");
  {
    VlxNetFeedback client = Client();
    ASSERT_EQ(client.ConnectToService(), S_OK);
    ASSERT_EQ(client.DownloadUpdate("1.2.0", &cb), S_OK);
    EXPECT_EQ(cb.downloadedPath, cb.target);
    EXPECT_EQ(cb.downloadedVersion, "1.2.0");
    // Kind 0 asks for a program installer's target.
    EXPECT_EQ(cb.kinds, std::vector<int>{0});
    EXPECT_EQ(TempDir::Read(cb.target), installer);
    ASSERT_FALSE(cb.progress.empty());
    EXPECT_FLOAT_EQ(cb.progress.back(), 1.0f);
    // Index 1 is the second post, the one sent to /u.
    auto form = DecodeForm(server->Requests()[1].body);
    EXPECT_EQ(form["WantUpdateToVersion"], "1.2.0");
    EXPECT_EQ(form["UpdateType"], "ProgrammUpdate");
  }
  // The file is removed so that the checks below can show no new file appears.
  std::remove(cb.target.c_str());
  struct stat st;
  const struct {
    std::string hash;
    HRESULT hr;
  } bad[] = {{"0123456789abcdef0123456789abcdef", NTE_BAD_HASH}, {"", NTE_BAD_HASH}, {"not a digest", NTE_BAD_HASH}};
  for (const auto& b : bad) {
    hash = b.hash;
    RecordingFeedback c2;
    c2.target = cb.target;
    VlxNetFeedback client = Client();
    ASSERT_EQ(client.ConnectToService(), S_OK);
    EXPECT_EQ(client.DownloadUpdate("1.2.0", &c2), b.hr) << b.hash;
    EXPECT_NE(stat(cb.target.c_str(), &st), 0) << b.hash;
    EXPECT_TRUE(c2.downloadedPath.empty());
  }
  hash = Md5Hex(installer);
  {
    RecordingFeedback refuse;
    // The callback's refusal code comes back from DownloadUpdate unchanged.
    refuse.targetResult = E_ACCESSDENIED;
    VlxNetFeedback client = Client();
    ASSERT_EQ(client.ConnectToService(), S_OK);
    EXPECT_EQ(client.DownloadUpdate("1.2.0", &refuse), E_ACCESSDENIED);
  }
  {
    RecordingFeedback cancel;
    cancel.target = cb.target;
    // The download stops after three progress reports, ends with E_ABORT, and leaves no file
    // behind.
    cancel.cancelAfter = 3;
    VlxNetFeedback client = Client();
    ASSERT_EQ(client.ConnectToService(), S_OK);
    EXPECT_EQ(client.DownloadUpdate("1.2.0", &cancel), E_ABORT);
    EXPECT_NE(stat(cb.target.c_str(), &st), 0);
    EXPECT_TRUE(cancel.downloadedPath.empty());
  }
}

// The target already holds an older file. Each failure must leave it byte for byte and must not
// leave a partial file.
TEST_F(FeedbackTest, InstallerOnlyFromTheServiceAndNeverOverAnOldFileUnverified) {
  const std::string installer(30000, 'n');
  std::string url, hash = Md5Hex(installer);
  ServeSecure([&](const std::string& query, const HttpRequestRecord& r) {
    HttpReply file;
    if (r.path == "/setup.exe") file.body = installer;
    if (r.path == "/missing.exe") file.status = 404;
    // Any path other than the two chain pages is a file request. Paths that are not listed get a
    // default reply with an empty body.
    if (r.path != "/u" && r.path != "/") return file;
    if (query == "GetPage_Update")
      return Reply(Answer("OK", "Get_Update_ProgrammUpdate", "<RedirectPageType>Relative</RedirectPageType><Page>/u</Page>"));
    return Reply(Answer("OK", "", "<Programm><FileNamePath>" + url + "</FileNamePath><FileHash>" + hash +
                                      "</FileHash></Programm>"));
  });
  // A second https server with the same test certificate, so only the port rule can refuse it.
  std::unique_ptr<LoopbackHttpServer> otherPort = MakeLoopbackHttpsServer(dir, "service", [&](const HttpRequestRecord&) {
    HttpReply file;
    file.body = installer;
    return file;
  });
  ASSERT_TRUE(otherPort && otherPort->Ok());
  RecordingFeedback cb;
  cb.target = dir.File("setup.exe");
  TempDir::Write(cb.target, "the installer downloaded last week");
  std::string plain = server->Url("/setup.exe");
  // Replaces "https" with "http", giving the same host, port and path over plain http.
  plain.replace(0, 5, "http");
  const struct {
    std::string url, hash;
    HRESULT hr;
  } failing[] = {
      {otherPort->Url("/setup.exe"), Md5Hex(installer), E_FAIL},         // not the service
      {plain, Md5Hex(installer), E_FAIL},                                 // not over https
      {server->Url("/missing.exe"), Md5Hex(installer), E_FAIL},          // a failed download
      {server->Url("/setup.exe"), Md5Hex("something else"), NTE_BAD_HASH},  // not what was promised
  };
  for (const auto& f : failing) {
    url = f.url;
    hash = f.hash;
    VlxNetFeedback client = Client();
    ASSERT_EQ(client.ConnectToService(), S_OK);
    EXPECT_EQ(client.DownloadUpdate("1.2.0", &cb), f.hr) << f.url;
    EXPECT_EQ(TempDir::Read(cb.target), "the installer downloaded last week") << f.url;
    struct stat st;
    // A failed or refused download must remove the file it was writing under the partial suffix.
    EXPECT_NE(stat((cb.target + kPartialSuffix).c_str(), &st), 0) << "no partial file stays";
  }
  // The other port is refused before any connection is made.
  EXPECT_EQ(otherPort->Connections(), 0);
  url = server->Url("/setup.exe");
  hash = Md5Hex(installer);
  VlxNetFeedback client = Client();
  ASSERT_EQ(client.ConnectToService(), S_OK);
  EXPECT_EQ(client.DownloadUpdate("1.2.0", &cb), S_OK);
  EXPECT_EQ(TempDir::Read(cb.target), installer);
}

// A service reached over plain http cannot hand out a program to run: the
// installer is fetched over https only.
TEST_F(FeedbackTest, AnInstallerIsNeverFetchedOverPlainHttp) {
  // The service itself is plain http here, so its installer URL is http on the service's own host
  // and port.
  const std::string installer(1000, 'p');
  Serve([&](const std::string& query, const HttpRequestRecord& r) {
    HttpReply file;
    if (r.path == "/setup.exe") file.body = installer;
    if (r.path != "/u" && r.path != "/") return file;
    if (query == "GetPage_Update")
      return Reply(Answer("OK", "Get_Update_ProgrammUpdate", "<RedirectPageType>Relative</RedirectPageType><Page>/u</Page>"));
    return Reply(Answer("OK", "", "<Programm><FileNamePath>" + server->Url("/setup.exe") + "</FileNamePath><FileHash>" +
                                      Md5Hex(installer) + "</FileHash></Programm>"));
  });
  RecordingFeedback cb;
  cb.target = dir.File("setup.exe");
  VlxNetFeedback client = Client();
  ASSERT_EQ(client.ConnectToService(), S_OK);
  EXPECT_EQ(client.DownloadUpdate("1.2.0", &cb), E_FAIL);
  // The client refuses before requesting the file at all.
  for (const HttpRequestRecord& r : server->Requests()) EXPECT_NE(r.path, "/setup.exe");
  struct stat st;
  EXPECT_NE(stat(cb.target.c_str(), &st), 0);
  EXPECT_TRUE(cb.downloadedPath.empty());
}

// A reply larger than kMaxReplyBytes fails the exchange and is never parsed, whether it is really
// sent in full or only announced by its Content-Length header.
TEST_F(FeedbackTest, AnOversizedReplyIsRefusedUnread) {
  bool announceOnly = false;
  Serve([&](const std::string&, const HttpRequestRecord&) {
    // A well-formed answer padded past the cap with a comment.
    HttpReply reply = Reply(Answer("OK", "", "<!--" + std::string(VlxNetFeedback::kMaxReplyBytes, 'p') + "-->"));
    if (announceOnly) {
      // 3 << 30 is 3221225472 bytes, while only the first 100 bytes are sent.
      reply.contentLength = 3LL << 30;  // 3 GiB announced, little sent
      reply.sendOnly = 100;
    }
    return reply;
  });
  RecordingFeedback cb;
  for (bool announce : {false, true}) {
    announceOnly = announce;
    VlxNetFeedback client = Client();
    ASSERT_EQ(client.ConnectToService(), S_OK);
    EXPECT_EQ(client.GetVersionsInfo(&cb), E_FAIL) << announce;
  }
  // cb is shared by both rounds, so 0 shows neither reply was parsed.
  EXPECT_EQ(cb.parsed, 0);
}

TEST_F(FeedbackTest, NoServiceMeansNothingIsSent) {
  Serve([this](const std::string&, const HttpRequestRecord&) { return Reply(Answer("OK", "")); });
  // An empty address means no service, and nothing may reach the running server.
  ASSERT_EQ(SetServiceEndpoint("", 0), S_OK);
  VlxNetFeedback client = Client();
  EXPECT_EQ(client.ConnectToService(), E_FAIL);
  EXPECT_EQ(client.SendBugReport(1, nullptr), E_FAIL);
  EXPECT_EQ(server->Connections(), 0);
  // A client with no manager has no session, so Connect fails even to a live port.
  VlxNetFeedback noNet(nullptr, nullptr, "", "", "", "");
  EXPECT_EQ(noNet.Connect("127.0.0.1", server->Port()), E_FAIL);
  // An unsupported scheme is rejected. The https address then gives host, port 443 and secure.
  EXPECT_EQ(SetServiceEndpoint("ftp://x", 0), E_FAIL);
  ASSERT_EQ(SetServiceEndpoint("https://service.example.org", 0), S_OK);
  const VlxServiceEndpoint e = GetServiceEndpoint();
  EXPECT_STREQ(e.host, "service.example.org");
  EXPECT_EQ(e.port, 443);
  EXPECT_TRUE(e.secure);
  // The host check ignores the port and compares only the name.
  EXPECT_TRUE(IsAllowedServiceHost("service.example.org"));
  EXPECT_FALSE(IsAllowedServiceHost("elsewhere.example.org"));
}

TEST_F(FeedbackTest, LongClientIdentificationAndCyrillicTextsTravelWhole) {
  Serve([this](const std::string&, const HttpRequestRecord&) { return Reply(Answer("OK", "")); });
  // An identification of 1023 characters must arrive uncut in the form.
  const std::string id(1023, 'c');
  VlxNetFeedback client(&net, &files, "Orvalen", "1.0", "\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9",
                        id.c_str());
  ASSERT_EQ(client.ConnectToService(), S_OK);
  // The reply ends the chain with no next query, yet the first post has already been recorded.
  EXPECT_EQ(client.SendBugReport(1, nullptr), E_FAIL);  // the chain ended before the report was sent
  auto form = DecodeForm(server->Requests().at(0).body);
  EXPECT_EQ(form["ClientIdentification"], id);
  EXPECT_EQ(form["ProgrammmLanguage"], "\xD0\xF3\xF1\xF1\xEA\xE8\xE9");  // code page 1251
}

}  // namespace
