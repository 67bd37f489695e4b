/*
 * Tests the outer and inner glow renderers on a 14 x 14 layer holding a 10 x 10 square. The cases
 * cover slot placement and colour, fading away from the edge, the effect of range and the precise
 * technique, colours taken from a gradient, the inner glow's two sources, and the bounding of
 * extreme values read from a file.
 */
#include "psd/PsdRenderGlow.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "psd/PsdEffectTestDoc.h"
#include "psd/PsdStatus.h"

namespace {

// A 32 x 32 document with a 10 x 10 square centred in a 14 x 14 layer at
// (9, 9): the square covers layer (2..11, 2..11).
struct GlowDoc : PsdEffectTestDoc {
  GlowDoc() : PsdEffectTestDoc(32, 32, 9, 9, 14, 14, PsdSquareShape(14, 14, 10, kShapeBlue)) {
    Enable(PsdEffect::OuterGlow);
    Enable(PsdEffect::InnerGlow);
    // A size of 4 pads each side by 4, so the slot is 14 + 8 = 22 wide with its origin at (-4,
    // -4).
    effects->outerGlow.size = effects->innerGlow.size = 4;
    effects->outerGlow.antiAlias = effects->innerGlow.antiAlias = 1;
  }
  static bool InSquare(int x, int y) { return x >= 2 && x < 12 && y >= 2 && y < 12; }
  uint32_t Outer(int x, int y) const { return SlotAlphaAtLayer(2, x, y); }
  uint32_t Inner(int x, int y) const { return SlotAlphaAtLayer(3, x, y); }
};

// Red is bits 16..23 of an ARGB pixel.
int RedOf(uint32_t p) { return int((p >> 16) & 0xFF); }

TEST(PsdRenderGlow, OuterGlowFadesAwayFromTheShapeAndLeavesItsInside) {
  GlowDoc t;
  t.effects->outerGlow.color = 0xFFFFFF00;
  ASSERT_EQ(PsdRenderOuterGlow(&t.doc, t.layer, t.effects), 0);
  const PsdEffectSlot& s = t.Slot(2);
  EXPECT_EQ(s.left, -4);
  EXPECT_EQ(s.top, -4);
  EXPECT_EQ(s.width, 22);
  EXPECT_EQ(s.height, 22);
  EXPECT_EQ(s.blendMode, t.effects->outerGlow.blendMode);
  // The corner pixel is far from the square yet still carries the glow colour. Only its alpha
  // falls off.
  EXPECT_EQ(s.bitmap[0] & 0x00FFFFFF, 0xFFFF00u) << "the glow colour";
  EXPECT_EQ(t.effects->renderPending[PsdEffect::OuterGlow], 0);
  // The knock-out against the shape keeps every pixel of the square at alpha 0.
  for (int y = 2; y < 12; ++y)
    for (int x = 2; x < 12; ++x) ASSERT_EQ(t.Outer(x, y), 0u) << x << "," << y;
  // Along the middle row to the left: strongest at the edge, fading out.
  EXPECT_GT(t.Outer(1, 6), 150u);
  // Each step left from x = 1 may not gain alpha, so the glow never rises again as it moves out to
  // x = -4.
  for (int x = 1; x > -4; --x) EXPECT_GE(t.Outer(x, 6), t.Outer(x - 1, 6)) << x;
  EXPECT_LT(t.Outer(-3, 6), t.Outer(1, 6));
}

// The expectations are that range 100 is never stronger than range 25 or the precise technique,
// and is strictly weaker one pixel out.
TEST(PsdRenderGlow, RangeAndPreciseTechniqueStrengthenTheGlow) {
  GlowDoc wide, narrow, precise;
  wide.effects->outerGlow.range = 100;
  narrow.effects->outerGlow.range = 25;
  precise.effects->outerGlow.range = 100;
  precise.effects->outerGlow.technique = 1;
  for (GlowDoc* t : {&wide, &narrow, &precise}) ASSERT_EQ(PsdRenderOuterGlow(&t->doc, t->layer, t->effects), 0);
  for (int x = -3; x < 2; ++x) {
    EXPECT_LE(wide.Outer(x, 6), narrow.Outer(x, 6)) << x;
    EXPECT_LE(wide.Outer(x, 6), precise.Outer(x, 6)) << x;
  }
  EXPECT_LT(wide.Outer(-1, 6), narrow.Outer(-1, 6));
}

TEST(PsdRenderGlow, AGradientGlowTakesItsColoursFromTheGradient) {
  GlowDoc t;
  // Stops at locations 0 and 4096 put red at the start of the table and blue at its end.
  PsdGradientColorStop stops[2] = {{0, 50, 0xFFFF0000, 2}, {4096, 50, 0xFF0000FF, 2}};
  PsdOuterGlow& fx = t.effects->outerGlow;
  fx.useGradient = 1;
  fx.range = 100;
  fx.gradient.colorStops = stops;
  fx.gradient.colorStopCount = 2;
  ASSERT_EQ(PsdRenderOuterGlow(&t.doc, t.layer, t.effects), 0);
  fx.gradient.colorStops = nullptr;  // not the record's to free
  fx.gradient.colorStopCount = 0;
  // Strong glow near the edge reads the start of the table (red), weaker
  // glow further out reads towards its end (blue).
  const PsdEffectSlot& s = t.Slot(2);
  // Layer coordinates become slot coordinates by subtracting the slot origin, so layer x = 1 is
  // column 5 when s.left is -4.
  auto pixel = [&](int x, int y) { return s.bitmap[(y - s.top) * s.width + (x - s.left)]; };
  EXPECT_GT(RedOf(pixel(1, 6)), RedOf(pixel(-2, 6)));
  EXPECT_GT(pixel(-2, 6) & 0xFF, pixel(1, 6) & 0xFF);
}

TEST(PsdRenderGlow, InnerGlowStaysInsideFromTheEdgeOrTheCentre) {
  GlowDoc edge, centre;
  // Source 0 makes the inner glow start at the centre, which inverts its alpha after the blur.
  centre.effects->innerGlow.source = 0;
  for (GlowDoc* t : {&edge, &centre}) {
    ASSERT_EQ(PsdRenderInnerGlow(&t->doc, t->layer, t->effects), 0);
    EXPECT_EQ(t->effects->renderPending[PsdEffect::InnerGlow], 0);
    for (int y = -4; y < 18; ++y)
      for (int x = -4; x < 18; ++x)
        if (!GlowDoc::InSquare(x, y)) ASSERT_EQ(t->Inner(x, y), 0u) << x << "," << y;
  }
  // The edge glow is stronger at the edge pixel than at the middle, and the centre glow is the
  // reverse.
  EXPECT_GT(edge.Inner(2, 6), edge.Inner(6, 6));
  EXPECT_LT(centre.Inner(2, 6), centre.Inner(6, 6));
}

TEST(PsdRenderGlow, SettingsFromAFileAreBounded) {
  GlowDoc t;
  for (auto* size : {&t.effects->outerGlow.size, &t.effects->innerGlow.size}) *size = INT32_MAX;
  t.effects->outerGlow.spread = INT32_MAX;
  t.effects->outerGlow.range = 0;
  // A negative noise value is skipped by the noise > 0 test. Range 0 and range 5000 clamp to 1 and
  // 100.
  t.effects->outerGlow.noise = -7;
  t.effects->outerGlow.jitter = INT32_MAX;
  t.effects->innerGlow.choke = INT32_MIN;
  t.effects->innerGlow.range = 5000;
  ASSERT_EQ(PsdRenderOuterGlow(&t.doc, t.layer, t.effects), 0);
  ASSERT_EQ(PsdRenderInnerGlow(&t.doc, t.layer, t.effects), 0);
  // Both sizes clamp to 250, giving 14 + 2 * 250.
  EXPECT_EQ(t.Slot(2).width, 14 + 2 * 250);
  EXPECT_EQ(t.Slot(3).height, 14 + 2 * 250);
}

}  // namespace
