/*
 * Checks the colour conversions against known values: ARGB packing and byte accessors; ink, Lab,
 * CMYK, HSL and XYZ to ARGB; both colour-space record forms; the integer HSL and ink helpers; and
 * that PsdFillArgb writes exactly count values.
 */
#include "psd/PsdColor.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(PsdColor, InkLabCmykHslKnownValues) {
  EXPECT_EQ(PsdInkToArgb(0, 0, 0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(PsdInkToArgb(0, 0, 0, 255), 0xFF000000u);
  // Full cyan ink leaves red at 1, not 0: (65535 - 65025) >> 8 = 1.
  EXPECT_EQ(PsdInkToArgb(255, 0, 0, 0), 0xFF01FFFFu);
  EXPECT_EQ(PsdInkToArgb(128, 128, 128, 0), 0xFF808080u);
  EXPECT_EQ(PsdInkAlphaToArgb(0x40, 0, 0, 0, 255), 0x40000000u);
  EXPECT_EQ(PsdLabToArgbOpaque(100, 0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(PsdLabToArgbOpaque(0, 0, 0), 0xFF000000u);
  // L = 50 gives Y ≈ 18.42. Companded and scaled by 256, this truncates to 119, which is 0x77.
  EXPECT_EQ(PsdLabToArgbOpaque(50, 0, 0), 0xFF777777u);
  EXPECT_EQ(PsdLabToArgb(0x12, 100, 0, 0), 0x12FFFFFFu);
  // 255 * 0.5 = 127.5 truncates to 127.
  EXPECT_EQ(PsdCmykToArgb(0.5, 0, 0, 0), 0xFF7FFFFFu);
  EXPECT_EQ(PsdCmykToArgb(2.0, -1.0, 0, 0), 0xFF00FFFFu) << "clamped";
  EXPECT_EQ(PsdHslToArgb(255, 0, 1, 0.5), 0xFFFF0000u);
  EXPECT_EQ(PsdHslToArgb(255, 120, 1, 0.5), 0xFF00FF00u);
  EXPECT_EQ(PsdHslToArgb(255, 240, 1, 0.5), 0xFF0000FFu);
  EXPECT_EQ(PsdHslToArgb(0x80, 77, 0, 0.5), 0x807F7F7Fu);
  EXPECT_EQ(PsdHueToChannel(-300, 0.0, 1.0), 255) << "-300 is 60 degrees";
  EXPECT_EQ(PsdXyzToArgbOpaque(95.047, 100.0, 108.883), 0xFFFFFFFFu);
}

TEST(PsdColor, ColorSpaceRecords) {
  uint32_t c = 0;
  EXPECT_EQ(PsdColorSpaceToArgb(&c, 0, 0x1FF, 0x80, 0x7, 0), 0);
  EXPECT_EQ(c, 0xFFFF8007u);
  EXPECT_EQ(PsdColorSpaceToArgb(&c, 2, 0, 0, 0, 100), 0);
  EXPECT_EQ(c, 0xFF000000u);
  EXPECT_EQ(PsdColorSpaceToArgb(&c, 7, 100, 0, 0, 0), 0);
  EXPECT_EQ(c, 0xFFFFFFFFu);
  EXPECT_EQ(PsdColorSpaceToArgb(&c, 1, 0, 100, 50, 0), 0);
  EXPECT_EQ(c, 0xFFFF0000u);
  // Space 8 is known only to PsdColorRecordToArgb, so this form answers UnknownColorSpace (-15)
  // and stores transparent white.
  EXPECT_EQ(PsdColorSpaceToArgb(&c, 8, 1, 2, 3, 4), -15);
  EXPECT_EQ(c, 0x00FFFFFFu);
}

TEST(PsdColor, IntegerHslAndInk) {
  int h, s, l;
  PsdRgbToHsl(255, 0, 0, &h, &s, &l);
  EXPECT_EQ(std::vector<int>({h, s, l}), std::vector<int>({0, 254, 128}));
  PsdRgbToHsl(10, 200, 30, &h, &s, &l);
  // Green is brightest: l = 211 >> 1 = 105, s = 190 * 255 / 210 = 230, and h = 20 * 60 / 190 + 120
  // = 126.
  EXPECT_EQ(std::vector<int>({h, s, l}), std::vector<int>({126, 230, 105}));
  PsdRgbToHsl(90, 90, 90, &h, &s, &l);
  EXPECT_EQ(std::vector<int>({h, s, l}), std::vector<int>({0, 0, 90}));
  int r, g, b;
  PsdHslToRgb(0, 255, 128, &r, &g, &b);
  // Integer HSL is unclamped here: m2 = 128 + 255 - 127 = 256.
  EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({256, 0, 0}));
  PsdHslToRgb(50, 0, 77, &r, &g, &b);
  EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({77, 77, 77}));
  EXPECT_EQ(PsdLightness(10, 200, 30), 105);
  int ci, mi, yi, ki;
  PsdRgbToInk(0, 0, 0, &ci, &mi, &yi, &ki);
  EXPECT_EQ(std::vector<int>({ci, mi, yi, ki}), std::vector<int>({0, 0, 0, 255}));
  PsdRgbToInk(255, 128, 0, &ci, &mi, &yi, &ki);
  EXPECT_EQ(std::vector<int>({ci, mi, yi, ki}), std::vector<int>({0, 127, 255, 0}));
  PsdInkToRgb(0, 127, 255, 0, &r, &g, &b);
  EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({255, 129, 1}));
}

TEST(PsdColor, FillAndBytes) {
  for (int count : {0, 1, 2, 7, 64, 1000}) {
    // One extra sentinel element shows whether anything past count was written.
    std::vector<uint32_t> v(static_cast<size_t>(count) + 1, 0xAAAAAAAAu);
    PsdFillArgb(v.data(), 0x12345678u, count);
    for (int i = 0; i < count; ++i) ASSERT_EQ(v[static_cast<size_t>(i)], 0x12345678u) << count;
    EXPECT_EQ(v.back(), 0xAAAAAAAAu) << "no write beyond count " << count;
  }
  PsdFillArgb(nullptr, 1, -4);
  EXPECT_EQ(PsdArgbAlpha(0x12345678u), 0x12);
  EXPECT_EQ(PsdArgbRed(0x12345678u), 0x34);
  EXPECT_EQ(PsdArgbGreen(0x12345678u), 0x56);
  EXPECT_EQ(PsdArgbBlue(0x12345678u), 0x78);
  EXPECT_EQ(PsdArgb(1, 2, 3, 4), 0x01020304u);
  EXPECT_EQ(PsdRgbToArgb(0x1FF, 0x100, 0x2), 0xFFFF0002u);
}

}  // namespace
