#include "convert/ResultStaging.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "convert/ResultWriter.h"
#include "convert/StagingTestSupport.h"
#include "convert/WiggleGifWriter.h"
#include "framework/ResultFileTestSupport.h"
#include "platform/win32/NewFile.h"

using namespace result_file_test;

using namespace staging_test;

namespace {

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

bool IsLink(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool IsFifo(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

}  // namespace

// Three staged files whose renames fail at the first, second or third: the
// run keeps every earlier file as it was (and adds none where there was
// none), and leaves nothing hidden behind.
TEST(ResultStaging, ARefusedRenameKeepsEveryTargetAsItWas) {
  for (int refused = 0; refused < 3; ++refused) {
    SCOPED_TRACE(refused);
    TempDir dir;
    const std::vector<std::string> finals = {dir.File("print.tif"), dir.File("print_line_00004.tif"),
                                             dir.File("new.tif")};
    WriteFileBytes(finals[0], Text("old 0"));
    WriteFileBytes(finals[1], Text("old 1"));
    // A folder that is not empty refuses a file renamed over it.
    std::filesystem::remove(finals[refused]);
    std::filesystem::create_directory(finals[refused]);
    WriteFileBytes(finals[refused] + "/keep", Text("keep"));
    {
      ResultStaging staging(41);
      for (std::size_t i = 0; i < finals.size(); ++i) {
        const std::string name = staging.Add(finals[i]);
        int fd = -1;
        ASSERT_EQ(CreateNewFile(name.c_str(), &fd), S_OK);
        ASSERT_EQ(::write(fd, "new", 3), 3);
        ::close(fd);
      }
      EXPECT_TRUE(FAILED(staging.Commit()));
    }
    for (int i = 0; i < 3; ++i) {
      if (i == refused) {
        EXPECT_TRUE(std::filesystem::is_directory(finals[i]));
      } else if (i < 2) {
        EXPECT_EQ(ReadFileBytes(finals[i]), Text("old " + std::to_string(i))) << finals[i];
      } else {
        EXPECT_FALSE(std::filesystem::exists(finals[i])) << "a file the run added stays";
      }
    }
    std::vector<std::string> left = FilesIn(dir.Path());
    std::sort(left.begin(), left.end());
    std::vector<std::string> present;
    for (int i = 0; i < 3; ++i)
      if (i < 2 || i == refused) present.push_back(finals[i].substr(dir.Path().size() + 1));
    std::sort(present.begin(), present.end());
    EXPECT_EQ(left, present);
  }
}

// A commit that succeeds replaces every earlier file and keeps no copy of
// the old ones.
TEST(ResultStaging, ACommitReplacesEveryTargetAndKeepsNoCopies) {
  TempDir dir;
  const std::string a = dir.File("a.tif"), b = dir.File("b.tif");
  WriteFileBytes(a, Text("old a"));
  ResultStaging staging(42);
  for (const std::string& final : {a, b}) {
    int fd = -1;
    ASSERT_EQ(CreateNewFile(staging.Add(final).c_str(), &fd), S_OK);
    ASSERT_EQ(::write(fd, "new", 3), 3);
    ::close(fd);
  }
  ASSERT_EQ(staging.Commit(), S_OK);
  EXPECT_EQ(ReadFileBytes(a), Text("new"));
  EXPECT_EQ(ReadFileBytes(b), Text("new"));
  EXPECT_EQ(FilesIn(dir.Path()).size(), 2u);
}

// Something planted at the name a result is staged under (a link to
// another file, a named pipe) is never written through nor waited on:
// the writer fails, the link's target and the final name stay as they
// were, and the final name never becomes a link or a pipe.
TEST(ResultStaging, WritersNeverWriteThroughWhatIsPlantedAtTheirStagingName) {
  const struct {
    int kind;
    const char* name;
  } kinds[] = {{ResultWriter::kTiff, "print.tif"},
               {ResultWriter::kPsd, "print.psd"},
               {ResultWriter::kJps, "pair.jps"},
               {ResultWriter::kGif, "wiggle.gif"}};
  for (const auto& k : kinds) {
    for (bool fifo : {false, true}) {
      SCOPED_TRACE(std::string(k.name) + (fifo ? " pipe" : " link"));
      TempDir dir;
      const std::string final = dir.File(k.name);
      const std::string victim = dir.File("victim");
      WriteFileBytes(final, Text("old result"));
      WriteFileBytes(victim, Text("victim"));
      // The staging names are private, not secret: the next one follows
      // from the last (and the run's lock file shows its token).
      ResultStaging staging(77);
      const std::string firstName = staging.Add(dir.File("first.tif"));
      ASSERT_EQ(firstName.substr(firstName.size() - 6), "-0.new");
      int firstFd = -1;
      ASSERT_EQ(CreateNewFile(firstName.c_str(), &firstFd), S_OK);  // a commit would take it
      ::close(firstFd);
      const std::string planted = firstName.substr(0, firstName.size() - 6) + "-1.new";
      int reader = -1;
      if (fifo) {
        ASSERT_EQ(::mkfifo(planted.c_str(), 0600), 0);
        // Holding the reading end open lets a writer that opens the pipe
        // go on instead of waiting for ever.
        reader = ::open(planted.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
      } else {
        ASSERT_EQ(::symlink(victim.c_str(), planted.c_str()), 0);
      }
      const std::uint32_t w = 8, h = 8;
      const Bytes px(std::size_t(w) * h * 3, 200);
      bool written = false;
      HRESULT committed = E_FAIL;
      {
        if (k.kind == ResultWriter::kGif) {
          WiggleGifWriter writer(final.c_str(), w, h, 10, &staging);
          written = writer.AddFrame(px.data(), w * 3) == S_OK && writer.Finish() == S_OK;
        } else {
          ResultWriter writer(k.kind, final.c_str(), w, h, 8, 720, 720, 1, "", ResultWriter::kColourRGB,
                              &staging);
          written = SUCCEEDED(writer.Create()) &&
                    SUCCEEDED(writer.WriteRows(px.data(), int(w * 3), 0, 0, int(w), int(h))) &&
                    writer.Finish() == 1;
        }
        if (written) committed = staging.Commit();
        staging.Discard();
      }
      if (reader >= 0) ::close(reader);
      EXPECT_FALSE(written && SUCCEEDED(committed)) << "the run went on with a planted staging name";
      EXPECT_EQ(ReadFileBytes(victim), Text("victim"));
      EXPECT_FALSE(IsLink(final));
      EXPECT_FALSE(IsFifo(final));
      EXPECT_EQ(ReadFileBytes(final), Text("old result"));
    }
  }
}

// A run in another pid namespace (a container sharing the folder; another
// machine is as invisible) is alive while the host cannot see its process:
// its staged file survives the host's run into the same folder, and its
// commit puts the new result in place.
TEST(ResultStaging, ALiveRunThatTheHostCannotSeeKeepsItsFilesAndCommits) {
  TempDir dir;
  const std::string final = dir.File("print.tif");
  WriteFileBytes(final, Text("old"));
  // A process id the host does not use, for the run in the namespace (the
  // smallest: the namespace counts up to it).
  pid_t target = 2;
  while (target < 30000 && (::kill(target, 0) == 0 || errno != ESRCH)) ++target;
  int ready[2], go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  const pid_t outer = ::fork();
  ASSERT_GE(outer, 0);
  if (outer == 0) {
    ::close(ready[0]);
    ::close(go[1]);
    if (::unshare(CLONE_NEWPID) != 0) ::_exit(77);
    const pid_t init = ::fork();  // pid 1 of the new namespace
    if (init == 0) {
      pid_t last = 1;
      while (last + 1 < target) {
        const pid_t c = ::fork();
        if (c == 0) ::_exit(0);
        if (c < 0) ::_exit(3);
        ::waitpid(c, nullptr, 0);
        last = c;
      }
      const pid_t runner = ::fork();
      if (runner == 0) {
        ResultStaging staging(5);
        int fd = -1;
        if (CreateNewFile(staging.Add(final).c_str(), &fd) != S_OK) ::_exit(4);
        if (::write(fd, "new", 3) != 3) ::_exit(4);
        ::close(fd);
        const pid_t self = ::getpid();
        if (::write(ready[1], &self, sizeof self) != sizeof self) ::_exit(4);
        char c = 0;
        if (::read(go[0], &c, 1) != 1) ::_exit(4);
        ::_exit(staging.Commit() == S_OK ? 0 : 1);
      }
      int status = 0;
      ::waitpid(runner, &status, 0);
      ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 2);
    }
    int status = 0;
    ::waitpid(init, &status, 0);
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 2);
  }
  ::close(ready[1]);
  ::close(go[0]);
  pid_t inside = 0;
  const bool started = ::read(ready[0], &inside, sizeof inside) == sizeof inside;
  if (started) {
    EXPECT_EQ(inside, target);
    errno = 0;
    EXPECT_NE(::kill(inside, 0), 0) << "the host sees no process " << inside;
    EXPECT_EQ(errno, ESRCH);
    // The host's run into the same folder.
    {
      ResultStaging host(6);
      host.Add(dir.File("other.tif"));
    }
    ASSERT_EQ(::write(go[1], "g", 1), 1);
  }
  ::close(ready[0]);
  ::close(go[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(outer, &status, 0), outer);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no pid namespaces here";
  ASSERT_TRUE(started);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the run in the namespace could not commit";
  EXPECT_EQ(ReadFileBytes(final), Text("new"));
  EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"print.tif"});
}

// A run killed while its files were staged leaves them behind; the next
// run into the folder removes them. Files of other programs that only look
// alike stay, and so do a live run's (its lock held by another process).
TEST(ResultStaging, TheNextRunRemovesWhatAKilledRunLeftAndNothingElse) {
  TempDir dir;
  WriteFileBytes(dir.File("print.tif"), Text("old"));
  const std::vector<std::string> others = {".bashrc.staging-4000000-7", ".print.tif.staging-4000000-3-0",
                                           ".profile.aside-4000000-1-2"};
  for (const std::string& f : others) WriteFileBytes(dir.File(f), Text("not ours"));
  // Runs in two other processes, one after the other: the first is killed,
  // the second lives on.
  int ready[2], hold[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(hold), 0);
  std::vector<std::string> snapshots[3] = {FilesIn(dir.Path())};
  pid_t runs[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    runs[i] = ::fork();
    ASSERT_GE(runs[i], 0);
    if (runs[i] == 0) {
      ::close(ready[0]);
      ::close(hold[1]);
      ResultStaging staging(9);
      for (const char* name : {"print.tif", "print_line_00004.tif"}) {
        int fd = -1;
        if (CreateNewFile(staging.Add(dir.File(name)).c_str(), &fd) != S_OK) ::_exit(4);
        ::close(fd);
      }
      if (::write(ready[1], "r", 1) != 1) ::_exit(4);
      char c = 0;
      if (::read(hold[0], &c, 1) < 0) ::_exit(4);
      ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    snapshots[i + 1] = FilesIn(dir.Path());
  }
  ::close(hold[0]);
  auto added = [](const std::vector<std::string>& before, const std::vector<std::string>& after) {
    std::vector<std::string> names;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(names));
    return names;
  };
  const std::vector<std::string> killedFiles = added(snapshots[0], snapshots[1]);
  const std::vector<std::string> liveFiles = added(snapshots[1], snapshots[2]);
  EXPECT_GE(killedFiles.size(), 2u);
  EXPECT_GE(liveFiles.size(), 2u);
  ::kill(runs[0], SIGKILL);
  ::waitpid(runs[0], nullptr, 0);
  {
    ResultStaging next(10);
    next.Add(dir.File("print.tif"));
  }
  const std::vector<std::string> after = FilesIn(dir.Path());
  ::close(hold[1]);  // the live run ends
  int status = 0;
  ::waitpid(runs[1], &status, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::vector<std::string> expected = others;
  expected.push_back("print.tif");
  expected.insert(expected.end(), liveFiles.begin(), liveFiles.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(after, expected) << "the killed run's files go; the rest stays";
  for (const std::string& f : others) EXPECT_EQ(ReadFileBytes(dir.File(f)), Text("not ours")) << f;
  EXPECT_EQ(ReadFileBytes(dir.File("print.tif")), Text("old"));
}

namespace {

// Runs a commit of "new a", "new b", "new c" into `dir` in a child process,
// killed with SIGKILL before (or just after) its call `killAt` of link,
// rename, renameat2 or unlink; 0 lets it finish. Returns the number of
// calls the commit made, or -1 when the child was killed.
int CommitInChild(const TempDir& dir, bool links, int killAt, bool after) {
  // The files are staged before the calls are counted.
  return RunInChild(
      [&] {
        ResultStaging own(7);
        for (const char* name : {"a.tif", "b.tif", "c.tif"}) {
          int fd = -1;
          if (CreateNewFile(own.Add(dir.File(name)).c_str(), &fd) != S_OK) return 254;
          const std::string text = std::string("new ") + name[0];
          if (::write(fd, text.data(), text.size()) != ssize_t(text.size())) return 254;
          ::close(fd);
        }
        staging_test::calls = 0;
        const HRESULT hr = own.Commit();
        return hr == S_OK ? std::min(staging_test::calls, 200) : 255;
      },
      links, killAt, after);
}

}  // namespace

// A commit of three files cut by SIGKILL before or after any of its calls
// that change the folder, where the file system takes hard links and where
// it refuses them (FAT): after the next run into the folder every name
// holds its old file, or every name its new one; no name is missing and no
// copy is left behind.
TEST(ResultStaging, ACommitCutByAKillLeavesTheWholeOldOrTheWholeNewSet) {
  for (bool links : {true, false}) {
    for (bool thirdIsNew : {false, true}) {
      const std::vector<std::string> names = {"a.tif", "b.tif", "c.tif"};
      auto prepare = [&](const TempDir& dir) {
        for (const std::string& n : names)
          if (n != "c.tif" || !thirdIsNew) WriteFileBytes(dir.File(n), Text("old " + n.substr(0, 1)));
      };
      int calls = 0;
      {
        TempDir dir;
        prepare(dir);
        calls = CommitInChild(dir, links, 0, false);
        ASSERT_GT(calls, 0) << "the commit itself failed";
        for (const std::string& n : names) EXPECT_EQ(ReadFileBytes(dir.File(n)), Text("new " + n.substr(0, 1)));
      }
      // Killed before the first call, and after each: the folder between
      // two calls is the same as after the first of them.
      for (int killAt = 0; killAt <= calls; ++killAt) {
        const bool after = killAt > 0;
        SCOPED_TRACE(std::string(links ? "links" : "no links") + (thirdIsNew ? ", c new" : "") + ", killed " +
                     (after ? "after call " + std::to_string(killAt) : std::string("before the first call")));
        TempDir dir;
        prepare(dir);
        ASSERT_EQ(CommitInChild(dir, links, after ? killAt : 1, after), -1);
        refuseLinks = !links;
        {
          ResultStaging next(8);
          next.Add(dir.File("other.tif"));
        }
        refuseLinks = false;
        std::vector<std::string> present = FilesIn(dir.Path());
        const bool isNew = std::filesystem::exists(dir.File("a.tif")) &&
                           ReadFileBytes(dir.File("a.tif")) == Text("new a");
        std::vector<std::string> expected = names;
        if (thirdIsNew && !isNew) expected.pop_back();
        EXPECT_EQ(present, expected);
        for (const std::string& n : expected)
          EXPECT_EQ(ReadFileBytes(dir.File(n)), Text((isNew ? "new " : "old ") + n.substr(0, 1))) << n;
      }
    }
  }
}

// A run whose lock file comes from another machine (another boot) and whose
// lock can be taken: where a network folder's locks do not reach this
// machine that run may still be working, so its files stay while any of
// them is young, and go once all are older than the leftover age.
TEST(ResultStaging, AnotherMachinesRunIsOverOnlyOnceItsFilesAreOld) {
  TempDir dir;
  const std::string token = "0123456789abcdef";
  const std::vector<std::string> files = {".orvalen-" + token + ".lock", ".orvalen-" + token + "-0.new",
                                          ".orvalen-" + token + "-1.new"};
  WriteFileBytes(dir.File(files[0]), Text("Orvalen run " + token + "\nboot another-machine\nhost far\npid 12\n"));
  WriteFileBytes(dir.File(files[1]), Text("partial"));
  WriteFileBytes(dir.File(files[2]), Text("partial"));
  auto age = [&](const std::string& name, std::int64_t seconds) {
    std::filesystem::last_write_time(dir.File(name),
                                     std::filesystem::file_time_type::clock::now() - std::chrono::seconds(seconds));
  };
  auto nextRun = [&] {
    ResultStaging next(11);
    next.Add(dir.File("print.tif"));
  };
  const std::int64_t old = StagingLock::kLeftoverAge + 60;
  age(files[0], old);
  age(files[1], old);
  nextRun();
  std::vector<std::string> sorted = files;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(FilesIn(dir.Path()), sorted) << "one file still young";
  age(files[2], old);
  nextRun();
  EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{});
}
