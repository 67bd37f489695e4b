/*
 * Tests the plain header's encoder and its strict reader against each other, across flag and
 * version combinations and every truncated length. Also tests a foreign magic, a saved project
 * read back through a real file along with its preview, and OvpFileSource refusing paths that are
 * not regular files. HeaderBytes builds bytes with EncodeOvpHeader, and Read goes through
 * ReadOvpHeader, so the thumbnailer's version rules are the ones checked.
 */
#include "model/ovp/OvpHeader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "model/ovp/OvpPreview.h"
#include "model/ovp/testing/OvpTestFile.h"
#include "tests/support/TempDir.h"

namespace {

std::vector<std::uint8_t> HeaderBytes(std::uint32_t version, std::uint32_t flags,
                                      std::uint32_t field20, std::uint32_t previewOffset) {
  OvpHeader h;
  h.version = version;
  h.numberBlocks = 1;
  h.flags = flags;
  // Each case expects this fixed table offset back, which shows that the reader does not check it.
  h.tableOffset = 24;
  h.field20 = field20;
  h.previewOffset = previewOffset;
  return EncodeOvpHeader(h);
}

OvpStatus Read(const std::vector<std::uint8_t>& bytes, OvpHeader& h) {
  OvpMemorySource src(bytes.data(), bytes.size());
  return ReadOvpHeader(src, h);
}

}  // namespace

TEST(OvpHeader, FlagAndVersionCombinations) {
  struct Case {
    std::uint32_t version, flags, field20;
    OvpStatus status;
    std::uint32_t headerSize;
  } cases[] = {
      {25, 3, 16, OvpStatus::Ok, 28},
      {25, 3, 999, OvpStatus::Ok, 28},  // the u32 at 20 matters only below version 13
      {25, 1, 16, OvpStatus::Ok, 24},
      {25, 0xFFFFFFF3u, 16, OvpStatus::Ok, 28},  // other bits are ignored
      {26, 3, 16, OvpStatus::Ok, 28},            // versions are the caller's to judge
      {12, 3, 13, OvpStatus::Ok, 28},
      {12, 3, 14, OvpStatus::BadHeader, 28},
      {13, 2, 0, OvpStatus::Ok, 24},  // old layout: the preview offset at 20
      {13, 0, 0, OvpStatus::Ok, 20},
      {14, 2, 0, OvpStatus::BadHeader, 24},
      {25, 0, 0, OvpStatus::BadHeader, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version << " flags " << c.flags);
    // The preview offset is encoded only when bit 1 is set; without it the reader leaves the
    // default 0, which the check below expects.
    std::vector<std::uint8_t> bytes = HeaderBytes(c.version, c.flags, c.field20, 0x12345678);
    ASSERT_EQ(bytes.size(), c.headerSize);
    EXPECT_EQ(OvpHeaderSize(c.flags), c.headerSize);
    OvpHeader h;
    EXPECT_EQ(Read(bytes, h), c.status);
    if (c.status != OvpStatus::Ok) continue;
    EXPECT_EQ(h.version, c.version);
    EXPECT_EQ(h.flags, c.flags);
    EXPECT_EQ(h.tableOffset, 24u);
    EXPECT_EQ(h.previewOffset, h.HasPreview() ? 0x12345678u : 0u);
    // field20 is read only with bit 0 set, so only then is it compared.
    if (c.flags & 1) {
      EXPECT_EQ(h.field20, c.field20);
    }
    // Every field must be there: any shorter file is refused.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
      std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + n);
      EXPECT_EQ(Read(cut, h), OvpStatus::BadHeader) << n;
    }
  }
}

TEST(OvpHeader, AnotherMagicIsNotAProject) {
  std::vector<std::uint8_t> bytes = HeaderBytes(25, 3, 16, 28);
  // This replaces the 'F' of the magic, so the file is recognised as a foreign one, not a short
  // one.
  bytes[3] = 'G';
  OvpHeader h;
  EXPECT_EQ(Read(bytes, h), OvpStatus::NotProject);
  const char png[] = "\x89PNG\r\n\x1a\n and more bytes than a header";
  // The PNG signature has the right length but the wrong magic, which gives NotProject rather than
  // BadHeader.
  OvpMemorySource src(png, sizeof png);
  EXPECT_EQ(ReadOvpHeader(src, h), OvpStatus::NotProject);
}

TEST(OvpHeader, SavedFileRoundTripsThroughAFile) {
  TempDir dir;
  OvpPreview preview = MakeQuadrantPreview(150, 100, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFFFF);
  std::vector<std::uint8_t> bytes = MakeOvpProjectBytes(&preview);
  ASSERT_FALSE(bytes.empty());
  const std::string path = dir.File("a.ovp");
  ASSERT_TRUE(WriteBytesFile(path, bytes));

  OvpFileSource file;
  ASSERT_TRUE(file.Open(path));
  EXPECT_EQ(file.Size(), bytes.size());
  OvpHeader h;
  ASSERT_EQ(ReadOvpHeader(file, h), OvpStatus::Ok);
  EXPECT_EQ(h.version, 25u);
  EXPECT_EQ(h.flags, 3u);
  EXPECT_EQ(h.field20, 16u);
  EXPECT_EQ(h.tableOffset, 28u);
  // A project without groups ends with its preview block.
  EXPECT_EQ(std::uint64_t{h.previewOffset} + preview.BlockSize(), bytes.size());
  // numberBlocks counts 16384-byte blocks: for example, a 20000-byte file gives 20000 >> 14 = 1,
  // plus 1, which is 2.
  EXPECT_EQ(h.numberBlocks, ((bytes.size()) >> 14) + 1);

  OvpPreview back;
  // This reads the preview through the file header just parsed, so the preview offset written at
  // save is the one followed.
  ASSERT_EQ(ReadOvpPreview(file, h, back), OvpStatus::Ok);
  EXPECT_EQ(back.width, 150u);
  EXPECT_EQ(back.height, 100u);
  EXPECT_EQ(back.pixels, preview.pixels);
}

TEST(OvpFileSource, OpensOnlyRegularFiles) {
  TempDir dir;
  OvpFileSource f;
  EXPECT_FALSE(f.Open(dir.File("missing.ovp")));
  EXPECT_FALSE(f.Open(dir.Path())) << "a folder";
  const std::string fifo = dir.File("fifo.ovp");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a fifo is refused without a read being tried on it.
  EXPECT_FALSE(f.Open(fifo)) << "a fifo would block the reader";
  EXPECT_FALSE(f.IsOpen());
  std::uint8_t b;
  // After the failed opens nothing is open, and ReadAt refuses even a single byte.
  EXPECT_FALSE(f.ReadAt(0, &b, 1));
}
