// What the next run makes of a commit that a crash cut short, when the
// folder changed in between: a user's file at a result name, a volume that
// numbers its files anew at every mount, a second settling run, two runs
// committing at once, a commit its own run could not settle.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "convert/ResultStaging.h"
#include "convert/StagingTestSupport.h"
#include "framework/ResultFileTestSupport.h"
#include "platform/win32/NewFile.h"

using namespace result_file_test;
using namespace staging_test;

namespace {

namespace fs = std::filesystem;

std::string Read(const std::string& path) { return TempDir::Read(path); }

// A commit of "new a", "new b", "new c" over the old ones in a child,
// killed just after its call `killAt`; -1 when it was, else what the
// commit made of its calls (their count on success).
int CutCommit(const std::string& folder, bool links, int killAt) {
  return staging_test::RunInChild(
      [&] {
        ResultStaging staging(7);
        return StageAndCommit(staging, folder, "new") == S_OK ? std::min(staging_test::calls, 200) : 255;
      },
      links, killAt, true);
}

int CallsOfAWholeCommit(bool links) {
  TempDir dir;
  WriteOld(dir.Path());
  return CutCommit(dir.Path(), links, 0);
}

// The next run into the folder, which settles what the cut one left.
void NextRun(const std::string& folder) {
  ResultStaging next(8);
  next.Add(folder + "/other.tif");
}

const std::string kWholeOld = "a=old a b=old b c=old c";
const std::string kWholeNew = "a=new a b=new b c=new c";

// Gives every file of the folder a new inode number, as a FAT volume does
// when it is mounted again: a copy under a temporary name with the same
// modification time (or that time cut to the two seconds FAT stores),
// renamed over the original.
void Renumber(const std::string& folder, bool toTwoSeconds) {
  for (const std::string& name : FilesIn(folder)) {
    const std::string path = folder + "/" + name, copy = folder + "/renumbering";
    struct stat st;
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    fs::copy_file(path, copy);
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (toTwoSeconds) {
      times[1].tv_sec &= ~time_t(1);
      times[1].tv_nsec = 0;
    }
    ASSERT_EQ(::utimensat(AT_FDCWD, copy.c_str(), times, 0), 0);
    ASSERT_EQ(std::rename(copy.c_str(), path.c_str()), 0);
    struct stat renumbered;
    ASSERT_EQ(::lstat(path.c_str(), &renumbered), 0);
    ASSERT_NE(renumbered.st_ino, st.st_ino);
  }
}

}  // namespace

// A commit killed right after its first rename; before the next run the
// user saves a file of their own as a.tif, rewriting it in place (same
// inode) or deleting it and writing it anew (a new inode, or the freed
// number again). The next run undoes the commit but leaves the user's file
// as it is; the earlier a.tif, when there was one, stays aside.
TEST(ResultStagingAfterACrash, AUsersFileAtAResultNameIsNeverTakenForTheCommitsOwn) {
  for (bool links : {true, false}) {
    for (bool inPlace : {true, false}) {
      for (bool hadOld : {true, false}) {
        SCOPED_TRACE(std::string(links ? "links" : "no links") + (inPlace ? ", rewritten in place" : ", written anew") +
                     (hadOld ? ", a.tif was there" : ", a.tif was new"));
        TempDir dir;
        WriteOld(dir.Path(), hadOld);
        // Setting a.tif aside is the first call when there was one.
        ASSERT_EQ(CutCommit(dir.Path(), links, hadOld ? 2 : 1), -1);
        ASSERT_EQ(Read(dir.File("a.tif")), "new a");
        const std::string a = dir.File("a.tif");
        if (!inPlace) ASSERT_EQ(::unlink(a.c_str()), 0);
        const int fd = ::open(a.c_str(), O_WRONLY | O_TRUNC | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "users", 5), 5);  // as long as "new a"
        ::close(fd);
        staging_test::Reset();
        NextRun(dir.Path());
        EXPECT_EQ(State(dir.Path()), "a=users b=old b c=old c");
        const std::vector<std::string> hidden = Hidden(dir.Path());
        if (hadOld) {
          ASSERT_EQ(hidden.size(), 1u);
          EXPECT_EQ(hidden[0].substr(hidden[0].size() - 4), ".old");
          EXPECT_EQ(Read(dir.File(hidden[0])), "old a");
        } else {
          EXPECT_EQ(hidden, std::vector<std::string>{});
        }
      }
    }
  }
}

// A commit on a volume whose inode numbers change at every mount (FAT,
// exFAT, SMB without server inode numbers, a folder restored from a copy),
// cut after each of its calls; every file then gets a new number before
// the next run. The folder always ends with the whole old set or the whole
// new set and nothing hidden.
TEST(ResultStagingAfterACrash, AVolumeThatRenumbersItsFilesGetsTheWholeOldOrTheWholeNewSet) {
  for (bool links : {false, true}) {
    const int calls = CallsOfAWholeCommit(links);
    ASSERT_GT(calls, 0);
    for (bool toTwoSeconds : {false, true}) {
      for (int killAt = 1; killAt <= calls; ++killAt) {
        SCOPED_TRACE(std::string(links ? "links" : "no links") + (toTwoSeconds ? ", two-second times" : "") +
                     ", killed after call " + std::to_string(killAt));
        TempDir dir;
        WriteOld(dir.Path());
        ASSERT_EQ(CutCommit(dir.Path(), links, killAt), -1);
        Renumber(dir.Path(), toTwoSeconds);
        staging_test::Reset();
        staging_test::refuseLinks = !links;
        NextRun(dir.Path());
        staging_test::Reset();
        const std::string state = State(dir.Path());
        EXPECT_TRUE(state == kWholeOld || state == kWholeNew) << state;
        EXPECT_EQ(Hidden(dir.Path()), std::vector<std::string>{});
      }
    }
  }
}

// Once a run has begun to undo a cut commit, the commit is undone: a run
// that cannot put an earlier file back because another program took its
// name keeps that file aside, and no later run deletes it; a run killed in
// the middle of its undo is followed by one that undoes the rest.
TEST(ResultStagingAfterACrash, AnUndoBegunIsNeverTakenForAFinishedCommit) {
  for (bool links : {true, false}) {
    SCOPED_TRACE(links ? "links" : "no links");
    {
      TempDir dir;
      WriteOld(dir.Path());
      ASSERT_EQ(CutCommit(dir.Path(), links, 2), -1);
      ASSERT_EQ(::unlink(dir.File("a.tif").c_str()), 0);
      TempDir::Write(dir.File("a.tif"), "another program's a");
      staging_test::Reset();
      for (int run = 2; run <= 3; ++run) {
        SCOPED_TRACE("after run " + std::to_string(run));
        NextRun(dir.Path());
        EXPECT_EQ(State(dir.Path()), "a=another program's a b=old b c=old c");
        const std::vector<std::string> hidden = Hidden(dir.Path());
        ASSERT_EQ(hidden.size(), 1u) << "the earlier a.tif is kept";
        EXPECT_EQ(Read(dir.File(hidden[0])), "old a");
      }
    }
    // A commit killed after its third call (a.tif replaced, b.tif set
    // aside); the run that undoes it killed after each of its own calls.
    for (int undoKilledAt = 1;; ++undoKilledAt) {
      SCOPED_TRACE("the undo killed after its call " + std::to_string(undoKilledAt));
      TempDir dir;
      WriteOld(dir.Path());
      ASSERT_EQ(CutCommit(dir.Path(), links, 3), -1);
      const int undo = staging_test::RunInChild(
          [&] {
            NextRun(dir.Path());
            return 0;
          },
          links, undoKilledAt, true);
      staging_test::Reset();
      staging_test::refuseLinks = !links;
      NextRun(dir.Path());
      staging_test::Reset();
      EXPECT_EQ(State(dir.Path()), kWholeOld);
      EXPECT_EQ(Hidden(dir.Path()), std::vector<std::string>{});
      if (undo != -1) break;  // it ran to its end
      ASSERT_LT(undoKilledAt, 40);
    }
  }
}

// Two processes that commit the same three names into one folder at one
// moment, round after round: the commits take turns, so each round ends
// with one run's whole set, both commits succeed and nothing is left
// hidden.
TEST(ResultStagingAfterACrash, TwoRunsCommittingIntoOneFolderAtOnceTakeTurns) {
  constexpr int kRounds = 200;
  TempDir dir;
  int go[2][2], done[2][2];
  pid_t runs[2];
  for (int r = 0; r < 2; ++r) {
    ASSERT_EQ(::pipe(go[r]), 0);
    ASSERT_EQ(::pipe(done[r]), 0);
    runs[r] = ::fork();
    ASSERT_GE(runs[r], 0);
    if (runs[r] == 0) {
      for (int round = 0; round < kRounds; ++round) {
        char c = 0;
        if (::read(go[r][0], &c, 1) != 1) ::_exit(3);
        ResultStaging staging(100 + r);
        const char result = StageAndCommit(staging, dir.Path(), "run " + std::to_string(r)) == S_OK ? 'y' : 'n';
        if (::write(done[r][1], &result, 1) != 1) ::_exit(3);
      }
      ::_exit(0);
    }
  }
  std::map<std::string, int> failures;
  for (int round = 0; round < kRounds; ++round) {
    for (int r = 0; r < 2; ++r) ASSERT_EQ(::write(go[r][1], "g", 1), 1);
    for (int r = 0; r < 2; ++r) {
      char result = 0;
      ASSERT_EQ(::read(done[r][0], &result, 1), 1);
      if (result != 'y') ++failures["a commit failed"];
    }
    const std::string state = State(dir.Path());
    if (state != "a=run 0 a b=run 0 b c=run 0 c" && state != "a=run 1 a b=run 1 b c=run 1 c")
      ++failures["mixed: " + state];
    if (!Hidden(dir.Path()).empty()) ++failures["hidden files stay"];
  }
  for (int r = 0; r < 2; ++r) {
    int status = 0;
    ::waitpid(runs[r], &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (const auto& [what, rounds] : failures) ADD_FAILURE() << what << " in " << rounds << " rounds";
}

// A commit whose rename fails and whose undo fails too stays recorded when
// its run ends; the next run settles it at once, not an hour later.
TEST(ResultStagingAfterACrash, ACommitItsRunCouldNotSettleIsSettledByTheNextRun) {
  TempDir dir;
  WriteOld(dir.Path());
  {
    ResultStaging staging(9);
    // With links: a.tif linked aside (1) and replaced (2), b.tif linked
    // aside (3); its rename (4) fails, and so does putting a.tif back.
    staging_test::failing = [](int call, const std::string& to) {
      return call == 4 || (call > 4 && to.size() >= 6 && to.compare(to.size() - 6, 6, "/a.tif") == 0);
    };
    EXPECT_TRUE(FAILED(StageAndCommit(staging, dir.Path(), "new")));
    staging_test::Reset();
  }
  ASSERT_EQ(State(dir.Path()), "a=new a b=old b c=old c") << "the undo did not fail as the test means";
  NextRun(dir.Path());
  EXPECT_EQ(State(dir.Path()), kWholeOld);
  EXPECT_EQ(Hidden(dir.Path()), std::vector<std::string>{});
}
