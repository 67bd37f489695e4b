// Glows, satin, pattern and gradient overlays and the stroke composited over
// a small square, checked at pixels whose values are worked by hand from the
// renderers' integer formulas (the working is in the comments), so a wrong
// formula shows as a wrong number, not only as a changed picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "psd/PsdBlendModes.h"
#include "psd/PsdEffectTestDoc.h"
#include "psd/PsdPattern.h"

namespace {

// Two stops, fully opaque at both ends.
struct TwoStopGradient {
  TwoStopGradient(uint32_t from, uint32_t to) {
    colors[0] = PsdGradientColorStop{0, 50, from, 2};
    colors[1] = PsdGradientColorStop{4096, 50, to, 2};
    opacities[0] = PsdGradientOpacityStop{0, 50, 100};
    opacities[1] = PsdGradientOpacityStop{4096, 50, 100};
  }
  // Lends the stops to `g` (the caller takes them back before the record
  // is freed).
  void LendTo(PsdGradient* g) {
    g->colorStopCount = 2;
    g->colorStops = colors;
    g->opacityStopCount = 2;
    g->opacityStops = opacities;
  }
  PsdGradientColorStop colors[2];
  PsdGradientOpacityStop opacities[2];
};

// The blur of radius 2 that the glows below use: sigma^2 = (1.4 x 2)^2 /
// (2 ln 255), taps K[0] = 255, K[+-1] = 125, K[+-2] = 15, K[+-3] = 0; the
// window runs over taps -3..2, total 535, half 267. Across an edge of a run
// of 255s the pixel one outside gets (140 x 255 + 267) / 535 = 67, two
// outside (15 x 255 + 267) / 535 = 7; the middle rows of the 6-pixel square
// (document rows 11 and 12) keep 255 inside after the vertical pass.

TEST(PsdEffectsWorked, OuterGlowFadesOutsideTheShapeAsWorkedByHand) {
  PsdHandDoc t;
  PsdOuterGlow& glow = t.effects->outerGlow;
  glow.blendMode = PsdBlendMode::Normal;
  glow.opacity = 255;
  glow.color = 0xFF000000;
  glow.size = 2;
  glow.spread = 0;
  glow.antiAlias = 1;  // identity contour, entry by entry
  glow.range = 50;
  t.Enable(PsdEffect::OuterGlow);
  t.Composite();
  // Range 50 doubles: 67 -> 134, 7 -> 14. Contour with the ramp:
  // (134 x 255) >> 8 = 133, (14 x R[14] = 154) >> 8 = 8. Knocked out by
  // the shape (0 outside): (255 x 133) >> 8 = 132, (255 x 8) >> 8 = 7.
  // Normal at full opacity weighs w = e over white:
  // (255 x 256 - 132 x 255) >> 8 = 123, (255 x 256 - 7 x 255) >> 8 = 248.
  EXPECT_EQ(t.At(8, 11), 0xFF7B7B7Bu);
  EXPECT_EQ(t.At(7, 11), 0xFFF8F8F8u);
  EXPECT_EQ(t.At(15, 12), 0xFF7B7B7Bu);
  EXPECT_EQ(t.At(16, 12), 0xFFF8F8F8u);
  EXPECT_EQ(t.At(6, 11), 0xFFFFFFFFu) << "three away the blur leaves nothing";
  EXPECT_EQ(t.At(9, 11), 0xFF0000FFu) << "the glow is knocked out under the shape";
}

TEST(PsdEffectsWorked, InnerGlowFadesInsideTheShapeAsWorkedByHand) {
  PsdHandDoc t;
  PsdInnerGlow& glow = t.effects->innerGlow;
  glow.blendMode = PsdBlendMode::Normal;
  glow.opacity = 255;
  glow.color = 0xFF000000;
  glow.size = 2;
  glow.choke = 0;
  glow.source = 1;  // from the edge
  glow.antiAlias = 1;
  glow.range = 100;
  t.Enable(PsdEffect::InnerGlow);
  t.Composite();
  // The inverted shape blurred: one inside the edge 67, two inside 7, three
  // inside 0. Range 100 and the identity contour without the ramp keep
  // them; the knock-out by the inverted shape keeps the inside:
  // (255 x 67) >> 8 = 66, (255 x 7) >> 8 = 6. Black over blue 255:
  // (255 x 256 - 66 x 255) >> 8 = 189, (255 x 256 - 6 x 255) >> 8 = 249.
  EXPECT_EQ(t.At(9, 11), 0xFF0000BDu);
  EXPECT_EQ(t.At(10, 11), 0xFF0000F9u);
  EXPECT_EQ(t.At(11, 11), 0xFF0000FFu);
  EXPECT_EQ(t.At(14, 12), 0xFF0000BDu);
  EXPECT_EQ(t.At(13, 12), 0xFF0000F9u);
  EXPECT_EQ(t.At(8, 11), 0xFFFFFFFFu) << "nothing outside the shape";
}

TEST(PsdEffectsWorked, SatinMixesTheShapeWithItselfShiftedAsWorkedByHand) {
  PsdHandDoc t;
  PsdSatin& satin = t.effects->satin;
  satin.blendMode = PsdBlendMode::Normal;
  satin.opacity = 255;
  satin.color = 0xFFC86432;  // (200, 100, 50)
  satin.angle = 0;
  satin.distance = 2;
  satin.size = 0;
  satin.antiAlias = 1;
  satin.invert = 0;
  t.Enable(PsdEffect::Satin);
  t.Composite();
  // dx = -trunc(cos 0 x 2 + 0.5) = -2, dy = 0. At layer column x the mix
  // compares the shape at x + 2 and x - 2: columns 2, 3, 6, 7 of the square
  // (2..7) see one side only, o = 255, alpha (255 x 255) >> 8 = 254, then
  // (255 x 254) >> 8 = 253 after the knock-out that keeps the inside;
  // columns 4 and 5 see both, o = 0. Normal with w = 253 over blue:
  // red (253 x 200) >> 8 = 197, green (253 x 100) >> 8 = 98,
  // blue (255 x 256 + 253 x (50 - 255)) >> 8 = 52.
  for (int docX : {9, 10, 13, 14}) EXPECT_EQ(t.At(docX, 10), 0xFFC56234u) << docX;
  for (int docX : {11, 12}) EXPECT_EQ(t.At(docX, 10), 0xFF0000FFu) << docX;
  EXPECT_EQ(t.At(8, 10), 0xFFFFFFFFu);
}

TEST(PsdEffectsWorked, PatternOverlayTilesFromItsPhaseAsWorkedByHand) {
  PsdHandDoc t;
  uint32_t cells[4] = {0xFF112233, 0xFF445566, 0xFF778899, 0xFFAABBCC};  // (0,0) (1,0) (0,1) (1,1)
  PsdPattern pattern{};
  pattern.mode = PsdColorMode::Rgb;
  pattern.width = 2;
  pattern.height = 2;
  std::strcpy(pattern.identifier, "pattern-one");
  pattern.argb = cells;
  t.doc.patterns = &pattern;
  t.doc.patternCount = 1;
  PsdPatternOverlay& overlay = t.effects->patternOverlay;
  std::strcpy(overlay.pattern.identifier, "pattern-one");
  overlay.phaseX = 1;
  overlay.phaseY = 0;
  t.Enable(PsdEffect::PatternOverlay);
  t.Composite();
  t.doc.patterns = nullptr;
  t.doc.patternCount = 0;
  // x0 = 1 mod 2 = 1, moved left by the width to -1: layer column x shows
  // pattern column (x + 1) mod 2, row y pattern row y mod 2. The layer's
  // alpha multiplies: (255 x 255) >> 8 = 254, so normal mixes with 254
  // over blue: channel (254 x c) >> 8, blue (255 x 256 + 254 x (b - 255)) >> 8.
  // Layer (2, 2): cell (1, 0) = (68, 85, 102) -> (67, 84, 103).
  EXPECT_EQ(t.At(9, 9), 0xFF435467u);
  // Layer (3, 2): cell (0, 0) = (17, 34, 51) -> (16, 33, 52).
  EXPECT_EQ(t.At(10, 9), 0xFF102134u);
  // Layer (2, 3): cell (1, 1) = (170, 187, 204) -> (168, 185, 204).
  EXPECT_EQ(t.At(9, 10), 0xFFA8B9CCu);
  EXPECT_EQ(t.At(8, 9), 0xFFFFFFFFu) << "only where the layer is";
}

TEST(PsdEffectsWorked, GradientOverlayRampsAcrossTheLayerAsWorkedByHand) {
  PsdHandDoc t;
  TwoStopGradient stops(0xFF000000, 0xFFFFFFFF);
  PsdGradientOverlay& overlay = t.effects->gradientOverlay;
  stops.LendTo(&overlay.gradient);
  overlay.type = 0;  // linear
  overlay.angle = 0;
  overlay.align = 1;
  overlay.scale = 100;
  t.Enable(PsdEffect::GradientOverlay);
  t.Composite();
  overlay.gradient = PsdGradient{};
  // Aligned with the 10 x 10 layer: centre (5, 5), diag 45, hw = hh = 5;
  // angle 0 gives rx = 5, ry = 0: a horizontal gradient from x = 0 to 10
  // over a table of 10 entries, entry i = (0x7FFF + i x (255 << 16) / 10)
  // >> 16: 0, 25, 51, 76, 102, 127, 153, 178, 204, 229. Layer alpha
  // multiplies to 254; normal over blue: grey (254 v) >> 8, blue
  // (255 x 256 + 254 x (v - 255)) >> 8.
  EXPECT_EQ(t.At(9, 12), 0xFF323234u);   // x = 2, v = 51
  EXPECT_EQ(t.At(12, 12), 0xFF7E7E80u);  // x = 5, v = 127
  EXPECT_EQ(t.At(14, 9), 0xFFB0B0B2u);   // x = 7, v = 178
  EXPECT_EQ(t.At(8, 12), 0xFFFFFFFFu);
}

TEST(PsdEffectsWorked, StrokeRingsTheShapeAtItsPosition) {
  // Inside: an outline of width 2 x size around the shape, kept inside it
  // by the knock-out with the inverted shape; outside: the same, kept
  // outside; centre: width size across the edge, no knock-out. The outline
  // covers whole pixels (alpha 255); a knock-out by a transparent pixel
  // still scales: ((255 - 0) x 255) >> 8 = 254. The solid colour (red)
  // replaces the ring's colour; normal blending with w = 254 over blue gives
  // red (254 x 255) >> 8 = 253 and blue (255 x 256 - 254 x 255) >> 8 = 1,
  // over white green and blue 1; with 255 the ring is written as it is.
  const struct {
    int position, size;
    int ringFrom, ringTo;  // document columns of the ring on row 11 (left side)
    uint32_t ring;
  } cases[] = {{1, 1, 9, 9, 0xFFFD0001},  {1, 2, 9, 10, 0xFFFD0001}, {0, 1, 8, 8, 0xFFFF0101},
               {0, 2, 7, 8, 0xFFFF0101}, {2, 2, 8, 9, 0xFFFF0000}};
  for (const auto& c : cases) {
    PsdHandDoc t;
    PsdStroke& stroke = t.effects->stroke;
    stroke.position = c.position;
    stroke.size = c.size;
    stroke.color = 0xFFFF0000;
    t.Enable(PsdEffect::Stroke);
    t.Composite();
    for (int x = c.ringFrom; x <= c.ringTo; ++x)
      EXPECT_EQ(t.At(x, 11), c.ring) << c.position << " " << c.size << " x " << x;
    EXPECT_EQ(t.At(c.ringFrom - 1, 11), 0xFFFFFFFFu) << c.position << " " << c.size;
    EXPECT_EQ(t.At(c.ringTo + 1, 11), 0xFF0000FFu) << c.position << " " << c.size;
  }
}

}  // namespace
