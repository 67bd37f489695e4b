/*
 * Checks the fixed-point conversions, rounding, multiply and divide at hand-picked values, and
 * that the fast square root stays within five percent of std::sqrt.
 */
#include "psd/PsdFixedPoint.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(PsdFixedPoint, ConversionsAndRounding) {
  struct Case {
    const char* what;
    int32_t got, expected;
  };
  // Each case pairs a call's result with a value worked by hand; e.g. ceil of 0x10001 in 16.16 is
  // (0x10001 + 0xFFFF) >> 16 = 2.
  const Case cases[] = {
      {"6 from float 1.5", PsdFixed6FromFloat(1.5f), 96},
      {"6 from float -1.5 truncates toward zero after +0.5", PsdFixed6FromFloat(-1.5f), -95},
      {"6 from int", PsdFixed6FromInt(3), 192},
      {"6 round half down", PsdFixed6Round(32), 0},
      {"6 round above half", PsdFixed6Round(33), 1},
      {"6 ceil", PsdFixed6Ceil(1), 1},
      {"6 floor negative", PsdFixed6Floor(-1), -1},
      {"16 from float", PsdFixed16FromFloat(0.25f), 0x4000},
      {"16 ceil", PsdFixed16Ceil(0x10001), 2},
      {"16 round", PsdFixed16Round(0x18000), 1},
      {"24 from int keeps the low byte", PsdFixed24FromInt(257), 1 << 24},
      {"24 ceil of 1", PsdFixed24Ceil(1), 1},
      {"24 round half", PsdFixed24Round(0x800000), 0},
      {"24 round above half", PsdFixed24Round(0x800001), 1},
      {"24 ceil near the top does not overflow", PsdFixed24Ceil(0x7FFFFFFF), 128},
      {"mul 1.5 x 2", PsdFixed16Mul(0x18000, 0x20000), 0x30000},
      {"mul small", PsdFixed16Mul(0x8000, 0x8000), 0x4000},
      {"mul sign", PsdFixed16Mul(-0x18000, 0x20000), -0x30000},
      {"mul out of range gives the integer product", PsdFixed16Mul(int32_t(0xC0000000), 0x20000), -32768},
      {"div by one", PsdFixed16Div(0x12345, 0x10000), 0x12345},
      {"div by zero", PsdFixed16Div(0x10000, 0), 0},
      {"div", PsdFixed16Div(0x30000, 0x20000), 0x18000},
  };
  // The label names the failing case in the message.
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
  // 0x18000 is 1.5 and 1 << 23 is half of 1 << 24, both exact in float.
  EXPECT_FLOAT_EQ(PsdFixed16ToFloat(0x18000), 1.5f);
  EXPECT_FLOAT_EQ(PsdFixed24ToFloat(1 << 23), 0.5f);
}

TEST(PsdFixedPoint, FastSqrtIsARoughApproximation) {
  for (float x : {1.0f, 2.0f, 100.0f, 12345.0f, 0.25f}) {
    // The tolerance scales with the root: five percent of sqrt(12345) is about 5.6.
    EXPECT_NEAR(PsdFastSqrt(x), std::sqrt(x), std::sqrt(x) * 0.05) << x;
  }
  // x = 1: r has the bits 0x3F7759DF (0.96621), t 0x3F7CF800 (0.98816).
  EXPECT_NEAR(PsdFastSqrt(1.0f), (0.96621 + 0.98816) / 2, 1e-4);
}

}  // namespace
