// The colour editor's arithmetic over every colour: conversions both ways
// and the slider positions that show a colour.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ui/ColourPicking.h"

namespace {

using namespace colour_picking;

constexpr int kMaximum = 1535;  // both sliders of the editor

TEST(ColourPicking, RgbToCmykAndBackIsWithinOneForEveryColour) {
  int worst = 0;
  for (int r = 0; r < 256; ++r)
    for (int g = 0; g < 256; ++g)
      for (int b = 0; b < 256; ++b) {
        const Rgb in{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
        const Rgb out = RgbFromCmyk(CmykFromRgb(in));
        const int d = std::max({std::abs(out.r - r), std::abs(out.g - g), std::abs(out.b - b)});
        if (d > worst) worst = d;
      }
  EXPECT_LE(worst, 1);
}

TEST(ColourPicking, KnownColours) {
  struct Case {
    Rgb rgb;
    Cmyk cmyk;
  };
  const Case cases[] = {
      {{255, 0, 0}, {0, 255, 255, 0}},
      {{0, 0, 0}, {0, 0, 0, 255}},
      {{255, 255, 255}, {0, 0, 0, 0}},
      {{255, 255, 0}, {0, 0, 255, 0}},
  };
  for (const Case& c : cases) {
    const Cmyk got = CmykFromRgb(c.rgb);
    EXPECT_EQ(got.c, c.cmyk.c);
    EXPECT_EQ(got.m, c.cmyk.m);
    EXPECT_EQ(got.y, c.cmyk.y);
    EXPECT_EQ(got.k, c.cmyk.k);
  }
  // Full black ink gives black whatever the other inks.
  const Rgb black = RgbFromCmyk({200, 10, 99, 255});
  EXPECT_EQ(black.r + black.g + black.b, 0);
}

TEST(ColourPicking, HueStripRunsRedMagentaBlueCyanGreenYellowRed) {
  struct Case {
    int position, maximum;
    std::uint32_t argb;
  };
  const Case cases[] = {{0, 6, 0xFFFF0000u}, {1, 6, 0xFFFF00FFu},  {2, 6, 0xFF0000FFu}, {3, 6, 0xFF00FFFFu},
                        {4, 6, 0xFF00FF00u}, {5, 6, 0xFFFFFF00u},  {6, 6, 0xFFFF0000u}, {1, 12, 0xFFFF007Fu},
                        {3, 12, 0xFF7F00FFu}, {7, 6, 0xFF000000u}};
  for (const Case& c : cases) EXPECT_EQ(HueColour(c.position, c.maximum), c.argb) << c.position << "/" << c.maximum;
}

TEST(ColourPicking, PureColoursPutTheSlidersWhereTheStripShowsThem) {
  // Red at the top of the strip and the top-right corner of the square;
  // yellow at 5/6 of the strip, green at 4/6; black anywhere on the bottom.
  SliderPositions red = SlidersFromColour({255, 0, 0}, kMaximum, kMaximum);
  EXPECT_EQ(red.hue, 0);
  EXPECT_EQ(red.x, kMaximum);
  EXPECT_EQ(red.y, 0);
  EXPECT_NEAR(SlidersFromColour({255, 255, 0}, kMaximum, kMaximum).hue, kMaximum * 5 / 6, 1);
  EXPECT_NEAR(SlidersFromColour({0, 255, 0}, kMaximum, kMaximum).hue, kMaximum * 4 / 6, 1);
  EXPECT_EQ(SlidersFromColour({0, 0, 0}, kMaximum, kMaximum).y, kMaximum);
}

// Colour -> sliders -> colour: the picked colour of the positions found is
// the colour itself within 2 (the positions are whole numbers). Before the
// hue channel was taken as (c - (1 - S)) / (V S), colours such as
// (245, 6, 6) came back off by more than 200.
TEST(ColourPicking, SlidersFromColourGiveTheColourBack) {
  int worst = 0;
  Rgb worstColour{};
  for (int r = 0; r < 256; r += 1)
    for (int g = 0; g < 256; g += 3)
      for (int b = 0; b < 256; b += 5) {
        const Rgb in{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
        const SliderPositions p = SlidersFromColour(in, kMaximum, kMaximum);
        const std::uint32_t out = PickedColour(p.x, p.y, kMaximum, HueColour(p.hue, kMaximum));
        const int d = std::max({std::abs(static_cast<int>(out >> 16 & 0xFF) - r),
                                std::abs(static_cast<int>(out >> 8 & 0xFF) - g),
                                std::abs(static_cast<int>(out & 0xFF) - b)});
        if (d > worst) {
          worst = d;
          worstColour = in;
        }
      }
  EXPECT_LE(worst, 2) << "worst at " << int(worstColour.r) << "," << int(worstColour.g) << "," << int(worstColour.b);
  const SliderPositions p = SlidersFromColour({245, 6, 6}, kMaximum, kMaximum);
  const std::uint32_t back = PickedColour(p.x, p.y, kMaximum, HueColour(p.hue, kMaximum));
  EXPECT_NEAR(static_cast<int>(back >> 8 & 0xFF), 6, 2);
}

}  // namespace
