#include "psd/PsdRenderShadow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <vector>

#include "psd/PsdBitmap.h"
#include "psd/PsdEffectTestDoc.h"
#include "psd/PsdStatus.h"

namespace {

// A 24 x 24 document with a 6 x 6 blue square centred in a 10 x 10 layer
// at (7, 7): the square covers layer (2..7, 2..7).
struct ShadowDoc : PsdEffectTestDoc {
  ShadowDoc() : PsdEffectTestDoc(24, 24, 7, 7, 10, 10, PsdSquareShape(10, 10, 6, kShapeBlue)) {
    Enable(PsdEffect::DropShadow);
    Enable(PsdEffect::InnerShadow);
    for (auto* fx : {&effects->dropShadow.useGlobalAngle, &effects->innerShadow.useGlobalAngle}) *fx = 0;
  }
  bool InSquare(int x, int y) const { return x >= 2 && x < 8 && y >= 2 && y < 8; }
};

// A strip whose pixel x has alpha x, for contour tables.
struct StripDoc : PsdEffectTestDoc {
  StripDoc() : PsdEffectTestDoc(256, 1, 0, 0, 256, 1, [](int x, int) { return (uint32_t(x) << 24) | 0x123456; }) {
    Enable(PsdEffect::DropShadow);
    effects->dropShadow.size = 0;
    effects->dropShadow.distance = 0;
  }
};

TEST(PsdRenderShadow, DropShadowMovesAwayFromTheLight) {
  ShadowDoc t;
  PsdDropShadow& fx = t.effects->dropShadow;
  fx.angle = 120;
  fx.distance = 5;
  fx.size = 0;
  fx.color = 0xFF102030;
  ASSERT_EQ(PsdRenderDropShadow(&t.doc, t.layer, t.effects), 0);
  const PsdEffectSlot& s = t.Slot(0);
  EXPECT_EQ(s.left, 2);
  EXPECT_EQ(s.top, 4);
  EXPECT_EQ(s.right, 12);
  EXPECT_EQ(s.bottom, 14);
  ASSERT_EQ(s.width, 10);
  ASSERT_EQ(s.height, 10);
  EXPECT_EQ(s.blendMode, fx.blendMode);
  EXPECT_EQ(s.opacity, fx.opacity);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      // The shape in the shadow colour; the contour ramp takes 255 to 254.
      const uint32_t expected = t.InSquare(x, y) ? 0xFE102030 : 0x00102030;
      ASSERT_EQ(t.SlotPixel(0, x, y), expected) << x << "," << y;
    }
  EXPECT_EQ(t.effects->renderPending[PsdEffect::DropShadow], 0);

  // With the global light the document's angle counts: 180 degrees throws
  // the shadow to the right, the own angle 0 to the left. The half is added
  // before truncating, so -4.5 becomes -4.
  fx.angle = 0;
  ASSERT_EQ(PsdRenderDropShadow(&t.doc, t.layer, t.effects), 0);
  EXPECT_EQ(t.Slot(0).left, -5);
  EXPECT_EQ(t.Slot(0).top, 0);
  fx.useGlobalAngle = 1;
  t.doc.globalLightAngle = 180;
  ASSERT_EQ(PsdRenderDropShadow(&t.doc, t.layer, t.effects), 0);
  EXPECT_EQ(t.Slot(0).left, 4);
  EXPECT_EQ(t.Slot(0).top, 0);
}

TEST(PsdRenderShadow, FullSpreadHardensAfterOneBlurAndBlursNoMore) {
  ShadowDoc soft, hard;
  soft.effects->dropShadow.size = hard.effects->dropShadow.size = 10;
  soft.effects->dropShadow.spread = 0;
  hard.effects->dropShadow.spread = 100;
  soft.effects->dropShadow.antiAliased = hard.effects->dropShadow.antiAliased = 1;
  ASSERT_EQ(PsdRenderDropShadow(&soft.doc, soft.layer, soft.effects), 0);
  ASSERT_EQ(PsdRenderDropShadow(&hard.doc, hard.layer, hard.effects), 0);
  ASSERT_EQ(hard.Slot(0).width, 30);
  // Hardening leaves ten times the small alphas or 255; the contour ramp
  // then maps each; a second blur would leave values in between.
  std::set<uint32_t> allowed;
  for (uint32_t a = 0; a < 24; ++a) allowed.insert((a * 10 * kPsdContourRamp[a * 10]) >> 8);
  allowed.insert((255 * 255) >> 8);
  std::set<uint32_t> softValues;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) {
      EXPECT_TRUE(allowed.count(hard.SlotAlpha(0, x, y))) << x << "," << y << ": " << hard.SlotAlpha(0, x, y);
      softValues.insert(soft.SlotAlpha(0, x, y));
    }
  EXPECT_GT(softValues.size(), allowed.size());
}

TEST(PsdRenderShadow, TheLayerKnocksOutItsOwnShadow) {
  for (bool knock : {false, true}) {
    ShadowDoc t;
    PsdDropShadow& fx = t.effects->dropShadow;
    fx.size = 0;
    fx.distance = 3;
    fx.angle = 90;  // straight down
    fx.layerKnocksOut = knock;
    ASSERT_EQ(PsdRenderDropShadow(&t.doc, t.layer, t.effects), 0);
    for (int y = 0; y < 14; ++y)
      for (int x = 0; x < 10; ++x) {
        const bool shadow = t.InSquare(x, y - 3);
        const bool hidden = knock && t.InSquare(x, y);
        ASSERT_EQ(t.SlotAlphaAtLayer(0, x, y) > 0, shadow && !hidden) << knock << " " << x << "," << y;
      }
  }
}

TEST(PsdRenderShadow, TheLayerMaskCutsTheShadow) {
  ShadowDoc t;
  t.effects->dropShadow.size = 0;
  t.effects->dropShadow.distance = 0;
  // Mask plane over the layer's left half hides it; the right half shows.
  std::vector<uint8_t> plane(10 * 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) plane[y * 10 + x] = x < 5 ? 0 : 255;
  PsdDocumentLayer::Mask& m = t.layer->mask;
  m.disabled = 0;
  m.left = 7, m.top = 7, m.right = 17, m.bottom = 17, m.width = 10, m.height = 10;
  m.defaultColor = 0;
  m.plane = plane.data();
  ASSERT_EQ(PsdRenderDropShadow(&t.doc, t.layer, t.effects), 0);
  EXPECT_EQ(t.SlotAlphaAtLayer(0, 3, 4), 0u);
  EXPECT_EQ(t.SlotAlphaAtLayer(0, 6, 4), 254u);
}

TEST(PsdRenderShadow, NoiseGrainsTheShadowTheSameWayEachTime) {
  ShadowDoc plain, grained;
  plain.effects->dropShadow.size = grained.effects->dropShadow.size = 4;
  grained.effects->dropShadow.noise = 60;
  ASSERT_EQ(PsdRenderDropShadow(&plain.doc, plain.layer, plain.effects), 0);
  ASSERT_EQ(PsdRenderDropShadow(&grained.doc, grained.layer, grained.effects), 0);
  const PsdEffectSlot& s = grained.Slot(0);
  const std::vector<uint32_t> first(s.bitmap, s.bitmap + s.width * s.height);
  EXPECT_NE(first, std::vector<uint32_t>(plain.Slot(0).bitmap, plain.Slot(0).bitmap + s.width * s.height));
  ASSERT_EQ(PsdRenderDropShadow(&grained.doc, grained.layer, grained.effects), 0);
  EXPECT_EQ(first, std::vector<uint32_t>(grained.Slot(0).bitmap, grained.Slot(0).bitmap + s.width * s.height));
}

// The contour reaches the drop shadow with the edge ramp: entry by entry
// when anti-aliased, at whole-percent steps when not.
TEST(PsdRenderShadow, ContourRampGoldenValues) {
  struct Case {
    bool antiAliased;
    bool inverted;  // contour 255 - i instead of the identity
    int alpha;
    uint32_t expected;
  } cases[] = {
      {true, false, 10, 4},   {true, false, 21, 19},  {true, false, 22, 21}, {true, false, 23, 22},
      {true, false, 200, 199}, {true, false, 255, 254}, {false, false, 10, 3}, {false, false, 100, 98},
      {false, false, 255, 254}, {true, true, 10, 105}, {true, true, 255, 0},  {true, true, 0, 0},
  };
  for (const Case& c : cases) {
    StripDoc t;
    t.effects->dropShadow.antiAliased = c.antiAliased;
    for (int i = 0; i < 256; ++i) t.effects->dropShadow.contour[i] = uint8_t(c.inverted ? 255 - i : i);
    ASSERT_EQ(PsdRenderDropShadow(&t.doc, t.layer, t.effects), 0);
    EXPECT_EQ(t.SlotAlpha(0, c.alpha, 0), c.expected) << c.antiAliased << c.inverted << " " << c.alpha;
  }
}

TEST(PsdRenderShadow, InnerShadowStaysInsideTheShape) {
  struct Case {
    int size, distance, angle;
  } cases[] = {{0, 2, 90}, {3, 2, 90}, {4, 3, 200}, {0, 0, 0}, {5, 0, 45}};
  for (const Case& c : cases) {
    ShadowDoc t;
    PsdInnerShadow& fx = t.effects->innerShadow;
    fx.size = c.size;
    fx.distance = c.distance;
    fx.angle = c.angle;
    ASSERT_EQ(PsdRenderInnerShadow(&t.doc, t.layer, t.effects), 0);
    int shaded = 0;
    for (int y = -12; y < 22; ++y)
      for (int x = -12; x < 22; ++x) {
        const uint32_t a = t.SlotAlphaAtLayer(1, x, y);
        if (!t.InSquare(x, y)) ASSERT_EQ(a, 0u) << c.size << " " << x << "," << y;
        shaded += a > 0;
      }
    EXPECT_EQ(shaded > 0, c.size > 0 || c.distance > 0) << c.size << " " << c.distance;
  }
  // Lit from straight above at distance 2 without blur: the two top rows.
  ShadowDoc t;
  t.effects->innerShadow.size = 0;
  t.effects->innerShadow.distance = 2;
  t.effects->innerShadow.angle = 90;
  ASSERT_EQ(PsdRenderInnerShadow(&t.doc, t.layer, t.effects), 0);
  for (int y = 2; y < 8; ++y)
    for (int x = 2; x < 8; ++x) EXPECT_EQ(t.SlotAlphaAtLayer(1, x, y) > 0, y < 4) << x << "," << y;
}

TEST(PsdRenderShadow, SettingsFromAFileAreBoundedBeforeAllocating) {
  ShadowDoc t;
  t.effects->dropShadow.size = INT32_MAX;
  t.effects->dropShadow.distance = INT32_MAX;
  t.effects->dropShadow.spread = INT32_MIN;
  t.effects->dropShadow.noise = INT32_MAX;
  t.effects->innerShadow.size = INT32_MAX;
  t.effects->innerShadow.distance = INT32_MIN;
  t.effects->innerShadow.choke = INT32_MAX;
  t.effects->innerShadow.angle = INT32_MIN;
  ASSERT_EQ(PsdRenderDropShadow(&t.doc, t.layer, t.effects), 0);
  EXPECT_EQ(t.Slot(0).width, 10 + 2 * 250);
  ASSERT_EQ(PsdRenderInnerShadow(&t.doc, t.layer, t.effects), 0);
  // The offset is cut where the shadow already covers the whole layer.
  EXPECT_LE(t.Slot(1).width, 10 + 2 * (10 + 3 * 250 + 2));
  EXPECT_LE(t.Slot(1).height, 10 + 2 * (10 + 3 * 250 + 2));
  for (int y = 2; y < 8; ++y)
    for (int x = 2; x < 8; ++x) EXPECT_GT(t.SlotAlphaAtLayer(1, x, y), 200u) << x << "," << y;
}

}  // namespace
