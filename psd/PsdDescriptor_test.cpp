/*
 * Tests the descriptor reader: skipping whole descriptors, reading colours, blend-mode
 * enumerations, contours and gradients, clamping numbers, and multiplying 4x4 matrices. Each test
 * builds bytes with the PsdDesc builder and wraps them in a PsdBlockFixture, which supplies the
 * document stream, the block's start, End(), length and Consumed(). Every reader takes the
 * document, an end offset it must not read past, and for typed readers the item's type code. The
 * tests check the returned status and where the stream stops, so any over-read or under-read shows
 * up.
 */
#include "psd/PsdDescriptor.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "psd/PsdSettingsTestUtil.h"
#include "psd/PsdStatus.h"

namespace {

// A descriptor exercising every skipped shape, followed by a marker.
PsdDesc NestedDescriptor() {
  PsdDesc d;
  d.head("null", 6);
  d.item("Objc", "Objc").head("Inner", 2);  // nested descriptor
  d.item("Nm  ", "TEXT").ustr("name");
  d.unitItem("Sz  ", 12.5);
  d.item("list", "VlLs").u32(3);
  // Three list elements, each a "long" type code followed by its 32-bit value.
  for (int i = 0; i < 3; ++i) d.str("long").u32(i);
  // A reference item with two parts: an enumerated reference with an empty name and three keys,
  // then a property reference with two keys.
  d.item("null", "obj ").u32(2);
  d.str("Enmr").ustr("").key("Lyr ").key("Ordn").key("Trgt");
  d.str("prop").ustr("").key("Prpr").key("someLongPropertyKey");
  d.enumItem("mode", "BlnM", "Mltp");
  // Class item: an empty name followed by the class key.
  d.item("klas", "type").ustr("").key("Clss");
  // Raw data: a 32-bit length of 3 followed by exactly three bytes.
  d.item("data", "tdta").u32(3).u8(1).u8(2).u8(3);
  // Marker after the descriptor; reading it back proves the skip stopped exactly at the
  // descriptor's end.
  d.u32(0xC0FFEE01);
  return d;
}

TEST(PsdDescriptor, SkipsEveryItemShapeExactly) {
  PsdDesc d = NestedDescriptor();
  PsdBlockFixture f(d.data);
  ASSERT_TRUE(f.ok());
  EXPECT_EQ(PsdSkipDescriptor(&f.doc, f.End()), 0);
  EXPECT_EQ(PsdStreamReadU32(&f.doc), 0xC0FFEE01u);
}

TEST(PsdDescriptor, MalformedDescriptorsGiveStatusesWithinTheBlock) {
  struct Case {
    const char* what;
    PsdDesc bytes;
    int status;
  };
  std::vector<Case> cases;
  {
    PsdDesc d;
    // An item count of 0xFFFFFFFF cannot fit in the few bytes that follow.
    d.head("null", 0xFFFFFFFF);
    cases.push_back({"item count beyond the block", d, PsdStatus::BadLength});
  }
  {
    PsdDesc d;
    d.head("null", 1).item("what", "XXXX").u32(0);
    cases.push_back({"unknown item type", d, PsdStatus::BadDescriptor});
  }
  {
    PsdDesc d;
    // A key length of 0x7FFFFFF0 runs far past the block.
    d.head("null", 1).u32(0x7FFFFFF0).str("key");
    cases.push_back({"text key longer than the block", d, PsdStatus::BadLength});
  }
  {
    PsdDesc d;
    d.head("null", 1).item("list", "VlLs").u32(0xFFFFFFFF).str("long").u32(1);
    cases.push_back({"list count beyond the block", d, PsdStatus::BadLength});
  }
  {
    PsdDesc d;
    d.head("null", 1).item("Nm  ", "TEXT").u32(0x40000000);
    cases.push_back({"string longer than the block", d, PsdStatus::BadLength});
  }
  {
    PsdDesc d;
    d.head("null", 2).unitItem("Sz  ", 1.0);
    // The head claims two items, and the first item's double loses its last 3 bytes.
    d.data.resize(d.data.size() - 3);
    cases.push_back({"truncated value", d, PsdStatus::BadLength});
  }
  {
    // Each level: an item whose value is another descriptor.
    PsdDesc d;
    // 200 levels, each a single item whose value is another descriptor, nest deeper than the
    // reader allows.
    for (int i = 0; i < 200; ++i) d.head("null", 1).item("deep", "Objc");
    d.head("null", 0);
    cases.push_back({"nesting deeper than the cap", d, PsdStatus::BadDescriptor});
  }
  {
    PsdDesc d;
    d.head("null", 1).item("ref ", "obj ").u32(0x20000000).str("Idnt");
    cases.push_back({"reference count beyond the block", d, PsdStatus::BadLength});
  }
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Bytes after the block must stay unread: the block ends before them.
    size_t blockSize = c.bytes.size();
    c.bytes.u32(0x38424D78).zeros(64);
    PsdBlockFixture f(c.bytes.data);
    ASSERT_TRUE(f.ok());
    // The end passed in is the block's size from the fixture's start, so it excludes the appended
    // trailing bytes that f.End() would include.
    int64_t end = f.start + int64_t(blockSize);
    EXPECT_EQ(PsdSkipDescriptor(&f.doc, end), c.status);
    // Even on failure the stream must not move past the block end.
    EXPECT_LE(PsdStreamPosition(&f.doc), end);
  }
}

uint32_t ReadColorFrom(const PsdDesc& d) {
  PsdBlockFixture f(d.data);
  uint32_t color = 0;
  EXPECT_EQ(PsdReadColorDescriptor(&f.doc, f.End(), PsdFourCc("Objc"), &color), 0);
  // The colour reader must consume the whole descriptor, no more and no less.
  EXPECT_EQ(f.Consumed(), f.length);
  return color;
}

TEST(PsdDescriptor, ColoursAreReadInTheSpaceTheyName) {
  PsdDesc rgb;
  rgb.head("RGBC", 3).item("Rd  ", "doub").dbl(255.9).item("Grn ", "doub").dbl(0).item("Bl  ", "doub").dbl(300.0);
  // For example, blue 300.0 is 0x12C, which keeps 0x2C, while red 255.9 gives 0xFF.
  EXPECT_EQ(ReadColorFrom(rgb), 0xFFFF002Cu);  // each value truncated to its low byte

  PsdDesc hsb;
  hsb.head("HSBC", 3).unitItem("H   ", 120, "#Ang").item("Strt", "doub").dbl(100).item("Brgh", "doub").dbl(100);
  // Hue 120 degrees with saturation and brightness at 100 gives pure green.
  EXPECT_EQ(ReadColorFrom(hsb), 0xFF00FF00u);

  PsdDesc cmyk;
  cmyk.head("CMYC", 4).item("Cyn ", "doub").dbl(0).item("Mgnt", "doub").dbl(100)
      .item("Ylw ", "doub").dbl(100).item("Blck", "doub").dbl(0);
  // CMYK conversion is approximate, so only the channel ranges are checked: red near full, green
  // and blue near zero.
  uint32_t red = ReadColorFrom(cmyk);
  EXPECT_EQ(red >> 16 & 0xFF, 0xFFu);
  EXPECT_LT(red >> 8 & 0xFF, 8u);
  EXPECT_LT(red & 0xFF, 8u);

  PsdDesc lab;
  lab.head("LbCl", 3).item("Lmnc", "doub").dbl(100).item("A   ", "doub").dbl(0).item("B   ", "doub").dbl(0);
  // Lightness 100 with neutral a and b gives opaque white.
  EXPECT_EQ(ReadColorFrom(lab), 0xFFFFFFFFu);

  PsdDesc grey;
  grey.head("Grsc", 1).item("Gry ", "doub").dbl(100);  // percent of black
  EXPECT_EQ(ReadColorFrom(grey), 0xFF000000u);

  PsdDesc floats;
  floats.head("RGBC", 3).item("redFloat", "doub").dbl(1.0).item("greenFloat", "doub").dbl(0.5)
      .item("blueFloat", "doub").dbl(0);
  // The float keys hold fractions, so 1.0 gives 0xFF and 0.5 gives 0x80.
  EXPECT_EQ(ReadColorFrom(floats), 0xFFFF8000u);

  PsdDesc book;
  book.head("BkCl", 2).item("Bk  ", "TEXT").ustr("PANTONE").item("bookID", "long").u32(3000);
  // A book colour with no colour values yields opaque black.
  EXPECT_EQ(ReadColorFrom(book), 0xFF000000u);
}

TEST(PsdDescriptor, EnumerationsMapToCodes) {
  struct Case {
    const char* value;
    int32_t mode;
  } cases[] = {{"linearDodge", 9}, {"Mltp", 3}, {"Nrml", 0}, {"pinLight", 15}, {"Lmns", 22}, {"what", 0}};
  for (const Case& c : cases) {
    PsdDesc d;
    // The enumeration body: its type key, then its value key.
    d.key("BlnM").key(c.value);
    PsdBlockFixture f(d.data);
    int32_t mode = -1;
    EXPECT_EQ(PsdReadBlendModeEnum(&f.doc, f.End(), PsdFourCc("enum"), &mode), 0);
    EXPECT_EQ(mode, c.mode) << c.value;
  }
  // A value of another type is skipped and the output kept.
  PsdDesc d;
  d.u32(7);
  PsdBlockFixture f(d.data);
  int32_t mode = 5;
  // Passing type "long" makes the reader skip the value rather than parse it as an enumeration.
  EXPECT_EQ(PsdReadBlendModeEnum(&f.doc, f.End(), PsdFourCc("long"), &mode), 0);
  EXPECT_EQ(mode, 5);
  // The skipped 32-bit value was consumed, so the stream stays aligned.
  EXPECT_EQ(f.Consumed(), 4);
}

// Builds a "ShpC" descriptor whose "Crv " list holds one "CrPt" object per point; a point marked
// as a corner gets a third item, "Cnty", set to false.
PsdDesc ContourBytes(std::vector<std::array<double, 2>> points, std::vector<bool> corners = {}) {
  PsdDesc d;
  d.head("ShpC", 2).item("Nm  ", "TEXT").ustr("Custom").item("Crv ", "VlLs").u32(uint32_t(points.size()));
  for (size_t i = 0; i < points.size(); ++i) {
    bool corner = i < corners.size() && corners[i];
    d.str("Objc").head("CrPt", corner ? 3 : 2);
    d.item("Hrzn", "doub").dbl(points[i][0]).item("Vrtc", "doub").dbl(points[i][1]);
    if (corner) d.boolItem("Cnty", false);
  }
  return d;
}

TEST(PsdDescriptor, ContoursBecomeLookupTables) {
  {
    PsdDesc d = ContourBytes({{0, 0}, {255, 255}});
    PsdBlockFixture f(d.data);
    uint8_t table[256] = {};
    int last = -1;
    EXPECT_EQ(PsdReadContour(&f.doc, f.End(), PsdFourCc("Objc"), table, &last), 0);
    // The two end points (0,0) and (255,255) produce the identity table.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(table[i], i) << i;
    EXPECT_EQ(last, 255);
  }
  {
    PsdDesc d = ContourBytes({{10, 40}, {128, 200}, {255, 90}}, {false, true, false});
    PsdBlockFixture f(d.data);
    uint8_t table[256] = {};
    EXPECT_EQ(PsdReadContour(&f.doc, f.End(), PsdFourCc("Objc"), table, nullptr), 0);
    // Inputs below the first point's horizontal 10 take its vertical 40.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(table[i], 40);
    EXPECT_EQ(table[10], 40);
    EXPECT_EQ(table[128], 200);
    EXPECT_EQ(table[255], 90);
    // With a corner at 128 both segments are straight-ish and stay in range.
    EXPECT_GT(table[64], 40);
    EXPECT_LT(table[64], 200);
  }
  {
    // No points: the table keeps what it held.
    PsdDesc d = ContourBytes({});
    PsdBlockFixture f(d.data);
    uint8_t table[256];
    PsdIdentityTable(table);
    table[7] = 99;
    EXPECT_EQ(PsdReadContour(&f.doc, f.End(), PsdFourCc("Objc"), table, nullptr), 0);
    // With no points, the entry set before the call survives.
    EXPECT_EQ(table[7], 99);
  }
  {
    // More points than kept, out of range and unordered: consumed, no write
    // outside the table.
    std::vector<std::array<double, 2>> many;
    // Horizontals span -50 to 349 in scrambled order, and every vertical is 1e12, far outside
    // 0..255.
    for (int i = 0; i < 300; ++i) many.push_back({double((i * 37) % 400) - 50, 1e12});
    PsdDesc d = ContourBytes(many);
    PsdBlockFixture f(d.data);
    uint8_t table[256] = {};
    EXPECT_EQ(PsdReadContour(&f.doc, f.End(), PsdFourCc("Objc"), table, nullptr), 0);
    // Points beyond what the table keeps are still consumed.
    EXPECT_EQ(f.Consumed(), f.length);
  }
}

TEST(PsdDescriptor, GradientStopsKeepKindsLocationsAndOpacities) {
  PsdDesc d;
  // Five items: name, form, interpolation, the colour-stop list and the transparency-stop list.
  d.head("Grdn", 5).item("Nm  ", "TEXT").ustr("Two").enumItem("GrdF", "GrdF", "CstS");
  d.item("Intr", "doub").dbl(4096);
  d.item("Clrs", "VlLs").u32(2);
  // Stop type "FrgC" is expected to give kind 0, and "UsrS" on the second stop kind 2.
  d.str("Objc").head("Clrt", 4).rgbItem("Clr ", 255, 0, 0).enumItem("Type", "Clry", "FrgC");
  d.item("Lctn", "long").u32(0).item("Mdpn", "long").u32(50);
  d.str("Objc").head("Clrt", 4).rgbItem("Clr ", 0, 0, 255).enumItem("Type", "Clry", "UsrS");
  d.item("Lctn", "long").u32(4096).item("Mdpn", "long").u32(25);
  d.item("Trns", "VlLs").u32(1);
  // An opacity of 40 percent is kept as 40, not scaled to 0..255.
  d.str("Objc").head("TrnS", 3).unitItem("Opct", 40).item("Lctn", "long").u32(2048).item("Mdpn", "long").u32(50);
  PsdBlockFixture f(d.data);
  PsdGradient g{};
  ASSERT_EQ(PsdReadGradientDescriptor(&f.doc, f.End(), PsdFourCc("Objc"), &g), 0);
  EXPECT_EQ(f.Consumed(), f.length);
  EXPECT_EQ(PsdUnitsToAscii(g.name, g.nameLength), "Two");
  EXPECT_EQ(g.interpolation, 4096);
  ASSERT_EQ(g.colorStopCount, 2);
  EXPECT_EQ(g.colorStops[0].kind, 0);
  EXPECT_EQ(g.colorStops[1].kind, 2);
  EXPECT_EQ(g.colorStops[0].color, 0xFFFF0000u);
  EXPECT_EQ(g.colorStops[1].color, 0xFF0000FFu);
  EXPECT_EQ(g.colorStops[1].location, 4096);
  EXPECT_EQ(g.colorStops[1].midpoint, 25);
  ASSERT_EQ(g.opacityStopCount, 1);
  EXPECT_EQ(g.opacityStops[0].opacity, 40);
  EXPECT_EQ(g.opacityStops[0].location, 2048);
  PsdFreeGradient(&g);
  // Freeing releases the stop arrays and nulls their pointers.
  EXPECT_EQ(g.colorStops, nullptr);
}

TEST(PsdDescriptor, PercentagesAndDoublesAreClampedIntoTheirTypes) {
  // 75 x 255 / 100 = 191.25, which is stored as 191.
  EXPECT_EQ(PsdPercentToOpacity(75), 191);
  EXPECT_EQ(PsdPercentToOpacity(100), 255);
  EXPECT_EQ(PsdPercentToOpacity(1e9), 255);
  EXPECT_EQ(PsdPercentToOpacity(-5), 0);
  // Values beyond the int32 range saturate to its limits, NaN gives 0, and -45.9 truncates toward
  // zero.
  EXPECT_EQ(PsdDoubleToInt(1e300), INT32_MAX);
  EXPECT_EQ(PsdDoubleToInt(-1e300), INT32_MIN);
  EXPECT_EQ(PsdDoubleToInt(std::nan("")), 0);
  EXPECT_EQ(PsdDoubleToInt(-45.9), -45);
}

}  // namespace

namespace {

TEST(PsdDescriptor, TransformPointsMultipliesMatrices) {
  // The spline basis times a matrix of counting numbers, worked out by hand
  // for rows 0 and 3.
  const double basis[4][4] = {{-0.5, 1.5, -1.5, 0.5}, {1, -2.5, 2, -0.5}, {-0.5, 0, 0.5, 0}, {0, 1, 0, 0}};
  const double counting[4][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
  double out[4][4];
  // out = basis x counting, rows of the first times columns of the second.
  PsdTransformPoints(basis, counting, out);
  // Row 0: -0.5 (1..4) + 1.5 (5..8) - 1.5 (9..12) + 0.5 (13..16).
  const double row0[4] = {-0.5 + 7.5 - 13.5 + 6.5, -1 + 9 - 15 + 7, -1.5 + 10.5 - 16.5 + 7.5, -2 + 12 - 18 + 8};
  for (int j = 0; j < 4; ++j) EXPECT_DOUBLE_EQ(out[0][j], row0[j]);
  // Basis row 3 is {0, 1, 0, 0}, so it selects row 1 of counting.
  for (int j = 0; j < 4; ++j) EXPECT_DOUBLE_EQ(out[3][j], counting[1][j]);
  // In place: a = a x identity keeps a.
  const double identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  double a[4][4];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) a[i][j] = counting[i][j];
  // The output aliases the first input, and the product must still come out whole.
  PsdTransformPoints(a, identity, a);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(a[i][j], counting[i][j]);
  // The order matters: counting x basis, row 0, column 1 is
  // 1 x 1.5 + 2 x -2.5 + 3 x 0 + 4 x 1.
  double reversed[4][4];
  PsdTransformPoints(counting, basis, reversed);
  // 1.5 - 5 + 0 + 4 = 0.5, while basis x counting at the same place is -1 + 9 - 15 + 7 = 0.
  EXPECT_DOUBLE_EQ(reversed[0][1], 0.5);
  EXPECT_DOUBLE_EQ(out[0][1], 0.0);
}

}  // namespace
