/*
 * Checks that CreateNewFile refuses every kind of existing name with the already-exists code and
 * fd -1, leaves link targets and existing contents untouched, creates a fresh writable file, and
 * reports a missing parent folder as file-not-found.
 */
#include "platform/win32/NewFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/TempDir.h"

TEST(CreateNewFile, RefusesEverythingThatAlreadyHasTheNameWithoutFollowingOrWaiting) {
  TempDir dir;
  TempDir::Write(dir.File("file"), "x");
  ASSERT_EQ(::symlink(dir.File("nowhere").c_str(), dir.File("dangling").c_str()), 0);
  ASSERT_EQ(::symlink(dir.File("file").c_str(), dir.File("link").c_str()), 0);
  // An ordinary open for writing would block on a pipe until a reader appears; the exclusive
  // create must fail at once instead.
  ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.File("folder"));
  for (const char* name : {"file", "dangling", "link", "pipe", "folder"}) {
    int fd = 0;
    EXPECT_EQ(CreateNewFile(dir.File(name).c_str(), &fd), HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS)) << name;
    EXPECT_EQ(fd, -1);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("nowhere"))) << "a dangling link was followed";
  EXPECT_EQ(TempDir::Read(dir.File("file")), "x");
  int fd = -1;
  ASSERT_EQ(CreateNewFile(dir.File("fresh").c_str(), &fd), S_OK);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::write(fd, "abc", 3), 3);
  ::close(fd);
  EXPECT_EQ(TempDir::Read(dir.File("fresh")), "abc");
  EXPECT_EQ(CreateNewFile((dir.File("no/such/folder")).c_str(), &fd), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}
