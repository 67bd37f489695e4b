#include "convert/CommitRecord.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/StagingNames.h"
#include "tests/support/TempDir.h"

// A record reads back as written; every beginning of it (a crash while it
// was written, before any rename) reads as cut; a record of another version
// or one that is not ours to read is foreign, and its run is left alone.
TEST(CommitRecord, ReadsBackWholeCutOrForeign) {
  TempDir dir;
  const std::string folder = dir.Path() + "/";
  TempDir::Write(dir.File("staged"), "new");
  TempDir::Write(dir.File("print.tif"), "old");
  std::vector<CommitEntry> written(2);
  written[0].index = 0;
  written[0].name = "print.tif";
  written[1].index = 7;
  written[1].name = "a name\nwith a line feed";
  ASSERT_EQ(TakeCommitIdentities(dir.File("staged"), dir.File("print.tif"), &written[0]), 0);
  ASSERT_EQ(TakeCommitIdentities(dir.File("staged"), dir.File("none"), &written[1]), 0);
  const std::string token = "0123456789abcdef";
  ASSERT_EQ(WriteCommitRecord(folder, token, written, LookAtFolder(folder)), S_OK);
  std::vector<CommitEntry> read;
  ASSERT_EQ(ReadCommitRecord(folder, token, &read), CommitRecordState::kWhole);
  ASSERT_EQ(read.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(read[i].index, written[i].index);
    EXPECT_EQ(read[i].name, written[i].name);
    EXPECT_EQ(FormatFileIdentity(read[i].staged), FormatFileIdentity(written[i].staged));
    EXPECT_EQ(read[i].hadOld, written[i].hadOld);
    if (read[i].hadOld) EXPECT_EQ(FormatFileIdentity(read[i].old), FormatFileIdentity(written[i].old));
  }
  const std::string path = folder + StagingFileName(token, StagingFileKind::kRecord);
  const std::string whole = TempDir::Read(path);
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    TempDir::Write(path, whole.substr(0, cut));
    EXPECT_EQ(ReadCommitRecord(folder, token, &read), CommitRecordState::kCut) << cut;
    EXPECT_TRUE(read.empty());
  }
  for (const std::string& other : {std::string("Orvalen commit\n0 12 0 9 print.tif\nend\n"),
                                   std::string("Orvalen commit 3\nend\n"), std::string("something else")}) {
    TempDir::Write(path, other);
    EXPECT_EQ(ReadCommitRecord(folder, token, &read), CommitRecordState::kForeign) << other;
  }
  ::unlink(path.c_str());
  EXPECT_EQ(ReadCommitRecord(folder, token, &read), CommitRecordState::kNone);
}
