#include "psd/PsdEffectNoise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "psd/PsdComposite.h"
#include "psd/PsdLoad.h"
#include "psd/PsdStatus.h"
#include "psd/PsdTestBitmap.h"

namespace {

// A document of w x h that only serves as noise table and scratch space.
struct NoiseDoc {
  NoiseDoc(int w, int h) {
    doc.width = w;
    doc.height = h;
  }
  ~NoiseDoc() {
    PsdFreeBlendBuffers(&doc);
    free(doc.decodeBuffer);
  }
  PsdDocument doc{};
};

long AlphaSum(const PsdTestBitmap& b) {
  long sum = 0;
  for (int i = 0; i < b.width * b.height; ++i) sum += b.pixels[i] >> 24;
  return sum;
}

TEST(PsdEffectNoise, FullNoiseScattersEachPixelNearItsPlace) {
  NoiseDoc d(40, 40);
  // Effect bitmaps hold one colour throughout; a transparent pixel landing
  // on a scattered one would give it its own colour.
  PsdTestBitmap b(20, 20, 0x00336699);
  b.at(10, 10) = 0xFF336699;
  ASSERT_EQ(PsdAddNoise(&b, 100, 7, 9, &d.doc), 0);
  int found = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      if (b.alpha(x, y) == 0) continue;
      ++found;
      EXPECT_EQ(b.at(x, y), 0xFF336699u);
      EXPECT_LE(std::abs(x - 10), 4) << x;
      EXPECT_LE(std::abs(y - 10), 4) << y;
    }
  EXPECT_EQ(found, 1);
}

TEST(PsdEffectNoise, ScatteringKeepsTheAlphaAndFollowsTheDocument) {
  // Sparse pixels of alpha 60 away from the edges: nothing overflows and
  // nothing falls off, so full noise only moves alpha around.
  auto sparse = [](PsdTestBitmap* b, int dx, int dy) {
    for (int y = 6; y < 26; y += 3)
      for (int x = 6; x < 26; x += 2) b->at(x + dx, y + dy) = 0x3C000000;
  };
  NoiseDoc d(64, 64);
  PsdTestBitmap b(32, 32, 0);
  sparse(&b, 0, 0);
  const long before = AlphaSum(b);
  ASSERT_EQ(PsdAddNoise(&b, 100, 10, 12, &d.doc), 0);
  EXPECT_EQ(AlphaSum(b), before);

  // The same pixels at the same document place scatter alike, wherever the
  // bitmap's own corner lies.
  PsdTestBitmap shifted(34, 35, 0);
  sparse(&shifted, 2, 3);
  ASSERT_EQ(PsdAddNoise(&shifted, 100, 8, 9, &d.doc), 0);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_EQ(b.alpha(x, y), shifted.alpha(x + 2, y + 3)) << x << "," << y;
}

TEST(PsdEffectNoise, PartialNoiseMixesTheBitmapWithItsScatteredCopy) {
  NoiseDoc d(30, 30);
  PsdTestBitmap full(30, 30, 0xC0000000), half(30, 30, 0xC0000000), none(30, 30, 0xC0000000);
  ASSERT_EQ(PsdAddNoise(&full, 100, 0, 0, &d.doc), 0);
  ASSERT_EQ(PsdAddNoise(&half, 50, 0, 0, &d.doc), 0);
  ASSERT_EQ(PsdAddNoise(&none, 0, 0, 0, &d.doc), 0);
  for (int i = 0; i < 900; ++i) {
    const uint32_t s = full.pixels[i] >> 24;
    ASSERT_EQ(half.pixels[i] >> 24, (256 * 0xC0 - 128 * (0xC0 - int(s))) / 256) << i;
    ASSERT_EQ(none.pixels[i], 0xC0000000u);
  }
  // A bitmap beside the document scatters nothing: full noise clears it.
  PsdTestBitmap outside(5, 5, 0xFF000000);
  ASSERT_EQ(PsdAddNoise(&outside, 100, 30, 0, &d.doc), 0);
  EXPECT_EQ(outside.alpha(2, 2), 0u);
  EXPECT_EQ(PsdAddNoise(nullptr, 10, 0, 0, &d.doc), PsdStatus::NullBitmap);
  EXPECT_EQ(PsdAddNoise(&outside, 10, 0, 0, nullptr), PsdStatus::NullDocument);
}

TEST(PsdEffectNoise, GlowGradientReadsTheTableBackwardsByAlpha) {
  uint32_t table[256];
  for (int i = 0; i < 256; ++i) table[i] = 0xFF000000u | (uint32_t(i) << 16);
  table[255 - 10] = 0x80FF0000;  // a translucent entry keeps its own alpha
  NoiseDoc d(16, 16);
  PsdTestBitmap b(16, 1, 0);
  const uint32_t alphas[] = {0, 10, 23, 24, 200, 255};
  for (int i = 0; i < 6; ++i) b.at(i, 0) = alphas[i] << 24;
  ASSERT_EQ(PsdApplyGlowGradient(&b, table, true, 0, 0, 0, &d.doc), 0);
  EXPECT_EQ(b.at(0, 0), 0x00FF0000u);                       // ramp: 0 x 2550 >> 8
  EXPECT_EQ(b.at(1, 0), 0x80FF0000u);                       // not opaque: no ramp
  EXPECT_EQ(b.at(2, 0), ((23u * 2550 >> 8) << 24) | (232u << 16));
  EXPECT_EQ(b.at(3, 0), 0xFF000000u | (231u << 16));        // 24 and above: the table
  EXPECT_EQ(b.at(4, 0), 0xFF000000u | (55u << 16));
  EXPECT_EQ(b.at(5, 0), 0xFF000000u);
}

TEST(PsdEffectNoise, JitterMovesTheIndexByTheNoiseInsideTheDocumentOnly) {
  uint32_t table[256];
  for (int i = 0; i < 256; ++i) table[i] = 0xFF000000u | uint32_t(i);
  NoiseDoc d(8, 4);
  ASSERT_EQ(PsdMakeDissolveNoise(&d.doc), 0);
  PsdTestBitmap b(6, 3, 0x64000000);  // alpha 100 everywhere
  // At document (5, 2): columns 0..2 and row 0..1 lie inside the document.
  ASSERT_EQ(PsdApplyGlowGradient(&b, table, false, 100, 5, 2, &d.doc), 0);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x) {
      if (x < 3 && y < 2) {
        const uint32_t r = d.doc.dissolveNoise[(2 + y) * 8 + 5 + x];
        EXPECT_EQ(b.at(x, y), 0xFF000000u | std::min(r + 155, 255u)) << x << "," << y;
      } else {
        EXPECT_EQ(b.at(x, y), 0x64000000u) << x << "," << y;
      }
    }
}

}  // namespace
