/*
 * Tests the alpha blur: the kernel's length and symmetry, and that zero, negative and NaN radii
 * leave pixels alone. It checks how line ends fade: before a line's start the second pixel is
 * repeated, and past its end adds nothing. It also checks that a spot spreads evenly with about
 * the same total alpha, and that the kernel stays bounded for extreme deviations and radii.
 */
#include "psd/PsdBlur.h"

#include <gtest/gtest.h>

#include "psd/PsdTestBitmap.h"

#include <cmath>
#include <limits>

namespace {

using Bmp = PsdTestBitmap;

TEST(PsdBlur, KernelShape) {
  int32_t n = 0;
  int32_t* k = PsdGaussianKernel(2.0, &n);
  // n = ceil(sqrt(ln 255 * 8)) = ceil(6.657) = 7
  EXPECT_EQ(n, 7);
  EXPECT_EQ(k[0], 255);
  // s2 = 2 x 2^2 = 8, so tap 1 is trunc(255 x e^(-1/8)) = trunc(225.04) = 225.
  EXPECT_EQ(k[1], int(std::trunc(std::exp(-1.0 / 8) * 255)));
  EXPECT_EQ(k[-3], k[3]);
  EXPECT_GT(k[1], k[2]);
  EXPECT_GE(k[7], 0);
  PsdFreeGaussianKernel(k, n);
}

TEST(PsdBlur, ZeroRadiusChangesNothing) {
  Bmp b(5, 5, 0x80102030);
  b.at(2, 2) = 0xFF000000;
  for (double r : {0.0, -3.0}) {
    ASSERT_EQ(PsdBlurAlpha(&b, r), 0);
    EXPECT_EQ(b.at(2, 2), 0xFF000000u);
    EXPECT_EQ(b.at(0, 0), 0x80102030u);
  }
}

// The top and left rows stay at 255 because the sample before each line is its opaque second
// pixel. Each line's last pixel reads as 0 and nothing lies past it, so fading shows only toward
// row and column 29. The corner fades in both passes and ends lowest.
TEST(PsdBlur, OpaqueBitmapFadesOnlyAtTheBottomAndRight) {
  Bmp b(30, 30, 0xFF336699);
  ASSERT_EQ(PsdBlurAlpha(&b, 3.0), 0);
  EXPECT_EQ(b.alpha(0, 0), 255u);
  EXPECT_EQ(b.alpha(15, 0), 255u);
  EXPECT_EQ(b.alpha(0, 15), 255u);
  EXPECT_EQ(b.alpha(15, 15), 255u);
  EXPECT_LT(b.alpha(15, 29), 200u);
  EXPECT_LT(b.alpha(29, 15), 200u);
  EXPECT_LT(b.alpha(29, 29), b.alpha(29, 15));
  EXPECT_EQ(b.at(29, 29) & 0xFFFFFF, 0x336699u);  // colours kept
}

TEST(PsdBlur, SpreadsASpotSymmetricallyAndKeepsItsMass) {
  Bmp b(41, 41, 0);
  for (int y = 18; y < 23; ++y)
    for (int x = 18; x < 23; ++x) b.at(x, y) = 0xFF000000;
  ASSERT_EQ(PsdBlurAlpha(&b, 4.0), 0);
  EXPECT_LT(b.alpha(20, 20), 255u);
  EXPECT_GT(b.alpha(20, 14), 0u);
  EXPECT_NEAR(double(b.alpha(20, 15)), double(b.alpha(20, 25)), 2.0);
  EXPECT_NEAR(double(b.alpha(15, 20)), double(b.alpha(25, 20)), 2.0);
  long mass = 0;
  for (int i = 0; i < 41 * 41; ++i) mass += b.pixels[i] >> 24;
  // The 10% tolerance covers the rounding to whole alphas that each of the two passes does.
  EXPECT_NEAR(double(mass), 25.0 * 255, 25.0 * 255 * 0.1);
}

// A one-column and a one-row bitmap run the count-of-one case, where no second pixel exists and
// the first stands for itself.
TEST(PsdBlur, SinglePixelLinesAreSafe) {
  Bmp b(1, 7, 0xFF000000), c(7, 1, 0xFF000000);
  EXPECT_EQ(PsdBlurAlpha(&b, 2.0), 0);
  EXPECT_EQ(PsdBlurAlpha(&c, 2.0), 0);
}

// Each position reads the previous datum, so positions 0..2 carry 5 with 3, 2, 1 left and
// positions 3..5 carry 7 with 3, 2, 1 left. The final 9 is never read.
TEST(PsdBlur, RunLengthEncodingOfTheShiftedLine) {
  const uint8_t data[] = {5, 5, 7, 7, 7, 9};
  PsdRunPair pairs[6];
  PsdRunLengthEncode(data, pairs, 6);
  // values: data[0], data[0], data[1], data[2], data[3], data[4]
  const int remaining[] = {3, 2, 1, 3, 2, 1};
  const int values[] = {5, 5, 5, 7, 7, 7};
  for (int p = 0; p < 6; ++p) {
    EXPECT_EQ(pairs[p].remaining, remaining[p]) << p;
    EXPECT_EQ(pairs[p].value, values[p]) << p;
  }
}

// Radii and deviations from a file's settings can be anything: the kernel
// stays bounded and NaN blurs nothing.
TEST(PsdBlur, KernelAndRadiusAreBounded) {
  int32_t n = -1;
  int32_t* kernel = PsdGaussianKernel(std::nan(""), &n);
  ASSERT_NE(kernel, nullptr);
  EXPECT_EQ(n, 0);
  PsdFreeGaussianKernel(kernel, n);
  int32_t largest = -1;
  kernel = PsdGaussianKernel(PsdMaxBlurDeviation(), &largest);
  ASSERT_NE(kernel, nullptr);
  PsdFreeGaussianKernel(kernel, largest);
  // At the largest deviation the half length comes to about 1.4 x 1024, roughly 1434, which bounds
  // both the kernel and the prefix-sum allocation.
  EXPECT_LE(largest, int32_t(1.5 * kPsdMaxBlurRadius));
  // -1e300 reaches the same kernel because the deviation's absolute value is taken before the
  // clamp; infinity clamps the same way.
  for (double huge : {1e300, std::numeric_limits<double>::infinity(), -1e300}) {
    kernel = PsdGaussianKernel(huge, &n);
    ASSERT_NE(kernel, nullptr);
    EXPECT_EQ(n, largest);
    PsdFreeGaussianKernel(kernel, n);
  }

  Bmp spot(9, 9, 0x00000000), same(9, 9, 0x00000000);
  spot.at(4, 4) = same.at(4, 4) = 0xFF000000;
  // A radius far beyond the maximum must blur exactly as the maximum itself does, pixel for pixel.
  ASSERT_EQ(PsdBlurAlpha(&spot, 1e300), 0);
  ASSERT_EQ(PsdBlurAlpha(&same, kPsdMaxBlurRadius), 0);
  for (int i = 0; i < 81; ++i) EXPECT_EQ(spot.pixels[i], same.pixels[i]) << i;
  Bmp untouched(3, 3, 0x80000000);
  // NaN fails the radius > 0 test, so the call returns status 0 and changes nothing.
  ASSERT_EQ(PsdBlurAlpha(&untouched, std::nan("")), 0);
  EXPECT_EQ(untouched.at(1, 1), 0x80000000u);
}

}  // namespace
