/*
 * Tests PsdSatinMix against hand-worked values, offsets at least as long as the bitmap, and size
 * or null errors. It then renders a 10 x 10 square centred in a 14 x 14 layer. SatinDoc reads slot
 * 4 in layer coordinates, and InSquare marks layer cells 2..11 on both axes.
 */
#include "psd/PsdRenderSatin.h"

#include <gtest/gtest.h>

#include "psd/PsdEffectTestDoc.h"
#include "psd/PsdStatus.h"
#include "psd/PsdTestBitmap.h"

namespace {

struct SatinDoc : PsdEffectTestDoc {
  SatinDoc() : PsdEffectTestDoc(32, 32, 9, 9, 14, 14, PsdSquareShape(14, 14, 10, kShapeBlue)) {
    Enable(PsdEffect::Satin);
    effects->satin.antiAlias = 1;
  }
  static bool InSquare(int x, int y) { return x >= 2 && x < 12 && y >= 2 && y < 12; }
  uint32_t Alpha(int x, int y) const { return SlotAlphaAtLayer(4, x, y); }
};

TEST(PsdRenderSatin, MixGoldenValues) {
  PsdTestBitmap target(3, 1, 0xFF000000), inverted(3, 1, 0xFF000000), source(3, 1, 0);
  source.at(1, 0) = 100u << 24;
  // The source alphas run 0, 100, 200 along the row.
  source.at(2, 0) = 200u << 24;
  ASSERT_EQ(PsdSatinMix(&target, &source, false, 1, 0), 0);
  ASSERT_EQ(PsdSatinMix(&inverted, &source, true, 1, 0), 0);
  // o = |a(x - 1) - a(x + 1)|: 100, 200, 100.
  const uint32_t plain[] = {99, 199, 99}, flipped[] = {154, 54, 154};
  for (int x = 0; x < 3; ++x) {
    EXPECT_EQ(target.alpha(x, 0), plain[x]) << x;
    EXPECT_EQ(inverted.alpha(x, 0), flipped[x]) << x;
  }
  // An offset as long as the bitmap mixes nothing.
  PsdTestBitmap untouched(3, 2, 0xFF000000);
  PsdTestBitmap source2(3, 2, 0x80000000);
  // Each offset reaches the bitmap's width or height, including INT32_MIN, so the target must stay
  // 0xFF000000.
  for (auto [dx, dy] : {std::pair{3, 0}, std::pair{-3, 0}, std::pair{0, 2}, std::pair{INT32_MIN, 0}}) {
    ASSERT_EQ(PsdSatinMix(&untouched, &source2, false, dx, dy), 0);
    EXPECT_EQ(untouched.at(1, 1), 0xFF000000u) << dx << "," << dy;
  }
  PsdTestBitmap other(2, 2);
  EXPECT_EQ(PsdSatinMix(&target, &other, false, 0, 0), PsdStatus::BitmapSizeMismatch);
  EXPECT_EQ(PsdSatinMix(nullptr, &other, false, 0, 0), PsdStatus::NullBitmap);
}

TEST(PsdRenderSatin, SatinLiesInsideTheShapeAndInvertComplementsIt) {
  SatinDoc plain, inverted;
  plain.effects->satin.invert = 0;
  inverted.effects->satin.invert = 1;
  for (SatinDoc* t : {&plain, &inverted}) {
    ASSERT_EQ(PsdRenderSatin(&t->doc, t->layer, t->effects), 0);
    EXPECT_EQ(t->effects->renderPending[PsdEffect::Satin], 0);
    EXPECT_EQ(t->Slot(4).width, 14 + 2 * t->effects->satin.size);
  }
  for (int y = -14; y < 28; ++y)
    for (int x = -14; x < 28; ++x) {
      if (!SatinDoc::InSquare(x, y)) {
        ASSERT_EQ(plain.Alpha(x, y), 0u) << x << "," << y;
        ASSERT_EQ(inverted.Alpha(x, y), 0u) << x << "," << y;
      } else {
        // alpha x o >> 8 and alpha x (255 - o) >> 8 add up to about alpha.
        const uint32_t sum = plain.Alpha(x, y) + inverted.Alpha(x, y);
        // Each alpha is truncated by a >> 8, so the two halves sum to slightly less than 255:
        // between 251 and 254.
        ASSERT_GE(sum, 251u) << x << "," << y;
        ASSERT_LE(sum, 254u) << x << "," << y;
      }
    }
}

TEST(PsdRenderSatin, AnOffsetBeyondTheBitmapLeavesTheMaskedShape) {
  SatinDoc t;
  // A distance of 500 reaches past the padded bitmap, so the mix leaves the satin unchanged and
  // only the knockout outside the square applies.
  t.effects->satin.distance = 500;
  t.effects->satin.angle = 0;
  ASSERT_EQ(PsdRenderSatin(&t.doc, t.layer, t.effects), 0);
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 14; ++x) EXPECT_EQ(t.Alpha(x, y), SatinDoc::InSquare(x, y) ? 254u : 0u) << x << "," << y;
}

}  // namespace
