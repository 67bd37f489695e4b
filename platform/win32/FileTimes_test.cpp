/*
 * Checks GetFileTimes against a modification time set with utimensat, the tick arithmetic and
 * comparisons, and the local breakdown. It also checks that failures leave outputs alone and that
 * a FIFO does not block. Each test works in a fresh folder under TMPDIR or /tmp.
 */
#include "platform/win32/FileTimes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::uint64_t Ticks(const FILETIME& t) { return (std::uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime; }

class FileTimesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp ? tmp : "/tmp") + "/orvalen-filetimes-XXXXXX";
    dir = mkdtemp(pattern.data());
  }
  // Removes the folder and everything the test made in it.
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
  std::string dir;
};

// The last-write time is the file's modification time counted in 100 ns
// from 1601: 2001-09-09 01:46:40.1234567 UTC is 1000000000 s after 1970.
TEST_F(FileTimesTest, LastWriteIsTheModificationTime) {
  const std::string path = dir + "/a.png";
  const int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  close(fd);
  const struct timespec times[2] = {{1000000000, 123456789}, {1000000000, 123456789}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  FILETIME creation{}, written{};
  ASSERT_EQ(GetFileTimes(path.c_str(), &creation, &written), S_OK);
  EXPECT_EQ(Ticks(written), (1000000000ull + 11644473600ull) * 10000000ull + 1234567ull);
  EXPECT_NE(Ticks(creation), 0u);

  // 123456900 ns is 1234569 ticks against 1234567, so this time is the later one.
  const FILETIME later = FileTimeFromTimespec({1000000000, 123456900});
  EXPECT_EQ(CompareFileTime(&written, &later), -1);
  EXPECT_EQ(CompareFileTime(&later, &written), 1);
  EXPECT_EQ(CompareFileTime(&written, &written), 0);
  // One second before the 1601 epoch.
  EXPECT_EQ(Ticks(FileTimeFromTimespec({-11644473601, 0})), 0u) << "before 1601";

  const struct tm local = FileTimeToLocalTm(written);
  const std::time_t t = 1000000000;
  struct tm expected {};
  localtime_r(&t, &expected);
  EXPECT_EQ(local.tm_year, expected.tm_year);
  EXPECT_EQ(local.tm_hour, expected.tm_hour);
  // 1000000000 mod 60 is 40, so the seconds agree in any zone whose offset is whole minutes.
  EXPECT_EQ(local.tm_sec, 40);
}

// A missing path fails and leaves the outputs alone; a FIFO is examined
// without being opened, so it cannot block.
TEST_F(FileTimesTest, MissingPathFailsAndFifoDoesNotBlock) {
  // Preset to a value GetFileTimes would not produce here, so an untouched output can be seen.
  FILETIME written{7, 7};
  EXPECT_EQ(GetFileTimes((dir + "/gone.png").c_str(), nullptr, &written), E_FAIL);
  EXPECT_EQ(Ticks(written), (7ull << 32) | 7);
  EXPECT_EQ(GetFileTimes(nullptr, nullptr, &written), E_FAIL);
  const std::string fifo = dir + "/pipe.png";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for reading with no writer would wait, but statx only examines it.
  EXPECT_EQ(GetFileTimes(fifo.c_str(), nullptr, &written), S_OK);
}

}  // namespace
