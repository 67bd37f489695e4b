// The update integration: the download target, the version tests, the
// queued results turned into notices, and the installer run at start.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/ConvertDXAppTestSupport.h"
#include "framework/VlxErrorLog.h"
#include "framework/VlxFileManagerWINAPI.h"
#include "framework/VlxMemoryContainer.h"
#include "framework/VlxMd5.h"
#include "framework/VlxNetManager.h"
#include "framework/VlxNetService.h"
#include "framework/VlxSettingsFile.h"
#include "framework/VlxUpdateManager.h"
#include "framework/XmlDoc.h"
#include "platform/win32/Time.h"
#include "platform/win32/Window.h"
#include "platform/wininet/WinInet.h"
#include "tests/support/FeedbackService.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TlsTestServer.h"

namespace {

// The program restarted after an update is recorded, not started.
class UpdatingApp : public ConvertDXApp {
 public:
  UpdatingApp() : ConvertDXApp("Orvalen", nullptr, "") {}
  // Records the path in place of spawning it, so StartProgram's choice of program can be checked.
  void LaunchProgram(const char* path) override { started.push_back(path); }
  // Lets a test act on the download name once it was chosen.
  int GetUpdateFileName(char path[512], int kind) override {
    // Runs the real naming first; the hook sees the name only when one was made.
    const int made = ConvertDXApp::GetUpdateFileName(path, kind);
    if (made && afterName) afterName(path);
    return made;
  }
  std::vector<std::string> started;
  std::function<void(const char*)> afterName;
};

class Updates : public ::testing::Test {
 protected:
  void SetUp() override {
    // Downloads land in <cache>/Orvalen inside this temporary folder; the 1 overwrites any value
    // the environment already had.
    setenv("XDG_CACHE_HOME", cache.Path().c_str(), 1);
    // Short English formats make each notice predictable: "New %s" with the version 3.9 becomes
    // "New 3.9".
    ASSERT_EQ(UseEnglishTexts(texts, {{"gui_updates_new_version_available", "New %s"},
                                      {"gui_updates_new_version_available_automatic_will_start_after_time",
                                       "Soon %s"},
                                      {"gui_updates_message_update_downloaded", "Downloaded"},
                                      {"message_error_update_cant_update_programm", "Cannot update"},
                                      {"message_error_update_downloaded_file_unusable", "Unusable %s"},
                                      {"message_programm_update_title", "Updating"},
                                      {"message_update_programm_reinstall_update", "Installing"}}),
              1);
    updates->SetCallback(&app);
    app.SetUpdateManager(updates);
    // Drops the fixture's reference after the application has taken the manager.
    updates->Release();
    // The GUI double records every call the application makes on its GUI into `log`.
    ConvertDXAppTestAccess::SetParts(app, nullptr, &gui, nullptr, nullptr);
  }
  void TearDown() override {
    ConvertDXAppTestAccess::ClearParts(app);
    app.ShutdownManagers();
    unsetenv("XDG_CACHE_HOME");
  }
  // The buffer starts zeroed, so a key that was never written comes back as "".
  std::string Setting(const char* key) {
    char value[VLX_INI_VALUE_SIZE] = {};
    IniReadString(folder.Settings().c_str(), "AutomaticUpdates", key, value);
    return value;
  }
  // Drains the queue as the frames would.
  void ProcessAll() {
    // Each call pops at most one result, so 64 calls empty a queue of up to 64 results.
    for (int i = 0; i < 64; ++i) app.ProcessUpdateEvents();
  }

  TestDataFolder folder;
  TempDir cache;
  VlxStringTable texts;
  CallLog log;
  GUIDouble gui{&log};
  VlxUpdateManager* updates = new VlxUpdateManager();
  // Declared last, so the application is built after the folder, the texts and the GUI double it
  // uses, and destroyed before them.
  UpdatingApp app;
};

TEST_F(Updates, TheNewestVersionIsTheLastPreferableOneOrTheFirst) {
  char name[512] = "untouched";
  // Without a version list the name is left as it was and Skip writes nothing.
  EXPECT_EQ(app.IsUpdateMessageSkipped(name), 0);  // no list yet
  EXPECT_STREQ(name, "untouched");
  app.SkipNewestVersionMessages();
  EXPECT_EQ(Setting("SkipUpdateMessagesAboutVersion"), "");

  // Read from the cases below, the two numbers are "is current" and "is preferable": 3.7 and 3.8
  // are preferable, so the last of them, 3.8, is the newest.
  GiveVersions(updates, {{"3.6.1.1", 1, 0}, {"3.7", 0, 1}, {"3.8", 0, 1}, {"3.9", 0, 0}});
  EXPECT_EQ(app.IsUpdateMessageSkipped(name), 0);
  EXPECT_STREQ(name, "3.8");
  // ShouldAnnounceUpdate is the opposite of IsUpdateMessageSkipped: 1 while 3.8 is neither skipped
  // nor current.
  EXPECT_EQ(app.ShouldAnnounceUpdate(4, 1), 1);
  app.SkipNewestVersionMessages();
  EXPECT_EQ(Setting("SkipUpdateMessagesAboutVersion"), "3.8");  // written at once
  EXPECT_EQ(app.IsUpdateMessageSkipped(nullptr), 1);
  EXPECT_EQ(app.ShouldAnnounceUpdate(4, 1), 0);
}

TEST_F(Updates, AListWithoutPreferableVersionTakesTheFirstAndACurrentOneIsNotAnnounced) {
  GiveVersions(updates, {{"3.6.1.1", 1, 0}, {"3.9", 0, 0}});
  char name[512] = {};
  EXPECT_EQ(app.IsUpdateMessageSkipped(name), 1);
  EXPECT_STREQ(name, "3.6.1.1");
}

TEST_F(Updates, QueuedResultsBecomeRefreshesAndNotices) {
  GiveVersions(updates, {{"3.9", 0, 1}});
  // The first logged call is RefreshUpdateVersionsList, so SetStatus queues a status-changed
  // result ahead of the four pushed below.
  app.SetStatus(VlxUpdateManagerCallback::kIdle);
  app.PushResult({VlxUpdateManagerCallback::kCountdown});
  app.PushResult({VlxUpdateManagerCallback::kRedrawProgress});
  app.PushResult({VlxUpdateManagerCallback::kVersionsChecked});
  app.PushResult({VlxUpdateManagerCallback::kUpdateAnnounced});
  app.PushResult({2});  // unknown kinds are dropped
  app.ProcessUpdateEvents();  // one a frame
  EXPECT_EQ(log.calls, (std::vector<std::string>{"RefreshUpdateVersionsList"}));
  ProcessAll();
  EXPECT_EQ(log.calls, (std::vector<std::string>{"RefreshUpdateVersionsList", "RefreshUpdatesDialog 1",
                                                 "RefreshUpdatesDialog 0", "Notice New 3.9 [27] 10s",
                                                 "Notice Soon 3.9 [27] 10s"}));
  // Once skipped, a versions check says nothing; an announcement (which
  // the worker asked about first) still does.
  app.SkipNewestVersionMessages();
  log.calls.clear();
  // A versions check on the skipped 3.9 returns early; the announcement notifies whether or not
  // the version was skipped.
  app.PushResult({VlxUpdateManagerCallback::kVersionsChecked});
  app.PushResult({VlxUpdateManagerCallback::kUpdateAnnounced});
  ProcessAll();
  EXPECT_EQ(log.calls, (std::vector<std::string>{"Notice Soon 3.9 [27] 10s"}));
}

TEST_F(Updates, DownloadsGoToFreshPrivateFiles) {
  char first[512] = {}, second[512] = {};
  // mkostemp makes each name unique, so two calls in a row give two different files.
  ASSERT_EQ(app.GetUpdateFileName(first, 0), 1);
  ASSERT_EQ(app.GetUpdateFileName(second, 0), 1);
  EXPECT_STRNE(first, second);
  const std::string folder = cache.File("Orvalen");
  EXPECT_EQ(std::string(first).rfind(folder + "/", 0), 0u) << first;
  struct stat st {};
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(lstat(first, &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // A download folder that others can enter, or that is a link, is not used.
  chmod(folder.c_str(), 0755);
  EXPECT_EQ(app.GetUpdateFileName(first, 0), 0);
  EXPECT_STREQ(first, "");
  std::filesystem::remove_all(folder);
  TempDir elsewhere;
  // mkdir cannot replace the link, and lstat sees a link, not a folder, so the link is refused as
  // well.
  ASSERT_EQ(symlink(elsewhere.Path().c_str(), folder.c_str()), 0);
  EXPECT_EQ(app.GetUpdateFileName(first, 0), 0);
}

// An installer stand-in that records its arguments and exits with `status`;
// with `release`, only once that file exists.
std::string WriteInstaller(const std::string& path, const std::string& record, int status,
                           const std::string& release = std::string()) {
  // When `release` is set, the script first polls for that file every 0.05 s; it then writes $0
  // and each argument on a line of their own.
  const std::string wait = release.empty() ? "" : "while [ ! -e '" + release + "' ]; do sleep 0.05; done\n";
  TempDir::Write(path, "#!/bin/sh\n" + wait + "for a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                           record + "'\nexit " + std::to_string(status) + "\n");
  chmod(path.c_str(), 0700);
  // The digest is taken from the file as read back, in the same lower-case hex form the
  // application compares against.
  std::string text = TempDir::Read(path);
  std::uint8_t digest[16];
  Md5Context c;
  Md5Init(&c);
  Md5Update(&c, text.data(), text.size());
  Md5Final(digest, &c);
  char hex[33];
  Md5ToHex(digest, hex);
  return hex;
}

TEST_F(Updates, ADownloadThatCannotBeMadeReadyIsShownLoggedAndNotRecorded) {
  struct Case {
    const char* what;
    // Each case spoils the download after its name was chosen and before its result is handled.
    void (*spoil)(const std::string& installer, const std::string& elsewhere);
  } cases[] = {
      {"removed", [](const std::string& installer, const std::string&) { std::remove(installer.c_str()); }},
      {"a link in its place",
       [](const std::string& installer, const std::string& elsewhere) {
         // A removed file fails the O_NOFOLLOW open in MakeOwnExecutable, and a link in its place
         // fails it too.
         std::remove(installer.c_str());
         ASSERT_EQ(::symlink(elsewhere.c_str(), installer.c_str()), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char path[512] = {};
    // The manager obtains the target name as a download would; the same path comes back through
    // GetDownloadedFiles.
    ASSERT_EQ(updates->GetTargetPath(0, path), S_OK);
    const std::string installer = path, elsewhere = cache.File("elsewhere");
    TempDir::Write(elsewhere, "#!/bin/sh\n");
    c.spoil(installer, elsewhere);
    log.calls.clear();
    VlxMemoryContainer before;
    VlxErrorLog::Instance()->AppendMemoryTo(&before);
    app.PushResult({VlxUpdateManagerCallback::kUpdateDownloaded});
    ProcessAll();
    VlxMemoryContainer after;
    VlxErrorLog::Instance()->AppendMemoryTo(&after);
    // Only what this case added to the error log is compared: the log after, minus the length of
    // the log before.
    const std::string logged = std::string(after.GetData()).substr(std::string(before.GetData()).size());
    EXPECT_EQ(log.calls, std::vector<std::string>{"Message Unusable " + installer});
    EXPECT_NE(logged.find(installer), std::string::npos) << logged;
    // Nothing is recorded, so the next start has no installer to run.
    EXPECT_NE(Setting("UpdateOnNextStart"), "1");
    EXPECT_EQ(Setting("UpdateProgrammFileName"), "");
    std::remove(installer.c_str());
  }
}

TEST_F(Updates, ADownloadedInstallerRunsAtTheNextStartWithItsArgumentVector) {
  // The manager asks for the target as a download does, and the
  // "download" is written there.
  char path[512] = {};
  ASSERT_EQ(updates->GetTargetPath(0, path), S_OK);
  const std::string installer = path;
  const std::string record = cache.File("argv");
  // The installer ends once the message window was seen standing (or the
  // watcher gave up looking, so that a missing window fails, not hangs).
  const std::string release = cache.File("release");
  // The installer blocks until `release` exists, which keeps RunPendingInstaller inside Spawn
  // while the watcher looks for the window.
  WriteInstaller(installer, record, 0, release);
  // The download is recorded with its digest when its result is handled.
  app.PushResult({VlxUpdateManagerCallback::kUpdateDownloaded});
  ProcessAll();
  EXPECT_TRUE(log.Has("Notice Downloaded 3s"));
  EXPECT_EQ(Setting("UpdateOnNextStart"), "1");
  EXPECT_EQ(Setting("UpdateProgrammFileName"), installer);
  // /bin/sh lies outside the program folder, so StartProgram must ignore it.
  IniWriteString(folder.Settings().c_str(), "AutomaticUpdates", "DifferentExecuteFileName", "/bin/sh");

  std::atomic<bool> windowSeen{false};
  std::thread watcher([&] {
    // Up to 3000 polls 10 ms apart, about 30 s, before the watcher gives up; `release` is written
    // either way, so the installer always ends.
    for (int i = 0; i < 3000 && !windowSeen; ++i) {
      if (FindWindowA("MESSAGE", "Updating")) windowSeen = true;
      else usleep(10000);
    }
    TempDir::Write(release, "");
  });
  // Static because the hook must be a lambda without captures to convert to SleepHookFn.
  static std::vector<DWORD> sleeps;
  sleeps.clear();
  // The hook records the 3000 ms pause in place of sleeping through it.
  const SleepHookFn previousSleep = SetSleepHook([](DWORD ms) { sleeps.push_back(ms); });
  EXPECT_EQ(app.RunPendingInstaller(), ConvertDXApp::kRestartingForUpdate);
  SetSleepHook(previousSleep);
  watcher.join();
  EXPECT_TRUE(windowSeen) << "the message window stands while the installer runs";
  EXPECT_EQ(FindWindowA("MESSAGE", nullptr), nullptr) << "and is gone after it";
  EXPECT_EQ(sleeps, std::vector<DWORD>{3000});
  EXPECT_LT(ConvertDXApp::kRestartingForUpdate, 0);
  // The recorded $0 is the installer's own path, followed by the single argument /VERYSILENT.
  EXPECT_EQ(TempDir::Read(record), installer + "\n/VERYSILENT\n");
  // The flag is cleared before the installer runs, so the value reads 0 afterwards.
  EXPECT_EQ(Setting("UpdateOnNextStart"), "0");
  EXPECT_EQ(Setting("IsFirstRunAfterUpdate"), "1");
  EXPECT_EQ(Setting("DifferentExecuteFileName"), "");  // deleted
  // A program outside the program folder is not started in our place:
  // this program is.
  char self[MAX_PATH] = {};
  // `self` starts zeroed and readlink may fill at most one byte less than its size, so the path
  // stays terminated.
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  EXPECT_EQ(app.started, (std::vector<std::string>{self}));
}

TEST_F(Updates, ADifferentProgramOfTheProgramFolderIsStartedInstead) {
  char program[kAppPathSize] = {};
  GetProgramAndTempFolders(program, nullptr);
  const std::string other = std::string(program) + "/orvalen-other-test";
  TempDir::Write(other, "#!/bin/sh\n");
  chmod(other.c_str(), 0700);
  app.StartProgram(other.c_str());
  // The path climbs out of the program folder, so it fails IsProgramFolderExecutable and this
  // program is started in its place.
  app.StartProgram((std::string(program) + "/../../etc/passwd").c_str());
  // Removed only after both calls, since the check resolves the file on disk.
  std::filesystem::remove(other);
  char self[MAX_PATH] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  ASSERT_EQ(app.started.size(), 2u);
  EXPECT_EQ(app.started[0], other);
  EXPECT_EQ(app.started[1], self);
}

// A program installed under a path longer than the old 260-byte buffers,
// Cyrillic folder names and all, starts itself again after an update
// under its whole path. This test program, linked into such a folder and
// started from there, is that program.
TEST_F(Updates, AProgramInstalledUnderALongPathRestartsUnderItsWholePath) {
  // Set only in the child run started below, which reports the path StartProgram chose for an
  // empty name.
  if (const char* report = std::getenv("ORVALEN_RESTART_REPORT")) {
    app.StartProgram("");
    TempDir::Write(report, app.started.empty() ? "" : app.started[0]);
    return;
  }
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  // Beside this program, so that a hard link can stand for it.
  const std::string top = self + ".installed";
  std::string deep = top;
  // Adds numbered Cyrillic folder names, two bytes per letter in UTF-8, until the path has at
  // least 400 bytes.
  for (int i = 0; deep.size() < 400; ++i) deep += "/Программа установки " + std::to_string(i);
  std::filesystem::create_directories(deep);
  const std::string installed = deep + "/orvalen";
  std::error_code error;
  std::filesystem::create_hard_link(self, installed, error);
  if (error) std::filesystem::copy_file(self, installed);
  const std::string report = cache.File("restarted");
  setenv("ORVALEN_RESTART_REPORT", report.c_str(), 1);
  const ProgramResult r =
      RunProgram({installed, "--gtest_filter=Updates.AProgramInstalledUnderALongPathRestartsUnderItsWholePath"});
  unsetenv("ORVALEN_RESTART_REPORT");
  // The tree is removed before the checks, so a failed check leaves nothing behind.
  std::filesystem::remove_all(top);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_GT(installed.size(), 400u);
  EXPECT_EQ(TempDir::Read(report), installed);
}

TEST_F(Updates, AnInstallerThatChangedFailedOrLiesElsewhereIsNotRunAgain) {
  struct {
    const char* name;
    int status;
    bool tamper;
    bool outside;
  } rows[] = {
      {"exit status 1", 1, false, false},
      {"changed after its digest was taken", 0, true, false},
      {"outside the download folder", 0, false, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    char path[512] = {};
    // Each row gets a fresh name from the private download folder; the third row then uses a file
    // beside that folder.
    ASSERT_EQ(app.GetUpdateFileName(path, 0), 1);
    std::string installer = path;
    if (r.outside) installer = cache.File("elsewhere.sh");
    const std::string record = cache.File("argv");
    std::filesystem::remove(record);
    const std::string digest = WriteInstaller(installer, record, r.status);
    // Rewritten after its digest was taken; if it ran, it would write "changed" into the record.
    if (r.tamper) TempDir::Write(installer, "#!/bin/sh\necho changed > '" + record + "'\n");
    folder.WriteSettings("[AutomaticUpdates]\nUpdateOnNextStart=1\nUpdateProgrammFileName=" + installer +
                         "\nUpdateProgrammFileHash=" + digest + "\n");
    // Reset on every row, because each refusal or failure sets the type to 1.
    updates->SetUpdateType(0);
    EXPECT_EQ(app.RunPendingInstaller(), S_OK);
    EXPECT_EQ(Setting("UpdateOnNextStart"), "0");
    EXPECT_EQ(updates->GetUpdateType(), 1);
    // Only the installer that exits with 1 runs, and it leaves the record behind; the other two
    // are refused before they start.
    EXPECT_EQ(std::filesystem::exists(record), r.status != 0) << "ran only when it was the recorded file";
    // A failed update returns before StartProgram, so no program is started.
    EXPECT_TRUE(app.started.empty());
  }
}

TEST_F(Updates, NothingRunsWithUpdateTypeTwo) {
  folder.WriteSettings("[AutomaticUpdates]\nUpdateOnNextStart=1\nUpdateProgrammFileName=/bin/true\n");
  // Type 2 returns at once, before the pending flag is cleared, so it is still 1 afterwards.
  updates->SetUpdateType(2);
  EXPECT_EQ(app.RunPendingInstaller(), S_OK);
  EXPECT_EQ(Setting("UpdateOnNextStart"), "1");
}

// The whole road over a scripted https service whose certificate only
// this test trusts: the versions check announces the new version, the
// countdown ends in a download, the digest is checked, and the next start
// runs the installer, unless the offer is not to be trusted.
struct FlowCase {
  const char* name;
  // Where the installer is offered: the service itself, the same port under another host name, or
  // plain http.
  enum Where { kService, kOtherHost, kPlainHttp } where;
  bool rightDigest;
  // Where a link to the victim file is put: nowhere, at the download name, or at that name plus
  // ".part".
  enum Link { kNoLink, kLinkAtName, kLinkAtPartial } link;
  bool runs;
};

class UpdateFlow : public Updates, public ::testing::WithParamInterface<FlowCase> {
 protected:
  void SetUp() override {
    Updates::SetUp();
    ASSERT_EQ(net.Init(), S_OK);
    ASSERT_TRUE(testing_support::MakeTestCertificate(certificates, "service"));
    // Makes the test certificate the only one the internet layer trusts.
    InternetSetTrustedCaFile(certificates.File("service.pem").c_str());
  }
  void TearDown() override {
    // The application's managers, which were handed `net` and `files`, are shut down before `net`
    // itself.
    Updates::TearDown();
    SetServiceEndpoint("", 0);
    InternetSetTrustedCaFile(nullptr);
    net.Shutdown();
  }
  TempDir certificates;
  VlxNetManager net{"OrvalenTest"};
  VlxFileManagerWINAPI files;
  std::unique_ptr<testing_support::LoopbackHttpServer> service;
};

TEST_P(UpdateFlow, OfferedDownloadedVerifiedAndRunOnlyWhenTrustworthy) {
  const FlowCase& c = GetParam();
  const std::string record = cache.File("argv");
  // The same recording script as WriteInstaller writes, without the wait; its digest is the right
  // one to offer.
  const std::string installer = "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record + "'\n";
  char digest[33];
  Md5OfBytes(installer.data(), installer.size(), digest);
  std::string offered;  // the installer's address, known once the port is
  service = testing_support::MakeLoopbackHttpsServer(
      certificates, "service", [&](const testing_support::HttpRequestRecord& r) {
        if (r.path == "/setup.exe") {
          testing_support::HttpReply file;
          file.body = installer;
          return file;
        }
        const auto form = testing_support::DecodeForm(r.body);
        const std::string query = form.at("Query");
        std::string xml;
        // The page query is answered with a redirect to /u and with the query to send next, which
        // depends on the update type asked about.
        if (query == "GetPage_Update") {
          xml = testing_support::Answer("OK",
                                        form.at("UpdateType") == "ProgrammUpdate" ? "Get_Update_ProgrammUpdate"
                                                                                  : "Get_Update_ProgrammVersionsInfo",
                                        "<RedirectPageType>Relative</RedirectPageType><Page>/u</Page>");
        } else if (query == "Get_Update_ProgrammVersionsInfo") {
          xml = testing_support::Answer(
              "OK", "",
              "<TimeBeforeStartAutomaticUpdate>1</TimeBeforeStartAutomaticUpdate><ProgrammVersionsInfo>"
              "<Version><VersionNumber>9.9</VersionNumber><IsPreferableVersion>1</IsPreferableVersion></Version>"
              "<Version><VersionNumber>3.6.1.1</VersionNumber><IsCurrentVersion>1</IsCurrentVersion></Version>"
              "</ProgrammVersionsInfo>");
        } else {
          // Any other query gets the offer; `offered` is read here by reference, so it is filled
          // in before the worker starts.
          xml = testing_support::Answer("OK", "", "<Programm><FileNamePath>" + offered + "</FileNamePath><FileHash>" +
                                                      (c.rightDigest ? digest : "0123456789abcdef0123456789abcdef") +
                                                      "</FileHash></Programm>");
        }
        return testing_support::ServiceReply(xml, GetServiceSiteName());
      });
  ASSERT_TRUE(service && service->Ok());
  const std::string port = std::to_string(service->Port());
  ASSERT_EQ(SetServiceEndpoint(("https://127.0.0.1:" + port).c_str(), 0), S_OK);
  offered = c.where == FlowCase::kOtherHost   ? "https://localhost:" + port + "/setup.exe"
            : c.where == FlowCase::kPlainHttp ? "http://127.0.0.1:" + port + "/setup.exe"
                                              : service->Url("/setup.exe");
  // Something of the attacker's where the download would land.
  const std::string victim = cache.File("victim");
  TempDir::Write(victim, "not to be overwritten");
  if (c.link != FlowCase::kNoLink) {
    // The hook replaces the chosen name, or its ".part" companion, with a link to the victim file
    // just after the name is made.
    app.afterName = [&](const char* name) {
      const std::string at = c.link == FlowCase::kLinkAtName ? std::string(name) : std::string(name) + ".part";
      std::filesystem::remove(at);
      ASSERT_EQ(symlink(victim.c_str(), at.c_str()), 0);
    };
  }

  updates->SetParam(VlxUpdateManager::kParamNetManager, &net);
  updates->SetParam(VlxUpdateManager::kParamFileManager, &files);
  // The update type is set before the worker thread starts.
  updates->SetUpdateType(0);
  ASSERT_EQ(updates->StartThread(), S_OK);
  // Frames until the worker is done (or a generous cap, so that a fault
  // fails the test instead of hanging it).
  for (int frame = 0; frame < 3000; ++frame) {
    app.ProcessUpdateEvents();
    const int status = app.GetStatus();
    if (status == VlxUpdateManagerCallback::kDownloaded || status == VlxUpdateManagerCallback::kFailed) break;
    usleep(10000);
  }
  // Drains whatever results the worker queued after the last frame.
  ProcessAll();
  EXPECT_TRUE(log.Has("Notice Soon 9.9 [27] 10s")) << "the new version was announced";
  EXPECT_EQ(app.GetStatus(), c.runs ? VlxUpdateManagerCallback::kDownloaded : VlxUpdateManagerCallback::kFailed);
  EXPECT_EQ(log.Has("Notice Downloaded 3s"), c.runs);
  // A refused offer leaves the setting unwritten, so it reads "".
  EXPECT_EQ(Setting("UpdateOnNextStart"), c.runs ? "1" : "");

  // The next start.
  static std::vector<DWORD> sleeps;
  const SleepHookFn previousSleep = SetSleepHook([](DWORD ms) { sleeps.push_back(ms); });
  const HRESULT started = app.RunPendingInstaller();
  SetSleepHook(previousSleep);
  if (c.runs) {
    EXPECT_EQ(started, ConvertDXApp::kRestartingForUpdate);
    char path[512] = {};
    updates->GetDownloadedFiles(path, nullptr);
    // The recorded $0 is the downloaded path the manager reports.
    EXPECT_EQ(TempDir::Read(record), std::string(path) + "\n/VERYSILENT\n");
  } else {
    EXPECT_EQ(started, S_OK);
    EXPECT_FALSE(std::filesystem::exists(record)) << "nothing ran";
  }
  // No case may write through a planted link to the victim file.
  EXPECT_EQ(TempDir::Read(victim), "not to be overwritten");
  // The installer may only have been fetched in the service case; an offer from another host or
  // over plain http must never be downloaded.
  for (const auto& r : service->Requests())
    if (r.path == "/setup.exe") EXPECT_EQ(c.where, FlowCase::kService) << "fetched from where it must not be";
}

INSTANTIATE_TEST_SUITE_P(
    Offers, UpdateFlow,
    ::testing::Values(FlowCase{"trustworthy", FlowCase::kService, true, FlowCase::kNoLink, true},
                      FlowCase{"wrong_digest", FlowCase::kService, false, FlowCase::kNoLink, false},
                      FlowCase{"another_host", FlowCase::kOtherHost, true, FlowCase::kNoLink, false},
                      FlowCase{"plain_http", FlowCase::kPlainHttp, true, FlowCase::kNoLink, false},
                      FlowCase{"link_planted_at_the_download_name", FlowCase::kService, true, FlowCase::kLinkAtName,
                               false},
                      FlowCase{"link_planted_at_the_partial_name", FlowCase::kService, true,
                               FlowCase::kLinkAtPartial, false}),
    [](const ::testing::TestParamInfo<FlowCase>& info) { return std::string(info.param.name); });

}  // namespace
