#include "framework/VlxRawFile.h"

#include "platform/win32/OsError.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(VlxRawFile, WritesSeeksAndReadsWith64BitOffsets) {
  TempDir dir;
  const std::string path = dir.File("big.bin");
  {
    VlxRawFile f(path.c_str(), GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_EQ(f.Open(), 1);
    EXPECT_EQ(f.IsOpen(), 1);
    // A byte past 4 GiB: the file is sparse, so this costs no disk space.
    const LONGLONG far = (LONGLONG(1) << 32) + 5;
    LONGLONG at = 0;
    ASSERT_EQ(f.Seek(far, &at, FILE_BEGIN), 1);
    EXPECT_EQ(at, far);
    DWORD written = 0;
    ASSERT_EQ(f.Write("Z", 1, &written), S_OK);
    EXPECT_EQ(written, 1u);
    EXPECT_EQ(f.GetSize(), ULONGLONG(far) + 1);  // full size, not its low 32 bits
    ASSERT_EQ(f.Seek(-1, &at, FILE_END), 1);
    char c = 0;
    DWORD got = 0;
    ASSERT_EQ(f.Read(&c, 1, &got), S_OK);
    EXPECT_EQ(c, 'Z');
    ASSERT_EQ(f.Read(&c, 1, &got), S_OK);  // at the end: success, nothing read
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(f.Seek(0, nullptr, 7), 0);
    EXPECT_EQ(f.Close(), 1);
  }
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, (off_t(1) << 32) + 6);
}

TEST(VlxRawFile, CreationDispositions) {
  TempDir dir;
  const std::string path = dir.File("f.bin");
  VlxRawFile missing(path.c_str(), GENERIC_READ, OPEN_EXISTING);
  EXPECT_EQ(missing.Open(), 0);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(missing.IsOpen(), 0);

  VlxRawFile created(path.c_str(), GENERIC_WRITE, CREATE_NEW);
  ASSERT_EQ(created.Open(), 1);
  ASSERT_EQ(created.Write("abc", 3), S_OK);
  ASSERT_EQ(created.Close(), 1);

  VlxRawFile again(path.c_str(), GENERIC_WRITE, CREATE_NEW);
  EXPECT_EQ(again.Open(), 0);
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);

  VlxRawFile truncated(path.c_str(), GENERIC_WRITE, TRUNCATE_EXISTING);
  ASSERT_EQ(truncated.Open(), 1);
  EXPECT_EQ(truncated.GetSize(), 0u);
  ASSERT_EQ(truncated.Write("xy", 2), S_OK);
  EXPECT_EQ(TempDir::Read(path), "abc");  // the old file until Close
  ASSERT_EQ(truncated.Close(), 1);
  EXPECT_EQ(TempDir::Read(path), "xy");

  VlxRawFile tooLong(std::string(600, 'a').c_str(), GENERIC_READ, OPEN_ALWAYS);
  EXPECT_EQ(tooLong.Open(), 0);
}

TEST(VlxRawFile, ReplacingKeepsModeAndFollowsLinks) {
  TempDir dir;
  const std::string real = dir.File("real.tif");
  TempDir::Write(real, "old");
  ::chmod(real.c_str(), 0640);
  ASSERT_EQ(::symlink("real.tif", dir.File("link.tif").c_str()), 0);
  VlxRawFile f(dir.File("link.tif").c_str(), GENERIC_WRITE, CREATE_ALWAYS);
  ASSERT_EQ(f.Open(), 1);
  ASSERT_EQ(f.Write("new", 3), S_OK);
  ASSERT_EQ(f.Finish(), S_OK);
  struct stat st;
  ASSERT_EQ(::lstat(dir.File("link.tif").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(TempDir::Read(real), "new");
  ASSERT_EQ(::stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(VlxRawFile, FullDiskGivesMediumFull) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "/dev/full not writable here";
  for (DWORD disposition : {OPEN_EXISTING, CREATE_ALWAYS}) {
    VlxRawFile f("/dev/full", GENERIC_WRITE, disposition);
    ASSERT_EQ(f.Open(), 1);
    DWORD written = 99;
    EXPECT_EQ(f.Write("data", 4, &written), STG_E_MEDIUMFULL);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    EXPECT_EQ(f.Finish(), STG_E_MEDIUMFULL);  // the failure is remembered
  }
  struct stat st;
  ASSERT_EQ(::stat("/dev/full", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));  // a device is written, never replaced
}

TEST(VlxRawFile, FailedWriteOrKillKeepsTheOldFile) {
  TempDir dir;
  const std::string path = dir.File("project.ovp");
  TempDir::Write(path, "good project");

  // A writer killed in the middle of its work.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    VlxRawFile f(path.c_str(), GENERIC_WRITE, CREATE_ALWAYS);
    if (f.Open()) f.Write("half", 4);
    ::_exit(0);  // no Close, no destructor: as if killed
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(TempDir::Read(path), "good project");

  // A writer whose write failed: Close drops the new data.
  {
    VlxRawFile f(path.c_str(), GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_EQ(f.Open(), 1);
    ASSERT_EQ(f.Write("partial", 7), S_OK);
    ::close(f.GetHandle());  // make the next write fail
    EXPECT_EQ(f.Write("more", 4), E_FAIL);
    EXPECT_EQ(f.Close(), 0);
  }
  EXPECT_EQ(TempDir::Read(path), "good project");

  // A writer that gives up for a reason of its own, after good writes.
  auto countFiles = [&] {
    std::size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) n += e.is_regular_file();
    return n;
  };
  const std::size_t before = countFiles();  // the killed writer's new file stays
  {
    VlxRawFile f(path.c_str(), GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_EQ(f.Open(), 1);
    ASSERT_EQ(f.Write("complete but unwanted", 21), S_OK);
    f.Abandon();
    EXPECT_EQ(f.IsOpen(), 0);
    EXPECT_EQ(f.Close(), 1);  // nothing left to close
  }
  EXPECT_EQ(TempDir::Read(path), "good project");
  EXPECT_EQ(countFiles(), before);  // the abandoned new file is gone
}

TEST(VlxRawFile, MapViewOfFileAndAnonymousMemory) {
  TempDir dir;
  const std::string path = dir.File("map.bin");
  {
    VlxRawFile f(path.c_str(), GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_EQ(f.Open(), 1);
    const ULONGLONG offset = 70000;  // not a multiple of the page size
    char* p = static_cast<char*>(f.MapView(offset, 100));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(f.GetSize(), offset + 100);  // grown to hold the view
    std::memcpy(p, "mapped", 6);
    EXPECT_EQ(f.MapView(0, 10), nullptr);  // one view at a time
    f.UnmapView();
    LONGLONG at;
    ASSERT_EQ(f.Seek(LONGLONG(offset), &at, FILE_BEGIN), 1);
    char back[6];
    ASSERT_EQ(f.Read(back, 6), S_OK);
    EXPECT_EQ(std::string(back, 6), "mapped");
    ASSERT_EQ(f.Close(), 1);
  }
  VlxRawFile readOnly(path.c_str(), GENERIC_READ, OPEN_EXISTING);
  ASSERT_EQ(readOnly.Open(), 1);
  EXPECT_EQ(readOnly.MapView(0, 10), nullptr);  // no write access

  VlxRawFile memory("unused", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
  char* p = static_cast<char*>(memory.MapView(5000, 64));
  ASSERT_NE(p, nullptr);
  std::memset(p, 7, 64);
  EXPECT_EQ(p[63], 7);
  // The destructor unmaps what is still mapped (ASan would see a leak).
}
