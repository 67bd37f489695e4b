#include "framework/VlxErrorLog.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {
// The inode of every file this program synced: the test binary's own fsync
// stands in front of the C library's and passes each call on.
std::atomic<ino_t> g_lastSyncedInode{0};
std::atomic<int> g_syncs{0};
}  // namespace

extern "C" int fsync(int fd) {
  struct stat st;
  if (::fstat(fd, &st) == 0) g_lastSyncedInode = st.st_ino;
  ++g_syncs;
  static auto real = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
  return real ? real(fd) : 0;
}

namespace {

// The process-wide log writing into a fresh folder; restored afterwards.
class ErrorLogFile : public ::testing::Test {
 protected:
  void SetUp() override {
    log = VlxErrorLog::Instance();
    log->SetFileName(0, dir.Path().c_str());
  }
  void TearDown() override {
    log->SetLevel(0);
    log->SetFileName(0, "");
  }
  std::string FileText() { return TempDir::Read(log->GetFileName()); }

  TempDir dir;
  VlxErrorLog* log = nullptr;
};

}  // namespace

TEST_F(ErrorLogFile, LevelDecidesWhatReachesTheFile) {
  log->SetLevel(0);
  log->Log(6, "only in memory %d", 1);
  EXPECT_EQ(FileText(), "");
  EXPECT_NE(log->GetMemoryText().find("only in memory 1\n"), std::string::npos);

  log->SetLevel(5);
  log->Log(6, "too detailed");
  log->Log(5, "at the level\n");  // no second line feed
  log->Log(4, "%s", "");          // empty text becomes a line feed
  log->Log(4, "%s", "100%d done");  // written as formatted
  EXPECT_EQ(FileText(), "at the level\n\n100%d done\n");
  EXPECT_NE(log->GetMemoryText().find("too detailed\n"), std::string::npos);
}

TEST_F(ErrorLogFile, ScopesIndentTheFileButNotTheMemoryCopy) {
  log->SetLevel(6);
  {
    VlxErrorLog::ErrorLogStack a("ScopeA");
    VlxErrorLog::ErrorLogStack b("ScopeB");
    EXPECT_EQ(log->GetScopeDepth(), 2);
    log->Log(6, "inner step");
    b.Leave();
    log->Log(6, "after B");
  }  // B's destructor does not close a second time
  EXPECT_EQ(log->GetScopeDepth(), 0);
  EXPECT_EQ(FileText(), "ScopeA\n\tScopeB\n\t\tinner step\n\t/ScopeB\n\tafter B\n/ScopeA\n");
  std::string memory = log->GetMemoryText();
  EXPECT_NE(memory.find("ScopeA\nScopeB\ninner step\n/ScopeB\nafter B\n/ScopeA\n"), std::string::npos);
}

TEST_F(ErrorLogFile, LongLinesAreKeptWhole) {
  log->SetLevel(6);
  std::string longText(3000, 'x');
  log->Log(6, "%s", longText.c_str());
  EXPECT_EQ(FileText(), longText + "\n");
}

TEST_F(ErrorLogFile, ThreadsKeepTheirOwnScopesAndWholeLines) {
  log->SetLevel(6);
  VlxErrorLog::ErrorLogStack mainScope("Main");
  auto worker = [this](int id) {
    VlxErrorLog::ErrorLogStack scope(id == 0 ? "Worker0" : "Worker1");
    for (int i = 0; i < 200; ++i) log->Log(6, "worker %d line %d", id, i);
  };
  std::thread t0(worker, 0), t1(worker, 1);
  t0.join();
  t1.join();
  EXPECT_EQ(log->GetScopeDepth(), 1);  // the workers never touched this thread's scopes
  mainScope.Leave();
  std::string text = FileText();
  // Every worker line is whole and indented by its own thread's scope only.
  for (int id = 0; id < 2; ++id)
    for (int i = 0; i < 200; ++i) {
      std::string line = "\tworker " + std::to_string(id) + " line " + std::to_string(i) + "\n";
      EXPECT_NE(text.find("\n" + line), std::string::npos) << line;
    }
}

TEST_F(ErrorLogFile, ErrorLinesAreSyncedToDiskOthersAreNot) {
  log->SetLevel(6);
  const int before = g_syncs;
  log->Log(4, "started");
  log->Log(6, "a step");
  EXPECT_EQ(g_syncs.load(), before) << "routine lines are not synced";
  log->Log(VlxErrorLog::kErrorLevel, "the save failed");
  ASSERT_GT(g_syncs.load(), before);
  struct stat st;
  ASSERT_EQ(::stat(log->GetFileName(), &st), 0);
  EXPECT_EQ(g_lastSyncedInode.load(), st.st_ino) << "the log file itself was synced";
  EXPECT_EQ(FileText(), "started\na step\nthe save failed\n");
}

TEST(VlxErrorLog, SetFileNameTakesTheFirstFreeNumber) {
  TempDir dir;
  TempDir::Write(dir.File("Log00.txt"), "old");
  TempDir::Write(dir.File("Log01.txt"), "old");
  TempDir::Write(dir.File("Log03.txt"), "old");
  VlxErrorLog log;
  log.SetFileName(0, dir.Path().c_str());
  EXPECT_EQ(std::string(log.GetFileName()), dir.File("Log02.txt"));
  log.SetFileName(0, (dir.Path() + "/").c_str());  // no second separator
  EXPECT_EQ(std::string(log.GetFileName()), dir.File("Log02.txt"));

  // A folder that does not exist yet still gets a name; lines stay in memory.
  log.SetFileName(0, dir.File("Logs").c_str());
  EXPECT_EQ(std::string(log.GetFileName()), dir.File("Logs/Log00.txt"));
  log.SetLevel(6);
  log.Log(6, "kept");
  EXPECT_EQ(log.GetMemoryText(), "kept\n");
}

// A long run logs three times the in-memory budget: the copy a report
// carries and its mirror file stay within the budget and still begin with
// the run's first line, say what was left out and end with its last lines.
TEST(VlxErrorLog, ALongRunKeepsItsCopyAndItsMirrorWithinTheBudget) {
  constexpr std::size_t kHead = VlxErrorLogMemory::kHeadBytes, kTail = VlxErrorLogMemory::kTailBytes;
  TempDir dir;
  const int mirror = ::open(dir.File("mirror").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(mirror, 0);
  VlxErrorLog log;
  ASSERT_EQ(log.SetMemoryMirror(mirror), S_OK);
  log.Log(4, "Orvalen started");
  const int lines = int(3 * (kHead + kTail) / 1000);
  for (int i = 0; i < lines; ++i) log.Log(6, "step %07d of a long run, logged with its values%0940d", i, 0);
  log.Log(4, "Orvalen ended");
  const std::string text = log.GetMemoryText();
  EXPECT_LE(text.size(), kHead + kTail + kTail / 32 + 128);
  EXPECT_EQ(text.rfind("Orvalen started\nstep 0000000 of", 0), 0u);
  EXPECT_NE(text.find(" of the log left out here ...]\n"), std::string::npos);
  char last[1100];
  std::snprintf(last, sizeof last, "step %07d of a long run, logged with its values%0940d\nOrvalen ended\n", lines - 1, 0);
  ASSERT_GE(text.size(), std::strlen(last));
  EXPECT_EQ(text.substr(text.size() - std::strlen(last)), last);
  struct stat st {};
  ASSERT_EQ(::fstat(mirror, &st), 0);
  EXPECT_LE(std::size_t(st.st_size), kHead + 2 * kTail + kTail / 32 + 128);
  const std::string mirrored = TempDir::Read(dir.File("mirror"));
  EXPECT_EQ(mirrored.rfind("Orvalen started\n", 0), 0u);
  EXPECT_EQ(mirrored.substr(mirrored.size() - std::strlen(last)), last);
  log.SetMemoryMirror(-1);
  ::close(mirror);
}
