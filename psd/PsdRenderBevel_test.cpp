/*
 * Tests the bevel renderer on a 16 x 16 layer holding a 12 x 12 square at layer pixels 2..13. The
 * cases cover slot placement and blend settings, the direction each side moves, clearing of the
 * styles that are not drawn, and the bounding of extreme values read from a file.
 */
#include "psd/PsdRenderBevel.h"

#include <gtest/gtest.h>

#include "psd/PsdEffectTestDoc.h"
#include "psd/PsdStatus.h"

namespace {

struct BevelDoc : PsdEffectTestDoc {
  explicit BevelDoc(int style)
      : PsdEffectTestDoc(40, 40, 12, 12, 16, 16, PsdSquareShape(16, 16, 12, 0xFF0000FF)) {
    Enable(PsdEffect::Bevel);
    PsdBevel& fx = effects->bevel;
    fx.style = style;
    fx.size = 4;
    fx.useGlobalAngle = 0;
    // Angle 0 and altitude 0 at size 4 give dx = -4 and dy = 0.
    fx.angle = 0;  // lit from the right
    fx.altitude = 0;
    fx.shadowColor = 0xFF102030;
    fx.highlightColor = 0xFFF0E0D0;
    fx.shadowBlendMode = PsdBlendMode::Multiply;
    fx.highlightBlendMode = PsdBlendMode::Screen;
    fx.shadowOpacity = 100;
    fx.highlightOpacity = 200;
  }
  int Render() { return PsdRenderBevel(&doc, layer, effects); }
  static bool InSquare(int x, int y) { return x >= 2 && x < 14 && y >= 2 && y < 14; }
};

TEST(PsdRenderBevel, OuterBevelShadesAwayFromTheLightAndLightsTowardsIt) {
  BevelDoc t(PsdBevelStyle::OuterBevel);
  ASSERT_EQ(t.Render(), 0);
  EXPECT_EQ(t.effects->renderPending[PsdEffect::Bevel], 0);
  for (int slot : {9, 10}) {
    const PsdEffectSlot& s = t.Slot(slot);
    ASSERT_NE(s.bitmap, nullptr) << slot;
    // Both values follow from 2 * size = 8 and a width of 16 + 4 * 4.
    EXPECT_EQ(s.left, -8);
    EXPECT_EQ(s.width, 16 + 16);
  }
  for (int slot : {11, 12, 13}) EXPECT_EQ(t.Slot(slot).bitmap, nullptr) << slot;
  EXPECT_EQ(t.Slot(9).blendMode, PsdBlendMode::Multiply);
  EXPECT_EQ(t.Slot(9).opacity, 100);
  EXPECT_EQ(t.Slot(10).blendMode, PsdBlendMode::Screen);
  EXPECT_EQ(t.Slot(10).opacity, 200);
  // Each moved by 4 pixels: the shadow left, the highlight right.
  EXPECT_EQ(t.SlotPixel(9, 0, 0) & 0xFFFFFF, 0x102030u);
  EXPECT_EQ(t.SlotPixel(9, 31, 0), 0x00FFFFFFu);
  EXPECT_EQ(t.SlotPixel(10, 31, 0) & 0xFFFFFF, 0xF0E0D0u);
  EXPECT_EQ(t.SlotPixel(10, 0, 0), 0x00FFFFFFu);
  // Light from the right: the shadow falls left of the square, the
  // highlight right of it; nothing lies on the square itself.
  EXPECT_GT(t.SlotAlphaAtLayer(9, 0, 8), t.SlotAlphaAtLayer(9, 15, 8));
  EXPECT_GT(t.SlotAlphaAtLayer(10, 15, 8), t.SlotAlphaAtLayer(10, 0, 8));
  for (int y = 2; y < 14; ++y)
    for (int x = 2; x < 14; ++x) {
      ASSERT_EQ(t.SlotAlphaAtLayer(9, x, y), 0u) << x << "," << y;
      ASSERT_EQ(t.SlotAlphaAtLayer(10, x, y), 0u) << x << "," << y;
    }
}

// Each used array mirrors the renderer's style selection, with the texture slot following the
// texture flag.
TEST(PsdRenderBevel, OtherStylesAndTheTextureAreClear) {
  struct Case {
    int style;
    bool texture;
    int used[5];  // 1 for each of slots 9..13 that gets a bitmap
  } cases[] = {
      {PsdBevelStyle::InnerBevel, false, {0, 0, 1, 1, 0}},
      {PsdBevelStyle::Emboss, true, {1, 1, 1, 1, 1}},
      {PsdBevelStyle::PillowEmboss, false, {1, 1, 1, 1, 0}},
      {PsdBevelStyle::StrokeEmboss, false, {1, 1, 1, 1, 0}},
  };
  for (const Case& c : cases) {
    BevelDoc t(PsdBevelStyle::OuterBevel);
    // Rendering first as an outer bevel creates slots 9 and 10, so the second render must clear
    // whatever its style does not use.
    ASSERT_EQ(t.Render(), 0);  // a previous outer bevel leaves slots 9 and 10
    t.effects->bevel.style = c.style;
    t.effects->bevel.useTexture = c.texture;
    t.effects->bevel.textureDepth = 40;
    ASSERT_EQ(t.Render(), 0) << c.style;
    for (int i = 0; i < 5; ++i) {
      const PsdEffectSlot& s = t.Slot(9 + i);
      ASSERT_EQ(s.bitmap != nullptr, c.used[i] == 1) << c.style << " slot " << 9 + i;
      if (!s.bitmap) {
        // A cleared slot also reports opacity 0.
        EXPECT_EQ(s.opacity, 0);
        continue;
      }
      for (int k = 0; k < s.width * s.height; ++k) ASSERT_EQ(s.bitmap[k] >> 24, 0u) << c.style;
    }
    if (c.texture) {
      EXPECT_EQ(t.Slot(13).blendMode, PsdBlendMode::Overlay);
      // This is the renderer's own rounding: 40 * 255 / 100 = 102.
      EXPECT_EQ(t.Slot(13).opacity, 40 * 255 / 100);
    }
  }
}

// Size is bounded to 250, which makes the slot width 16 + 4 * 250. A texture depth of INT32_MAX
// clamps to 255, and an altitude of INT32_MIN still gives a finite angle through % 360.
TEST(PsdRenderBevel, SizeAndDepthFromAFileAreBounded) {
  BevelDoc t(PsdBevelStyle::OuterBevel);
  t.effects->bevel.size = INT32_MAX;
  t.effects->bevel.altitude = INT32_MIN;
  t.effects->bevel.useTexture = 1;
  t.effects->bevel.textureDepth = INT32_MAX;
  ASSERT_EQ(t.Render(), 0);
  EXPECT_EQ(t.Slot(9).width, 16 + 4 * 250);
  EXPECT_EQ(t.Slot(13).opacity, 255);
}

}  // namespace
