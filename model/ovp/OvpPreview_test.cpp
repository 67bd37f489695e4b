/*
 * Tests the preview reader on blocks grafted onto a valid file, on headers that point outside the
 * file, and on a clear preview flag. Also tests that the encoder refuses what the reader would
 * refuse. WithPreviewBlock builds a file with a 1 × 1 preview, cuts it at the preview offset and
 * appends the given block. The header's offset stays valid while the block's bytes vary.
 */
#include "model/ovp/OvpPreview.h"

#include <gtest/gtest.h>

#include <cstring>

#include "model/ovp/OvpBytes.h"
#include "model/ovp/testing/OvpTestFile.h"

namespace {

// A saved file whose preview block is replaced by `block` (the u32 width,
// height and what follows).
std::vector<std::uint8_t> WithPreviewBlock(const std::vector<std::uint8_t>& block,
                                           std::uint32_t& previewOffset) {
  // This preview only makes the header carry the preview flag and an offset; its block is cut off
  // below.
  OvpPreview one = MakeQuadrantPreview(1, 1, 0, 0, 0, 0);
  std::vector<std::uint8_t> bytes = MakeOvpProjectBytes(&one);
  OvpMemorySource src(bytes.data(), bytes.size());
  OvpHeader h;
  EXPECT_EQ(ReadOvpHeader(src, h), OvpStatus::Ok);
  previewOffset = h.previewOffset;
  // The preview block is the last thing MakeOvpProjectBytes writes. So after this cut, the new
  // block ends the file, and its length is all the reader can see.
  bytes.resize(h.previewOffset);
  bytes.insert(bytes.end(), block.begin(), block.end());
  return bytes;
}

OvpStatus ReadPreviewOf(const std::vector<std::uint8_t>& bytes, OvpPreview& p) {
  OvpMemorySource src(bytes.data(), bytes.size());
  OvpHeader h;
  if (OvpStatus s = ReadOvpHeader(src, h); s != OvpStatus::Ok) return s;
  return ReadOvpPreview(src, h, p);
}

std::vector<std::uint8_t> Block(std::uint32_t w, std::uint32_t h, std::size_t pixelBytes) {
  std::vector<std::uint8_t> b;
  OvpAppendU32(b, w);
  OvpAppendU32(b, h);
  // pixelBytes need not equal w × h × 4, so a block can claim more pixels than it holds.
  b.resize(b.size() + pixelBytes, 0x7F);
  return b;
}

}  // namespace

TEST(OvpPreview, RefusesBlocksTheFileDoesNotHold) {
  struct Case {
    const char* what;
    std::uint32_t w, h;
    std::size_t pixelBytes;
    OvpStatus status;
  } cases[] = {
      {"whole", 3, 2, 24, OvpStatus::Ok},
      {"largest side", 4096, 1, 4096 * 4, OvpStatus::Ok},
      {"one byte short", 3, 2, 23, OvpStatus::BadPreview},
      {"zero width", 0, 2, 0, OvpStatus::BadPreview},
      {"zero height", 3, 0, 0, OvpStatus::BadPreview},
      {"side above the cap", 4097, 1, 4097 * 4, OvpStatus::BadPreview},
      {"huge claim in a small file", 4096, 4096, 64, OvpStatus::BadPreview},
      {"size wrapping 32 bits", 0xFFFFFFFFu, 0xFFFFFFFFu, 64, OvpStatus::BadPreview},
      {"no height", 3, 2, 0, OvpStatus::BadPreview},
  };
  // "huge claim" asks for 4096 × 4096 × 4 = 67108864 bytes with 64 present, and fails the size
  // check before any allocation. "size wrapping" fails the side cap first.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::uint32_t at = 0;
    std::vector<std::uint8_t> bytes = WithPreviewBlock(Block(c.w, c.h, c.pixelBytes), at);
    // This keeps 6 bytes past the offset: the width is whole, but the height's u32 lacks 2 bytes,
    // so the second read fails.
    if (std::strcmp(c.what, "no height") == 0) bytes.resize(at + 6);
    OvpPreview p;
    EXPECT_EQ(ReadPreviewOf(bytes, p), c.status);
    if (c.status == OvpStatus::Ok) {
      EXPECT_EQ(p.width, c.w);
      EXPECT_EQ(p.height, c.h);
      EXPECT_EQ(p.pixels.size(), c.pixelBytes);
    } else {
      // On failure the reader leaves the empty preview it set on entry.
      EXPECT_TRUE(p.pixels.empty());
      EXPECT_EQ(p.width, 0u);
    }
  }
}

TEST(OvpPreview, OffsetsOutsideTheFileAndMissingPreview) {
  OvpPreview one = MakeQuadrantPreview(2, 2, 1, 2, 3, 4);
  std::vector<std::uint8_t> bytes = MakeOvpProjectBytes(&one);
  OvpMemorySource src(bytes.data(), bytes.size());
  OvpHeader h;
  ASSERT_EQ(ReadOvpHeader(src, h), OvpStatus::Ok);
  OvpPreview p;
  // These are the file's end, 7 bytes before it (a width but only 3 bytes of height), and offsets
  // near 2^32. Each fails while reading the sides.
  for (std::uint32_t bad : {std::uint32_t(bytes.size()), std::uint32_t(bytes.size() - 7),
                            0xFFFFFFFFu, 0xFFFFFFFCu}) {
    OvpHeader moved = h;
    moved.previewOffset = bad;
    EXPECT_EQ(ReadOvpPreview(src, moved, p), OvpStatus::BadPreview) << bad;
  }
  OvpHeader none = h;
  // flags 1 clears bit 1 while previewOffset still points at a good block, so the flag alone
  // yields NoPreview.
  none.flags = 1;
  EXPECT_EQ(ReadOvpPreview(src, none, p), OvpStatus::NoPreview);
  std::vector<std::uint8_t> noPreview = MakeOvpProjectBytes(nullptr);
  EXPECT_EQ(ReadPreviewOf(noPreview, p), OvpStatus::NoPreview);
}

TEST(OvpPreview, WriterRefusesWhatReadersWouldRefuse) {
  // out starts with one byte, to show the block is appended and not written over. That puts the
  // width's first byte at out[1] and the height's at out[5].
  std::vector<std::uint8_t> out{9};
  OvpPreview p = MakeQuadrantPreview(2, 3, 1, 2, 3, 4);
  ASSERT_EQ(EncodeOvpPreviewBlock(p, out), S_OK);
  EXPECT_EQ(out.size(), 1 + p.BlockSize());
  EXPECT_EQ(out[1], 2);
  EXPECT_EQ(out[5], 3);
  EXPECT_EQ(0, std::memcmp(&out[9], p.pixels.data(), p.pixels.size()));

  OvpPreview shortPixels = p;
  shortPixels.pixels.pop_back();
  OvpPreview zero;
  // 4097 is one past kOvpMaxPreviewSide; zero is the default 0 × 0 preview.
  OvpPreview wide = MakeQuadrantPreview(4097, 1, 0, 0, 0, 0);
  for (const OvpPreview* bad : {&shortPixels, &zero, &wide}) {
    std::vector<std::uint8_t> o;
    EXPECT_EQ(EncodeOvpPreviewBlock(*bad, o), E_INVALIDARG);
    EXPECT_TRUE(o.empty());
  }
}
