/*
 * Checks ComputeOvpLayout's offsets and block counts on both sides of the 16384-byte boundary.
 * Also checks its refusal of values that the u32 fields cannot hold, and the header that
 * MakeOvpHeader builds from a layout.
 */
#include "model/ovp/OvpLayout.h"

#include <gtest/gtest.h>

TEST(OvpLayout, PlacesTablePreviewAndPixelArea) {
  struct Case {
    std::uint64_t table, preview;
    std::uint32_t header, previewAt, blocks;
  } cases[] = {
      // 150 × 100 preview and a 2052-byte table: the pixel data starts at 65536.
      {2052, 8 + 150 * 100 * 4, 28, 28 + 8 + 2052, 4},
      {20, 0, 24, 0, 1},
      // Exactly 16384 bytes of plain parts need a second block.
      {16384 - 24 - 8, 0, 24, 0, 2},
      {16384 - 24 - 8 - 1, 0, 24, 0, 1},
      {20, 16384 - 28 - 8 - 20, 28, 28 + 8 + 20, 2},
  };
  // Last case: 28 + 8 + 20 + (16384 − 56) = 16384, and (16384 >> 14) + 1 gives 2 blocks. The
  // fourth case, with one byte less of table, totals 16383 and gives 1 block.
  for (const Case& c : cases) {
    OvpLayout l;
    ASSERT_EQ(ComputeOvpLayout(c.table, c.preview, l), S_OK);
    EXPECT_EQ(l.headerSize, c.header);
    EXPECT_EQ(l.tableOffset, c.header);
    EXPECT_EQ(l.previewOffset, c.previewAt);
    EXPECT_EQ(l.numberBlocks, c.blocks) << c.table << " " << c.preview;
    EXPECT_EQ(l.pixelDataOffset, std::uint64_t{c.blocks} * 16384);
  }
}

TEST(OvpLayout, RefusesWhatTheU32FieldsCannotHold) {
  OvpLayout l;
  EXPECT_EQ(ComputeOvpLayout(0x100000000ull, 0, l), E_INVALIDARG);
  // 0xFFFFFFF0 fits a u32 by itself, but the preview offset 0xFFFFFFF0 + 28 + 8 does not. Only the
  // preview-offset check catches it.
  EXPECT_EQ(ComputeOvpLayout(0xFFFFFFF0ull, 16, l), E_INVALIDARG) << "the preview offset overflows";
  EXPECT_EQ(ComputeOvpLayout(16, 0x100000000ull, l), E_INVALIDARG);
}

TEST(OvpLayout, HeaderForTheLayout) {
  OvpLayout l;
  // A preview block of 8 + 4 bytes, a 1 × 1 preview, is enough to set flag bit 1 and the 28-byte
  // header.
  ASSERT_EQ(ComputeOvpLayout(100, 8 + 4, l), S_OK);
  OvpHeader h = MakeOvpHeader(l);
  EXPECT_EQ(h.version, 25u);
  EXPECT_EQ(h.flags, 3u);
  EXPECT_EQ(h.field20, 16u);
  EXPECT_EQ(h.tableOffset, 28u);
  EXPECT_EQ(h.previewOffset, 28u + 8 + 100);
  ASSERT_EQ(ComputeOvpLayout(100, 0, l), S_OK);
  EXPECT_EQ(MakeOvpHeader(l).flags, 1u);
}
