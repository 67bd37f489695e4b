/*
 * Tests that a save through FileReplace removes the new files left by writers killed before they
 * committed, but keeps those of writers still alive and those made for other targets. Forked
 * children play the writers, and the hidden files beside the targets are counted to see which
 * leftovers remain.
 */
#include "platform/win32/FileReplace.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

// Names starting with a dot, which here are only the writers' new files, since the targets are not
// hidden.
std::vector<std::string> HiddenFiles(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name[0] == '.') names.push_back(name);
  }
  return names;
}

// A child that starts replacing `target`, writes `size` bytes and is killed
// before it commits, as a user's kill or a power cut would leave it.
pid_t KilledMidWrite(const std::string& target, std::size_t size, bool reap) {
  // The child never commits, and once killed by SIGKILL it runs no destructor, so its new file
  // stays on disk.
  const pid_t child = ::fork();
  if (child == 0) {
    FileReplace replace;
    int fd = -1;
    if (FAILED(replace.Open(target.c_str(), O_WRONLY, &fd))) ::_exit(1);
    const std::string data(size, 'x');
    if (::write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size())) ::_exit(1);
    if (reap) ::raise(SIGKILL);
    ::pause();  // stays alive until the parent kills it
    ::_exit(0);
  }
  return child;
}

// Follows the order the header asks for: write, sync and close, then Commit. On any earlier
// failure, the destructor of replace removes the new file.
HRESULT Save(const std::string& target, const std::string& data) {
  FileReplace replace;
  int fd = -1;
  HRESULT hr = replace.Open(target.c_str(), O_WRONLY, &fd);
  if (FAILED(hr)) return hr;
  if (::write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size())) {
    ::close(fd);
    return E_FAIL;
  }
  hr = SyncAndClose(fd);
  return SUCCEEDED(hr) ? replace.Commit() : hr;
}

}  // namespace

TEST(FileReplace, TheNextSaveRemovesWhatADeadWriterLeftButNotALiveOnes) {
  TempDir dir;
  const std::string target = dir.File("project.ovp");
  ASSERT_EQ(Save(target, "old"), S_OK);
  ASSERT_EQ(Save(dir.File("other.ovp"), "other"), S_OK);

  // A writer of the same file that is still at work, and a dead writer of
  // another file: neither is this save's to remove.
  const pid_t live = KilledMidWrite(target, 10, false);
  // Kills and reaps the live writer if an assertion ends the test early; a pid of -1 disarms it.
  struct Reaper {
    pid_t pid;
    ~Reaper() {
      if (pid <= 0) return;
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  } reaper{live};
  // Waits up to about ten seconds (1000 rounds of 10 ms) for the live writer's file to appear.
  for (int i = 0; i < 1000 && HiddenFiles(dir.Path()).empty(); ++i) ::usleep(10000);
  const pid_t dead = KilledMidWrite(target, 1 << 20, true);
  int status = 0;
  ASSERT_EQ(::waitpid(dead, &status, 0), dead);
  ASSERT_TRUE(WIFSIGNALED(status));
  const pid_t deadOther = KilledMidWrite(dir.File("other.ovp"), 10, true);
  ASSERT_EQ(::waitpid(deadOther, &status, 0), deadOther);
  for (int i = 0; i < 1000 && HiddenFiles(dir.Path()).size() < 3; ++i) ::usleep(10000);
  ASSERT_EQ(HiddenFiles(dir.Path()).size(), 3u) << "each writer left its new file";
  EXPECT_EQ(TempDir::Read(target), "old") << "the killed writer changed nothing";

  // This save removes the dead writer's file, since its prefix matches and its process is gone. It
  // keeps the live writer's file and the other target's file.
  ASSERT_EQ(Save(target, "new"), S_OK);
  EXPECT_EQ(TempDir::Read(target), "new");
  const std::vector<std::string> left = HiddenFiles(dir.Path());
  ASSERT_EQ(left.size(), 2u);
  const std::string liveMark = ".project.ovp." + std::to_string(live) + ".";
  const std::string otherMark = ".other.ovp." + std::to_string(deadOther) + ".";
  for (const std::string& name : left)
    EXPECT_TRUE(name.rfind(liveMark, 0) == 0 || name.rfind(otherMark, 0) == 0) << name;

  ::kill(live, SIGKILL);
  ::waitpid(live, &status, 0);
  reaper.pid = -1;
  // Now that the live writer is killed and reaped, its file is stale too.
  ASSERT_EQ(Save(target, "newer"), S_OK);
  EXPECT_EQ(HiddenFiles(dir.Path()).size(), 1u) << "only the other file's leftover stays";
}
