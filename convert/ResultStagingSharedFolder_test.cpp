// Runs of several accounts in one folder. These tests switch accounts in
// child processes and so need root; elsewhere they are skipped.
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "convert/CommitRecord.h"
#include "convert/ResultStaging.h"
#include "convert/StagingTestSupport.h"
#include "convert/StagingNames.h"
#include "framework/ResultFileTestSupport.h"

using namespace result_file_test;
using namespace staging_test;

namespace {

constexpr uid_t kAlice = 41001, kBob = 41002;

// Becomes `uid` (with a group of the same number and umask 022) for the
// rest of this child process.
bool Become(uid_t uid) {
  ::umask(022);
  return ::setgroups(0, nullptr) == 0 && ::setresgid(uid, uid, uid) == 0 && ::setresuid(uid, uid, uid) == 0;
}

// A folder with `mode` inside a test folder that every account can pass
// through.
std::string SharedFolder(const TempDir& dir, mode_t mode) {
  ::chmod(dir.Path().c_str(), 0711);
  const std::string folder = dir.File("shared");
  ::mkdir(folder.c_str(), 0700);
  ::chmod(folder.c_str(), mode);
  return folder;
}

// Runs `body` as `uid` in a child process, killed just after its call
// `killAfter` (0: never); what RunInChild gives.
int AsAccount(uid_t uid, const std::function<int()>& body, int killAfter = 0) {
  return staging_test::RunInChild(
      [&] {
        if (!Become(uid)) return 3;
        return body();
      },
      true, killAfter, true);
}

// Writes the old files as `uid` and has `uid` commit new ones, killed just
// after the commit's first rename of a staged file (a.tif linked aside,
// then replaced).
void CutCommitOf(uid_t uid, const std::string& folder) {
  ASSERT_EQ(AsAccount(
                uid,
                [&] {
                  WriteOld(folder);
                  ResultStaging staging(7);
                  StageAndCommit(staging, folder, "new");
                  return 5;
                },
                2),
            -1);
}

// The next run of `uid` into the folder.
void NextRunOf(uid_t uid, const std::string& folder) {
  ASSERT_EQ(AsAccount(uid,
                      [&] {
                        ResultStaging next(8);
                        next.Add(folder + "/other.tif");
                        return 0;
                      }),
            0);
}

class ResultStagingSharedFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "switching accounts needs root";
  }
};

}  // namespace

// In a folder every account may change (0777, no sticky bit) a commit that
// one account's crash cut is settled by another account's next run.
TEST_F(ResultStagingSharedFolder, AnotherAccountsRunSettlesACutCommitInAFolderAllMayChange) {
  TempDir dir;
  const std::string folder = SharedFolder(dir, 0777);
  CutCommitOf(kAlice, folder);
  ASSERT_EQ(State(folder), "a=new a b=old b c=old c");
  NextRunOf(kBob, folder);
  EXPECT_EQ(State(folder), "a=old a b=old b c=old c");
  EXPECT_EQ(Hidden(folder), std::vector<std::string>{});
}

// In a folder with the sticky bit each account changes only its own files:
// another account's cut commit is left as it is (its files are not this
// account's to move), and its own account's next run settles it.
TEST_F(ResultStagingSharedFolder, InAStickyFolderOnlyTheOwnersRunSettlesItsCommit) {
  TempDir dir;
  const std::string folder = SharedFolder(dir, 01777);
  CutCommitOf(kAlice, folder);
  const std::vector<std::string> left = FilesIn(folder);
  NextRunOf(kBob, folder);
  EXPECT_EQ(FilesIn(folder), left);
  EXPECT_EQ(State(folder), "a=new a b=old b c=old c");
  NextRunOf(kAlice, folder);
  EXPECT_EQ(State(folder), "a=old a b=old b c=old c");
  EXPECT_EQ(Hidden(folder), std::vector<std::string>{});
}

// In a sticky folder one account plants a commit record whose undo would
// remove another account's file (it claims the file as a name it added,
// and a real staged file of its own makes the commit look cut). The other
// account's next run never acts on it.
TEST_F(ResultStagingSharedFolder, ARecordPlantedByAnotherAccountNeverMovesThisAccountsFiles) {
  TempDir dir;
  const std::string folder = SharedFolder(dir, 01777);
  const std::string precious = folder + "/precious.txt";
  ASSERT_EQ(AsAccount(kBob,
                      [&] {
                        TempDir::Write(precious, "Bob's");
                        return 0;
                      }),
            0);
  const std::string token = "00000000deadbeef";
  ASSERT_EQ(AsAccount(kAlice, [&] {
                  const std::string staged = folder + "/" + StagingFileName(token, StagingFileKind::kStaged, 1);
                  TempDir::Write(staged, "mine");
                  // A lock file of this boot that nobody holds and anybody
                  // may lock: the run looks over at once.
                  const std::string lock = folder + "/" + StagingFileName(token, StagingFileKind::kLock);
                  TempDir::Write(lock, "Orvalen run " + token + "\nboot " +
                                           TempDir::Read("/proc/sys/kernel/random/boot_id"));
                  ::chmod(lock.c_str(), 0666);
                  std::vector<CommitEntry> entries(2);
                  entries[0].index = 0;
                  entries[0].name = "precious.txt";
                  entries[1].index = 1;
                  entries[1].name = "mine.txt";
                  if (TakeCommitIdentities(precious, folder + "/none", &entries[0]) != 0 ||
                      TakeCommitIdentities(staged, folder + "/mine.txt", &entries[1]) != 0)
                    return 4;
                  return WriteCommitRecord(folder + "/", token, entries, LookAtFolder(folder)) == S_OK ? 0 : 5;
                }),
            0);
  const std::vector<std::string> planted = FilesIn(folder);
  NextRunOf(kBob, folder);
  EXPECT_EQ(TempDir::Read(precious), "Bob's");
  EXPECT_EQ(FilesIn(folder), planted);
}
