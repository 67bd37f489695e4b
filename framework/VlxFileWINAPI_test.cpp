/*
 * Tests the stdio file manager, its files, the memory container's WriteTo and VlxFileLocation
 * against real files in a temporary folder. The checks cover results, file contents, directory
 * entries and counts of open descriptors.
 */
#include "framework/VlxFileWINAPI.h"

#include "framework/VlxFileLocation.h"
#include "framework/VlxFileManagerWINAPI.h"
#include "framework/VlxMemoryContainer.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Counts the entries of /proc/self/fd, which include '.', '..' and the listing's own descriptor.
// Tests only compare two counts, so these cancel; the result is 0 where /proc is missing.
int OpenDescriptors() {
  int n = 0;
  if (DIR* d = ::opendir("/proc/self/fd")) {
    while (::readdir(d)) ++n;
    ::closedir(d);
  }
  return n;
}

// Counts directory entries, skipping '.', '..' and names starting with two dots.
int EntriesIn(const std::string& dir) {
  int n = 0;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d))
      if (e->d_name[0] != '.' || (e->d_name[1] && e->d_name[1] != '.')) ++n;
    ::closedir(d);
  }
  return n;
}

}  // namespace

TEST(VlxFileManagerWINAPI, ModeIndexesWithoutModeTextFailWithoutTouchingTheDisk) {
  TempDir dir;
  VlxFileManagerWINAPI manager;
  // Indexes 0, 7 and 63 have no mode text, and 64 and -1 lie outside the table. The non-null
  // sentinel shows that OpenFile resets *file.
  for (int index : {0, 7, 63, 64, -1}) {
    VlxBaseFile* file = reinterpret_cast<VlxBaseFile*>(1);
    EXPECT_EQ(manager.OpenFile(dir.File("x").c_str(), index, &file), E_FAIL) << index;
    EXPECT_EQ(file, nullptr);
  }
  // No file named x was created.
  EXPECT_EQ(EntriesIn(dir.Path()), 0);

  // Pins the flag sums to their texts: 5 and 6 read, 41 and 42 write, 49 and 50 append.
  struct { int index; const char* text; } table[] = {
      {5, "rt"}, {6, "rb"}, {41, "wt"}, {42, "wb"}, {49, "at"}, {50, "ab"}};
  for (auto& row : table) EXPECT_STREQ(manager.GetModeText(row.index), row.text);
}

TEST(VlxFileManagerWINAPI, WriteReadAppendRoundTrip) {
  TempDir dir;
  VlxFileManagerWINAPI manager;
  const std::string path = dir.File("data.bin");

  VlxBaseFile* file = nullptr;
  // Reading with 6 ("rb") fails for a file that does not exist yet.
  EXPECT_EQ(manager.OpenFile(path.c_str(), 6, &file), E_FAIL);  // missing file
  EXPECT_EQ(file, nullptr);

  ASSERT_EQ(manager.OpenFile(path.c_str(), VLX_FILE_WRITE + VLX_FILE_BINARY, &file), S_OK);
  ASSERT_NE(file, nullptr);
  // OpenFile hands over the only reference.
  EXPECT_EQ(file->GetRefCount(), 1u);
  EXPECT_EQ(file->Open(), E_FAIL);  // already open
  ASSERT_EQ(file->Printf("%s=%d;", "n", 42), S_OK);
  const std::uint16_t words[3] = {1, 2, 3};
  ASSERT_EQ(file->Write(words, sizeof words[0], 3), S_OK);
  std::int32_t at = -1;
  ASSERT_EQ(file->Tell(&at), S_OK);
  // "n=42;" is 5 bytes and the three 16-bit words are 6 more, giving 11.
  EXPECT_EQ(at, 11);
  EXPECT_EQ(file->Close(), S_OK);
  EXPECT_EQ(file->Close(), E_FAIL);  // not open any more
  file->Release();

  // The test relies on the last Release closing the file, so "tail" is on disk before the read
  // below.
  ASSERT_EQ(manager.OpenFile(path.c_str(), VLX_FILE_APPEND + VLX_FILE_BINARY, &file), S_OK);
  ASSERT_EQ(file->Printf("tail"), S_OK);
  file->Release();

  ASSERT_EQ(manager.OpenFile(path.c_str(), 6, &file), S_OK);
  char buffer[32] = {};
  std::uint32_t got = 0;
  ASSERT_EQ(file->Read(buffer, 1, sizeof buffer, &got), S_OK);  // short read is success
  // A 32-element read returns 11 bytes from the first write plus 4 of "tail".
  EXPECT_EQ(got, 15u);
  EXPECT_EQ(std::string(buffer, 5), "n=42;");
  EXPECT_EQ(std::string(buffer + 11, 4), "tail");
  EXPECT_EQ(file->IsEof(), 1);

  // Seek origins: 3 from the start, 1 from here, 2 from the end; others fail.
  EXPECT_EQ(file->Seek(0, VLX_SEEK_SET), S_OK);
  EXPECT_EQ(file->Tell(&at), S_OK);
  EXPECT_EQ(at, 0);
  // From position 0, skipping "n=" reaches "42".
  EXPECT_EQ(file->Seek(2, VLX_SEEK_CURRENT), S_OK);
  EXPECT_EQ(file->Read(buffer, 2, 1, &got), S_OK);
  EXPECT_EQ(std::string(buffer, 2), "42");
  // Four bytes back from the end of 15 bytes is offset 11, where "tail" starts.
  EXPECT_EQ(file->Seek(-4, VLX_SEEK_END), S_OK);
  EXPECT_EQ(file->Read(buffer, 4, 1, &got), S_OK);
  // got counts 4-byte elements, not bytes.
  EXPECT_EQ(got, 1u);
  EXPECT_EQ(std::string(buffer, 4), "tail");
  // These origins match none of the three VLX_SEEK values.
  EXPECT_EQ(file->Seek(0, 0), E_FAIL);
  EXPECT_EQ(file->Seek(0, 4), E_FAIL);
  file->Release();
}

TEST(VlxFileManagerWINAPI, ReleaseClosesTheStreamOnce) {
  TempDir dir;
  VlxFileManagerWINAPI manager;
  const int before = OpenDescriptors();
  VlxBaseFile* file = nullptr;
  ASSERT_EQ(manager.OpenFile(dir.File("t.txt").c_str(), 41, &file), S_OK);
  // Open adds exactly one descriptor.
  EXPECT_EQ(OpenDescriptors(), before + 1);
  file->AddRef();
  // With a reference left, Release returns non-null and the stream stays open.
  EXPECT_NE(file->Release(), nullptr);  // a reference remains: still open
  EXPECT_EQ(OpenDescriptors(), before + 1);
  EXPECT_EQ(file->Release(), nullptr);
  // The last Release closes the stream once, bringing the count back to its start.
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST(VlxFileManagerWINAPI, AFailedRewriteKeepsTheOldFile) {
  TempDir dir;
  VlxFileManagerWINAPI manager;
  const std::string path = dir.File("settings.txt");
  TempDir::Write(path, "old content");

  VlxBaseFile* file = nullptr;
  ASSERT_EQ(manager.OpenFile(path.c_str(), 41, &file), S_OK);
  ASSERT_EQ(file->Printf("new"), S_OK);
  // Until the file is closed the old content stays readable...
  EXPECT_EQ(TempDir::Read(path), "old content");
  // ...and a process killed now would leave it so: the new data sits in a
  // separate file that is never renamed.
  file->Release();
  // Releasing closes the file, which puts the new file in place of the old one.
  EXPECT_EQ(TempDir::Read(path), "new");
  EXPECT_EQ(EntriesIn(dir.Path()), 1);  // no leftover temporary file
}

TEST(VlxFileManagerWINAPI, FullDiskIsReportedNotSwallowed) {
  // Writes to /dev/full fail with ENOSPC, which the file reports as STG_E_MEDIUMFULL.
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "/dev/full not writable here";
  VlxFileManagerWINAPI manager;
  VlxBaseFile* file = nullptr;
  ASSERT_EQ(manager.OpenFile("/dev/full", 42, &file), S_OK);
  std::string block(100000, 'x');  // more than the stream buffers
  // The block overflows the stream buffer, so fwrite itself fails.
  EXPECT_EQ(file->Write(block.data(), 1, static_cast<std::uint32_t>(block.size())), STG_E_MEDIUMFULL);
  // Close returns the failure remembered from the write.
  EXPECT_EQ(file->Close(), STG_E_MEDIUMFULL);
  file->Release();

  // A small write fits the buffer; the failure shows at Close.
  ASSERT_EQ(manager.OpenFile("/dev/full", 41, &file), S_OK);
  EXPECT_EQ(file->Printf("%s", "short"), S_OK);
  // The flush inside Close hits the full device.
  EXPECT_EQ(file->Close(), STG_E_MEDIUMFULL);
  file->Release();

  // The memory container passes the failure on.
  VlxMemoryContainer memory;
  memory.Append(block.c_str());
  ASSERT_EQ(manager.OpenFile("/dev/full", 41, &file), S_OK);
  // WriteTo returns the file's failure rather than S_OK.
  EXPECT_EQ(memory.WriteTo(file), STG_E_MEDIUMFULL);
  file->Release();
}

TEST(VlxMemoryContainer, WriteToWritesChunksAsText) {
  TempDir dir;
  VlxFileManagerWINAPI manager;
  VlxMemoryContainer memory;
  // The '%' shows that chunks are written as data, not used as a format.
  memory.Append("line 1 100%\n");
  const char withNul[] = {'a', 'b', '\0', 'c'};
  memory.Append(withNul, 4);  // written up to its NUL
  memory.Append("end\n");
  VlxBaseFile* file = nullptr;
  ASSERT_EQ(manager.OpenFile(dir.File("out.txt").c_str(), 41, &file), S_OK);
  EXPECT_EQ(memory.WriteTo(file), S_OK);
  EXPECT_EQ(file->Close(), S_OK);
  file->Release();
  // The four bytes a, b, NUL, c contribute only "ab".
  EXPECT_EQ(TempDir::Read(dir.File("out.txt")), "line 1 100%\nabend\n");
}

TEST(VlxFileLocation, FindsInFolderOrder) {
  TempDir dir;
  ::mkdir(dir.File("images").c_str(), 0700);
  ::mkdir(dir.File("other").c_str(), 0700);
  TempDir::Write(dir.File("images/b.png"), "b");
  TempDir::Write(dir.File("other/b.png"), "b2");
  TempDir::Write(dir.File("other/c.png"), "c");

  VlxFileLocation location;
  char out[512] = "junk";
  // With no folders FindFile fails and still clears out.
  EXPECT_EQ(location.FindFile("b.png", out), E_FAIL);  // no folders
  EXPECT_STREQ(out, "");

  ASSERT_EQ(location.AddFileDirectory(dir.File("images/a.png").c_str()), S_OK);
  EXPECT_EQ(std::string(location.GetDirectory(0)), dir.File("images/"));
  ASSERT_EQ(location.AddDirectory(dir.File("other").c_str()), S_OK);  // separator added when searching
  EXPECT_EQ(location.FindFile("b.png", out), S_OK);
  // b.png is in both folders, and images, added first, wins.
  EXPECT_EQ(std::string(out), dir.File("images/b.png"));
  EXPECT_EQ(location.FindFile("c.png", out), S_OK);
  EXPECT_EQ(std::string(out), dir.File("other/c.png"));
  EXPECT_EQ(location.FindFile("d.png", out), E_FAIL);

  location.AddFileDirectory("plain.png");  // no separator: the empty folder
  EXPECT_STREQ(location.GetDirectory(2), "");
  // 600 characters exceed the 511 limit, so nothing is added and the count stays 3.
  EXPECT_EQ(location.AddDirectory(std::string(600, 'a').c_str()), E_INVALIDARG);
  EXPECT_EQ(location.GetCount(), 3u);
}
