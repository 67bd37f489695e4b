/*
 * Drives the update manager end to end against a loopback HTTPS service. The service answers the
 * service queries, serves a 60000-byte installer in timed pieces and can drip an answer forever. A
 * recording callback plays the main thread: it pops results each 20 ms frame and notes the status
 * whenever a change result is popped. Each test sets the update type, starts the worker and waits
 * on results, statuses or the server's request log. The fixture destroys the manager before the
 * server, so the worker is stopped while the service is still up.
 */
#include "framework/VlxUpdateManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "framework/VlxFileManagerWINAPI.h"
#include "framework/VlxMd5.h"
#include "framework/VlxNetManager.h"
#include "framework/VlxNetService.h"
#include "framework/VlxStringTable.h"
#include "tests/support/FeedbackService.h"
#include "platform/wininet/WinInet.h"
#include "tests/support/TempDir.h"
#include "tests/support/TlsTestServer.h"

using namespace testing_support;

namespace {

class RecordingApp : public VlxUpdateManagerCallback {
 public:
  // Records each requested kind; an empty target returns 0, refusing the download.
  int GetUpdateFileName(char path[512], int kind) override {
    kinds.push_back(kind);
    std::snprintf(path, 512, "%s", target.c_str());
    return target.empty() ? 0 : 1;
  }
  void GetProductInfo(char name[512], char version[512], char clientId[512]) override {
    std::snprintf(name, 512, "Orvalen");
    std::snprintf(version, 512, "1.0.0");
    std::snprintf(clientId, 512, "test-client");
  }
  // Feeds the manager's permission check; 0 suppresses the announcement and countdown.
  int ShouldAnnounceUpdate(int, int) override { return announce; }

  // Empties the result queue as the main thread does, once per "frame",
  // until `done` holds (or a generous cap passes, so a fault fails the
  // test instead of hanging it).
  bool RunUntil(const std::function<bool()>& done) {
    // 6000 frames of 20 ms cap a wait at about 120 s.
    for (int frame = 0; frame < 6000; ++frame) {
      BackTaskParameters r;
      while (PopResult(&r)) {
        results.push_back(r.kind);
        // The status read when its change result is popped, which may be later than the change
        // itself.
        if (r.kind == kStatusChanged) statuses.push_back(GetStatus());
      }
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  int Count(int kind) const {
    int n = 0;
    for (int k : results) n += k == kind;
    return n;
  }

  std::string target;
  int announce = 1;
  std::vector<int> kinds;
  std::vector<int> results;
  std::vector<int> statuses;
};

// Two version records, with an XML comment and stray text between them: the first is preferable
// and has two change entries; the second is current, not directly updatable and has no change
// list.
const char kVersions[] =
    "<ProgrammVersionsInfo>"
    "<!-- the service lists the newest first -->"
    "<Version><VersionNumber>1.2.0</VersionNumber><ReleaseDate>2026-12-01</ReleaseDate>"
    "<IsPreferableVersion>1</IsPreferableVersion>"
    "<ChangeDescriptions><C>\xD0\x9F\xD0\xB5\xD1\x87\xD0\xB0\xD1\x82\xD1\x8C</C><!-- x --><C>Fixes</C></ChangeDescriptions>"
    "</Version>"
    "some text"
    "<Version><VersionNumber>1.0.0</VersionNumber><IsCurrentVersion>1</IsCurrentVersion>"
    "<CanDirectUpdate>0</CanDirectUpdate><CantDirectUpdateMessage>Old</CantDirectUpdateMessage></Version>"
    "</ProgrammVersionsInfo>";

class UpdateManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The installer's MD5 goes into the program reply, so the announced hash matches the served
    // file.
    ASSERT_EQ(net.Init(), S_OK);
    installer = std::string(60000, 'u');
    char hex[33];
    Md5OfBytes(installer.data(), installer.size(), hex);
    hash = hex;
    // The service speaks https (installers come over nothing else) with a
    // certificate this test alone trusts.
    ASSERT_TRUE(MakeTestCertificate(dir, "service"));
    InternetSetTrustedCaFile(dir.File("service.pem").c_str());
    server = MakeLoopbackHttpsServer(dir, "service", [this](const HttpRequestRecord& r) { return Answer(r); });
    ASSERT_TRUE(server && server->Ok());
    // Points the service at the loopback server; TearDown sets it back to empty.
    ASSERT_EQ(SetServiceEndpoint(("https://127.0.0.1:" + std::to_string(server->Port())).c_str(), 0), S_OK);
    app.target = dir.File("setup.exe");
    manager->SetParam(VlxUpdateManager::kParamNetManager, &net);
    manager->SetParam(VlxUpdateManager::kParamFileManager, &files);
    manager->SetCallback(&app);
    // The service hears the language the user chose: the table's current one.
    languages.AddLanguage("Russian");
    languages.AddLanguage("English");
    // English is selected although Russian was added first, so the request must carry the current
    // language, not the first one.
    ASSERT_EQ(languages.SelectLanguage("English"), 1);
  }
  void TearDown() override {
    SetServiceEndpoint("", 0);
    InternetSetTrustedCaFile(nullptr);
  }

  HttpReply Answer(const HttpRequestRecord& r) {
    // Served in 1000-byte pieces (60 for the installer), each after slowMs: 30 ms gives about 1.8
    // s for the file, 200 ms about 12 s.
    if (r.path == "/setup.exe") {
      HttpReply file;
      file.body = installer;
      file.pieceSize = 1000;
      file.pieceDelayMs = slowMs;
      return file;
    }
    const std::string query = DecodeForm(r.body)["Query"];
    const std::string site = GetServiceSiteName();
    // The opening query gets a relative redirect naming the next query; the form's update type
    // chooses between the program download and the version list.
    if (query == "GetPage_Update") {
      const std::string next = DecodeForm(r.body)["UpdateType"] == "ProgrammUpdate" ? "Get_Update_ProgrammUpdate"
                                                                                    : "Get_Update_ProgrammVersionsInfo";
      return ServiceReply(testing_support::Answer("OK", next, "<RedirectPageType>Relative</RedirectPageType><Page>/u</Page>"), site);
    }
    if (query == "Get_Update_ProgrammVersionsInfo") {
      ++versionChecks;
      // The delay element, when set, precedes the version list in the answer.
      HttpReply reply = ServiceReply(testing_support::Answer("OK", "", delay + kVersions), site);
      if (drip) {
        // 2 bytes a second, never done in a test's life: a stop must not wait for it.
        reply.body += std::string(1 << 20, ' ');
        reply.pieceSize = 2;
        reply.pieceDelayMs = 1000;
      }
      return reply;
    }
    // Any other query is the program query, answered with the installer's URL and hash.
    return ServiceReply(testing_support::Answer("OK", "", "<Programm><FileNamePath>" + server->Url("/setup.exe") +
                                                              "</FileNamePath><FileHash>" + hash +
                                                              "</FileHash></Programm>"),
                        site);
  }
  bool FileExists() const {
    struct stat st;
    return stat(app.target.c_str(), &st) == 0;
  }

  VlxStringTable languages;
  VlxNetManager net{"OrvalenTest"};
  VlxFileManagerWINAPI files;
  TempDir dir;
  RecordingApp app;
  std::string installer, hash;
  std::string delay;
  std::atomic<int> slowMs{0};
  std::atomic<int> versionChecks{0};
  std::atomic<bool> drip{false};
  std::unique_ptr<LoopbackHttpServer> server;
  // Destroyed first: the worker ends before the server.
  std::unique_ptr<VlxUpdateManager> manager = std::make_unique<VlxUpdateManager>();
};

// Even with a delay, type 1 never announces: the announcement needs type 0.
TEST_F(UpdateManagerTest, CheckOnlyNeverDownloadsOnItsOwn) {
  delay = "<TimeBeforeStartAutomaticUpdate>1</TimeBeforeStartAutomaticUpdate>";
  manager->SetUpdateType(1);
  // Null until the worker has parsed an answer.
  EXPECT_EQ(manager->GetVersions(), nullptr);
  ASSERT_EQ(manager->StartThread(), S_OK);
  ASSERT_TRUE(app.RunUntil([&] { return app.Count(RecordingApp::kVersionsChecked) == 1; }));
  EXPECT_EQ(app.GetStatus(), RecordingApp::kIdle);
  EXPECT_EQ(app.statuses, (std::vector<int>{RecordingApp::kConnecting, RecordingApp::kIdle}));
  EXPECT_EQ(app.Count(RecordingApp::kUpdateAnnounced), 0);
  const auto* versions = manager->GetVersions();
  ASSERT_NE(versions, nullptr);
  ASSERT_EQ(versions->size(), 2u);
  EXPECT_STREQ((*versions)[0].VersionNumber, "1.2.0");
  EXPECT_STREQ((*versions)[0].ReleaseDate, "2026-12-01");
  EXPECT_EQ((*versions)[0].IsPreferableVersion, 1);
  EXPECT_EQ((*versions)[0].CanDirectUpdate, 1);
  ASSERT_TRUE((*versions)[0].changes);
  ASSERT_EQ((*versions)[0].changes->GetCount(), 2u);
  EXPECT_STREQ((*(*versions)[0].changes)[0].text, "\xD0\x9F\xD0\xB5\xD1\x87\xD0\xB0\xD1\x82\xD1\x8C");
  EXPECT_EQ((*versions)[1].IsCurrentVersion, 1);
  EXPECT_EQ((*versions)[1].CanDirectUpdate, 0);
  EXPECT_STREQ((*versions)[1].CantDirectUpdateMessage, "Old");
  EXPECT_FALSE((*versions)[1].changes);
  EXPECT_FALSE(FileExists());
  // The first recorded request already carries the chosen language and the callback's client id.
  auto form = DecodeForm(server->Requests().at(0).body);
  EXPECT_EQ(form["ProgrammmLanguage"], "English");
  EXPECT_EQ(form["ClientIdentification"], "test-client");
}

TEST_F(UpdateManagerTest, AutomaticUpdateCountsDownAndDownloads) {
  // A 2-second delay: the worker posts countdown results about once a second, then downloads the
  // preferable record.
  delay = "<TimeBeforeStartAutomaticUpdate>2</TimeBeforeStartAutomaticUpdate>";
  manager->SetUpdateType(0);
  ASSERT_EQ(manager->StartThread(), S_OK);
  ASSERT_TRUE(app.RunUntil([&] { return app.GetStatus() == RecordingApp::kDownloaded; }));
  ASSERT_TRUE(app.RunUntil([&] { return app.Count(RecordingApp::kUpdateDownloaded) == 1; }));
  EXPECT_EQ(app.Count(RecordingApp::kUpdateAnnounced), 1);
  EXPECT_GE(app.Count(RecordingApp::kCountdown), 1);
  EXPECT_EQ(app.statuses, (std::vector<int>{RecordingApp::kConnecting, RecordingApp::kAnnounced,
                                            RecordingApp::kDownloading, RecordingApp::kDownloaded}));
  EXPECT_EQ(TempDir::Read(app.target), installer);
  char path[512], version[512];
  manager->GetDownloadedFiles(path, version);
  EXPECT_EQ(std::string(path), app.target);
  EXPECT_STREQ(version, "1.2.0");
  char second[512] = "stale";
  path[0] = '\0';
  // A null version is allowed, and the second path comes back empty even from a stale buffer.
  manager->GetDownloadedFiles(path, second, nullptr);
  EXPECT_EQ(std::string(path), app.target);
  EXPECT_STREQ(second, "");
  float progress = 0;
  manager->GetDownloadState(version, &progress);
  EXPECT_STREQ(version, "1.2.0");
  // Progress stays at 1 after a complete download.
  EXPECT_FLOAT_EQ(progress, 1.0f);
  // The target path was asked for once, for kind 0.
  EXPECT_EQ(app.kinds, std::vector<int>{0});
}

TEST_F(UpdateManagerTest, WithoutDelayOrPermissionNothingIsAnnounced) {
  // The callback refuses, so the status goes to idle and the remaining time is never set.
  app.announce = 0;
  delay = "<TimeBeforeStartAutomaticUpdate>1</TimeBeforeStartAutomaticUpdate>";
  manager->SetUpdateType(0);
  ASSERT_EQ(manager->StartThread(), S_OK);
  ASSERT_TRUE(app.RunUntil([&] { return app.Count(RecordingApp::kVersionsChecked) == 1; }));
  EXPECT_EQ(app.GetStatus(), RecordingApp::kIdle);
  EXPECT_EQ(manager->GetRemaining(), 0.0f);
}

TEST_F(UpdateManagerTest, TypeTwoWaitsUntilTheTypeChanges) {
  manager->SetUpdateType(2);
  ASSERT_EQ(manager->StartThread(), S_OK);
  // Type 2 naps 3 s at a time and queues no check; 1.5 s without a connection shows it.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(server->Connections(), 0);
  EXPECT_EQ(app.GetStatus(), RecordingApp::kNothingChecked);
  // The type change wakes the worker, which then queues exactly one check.
  manager->SetUpdateType(1);
  ASSERT_TRUE(app.RunUntil([&] { return app.Count(RecordingApp::kVersionsChecked) == 1; }));
  EXPECT_EQ(versionChecks.load(), 1);
}

TEST_F(UpdateManagerTest, CancelledDownloadReturnsToIdleAndLeavesNoFile) {
  // About 1.8 s for the file, so the cancel lands during the transfer.
  slowMs = 30;
  manager->SetUpdateType(1);
  ASSERT_EQ(manager->StartThread(), S_OK);
  ASSERT_TRUE(app.RunUntil([&] { return app.Count(RecordingApp::kVersionsChecked) == 1; }));
  const auto* versions = manager->GetVersions();
  ASSERT_NE(versions, nullptr);
  manager->PushTask(VlxUpdateManager::TaskParameters{VlxUpdateManager::kDownload, &(*versions)[0]});
  ASSERT_TRUE(app.RunUntil([&] {
    char v[512];
    float p = 0;
    manager->GetDownloadState(v, &p);
    // Each poll of GetDownloadState posts result 4, which the redraw count at the end relies on.
    return app.GetStatus() == RecordingApp::kDownloading && p > 0.1f;
  }));
  // The worker's abort path resets progress to 0 and clears the flag.
  manager->SetCancelDownload(1);
  ASSERT_TRUE(app.RunUntil([&] { return app.GetStatus() == RecordingApp::kIdle; }));
  char v[512];
  float p = 1;
  manager->GetDownloadState(v, &p);
  EXPECT_EQ(p, 0.0f);
  EXPECT_FALSE(FileExists());
  EXPECT_GE(app.Count(RecordingApp::kRedrawProgress), 1);
}

TEST_F(UpdateManagerTest, NoServiceEndsTheWorkerForTheRun) {
  // An empty endpoint makes the check fail; status 2 ends the worker, so the later download task
  // is never taken and no connection is made.
  ASSERT_EQ(SetServiceEndpoint("", 0), S_OK);
  manager->SetUpdateType(1);
  ASSERT_EQ(manager->StartThread(), S_OK);
  ASSERT_TRUE(app.RunUntil([&] { return app.GetStatus() == RecordingApp::kFailed; }));
  VlxUpdateManager::VersionInfo v;
  std::snprintf(v.VersionNumber, sizeof(v.VersionNumber), "1.2.0");
  manager->PushTask(VlxUpdateManager::kDownload, &v);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(app.GetStatus(), RecordingApp::kFailed);
  EXPECT_EQ(server->Connections(), 0);
}

TEST_F(UpdateManagerTest, StopsDuringASlowDownload) {
  slowMs = 200;  // about 12 s for the whole file
  manager->SetUpdateType(1);
  ASSERT_EQ(manager->StartThread(), S_OK);
  ASSERT_TRUE(app.RunUntil([&] { return app.Count(RecordingApp::kVersionsChecked) == 1; }));
  manager->PushTask(VlxUpdateManager::TaskParameters{VlxUpdateManager::kDownload, &(*manager->GetVersions())[0]});
  ASSERT_TRUE(app.RunUntil([&] { return app.GetStatus() == RecordingApp::kDownloading; }));
  // Stopping cancels the download instead of waiting for its end.
  manager.reset();
  EXPECT_FALSE(FileExists());
  // The aborted download set idle before the worker took the end task.
  EXPECT_EQ(app.GetStatus(), RecordingApp::kIdle);
}

TEST_F(UpdateManagerTest, ShutdownEndsTheWorkerBeforeItsCollaboratorsGo) {
  slowMs = 200;
  manager->SetUpdateType(1);
  ASSERT_EQ(manager->StartThread(), S_OK);
  ASSERT_TRUE(app.RunUntil([&] { return app.Count(RecordingApp::kVersionsChecked) == 1; }));
  manager->PushTask(VlxUpdateManager::TaskParameters{VlxUpdateManager::kDownload, &(*manager->GetVersions())[0]});
  ASSERT_TRUE(app.RunUntil([&] { return app.GetStatus() == RecordingApp::kDownloading; }));
  // The application shuts the update manager down before the file and net
  // managers; after Shutdown the worker must be gone, not merely asked.
  EXPECT_EQ(manager->Shutdown(), S_OK);
  // Shutdown has joined the worker, so this status is final.
  EXPECT_EQ(app.GetStatus(), RecordingApp::kIdle);
  EXPECT_EQ(manager->Shutdown(), S_OK);  // the application calls it twice
}

TEST_F(UpdateManagerTest, StopsWhileTheServiceDripsItsAnswer) {
  // The versions answer never completes.
  drip = true;
  manager->SetUpdateType(1);
  ASSERT_EQ(manager->StartThread(), S_OK);
  ASSERT_TRUE(app.RunUntil([&] { return versionChecks.load() == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // a few drops arrived
  manager.reset();  // returns: the receive is cancelled, not waited for
  // The cut-off answer was never parsed, so no check result was posted.
  EXPECT_EQ(app.Count(RecordingApp::kVersionsChecked), 0);
}

// Without net manager and callback both calls fail at once.
TEST(UpdateManager, StartNeedsNetManagerAndCallback) {
  VlxUpdateManager m;
  EXPECT_EQ(m.Init(), E_FAIL);
  EXPECT_EQ(m.StartThread(), E_FAIL);
}

}  // namespace
