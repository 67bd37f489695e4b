/*
 * Builds type tool blocks byte by byte, reads them through PsdBlockFixture and checks the fields
 * read, the bytes consumed and the record attached to the layer. The failure cases check that each
 * count which cannot fit yields BadLength without reading past the block, while the record stays
 * on the layer.
 */
#include "psd/PsdTypeTool.h"

#include <gtest/gtest.h>

#include "psd/PsdSettingsTestUtil.h"
#include "psd/PsdStatus.h"

namespace {

// Transform values are 0.5 to 5.5, type is 3, the six 32-bit fields are 100 to 105, and the flag
// is 1; counts are written as 16 bits, so -1 becomes 0xFFFF, which the reader sees as negative.
PsdDesc TypeTool(const PsdDesc& fonts, int16_t fontCount, const PsdDesc& styles, int16_t styleCount,
                 const PsdDesc& lines, int16_t lineCount) {
  PsdDesc d;
  for (int i = 0; i < 6; ++i) d.dbl(i + 0.5);
  d.u16(uint16_t(fontCount)).add(fonts);
  d.u16(uint16_t(styleCount)).add(styles);
  d.u16(3);  // type
  for (int i = 0; i < 6; ++i) d.u32(uint32_t(100 + i));
  d.u16(uint16_t(lineCount)).add(lines);
  // Colour space 0 with components 0xFF00, 0x8000, 0, 0, which the reader turns into 0xFFFF8000.
  d.u16(0).u16(0xFF00).u16(0x8000).u16(0).u16(0);  // RGB colour
  d.u8(1);
  return d;
}

TEST(PsdTypeTool, EmptyBlockReadsItsFixedFields) {
  PsdDesc d = TypeTool(PsdDesc(), 0, PsdDesc(), 0, PsdDesc(), 0);
  // 48 transform + 6 for three counts + 2 type + 24 + 10 colour + 1 flag = 91 bytes.
  ASSERT_EQ(d.size(), 48u + 2 + 2 + 2 + 24 + 2 + 10 + 1);
  d.zeros(6);  // trailing bytes of the block stay unread
  PsdBlockFixture f(d.data);
  ASSERT_EQ(f.Read(PsdReadTypeTool), 0);
  // The block is 97 bytes, but the reader stops after the flag at 91.
  EXPECT_EQ(f.Consumed(), 91);
  EXPECT_EQ(f.layer.kind, 0);  // the layer's kind is not changed
  ASSERT_EQ(f.layer.infoCount, 1);
  EXPECT_EQ(f.layer.infos[0].kind, PsdLayerInfoKind::TypeTool);
  auto* r = f.Record<PsdTypeToolInfo>();
  EXPECT_DOUBLE_EQ(r->transform[5], 5.5);
  EXPECT_EQ(r->type, 3);
  EXPECT_EQ(r->scalingFactor, 100);
  EXPECT_EQ(r->selectionEnd, 105);
  EXPECT_EQ(r->color, 0xFFFF8000u);
  EXPECT_EQ(r->antiAlias, 1);
}

TEST(PsdTypeTool, FontsStylesAndLines) {
  PsdDesc fonts;
  // One font: mark 1, type 2, names "Arial", "" and "Bold" unpadded, script 0, and two axis values
  // 7 and 9.
  fonts.u16(1).u32(2).pascal("Arial", 1).pascal("", 1).pascal("Bold", 1).u16(0).u32(2).u32(7).u32(9);
  PsdDesc styles;
  // A style of 27 bytes: size 12, leading 14, autoKern 1, the skipped byte 0, rotate 1.
  styles.u16(1).u16(2).u32(12).u32(0).u32(5).u32(14).u32(0).u8(1).u8(0).u8(1);
  PsdDesc lines;
  lines.u32(11).u16(0).u16(1).u16(0).u16(0);
  PsdBlockFixture f(TypeTool(fonts, 1, styles, 1, lines, 1).data);
  ASSERT_EQ(f.Read(PsdReadTypeTool), 0);
  // The block holds nothing past its fields, so every byte is consumed.
  EXPECT_EQ(f.Consumed(), f.length);
  auto* r = f.Record<PsdTypeToolInfo>();
  ASSERT_EQ(r->fontCount, 1);
  EXPECT_STREQ(r->fonts[0].name, "Arial");
  for (char c : r->fonts[0].familyName) ASSERT_EQ(c, 0);  // an empty name leaves zeros
  EXPECT_STREQ(r->fonts[0].styleName, "Bold");
  ASSERT_EQ(r->fonts[0].axisCount, 2);
  EXPECT_EQ(r->fonts[0].axisValues[1], 9);
  ASSERT_EQ(r->styleCount, 1);
  EXPECT_EQ(r->styles[0].size, 12);
  EXPECT_EQ(r->styles[0].leading, 14);
  EXPECT_EQ(r->styles[0].rotate, 1);
  ASSERT_EQ(r->lineCount, 1);
  EXPECT_EQ(r->lines[0].characterCount, 11u);
  EXPECT_EQ(r->lines[0].alignment, 1);
}

TEST(PsdTypeTool, CountsBeyondTheBlockAreRefused) {
  PsdDesc hugeAxes;
  // A valid font head whose axis count is 0x7FFFFFFF.
  hugeAxes.u16(1).u32(2).pascal("A", 1).pascal("", 1).pascal("", 1).u16(0).u32(0x7FFFFFFF);
  struct Case {
    const char* what;
    PsdDesc block;
  } cases[] = {
      {"negative font count", TypeTool(PsdDesc(), -1, PsdDesc(), 0, PsdDesc(), 0)},
      {"font count beyond the block", TypeTool(PsdDesc(), 30000, PsdDesc(), 0, PsdDesc(), 0)},
      {"axis count beyond the block", TypeTool(hugeAxes, 1, PsdDesc(), 0, PsdDesc(), 0)},
      {"style count beyond the block", TypeTool(PsdDesc(), 0, PsdDesc(), 2000, PsdDesc(), 0)},
      {"line count beyond the block", TypeTool(PsdDesc(), 0, PsdDesc(), 0, PsdDesc(), 500)},
      {"cut short", PsdDesc().zeros(40)},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    PsdBlockFixture f(c.block.data);
    EXPECT_EQ(f.Read(PsdReadTypeTool), PsdStatus::BadLength);
    EXPECT_LE(f.Consumed(), f.length);
    // The record was added before the bad count was found, so it stays with the layer.
    EXPECT_EQ(f.layer.infoCount, 1);  // freed with the layer (checked by LeakSanitizer)
  }
}

}  // namespace
