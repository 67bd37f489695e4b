/*
 * Tests PsdTilePattern placement, scaling and empty patterns, then both overlay renderers on a 4 x
 * 3 layer whose alpha rises along x. Pattern wraps PsdPattern with its own pixel vector and fills
 * it from P, so each sampled value names the tile position it came from.
 */
#include "psd/PsdRenderOverlay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "psd/PsdEffectTestDoc.h"
#include "psd/PsdStatus.h"
#include "psd/PsdTestBitmap.h"

namespace {

// Pattern pixel (x, y): distinct values, opaque.
uint32_t P(int x, int y) { return 0xFF000000u | uint32_t(x * 16 + y); }

struct Pattern : PsdPattern {
  Pattern(int w, int h, const char* id) : PsdPattern{} {
    width = int16_t(w);
    height = int16_t(h);
    // The vector always has at least one element, even for a zero width or height.
    pixels.resize(size_t(std::max(w, 1) * std::max(h, 1)));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) pixels[y * w + x] = P(x, y);
    argb = pixels.data();
    // Copying at most size - 1 bytes leaves the last byte from the zero-initialised base, so the
    // identifier stays terminated.
    std::strncpy(identifier, id, sizeof identifier - 1);
  }
  std::vector<uint32_t> pixels;
};

TEST(PsdRenderOverlay, TilesStartAtThePhaseAndScale) {
  const Pattern p(3, 2, "p");
  struct Case {
    int scale;
    int64_t phaseX, phaseY;
    int x, y;
    uint32_t expected;
  } cases[] = {
      {100, 0, 0, 0, 0, P(0, 0)},   {100, 0, 0, 4, 3, P(1, 1)},  {100, 1, 0, 0, 0, P(2, 0)},
      {100, -1, -1, 0, 0, P(1, 1)}, {100, 7, 5, 0, 0, P(2, 1)},  {100, INT32_MIN, 0, 1, 0, P(0, 0)},
      {200, 0, 0, 2, 0, P(1, 0)},   {200, 0, 0, 6, 4, P(0, 0)},  {200, 2, 0, 0, 0, P(2, 0)},
      {1, 0, 0, 5, 4, P(0, 0)},     {-50, 3, 3, 6, 1, P(0, 0)},
  };
  // Worked case {100, 7, 5}: x0 = -2 and y0 = -1, so target (0, 0) reads u = 2, v = 1, which is
  // P(2, 1). For INT32_MIN, x0 = -2, so column 1 reads u = 3 % 3 = 0.
  for (const Case& c : cases) {
    PsdTestBitmap target(7, 5, 0x12345678);
    ASSERT_EQ(PsdTilePattern(&target, &p, c.scale, c.phaseX, c.phaseY), 0);
    EXPECT_EQ(target.at(c.x, c.y), c.expected) << c.scale << " " << c.phaseX << "," << c.phaseY;
    // The fill's alpha is 0x12 and the pattern is opaque, so this proves the tiles reach every
    // pixel.
    for (int i = 0; i < 35; ++i) ASSERT_EQ(target.pixels[i] >> 24, 0xFFu) << "every pixel covered";
  }
  // A huge scale samples the tile without making a scaled copy of it.
  PsdTestBitmap target(4, 4, 0);
  // INT32_MAX is clamped to the largest scale, so the tile becomes large but (0, 0) still samples
  // P(0, 0).
  ASSERT_EQ(PsdTilePattern(&target, &p, INT32_MAX, 0, 0), 0);
  EXPECT_EQ(target.at(0, 0), P(0, 0));
  EXPECT_EQ(target.alpha(3, 3), 255u);
}

TEST(PsdRenderOverlay, PatternsWithoutPixelsLeaveTheTargetAlone) {
  Pattern empty(0, 2, "e"), negative(3, 2, "n"), none(3, 2, "x");
  // The negative width, the zero width and the null argb each return before sampling, so the fill
  // at (2, 2) stays.
  negative.width = -3;
  none.argb = nullptr;
  for (const Pattern* p : {&empty, &negative, &none}) {
    PsdTestBitmap target(4, 4, 0x12345678);
    EXPECT_EQ(PsdTilePattern(&target, p, 100, 0, 0), 0);
    EXPECT_EQ(PsdTilePattern(&target, p, 37, 5, 5), 0);
    EXPECT_EQ(target.at(2, 2), 0x12345678u);
  }
  PsdTestBitmap target(4, 4, 0);
  EXPECT_EQ(PsdTilePattern(&target, nullptr, 100, 0, 0), 0);
  // A missing target is the only error; a missing pattern answers Ok.
  EXPECT_EQ(PsdTilePattern(nullptr, &none, 100, 0, 0), PsdStatus::NullBitmap);
}

// A 4 x 3 layer whose alpha rises along x.
struct OverlayDoc : PsdEffectTestDoc {
  // Layer alpha along x is 0, 80, 160, 240 over colour 0x445566.
  OverlayDoc() : PsdEffectTestDoc(10, 10, 3, 2, 4, 3, [](int x, int) { return (uint32_t(x * 80) << 24) | 0x445566; }) {}
};

TEST(PsdRenderOverlay, ColourOverlayIsTheLayersShapeInTheColour) {
  OverlayDoc t;
  t.Enable(PsdEffect::ColorOverlay);
  t.effects->colorOverlay.color = 0xFF112233;
  t.effects->colorOverlay.opacity = 99;
  ASSERT_EQ(PsdRenderColorOverlay(&t.doc, t.layer, t.effects), 0);
  const PsdEffectSlot& s = t.Slot(5);
  EXPECT_EQ(s.left, 0);
  EXPECT_EQ(s.top, 0);
  EXPECT_EQ(s.right, 4);
  EXPECT_EQ(s.bottom, 3);
  EXPECT_EQ(s.opacity, 99);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(t.SlotPixel(5, x, y), (uint32_t(x * 80) << 24) | 0x112233u);

  // A mask hides the layer's first row.
  std::vector<uint8_t> plane = {0, 0, 0, 0};
  PsdDocumentLayer::Mask& m = t.layer->mask;
  m.disabled = 0;
  // The mask covers document row 2 only, which is layer row 0, and its plane is all zero there.
  // Default colour 255 covers everything else, so row 1 keeps alpha 160 at x = 2.
  m.left = 3, m.top = 2, m.right = 7, m.bottom = 3, m.width = 4, m.height = 1;
  m.defaultColor = 255;
  m.plane = plane.data();
  ASSERT_EQ(PsdRenderColorOverlay(&t.doc, t.layer, t.effects), 0);
  EXPECT_EQ(t.SlotAlpha(5, 2, 0), 0u);
  EXPECT_EQ(t.SlotAlpha(5, 2, 1), 160u);
  // The plane vector dies with the test, so the layer must not keep pointing at it.
  m.plane = nullptr;
}

TEST(PsdRenderOverlay, PatternOverlayTilesTheDocumentsPatternByIdentifier) {
  OverlayDoc t;
  const Pattern other(2, 2, "other"), wanted(3, 2, "wanted");
  // These slicing copies keep argb pointing into the Pattern objects' vectors, which live until
  // the test ends.
  PsdPattern patterns[] = {other, wanted};
  t.doc.patterns = patterns;
  t.doc.patternCount = 2;
  t.Enable(PsdEffect::PatternOverlay);
  PsdPatternOverlay& fx = t.effects->patternOverlay;
  std::strcpy(fx.pattern.identifier, "wanted");
  // phaseX 1 gives x0 = -2, so layer column x samples pattern column (x + 2) % 3, as the expected
  // value below assumes.
  fx.phaseX = 1;
  ASSERT_EQ(PsdRenderPatternOverlay(&t.doc, t.layer, t.effects), 0);
  // (alpha x layer alpha) >> 8 with the pattern's colours.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) {
      const uint32_t tile = P((x + 2) % 3, y % 2);
      // Worked: at x = 3 the layer alpha is 240, so (255 x 240) >> 8 = 239, combined with the
      // tile's colour bits.
      EXPECT_EQ(t.SlotPixel(7, x, y), (((255u * x * 80) >> 8) << 24) | (tile & 0xFFFFFF)) << x << "," << y;
    }

  // An identifier the document does not hold draws nothing.
  std::strcpy(fx.pattern.identifier, "missing");
  ASSERT_EQ(PsdRenderPatternOverlay(&t.doc, t.layer, t.effects), 0);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(t.SlotAlpha(7, x, y), 0u);
  // The patterns array is local, so the document must not keep pointing at it.
  t.doc.patterns = nullptr;
  t.doc.patternCount = 0;
}

}  // namespace
