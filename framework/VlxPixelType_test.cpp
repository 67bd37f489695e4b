#include "framework/VlxPixelType.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

std::vector<BYTE> Cmyk(BYTE b, BYTE g, BYTE r, BYTE a) {
  const BYTE in[4] = {b, g, r, a};
  std::vector<BYTE> out(5);
  RgbToCmyk(out.data(), in);
  return out;
}

TEST(RgbToCmyk, BlackWhiteAndPureColours) {
  EXPECT_EQ(Cmyk(0, 0, 0, 7), (std::vector<BYTE>{255, 0, 0, 0, 7}));
  EXPECT_EQ(Cmyk(255, 255, 255, 9), (std::vector<BYTE>{0, 0, 0, 0, 9}));
  // Pure red: no cyan, full magenta and yellow.
  EXPECT_EQ(Cmyk(0, 0, 255, 255), (std::vector<BYTE>{0, 255, 255, 0, 255}));
  // Dark grey: all black, no ink.
  EXPECT_EQ(Cmyk(64, 64, 64, 255), (std::vector<BYTE>{191, 0, 0, 0, 255}));
  // K = 55; magenta (155-55)*255/200 = 127 (truncated from 127.5).
  EXPECT_EQ(Cmyk(0, 100, 200, 1), (std::vector<BYTE>{55, 255, 127, 0, 1}));
}

// Converting to CMYK and back through the ink formula loses at most one
// level per channel; a wrong ink order or rounding shows as a larger error.
TEST(ConvertPixelRow, RgbThroughCmykComesBackWithinOneLevel) {
  for (int r = 0; r < 256; r += 3) {
    for (int g = 0; g < 256; g += 5) {
      for (int b = 0; b < 256; b += 7) {
        BYTE bgr[3] = {BYTE(b), BYTE(g), BYTE(r)};
        BYTE kymca[5];
        ConvertPixelRow(kymca, VlxPixelType_KYMCA, bgr, VlxColourKind_Rgb, FALSE, 1, FALSE);
        BYTE back[4];
        ConvertPixelRow(back, VlxPixelType_BGRA, kymca, VlxColourKind_Cmyk, TRUE, 1, FALSE);
        ASSERT_LE(std::abs(back[0] - b), 1) << r << "," << g << "," << b;
        ASSERT_LE(std::abs(back[1] - g), 1);
        ASSERT_LE(std::abs(back[2] - r), 1);
        ASSERT_EQ(back[3], 255);
      }
    }
  }
}

TEST(ConvertPixelRow, CmykInkFormulaMatchesFloorForEveryValue) {
  for (int k = 0; k < 256; ++k) {
    for (int v = 0; v < 256; ++v) {
      BYTE kymc[4] = {BYTE(k), BYTE(v), 0, 255};
      BYTE bgr[3];
      ConvertPixelRow(bgr, VlxPixelType_BGR, kymc, VlxColourKind_Cmyk, FALSE, 1, FALSE);
      ASSERT_EQ(bgr[0], (255 - k) * (256 - v) / 256) << k << " " << v;
      ASSERT_EQ(bgr[1], (255 - k) * 256 / 256);
      ASSERT_EQ(bgr[2], (255 - k) * 1 / 256);
    }
  }
}

// The row conversions between the image buffer's two layouts against a
// plain pixel-by-pixel loop with the divisions written out: every one of the
// 2^24 colours one way, every K with every ink value the other way.
TEST(ConvertPixelRow, BufferLayoutRowsMatchAPlainLoopForEveryColour) {
  constexpr std::uint32_t kRow = 1 << 16;
  std::vector<BYTE> bgra(kRow * 4), kymca(kRow * 5), expected(kRow * 5);
  for (std::uint32_t base = 0; base < (1u << 24); base += kRow) {
    for (std::uint32_t i = 0; i < kRow; ++i) {
      const std::uint32_t rgb = base + i;
      BYTE* p = &bgra[i * 4];
      p[0] = BYTE(rgb), p[1] = BYTE(rgb >> 8), p[2] = BYTE(rgb >> 16), p[3] = BYTE(rgb * 31 >> 3);
      const int ib = 255 - p[0], ig = 255 - p[1], ir = 255 - p[2];
      const int k = std::min(ib, std::min(ig, ir));
      BYTE* e = &expected[i * 5];
      e[0] = BYTE(k);
      e[1] = k == 255 ? 0 : BYTE((ib - k) * 255 / (255 - k));
      e[2] = k == 255 ? 0 : BYTE((ig - k) * 255 / (255 - k));
      e[3] = k == 255 ? 0 : BYTE((ir - k) * 255 / (255 - k));
      e[4] = p[3];
    }
    // Rows of any length: the last three pixels as a row of their own.
    ConvertPixelRow(kymca.data(), VlxPixelType_KYMCA, bgra.data(), VlxColourKind_Rgb, TRUE, kRow - 3, FALSE);
    ConvertPixelRow(&kymca[(kRow - 3) * 5], VlxPixelType_KYMCA, &bgra[(kRow - 3) * 4], VlxColourKind_Rgb, TRUE, 3,
                    FALSE);
    ASSERT_EQ(kymca, expected) << "colours from " << base;
  }

  // K and Y over all pairs, M and C walking through other values.
  std::vector<BYTE> source(kRow * 5), back(kRow * 4), want(kRow * 4);
  for (std::uint32_t i = 0; i < kRow; ++i) {
    BYTE* p = &source[i * 5];
    p[0] = BYTE(i >> 8), p[1] = BYTE(i), p[2] = BYTE(i * 7 + 3), p[3] = BYTE(i * 13 >> 2), p[4] = BYTE(i ^ 0x5A);
    for (int c = 0; c < 3; ++c) want[i * 4 + c] = BYTE((255 - p[0]) * (256 - p[1 + c]) / 256);
    want[i * 4 + 3] = p[4];
  }
  ConvertPixelRow(back.data(), VlxPixelType_BGRA, source.data(), VlxColourKind_Cmyk, TRUE, kRow - 3, FALSE);
  ConvertPixelRow(&back[(kRow - 3) * 4], VlxPixelType_BGRA, &source[(kRow - 3) * 5], VlxColourKind_Cmyk, TRUE, 3,
                  FALSE);
  EXPECT_EQ(back, want);
}

struct Case {
  const char* name;
  int dstType;
  int srcKind;
  BOOL alpha;
  std::vector<BYTE> src;
  std::vector<BYTE> expected;
};

TEST(ConvertPixelRow, EveryDestinationFromEveryKind) {
  // RGB source pixel B 0, G 100, R 200 (CMYK 55, 255, 127, 0) and a CMYK one
  // K 0, Y 0, M 0, C 255 (cyan ink: B 255, G 255, R 0).
  const std::vector<Case> cases = {
      {"rgb->bgr", 1, 1, FALSE, {0, 100, 200}, {0, 100, 200}},
      {"rgba->bgr", 1, 1, TRUE, {0, 100, 200, 9}, {0, 100, 200}},
      {"rgb->bgra", 2, 1, FALSE, {0, 100, 200}, {0, 100, 200, 255}},
      {"rgba->bgra", 2, 1, TRUE, {0, 100, 200, 9}, {0, 100, 200, 9}},
      {"rgba->kymca", 3, 1, TRUE, {0, 100, 200, 9}, {55, 255, 127, 0, 9}},
      {"rgb->ymca", 4, 1, FALSE, {0, 100, 200}, {255, 127, 0, 255}},
      {"rgba->00ka", 5, 1, TRUE, {0, 100, 200, 9}, {0, 0, 55, 9}},
      {"cmyk->bgr", 1, 2, FALSE, {0, 0, 0, 255}, {255, 255, 0}},
      {"cmyka->bgra", 2, 2, TRUE, {0, 0, 0, 255, 8}, {255, 255, 0, 8}},
      {"cmyk->bgra", 2, 2, FALSE, {255, 0, 0, 0}, {0, 0, 0, 255}},
      {"cmyk->kymca", 3, 2, FALSE, {1, 2, 3, 4}, {1, 2, 3, 4, 255}},
      {"cmyka->ymca", 4, 2, TRUE, {1, 2, 3, 4, 5}, {2, 3, 4, 5}},
      {"cmyka->00ka", 5, 2, TRUE, {1, 2, 3, 4, 5}, {0, 0, 1, 5}},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> src = c.src;
    // Two pixels: the second one proves the strides.
    src.insert(src.end(), c.src.begin(), c.src.end());
    std::vector<BYTE> out(2 * c.expected.size() + 1, 0xEE);
    ConvertPixelRow(out.data(), c.dstType, src.data(), c.srcKind, c.alpha, 2, FALSE);
    std::vector<BYTE> expected = c.expected;
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    expected.push_back(0xEE);  // nothing written past the row
    EXPECT_EQ(out, expected) << c.name;
  }
}

TEST(ConvertPixelRow, SwapTurnsFileOrderIntoMemoryOrderInPlace) {
  // R, G, B as a TIFF stores it becomes B, G, R.
  BYTE rgb[6] = {10, 20, 30, 40, 50, 60};
  BYTE out[8];
  ConvertPixelRow(out, VlxPixelType_BGRA, rgb, VlxColourKind_Rgb, FALSE, 2, TRUE);
  EXPECT_EQ(std::vector<BYTE>(out, out + 8), (std::vector<BYTE>{30, 20, 10, 255, 60, 50, 40, 255}));
  EXPECT_EQ(std::vector<BYTE>(rgb, rgb + 3), (std::vector<BYTE>{30, 20, 10}));  // swapped in place
  // C, M, Y, K becomes K, Y, M, C: C 255 alone gives cyan.
  BYTE cmyk[4] = {255, 0, 0, 0};
  ConvertPixelRow(out, VlxPixelType_BGRA, cmyk, VlxColourKind_Cmyk, FALSE, 1, TRUE);
  EXPECT_EQ(std::vector<BYTE>(out, out + 4), (std::vector<BYTE>{255, 255, 0, 255}));
  // 5-byte pixels are not reordered.
  BYTE cmyka[5] = {1, 2, 3, 4, 5};
  ConvertPixelRow(out, VlxPixelType_KYMCA, cmyka, VlxColourKind_Cmyk, TRUE, 1, TRUE);
  EXPECT_EQ(std::vector<BYTE>(out, out + 5), (std::vector<BYTE>{1, 2, 3, 4, 5}));
}

TEST(ConvertPixelRow, RawCopiesWithoutSwapAndUnknownCodesWriteNothing) {
  BYTE src[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  BYTE out[9];
  std::fill(out, out + 9, 0xEE);
  ConvertPixelRow(out, VlxPixelType_Raw, src, VlxColourKind_Cmyk, FALSE, 2, TRUE);
  EXPECT_EQ(std::vector<BYTE>(out, out + 9), (std::vector<BYTE>{1, 2, 3, 4, 5, 6, 7, 8, 0xEE}));

  std::fill(out, out + 9, 0xEE);
  ConvertPixelRow(out, VlxPixelType_BGRA, src, 0, FALSE, 2, TRUE);
  ConvertPixelRow(out, VlxPixelType_BGRA, src, 3, FALSE, 2, TRUE);
  ConvertPixelRow(out, 6, src, VlxColourKind_Rgb, FALSE, 2, FALSE);
  for (BYTE b : out) EXPECT_EQ(b, 0xEE);
  EXPECT_EQ(src[0], 1);  // no swap for a source of unknown size
}

}  // namespace
