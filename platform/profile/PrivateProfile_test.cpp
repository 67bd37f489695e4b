/*
 * Tests for the private-profile functions against real files in a temporary folder. They cover
 * reading and writing, case-insensitive names, deleting keys and sections, refusing values that
 * would add lines, cutting long values on UTF-8 boundaries, write-protected and oversized files,
 * and concurrent writers. The concurrency test forks processes that each run several threads, then
 * checks from the parent that every key survived and that no temporary file was left beside the
 * settings file.
 */
#include "platform/profile/PrivateProfile.h"

#include "platform/win32/OsError.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Passes "<default>" as the default so a missing file, section or key shows up as that marker, and
// passes the buffer size through so tests can check how values are cut.
std::string Read(const std::string& file, const char* section, const char* key, DWORD size = 512) {
  std::vector<char> out(size);
  GetPrivateProfileStringA(section, key, "<default>", out.data(), size, file.c_str());
  return out.data();
}

}  // namespace

TEST(PrivateProfile, ReadWriteDelete) {
  TempDir dir;
  const std::string file = dir.File("Orvalen.ini");
  EXPECT_EQ(Read(file, "Window", "Width"), "<default>");  // no file

  ASSERT_TRUE(WritePrivateProfileStringA("Window", "Width", "800", file.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("Window", "Height", "600", file.c_str()));
  // Names match regardless of case, so this overwrites the existing Width line in place, keeping
  // its first spelling and position, as the next check shows.
  ASSERT_TRUE(WritePrivateProfileStringA("window", "WIDTH", "1024", file.c_str()));
  EXPECT_EQ(TempDir::Read(file), "[Window]\nWidth=1024\nHeight=600\n");
  EXPECT_EQ(Read(file, "WINDOW", "width"), "1024");

  ASSERT_TRUE(WritePrivateProfileStringA("Window", "Width", nullptr, file.c_str()));
  EXPECT_EQ(Read(file, "Window", "Width"), "<default>");
  EXPECT_EQ(TempDir::Read(file), "[Window]\nHeight=600\n");

  // A null key removes the whole section and leaves the others.
  ASSERT_TRUE(WritePrivateProfileStringA("Other", "k", "v", file.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("window", nullptr, nullptr, file.c_str()));
  EXPECT_EQ(TempDir::Read(file), "[Other]\nk=v\n");

  // Deleting from a missing file succeeds and creates nothing.
  EXPECT_TRUE(WritePrivateProfileStringA("S", "k", nullptr, dir.File("none.ini").c_str()));
  // access returns nonzero when the path does not exist, so this proves no file was created.
  EXPECT_NE(::access(dir.File("none.ini").c_str(), F_OK), 0);

  // A value that would inject another key is refused.
  EXPECT_FALSE(WritePrivateProfileStringA("Window", "Height", "1\nAdmin=1", file.c_str()));
  EXPECT_EQ(Read(file, "Window", "Admin"), "<default>");
}

TEST(PrivateProfile, LongValuesAreCutOnCharacterBoundaries) {
  TempDir dir;
  const std::string file = dir.File("a.ini");
  std::string ascii(300, 'a');
  ASSERT_TRUE(WritePrivateProfileStringA("S", "k", ascii.c_str(), file.c_str()));
  // A 260-byte buffer holds 259 bytes plus the NUL, and ASCII can be cut at any byte.
  EXPECT_EQ(Read(file, "S", "k", 260), ascii.substr(0, 259));
  // Two-byte letters: the 259th byte would be the first half of one.
  std::string utf8;
  for (int i = 0; i < 150; ++i) utf8 += "\xD0\x96";
  ASSERT_TRUE(WritePrivateProfileStringA("S", "u", utf8.c_str(), file.c_str()));
  // The value is 150 two-byte letters, 300 bytes; byte 259 would be the lead byte of letter 130,
  // so the copy stops at 258 bytes, which is 129 whole letters.
  EXPECT_EQ(Read(file, "S", "u", 260), utf8.substr(0, 258));
}

TEST(PrivateProfile, WriteProtectedAndMissingFolderFail) {
  TempDir dir;
  const std::string file = dir.File("ro.ini");
  TempDir::Write(file, "[S]\nk=old\n");
  ::chmod(file.c_str(), 0444);
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "new", file.c_str()));
  // The failure reason must come through GetLastError, not just the FALSE result.
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(TempDir::Read(file), "[S]\nk=old\n");
  // A file in a folder that does not exist cannot be created, so the write fails.
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", dir.File("no/such.ini").c_str()));
}

TEST(PrivateProfile, OversizedFileReadsAsMissing) {
  TempDir dir;
  const std::string file = dir.File("big.ini");
  {
    std::string text = "[S]\nk=v\n";
    TempDir::Write(file, text);
    ::truncate(file.c_str(), (17 << 20));  // past the reader's limit
  }
  EXPECT_EQ(Read(file, "S", "k"), "<default>");
  // The writer reads the file first, so it refuses the oversized file too rather than rewriting
  // it.
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "w", file.c_str()));
}

TEST(PrivateProfile, ConcurrentWritersLoseNoKeys) {
  TempDir dir;
  const std::string file = dir.File("shared.ini");
  // 3 processes, each with 3 threads, each writing 25 distinct keys: 225 keys in the file at the
  // end.
  constexpr int kProcesses = 3, kThreads = 3, kKeys = 25;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::vector<std::thread> threads;
      bool ok = true;
      for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
          for (int k = 0; k < kKeys; ++k) {
            std::string key = "p" + std::to_string(p) + "t" + std::to_string(t) + "k" + std::to_string(k);
            if (!WritePrivateProfileStringA("Keys", key.c_str(), key.c_str(), file.c_str())) ok = false;
            // Every reader sees a whole file with the key just written.
            char out[64];
            // Reads straight after its own write; a torn file or a key lost to another writer's
            // rename would make the compare fail.
            GetPrivateProfileStringA("Keys", key.c_str(), "", out, sizeof out, file.c_str());
            if (key != out) ok = false;
          }
        });
      for (auto& th : threads) th.join();
      ::_exit(ok ? 0 : 1);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child that crashed, or that saw any failed write or read, fails here.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // Checks all 225 keys after every writer has finished, which shows no writer overwrote another's
  // keys.
  for (int p = 0; p < kProcesses; ++p)
    for (int t = 0; t < kThreads; ++t)
      for (int k = 0; k < kKeys; ++k) {
        std::string key = "p" + std::to_string(p) + "t" + std::to_string(t) + "k" + std::to_string(k);
        EXPECT_EQ(Read(file, "Keys", key.c_str()), key);
      }
  // Only the settings file remains: no temporary files left behind.
  int entries = 0;
  if (DIR* d = ::opendir(dir.Path().c_str())) {
    while (dirent* e = ::readdir(d)) entries += std::string(e->d_name) != "." && std::string(e->d_name) != "..";
    ::closedir(d);
  }
  // Only shared.ini may remain, so any leftover temporary file from a rename would raise the
  // count.
  EXPECT_EQ(entries, 1);
}
