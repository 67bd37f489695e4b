/*
 * Converts between float, int and three signed 32-bit fixed-point formats with 6, 16 and 24
 * fraction bits, and multiplies and divides 16.16 values. Each conversion from float goes through
 * FromFloat, which rounds and saturates. Floor, ceil and round go through Shift, which widens to
 * 64 bits before adding the rounding bias. A square root approximated from a float's bit pattern
 * completes the set.
 */
#include "psd/PsdFixedPoint.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// trunc(x * one + 0.5) with the product in single and the sum in double
// precision, saturated to the 32-bit range.
int32_t FromFloat(float x, float one) {
  // The product is taken in float: -1.5 x 64 = -96, plus 0.5 gives -95.5, truncated toward zero to
  // -95.
  const double v = std::trunc(double(x * one) + 0.5);
  // The negated comparison also sends NaN to the minimum.
  if (!(v > double(std::numeric_limits<int32_t>::min()))) return std::numeric_limits<int32_t>::min();
  if (v >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return int32_t(v);
}

// (a + add) >> shift without overflowing the addition.
int32_t Shift(int32_t a, int64_t add, int shift) { return int32_t((int64_t(a) + add) >> shift); }

}  // namespace

int32_t PsdFixed6FromFloat(float x) { return FromFloat(x, 64.0f); }
// The shift is done unsigned, so a negative a is never shifted as a signed value; bits above the
// top are dropped.
int32_t PsdFixed6FromInt(int32_t a) { return int32_t(uint32_t(a) << 6); }
int32_t PsdFixed6Floor(int32_t a) { return Shift(a, 0, 6); }
int32_t PsdFixed6Ceil(int32_t a) { return Shift(a, 63, 6); }
// Half minus one: 32 + 31 = 63 >> 6 = 0, while 33 gives 64 >> 6 = 1.
int32_t PsdFixed6Round(int32_t a) { return Shift(a, 31, 6); }

int32_t PsdFixed16FromFloat(float x) { return FromFloat(x, 65536.0f); }
int32_t PsdFixed16FromInt(int32_t a) { return int32_t(uint32_t(a) << 16); }
int32_t PsdFixed16Floor(int32_t a) { return Shift(a, 0, 16); }
int32_t PsdFixed16Ceil(int32_t a) { return Shift(a, 0xFFFF, 16); }
int32_t PsdFixed16Round(int32_t a) { return Shift(a, 0x7FFF, 16); }
float PsdFixed16ToFloat(int32_t a) { return float(a) / 65536.0f; }

int32_t PsdFixed16Mul(int32_t a, int32_t b) {
  const bool negative = (a < 0) != (b < 0);
  const uint32_t A = a < 0 ? 0u - uint32_t(a) : uint32_t(a);
  const uint32_t B = b < 0 ? 0u - uint32_t(b) : uint32_t(b);
  uint32_t magnitude;
  // 46340 squared is 2,147,395,600, below 2^31, so the direct product cannot wrap.
  if (A <= 46340 && B <= 46340) {
    magnitude = (A * B) >> 16;
  } else {
    const uint32_t ai = A >> 16, bi = B >> 16, af = A & 0xFFFF, bf = B & 0xFFFF;
    const uint32_t h = ai * bi;
    if (h > 32767) {
      magnitude = h;  // out of range: the integer product itself
    } else {
      // Integer parts times the other's fractions, plus the top half of the fraction product, plus
      // h shifted up; h <= 32767 keeps h << 16 below 2^31. For 1.5 x 2: ai 1, af 0x8000, bi 2, bf
      // 0, giving 2 x 0x8000 + 0x20000 = 0x30000.
      magnitude = ai * bf + bi * af + ((af * bf) >> 16) + (h << 16);
    }
  }
  return negative ? int32_t(0u - magnitude) : int32_t(magnitude);
}

int32_t PsdFixed16Div(int32_t a, int32_t b) {
  if (a == 0 || b == 0) return 0;
  // Dividing by 1.0 returns a unchanged; otherwise the quotient is formed in double, e.g. 3.0 /
  // 2.0 x 65536 = 0x18000, then truncated and saturated.
  if (b == 0x10000) return a;
  const double q = std::trunc((a / 65536.0) / (b / 65536.0) * 65536.0);
  if (q >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (q <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return int32_t(q);
}

int32_t PsdFixed24FromFloat(float x) { return FromFloat(x, 16777216.0f); }
// Only the low byte fits the integer part: 257 becomes 1 << 24.
int32_t PsdFixed24FromInt(int32_t a) { return int32_t(uint32_t(a & 255) << 24); }
int32_t PsdFixed24Floor(int32_t a) { return Shift(a, 0, 24); }
int32_t PsdFixed24Ceil(int32_t a) { return Shift(a, 0xFFFFFF, 24); }
// The bias is added in 64 bits: the ceil of 0x7FFFFFFF is (0x7FFFFFFF + 0xFFFFFF) >> 24 = 128,
// with no wrap.
int32_t PsdFixed24Round(int32_t a) { return Shift(a, 0x7FFFFF, 24); }
float PsdFixed24ToFloat(int32_t a) { return float(a) / 16777216.0f; }

float PsdFastSqrt(float x) {
  int32_t i;
  std::memcpy(&i, &x, sizeof i);
  // memcpy moves the bit patterns between float and int. Two estimates r and t come from integer
  // arithmetic on half of x's bits, and the result averages x times r with t.
  const int32_t rBits = int32_t(0x5F3759DFu - uint32_t(i >> 1));
  const int32_t tBits = int32_t(uint32_t(i >> 1) + 0x1FBCF800u);
  float r, t;
  std::memcpy(&r, &rBits, sizeof r);
  std::memcpy(&t, &tBits, sizeof t);
  return (x * r + t) * 0.5f;
}
