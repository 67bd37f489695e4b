/*
 * Renders the stroke effect on a small fixture document and checks slot 8: where the ring lies for
 * each position, how gradient and pattern fills colour it, and how sizes read from a file are
 * bounded. Each test builds a StrokeDoc, changes its stroke settings, calls Render, and reads slot
 * pixels either in slot coordinates (shifted by the stroke size) or in layer coordinates through
 * Alpha.
 */
#include "psd/PsdRenderStroke.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "psd/PsdEffectTestDoc.h"
#include "psd/PsdPattern.h"
#include "psd/PsdStatus.h"

namespace {

// A 40 x 40 document with a 12 x 12 blue square centred in a 16 x 16
// layer at (12, 12): the square covers layer (2..13, 2..13).
struct StrokeDoc : PsdEffectTestDoc {
  explicit StrokeDoc(int position, int size = 3)
      : PsdEffectTestDoc(40, 40, 12, 12, 16, 16, PsdSquareShape(16, 16, 12, kShapeBlue)) {
    Enable(PsdEffect::Stroke);
    effects->stroke.position = position;
    effects->stroke.size = size;
    effects->stroke.color = 0xFF00FF00;
  }
  // Distance of layer pixel (x, y) outside the square (negative inside).
  static int Outside(int x, int y) {
    // Outside the square the larger overshoot counts, so corner pixels measure like side pixels;
    // inside, the nearest side gives the depth: layer (2, 7) is -1 and (5, 7) is -min(4, 9, 6, 7)
    // = -4. No pixel has distance 0.
    const int ox = x < 2 ? 2 - x : x > 13 ? x - 13 : 0;
    const int oy = y < 2 ? 2 - y : y > 13 ? y - 13 : 0;
    if (ox || oy) return std::max(ox, oy);
    return -std::min({x - 1, 14 - x, y - 1, 14 - y});
  }
  uint32_t Alpha(int x, int y) const { return SlotAlphaAtLayer(8, x, y); }
  int Render() { return PsdRenderStroke(&doc, layer, effects); }
};

TEST(PsdRenderStroke, PositionPutsTheRingOutsideInsideOrAcrossTheEdge) {
  struct Case {
    int position;
    int innerReach, outerReach;  // the ring covers these distances from the edge
  } cases[] = {{PsdStrokePosition::Outside, 1, 3}, {PsdStrokePosition::Inside, -3, -1},
               {PsdStrokePosition::Centre, -1, 1}, {17, 1, 3}};
  // Position 17 is unknown and must stroke outside like position 0. With size 3 the slot starts at
  // layer x -3 and is 16 + 2 * 3 = 22 wide.
  for (const Case& c : cases) {
    StrokeDoc t(c.position);
    ASSERT_EQ(t.Render(), 0) << c.position;
    EXPECT_EQ(t.effects->renderPending[PsdEffect::Stroke], 0);
    const PsdEffectSlot& s = t.Slot(8);
    EXPECT_EQ(s.left, -3);
    EXPECT_EQ(s.width, 22);
    for (int y = -3; y < 19; ++y)
      for (int x = -3; x < 19; ++x) {
        const int d = StrokeDoc::Outside(x, y);
        const uint32_t a = t.Alpha(x, y);
        if (d >= c.innerReach && d <= c.outerReach) {
          // Corners of an outside ring are rounded: test along the sides.
          if ((x >= 2 && x <= 13) || (y >= 2 && y <= 13)) ASSERT_GT(a, 200u) << c.position << " " << x << "," << y;
        } else if (d < c.innerReach - 1 || d > c.outerReach + 1) {
          // Pixels one step beyond either reach are left unchecked for anti-aliased fringes; only
          // those further out must be clear.
          ASSERT_EQ(a, 0u) << c.position << " " << x << "," << y;
        }
      }
    // Slot (17, 10) is layer (14, 7), one pixel right of the square; only its colour bits are
    // compared.
    EXPECT_EQ(t.SlotPixel(8, 3 + 14, 3 + 7) & 0xFFFFFF, 0x00FF00u) << "the stroke colour";
  }
}

TEST(PsdRenderStroke, GradientAndPatternFillsColourTheRing) {
  PsdGradientColorStop stops[2] = {{0, 50, 0xFFFF0000, 2}, {4096, 50, 0xFF0000FF, 2}};
  StrokeDoc gradient(PsdStrokePosition::Outside);
  PsdStroke& fx = gradient.effects->stroke;
  fx.fillType = PsdStrokeFill::Gradient;
  fx.gradient.colorStops = stops;
  fx.gradient.colorStopCount = 2;
  fx.angle = 0;
  ASSERT_EQ(gradient.Render(), 0);
  // stops lives on this stack frame, so the effect's gradient is cleared once rendering is done.
  fx.gradient = PsdGradient{};
  // Slot x 1 and 20 are layer x -2 and 17, in the ring to the left and right of the square.
  const uint32_t left = gradient.SlotPixel(8, 1, 10), right = gradient.SlotPixel(8, 20, 10);
  EXPECT_GT((left >> 16) & 0xFF, (right >> 16) & 0xFF) << "red on the left";
  EXPECT_GT(right & 0xFF, left & 0xFF) << "blue on the right";

  // A one-pixel pattern colours the whole ring; without it the ring keeps
  // the layer's colours.
  StrokeDoc pattern(PsdStrokePosition::Inside);
  uint32_t tile = 0xFFABCDEF;
  PsdPattern p{};
  p.width = p.height = 1;
  p.argb = &tile;
  std::strcpy(p.identifier, "tile");
  pattern.doc.patterns = &p;
  pattern.doc.patternCount = 1;
  pattern.effects->stroke.fillType = PsdStrokeFill::Pattern;
  std::strcpy(pattern.effects->stroke.pattern.identifier, "tile");
  ASSERT_EQ(pattern.Render(), 0);
  // Slot (6, 10) is layer (3, 7), at depth -2 inside the inside ring.
  EXPECT_EQ(pattern.SlotPixel(8, 3 + 3, 3 + 7) & 0xFFFFFF, 0xABCDEFu);
  std::strcpy(pattern.effects->stroke.pattern.identifier, "absent");
  ASSERT_EQ(pattern.Render(), 0);
  EXPECT_EQ(pattern.SlotPixel(8, 3 + 3, 3 + 7) & 0xFFFFFF, kShapeBlue & 0xFFFFFF);
  pattern.doc.patterns = nullptr;
  pattern.doc.patternCount = 0;
}

TEST(PsdRenderStroke, SizesFromAFileAreBounded) {
  for (int32_t size : {INT32_MAX, INT32_MIN, 0}) {
    StrokeDoc t(PsdStrokePosition::Centre, size);
    ASSERT_EQ(t.Render(), 0) << size;
    // INT32_MAX is bounded to 250, giving 16 + 500; INT32_MIN and 0 add no padding.
    EXPECT_EQ(t.Slot(8).width, 16 + 2 * (size > 0 ? 250 : 0)) << size;
  }
}

}  // namespace
