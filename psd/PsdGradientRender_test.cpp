/*
 * Checks table building and every gradient shape. A Gradient subclass owns vectors of stops and
 * points the base structure's counts and pointers at them. Tests check the ramps, midpoint and
 * opacity handling, reversal, and pixel relations that follow from each shape's geometry.
 * Zero-length shapes, a null bitmap, and stop values far outside their ranges must still succeed
 * without writing past the table.
 */
#include "psd/PsdGradientRender.h"

#include <gtest/gtest.h>

#include "psd/PsdTestBitmap.h"

#include <vector>

namespace {

// A gradient built from plain stop lists.
struct Gradient : PsdGradient {
  // The base is zeroed first, and the members are filled before the body points the base at their
  // data.
  Gradient(std::vector<PsdGradientColorStop> c, std::vector<PsdGradientOpacityStop> o)
      : PsdGradient{}, colors(std::move(c)), opacities(std::move(o)) {
    colorStopCount = int32_t(colors.size());
    colorStops = colors.data();
    opacityStopCount = int32_t(opacities.size());
    opacityStops = opacities.data();
  }
  std::vector<PsdGradientColorStop> colors;
  std::vector<PsdGradientOpacityStop> opacities;
};

Gradient BlackToWhite(int midpoint = 50) {
  // Locations 0 and 4096 span the whole table, and both opacity stops at 100 leave every alpha at
  // 255.
  return Gradient({{0, 50, 0xFF000000, 2}, {4096, midpoint, 0xFFFFFFFF, 2}}, {{0, 50, 100}, {4096, 50, 100}});
}

using Bmp = PsdTestBitmap;

uint32_t Red(uint32_t c) { return (c >> 16) & 0xFF; }

// With 256 entries, black to white should put the red value within 1.5 of the index, and the
// reversed table must mirror the forward one entry for entry.
TEST(PsdGradientTable, TwoStopsRampLinearly) {
  Gradient g = BlackToWhite();
  std::vector<uint32_t> t(256);
  PsdGradientTable(&g, t.data(), 256, false);
  EXPECT_EQ(t[0], 0xFF000000u);
  EXPECT_GE(Red(t[255]), 254u);
  for (int i = 1; i < 256; ++i) {
    EXPECT_GE(Red(t[i]), Red(t[i - 1])) << i;
    EXPECT_NEAR(double(Red(t[i])), double(i), 1.5) << i;
    EXPECT_EQ(t[i] >> 24, 255u);
  }
  std::vector<uint32_t> r(256);
  PsdGradientTable(&g, r.data(), 256, true);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(r[i], t[255 - i]);
}

TEST(PsdGradientTable, MidpointMovesTheHalfwayColourAndOpacityStopsSetAlpha) {
  Gradient g = BlackToWhite(25);
  std::vector<uint32_t> t(100);
  PsdGradientTable(&g, t.data(), 100, false);
  // The average colour (127) is reached a quarter of the way along.
  EXPECT_NEAR(double(Red(t[25])), 127.0, 2.0);

  // A single colour stop makes the colour pass flat red, so only the opacity ramp from 100 to 0
  // varies: entry 50 lands near alpha 127.
  Gradient faded({{0, 50, 0xFFFF0000, 2}}, {{0, 50, 100}, {4096, 50, 0}});
  PsdGradientTable(&faded, t.data(), 100, false);
  EXPECT_EQ(t[0] >> 24, 255u);
  EXPECT_LT(t[99] >> 24, 5u);
  EXPECT_NEAR(double(t[50] >> 24), 127.0, 3.0);
  EXPECT_EQ(t[50] & 0xFFFFFF, 0xFF0000u);  // colour untouched by opacity
}

// From x 5 to x 15 the axis path is used: pixel 0 lies before the start, so it takes entry 0,
// which is black, and every row copies row 0.
TEST(PsdGradientShapes, LinearAlongEachAxisAndReversedWhenBackwards) {
  Gradient g = BlackToWhite();
  Bmp b(20, 4);
  ASSERT_EQ(PsdGradientLinear(&b, &g, false, 5, 0, 15, 0), 0);
  EXPECT_EQ(b.at(0, 0), 0xFF000000u);
  EXPECT_EQ(b.at(19, 3), b.at(19, 0));
  EXPECT_GT(Red(b.at(12, 2)), Red(b.at(8, 2)));
  Bmp back(20, 4);
  // Swapping the points flips the table, so the colours run the other way across the same pixels.
  ASSERT_EQ(PsdGradientLinear(&back, &g, false, 15, 0, 5, 0), 0);
  EXPECT_GT(Red(back.at(8, 2)), Red(back.at(12, 2)));
  // Reversed: the far end of the backward gradient is the near end's colour.
  EXPECT_EQ(back.at(0, 0), b.at(19, 0));
  EXPECT_EQ(back.at(19, 0), b.at(0, 0));

  Bmp vertical(3, 10);
  ASSERT_EQ(PsdGradientLinear(&vertical, &g, false, 1, 0, 1, 10), 0);
  EXPECT_LT(Red(vertical.at(0, 1)), Red(vertical.at(2, 8)));
  EXPECT_EQ(vertical.at(0, 5), vertical.at(2, 5));

  Bmp sloped(16, 16);
  // The projection onto the diagonal (1,1) is the same for (3,10) and (10,3), so their colours
  // nearly match.
  ASSERT_EQ(PsdGradientLinear(&sloped, &g, false, 0, 0, 15, 15), 0);
  EXPECT_EQ(sloped.at(0, 0), 0xFF000000u);
  EXPECT_GE(Red(sloped.at(15, 15)), 250u);
  EXPECT_NEAR(double(Red(sloped.at(3, 10))), double(Red(sloped.at(10, 3))), 2.0);
}

TEST(PsdGradientShapes, ReflectedMirrorsAboutTheMiddle) {
  Gradient g = BlackToWhite();
  Bmp b(21, 1);
  // The table of 20 entries has its first stop at entry 10, so the middle is dark and both ends
  // brighten.
  ASSERT_EQ(PsdGradientReflected(&b, &g, false, 0, 0, 20, 0), 0);
  EXPECT_NEAR(double(Red(b.at(2, 0))), double(Red(b.at(17, 0))), 16.0);
  EXPECT_LT(Red(b.at(10, 0)), Red(b.at(1, 0)));
}

TEST(PsdGradientShapes, RadialDependsOnDistanceOnly) {
  Gradient g = BlackToWhite();
  Bmp b(21, 21);
  // Radius 8 gives 32 entries. (13,10) and (10,7) are both 3 along an axis, so both take index 12.
  // (7,14) and (13,6) are both 5 away, so both take index 20.
  ASSERT_EQ(PsdGradientRadial(&b, &g, false, 10, 10, 8), 0);
  EXPECT_EQ(b.at(10, 10), 0xFF000000u);
  EXPECT_EQ(b.at(13, 10), b.at(10, 7));
  EXPECT_EQ(b.at(7, 14), b.at(13, 6));
  EXPECT_EQ(b.at(0, 0), b.at(20, 20));
  // Beyond the radius: the table's last entry, 31/32 of the way to white.
  EXPECT_EQ(Red(b.at(0, 0)), 255u * 31 / 32);
}

TEST(PsdGradientShapes, DiamondAtRightAnglesUsesManhattanDistance) {
  Gradient g = BlackToWhite();
  for (int angle : {0, 90}) {
    Bmp b(21, 21);
    // Angles 0 and 90 both reduce to e = 0, the Manhattan path. (13,12) is 3 + 2 and (15,10) is 5
    // + 0, the same index.
    ASSERT_EQ(PsdGradientDiamond(&b, &g, false, 10, 10, 10, angle), 0);
    EXPECT_EQ(b.at(13, 12), b.at(15, 10)) << angle;  // both 5 steps away
    EXPECT_EQ(b.at(10, 10), 0xFF000000u);
    EXPECT_EQ(b.at(0, 0), b.at(20, 0));
  }
  Bmp turned(21, 21);
  ASSERT_EQ(PsdGradientDiamond(&turned, &g, false, 10, 10, 10, 45), 0);
  EXPECT_EQ(turned.at(10, 10), 0xFF000000u);
  EXPECT_NEAR(double(Red(turned.at(14, 10))), double(Red(turned.at(10, 14))), 8.0);
}

TEST(PsdGradientShapes, AngleSweepsAroundTheCentre) {
  Gradient g = BlackToWhite();
  Bmp b(21, 21);
  ASSERT_EQ(PsdGradientAngle(&b, &g, false, 10, 10, 0), 0);
  // Every pixel of the bitmap is written with an opaque table colour.
  for (int i = 0; i < 21 * 21; ++i) EXPECT_EQ(b.pixels[i] >> 24, 255u) << i;
  // Opposite directions lie half a turn apart in the table.
  EXPECT_NE(b.at(20, 10), b.at(0, 10));
  EXPECT_NE(b.at(10, 0), b.at(10, 20));
}

TEST(PsdGradientShapes, ZeroLengthAndNullBitmap) {
  Gradient g = BlackToWhite();
  Bmp b(4, 4);
  // Each call uses a one-entry table and still succeeds.
  EXPECT_EQ(PsdGradientLinear(&b, &g, false, 2, 2, 2, 2), 0);
  EXPECT_EQ(PsdGradientRadial(&b, &g, false, 2, 2, 0), 0);
  EXPECT_EQ(PsdGradientDiamond(&b, &g, false, 2, 2, 0, 30), 0);
  EXPECT_NE(PsdGradientLinear(nullptr, &g, false, 0, 0, 1, 1), 0);
}

// Stops a file may hold anywhere: locations outside 0..4096, out of order,
// midpoints beyond 0..100. The table is written only inside its count.
TEST(PsdGradientTable, StopsBeyondTheTableStayInsideIt) {
  const Gradient odd[] = {
      Gradient({{-5000, 50, 0xFF102030, 2}, {9000, 1000, 0xFFFFFFFF, 2}}, {{-1, -50, 30}, {1 << 30, 400, 70}}),
      Gradient({{4096, 50, 0xFF000000, 2}, {0, 50, 0xFFFF0000, 2}, {2048, -70, 0xFF00FF00, 2}},
               {{4096, 50, 0}, {-4096, 0, 100}}),
      Gradient({{INT32_MAX, 50, 0xFF0000FF, 2}, {INT32_MIN, 50, 0xFF00FFFF, 2}},
               {{INT32_MIN, INT32_MAX, 50}, {INT32_MAX, INT32_MIN, 20}}),
  };
  for (const Gradient& g : odd) {
    for (int count : {1, 3, 256}) {
      // A guard entry one past count shows whether any write left the table.
      std::vector<uint32_t> table(size_t(count) + 1, 0x5A5A5A5A);
      PsdGradientTable(&g, table.data(), count, false);
      // Both orientations run, since reversal moves every entry.
      PsdGradientTable(&g, table.data(), count, true);
      EXPECT_EQ(table[size_t(count)], 0x5A5A5A5Au) << count;
    }
    Bmp b(9, 5);
    // Shapes built on these stops must also finish without error.
    EXPECT_EQ(PsdGradientLinear(&b, &g, false, 0, 0, 8, 3), 0);
    EXPECT_EQ(PsdGradientAngle(&b, &g, false, 4, 2, 45), 0);
  }
}

}  // namespace
