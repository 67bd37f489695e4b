/*
 * Tests the gradient overlay renderer and PsdDrawGradientShape. GradientDoc builds a 40 x 30
 * document with an opaque grey layer and a black to white overlay, renders it into slot 6 and
 * reads pixels back from there. Most checks compare grey levels three pixels either side of a
 * point, so they hold whatever the exact ramp is. Other tests check that unaligned overlays follow
 * the document, that the overlay takes the layer's alpha, that each shape type draws differently,
 * that an unknown type falls back to linear, that degenerate or extreme geometry still writes
 * every pixel, and that angles repeat every 360 degrees.
 */
#include "psd/PsdRenderGradient.h"

#include <gtest/gtest.h>

#include <vector>

#include "psd/PsdEffectTestDoc.h"
#include "psd/PsdStatus.h"
#include "psd/PsdTestBitmap.h"

namespace {

// Opaque black at position 0 and opaque white at 4096. Records only point at this static array, so
// it must outlive every GradientDoc that uses it.
PsdGradientColorStop kBlackToWhite[2] = {{0, 50, 0xFF000000, 2}, {4096, 50, 0xFFFFFFFF, 2}};

PsdGradient BlackToWhiteStops() {
  PsdGradient g{};
  g.colorStops = kBlackToWhite;
  g.colorStopCount = 2;
  return g;
}

// The low byte of the pixel. The stops are grey, so all three channels are equal and this byte
// stands for the grey level.
int Grey(uint32_t p) { return int(p & 0xFF); }

// An opaque w x h layer at (left, top) of a 40 x 30 document with a black
// to white gradient overlay.
struct GradientDoc : PsdEffectTestDoc {
  GradientDoc(int left, int top, int w, int h)
      : PsdEffectTestDoc(40, 30, left, top, w, h, [](int, int) { return 0xFF808080u; }) {
    Enable(PsdEffect::GradientOverlay);
    effects->gradientOverlay.gradient = BlackToWhiteStops();
  }
  ~GradientDoc() { effects->gradientOverlay.gradient = PsdGradient{}; }  // not the record's to free
  uint32_t Pixel(int x, int y) const { return SlotPixel(6, x, y); }
  int Render() { return PsdRenderGradientOverlay(&doc, layer, effects); }
};

TEST(PsdRenderGradient, LinearOverlayRunsAlongItsAngle) {
  struct Case {
    int angle;
    bool reverse;
    int dx, dy;  // the direction in which the colours grow lighter
  } cases[] = {{0, false, 1, 0}, {90, false, 0, -1}, {180, false, -1, 0}, {270, false, 0, 1},
               {-90, false, 0, 1}, {450, false, 0, -1}, {0, true, -1, 0}, {45, false, 1, -1}};
  for (const Case& c : cases) {
    // Each case gets a fresh document, so angle and reverse settings from one case cannot leak
    // into the next.
    GradientDoc t(5, 5, 20, 12);
    t.effects->gradientOverlay.angle = c.angle;
    t.effects->gradientOverlay.reverse = c.reverse;
    ASSERT_EQ(t.Render(), 0) << c.angle;
    const PsdEffectSlot& s = t.Slot(6);
    EXPECT_EQ(s.left, 0);
    EXPECT_EQ(s.width, 20);
    EXPECT_EQ(t.effects->renderPending[PsdEffect::GradientOverlay], 0);
    // Lighter one step along the direction, from the middle.
    const int x = 10, y = 6;
    // Worked case: angle 90 gives (dx, dy) = (0, -1). So (10, 3) must be lighter than (10, 6),
    // which must be lighter than (10, 9). Because y grows downward, 90 degrees runs upward.
    EXPECT_GT(Grey(t.Pixel(x + 3 * c.dx, y + 3 * c.dy)), Grey(t.Pixel(x, y))) << c.angle << " " << c.reverse;
    EXPECT_GT(Grey(t.Pixel(x, y)), Grey(t.Pixel(x - 3 * c.dx, y - 3 * c.dy))) << c.angle << " " << c.reverse;
    // The layer is opaque and both stops are opaque, so 255 x 255 = 65025, and 65025 >> 8 = 254.
    EXPECT_EQ(t.Pixel(x, y) >> 24, 254u) << "(255 x 255) >> 8";
  }
}

TEST(PsdRenderGradient, UnalignedOverlaysFollowTheDocument) {
  // Wide covers document columns 0..29 and narrow covers 12..21. With align 0 the ramp is laid
  // over the document rather than the layer, so narrow's column x must equal wide's column x + 12.
  GradientDoc wide(0, 4, 30, 6), narrow(12, 4, 10, 6);
  for (GradientDoc* t : {&wide, &narrow}) {
    t->effects->gradientOverlay.align = 0;
    ASSERT_EQ(t->Render(), 0);
  }
  for (int x = 0; x < 10; ++x) EXPECT_EQ(narrow.Pixel(x, 2), wide.Pixel(x + 12, 2)) << x;
}

TEST(PsdRenderGradient, TheOverlayTakesTheLayersShape) {
  GradientDoc t(0, 0, 6, 1);
  // Layer alpha at column x is x * 50, running 0, 50, ... 250. Column 2 therefore expects (255 x
  // 100) >> 8 = 99.
  for (int x = 0; x < 6; ++x) t.pixels[x] = (uint32_t(x * 50) << 24) | 0x808080;
  ASSERT_EQ(t.Render(), 0);
  for (int x = 0; x < 6; ++x) EXPECT_EQ(t.Pixel(x, 0) >> 24, uint32_t(255 * x * 50) >> 8) << x;
}

// Each shape draws; an unknown type draws as linear; zero-length and
// degenerate geometry neither divides by zero nor reads outside a table.
TEST(PsdRenderGradient, EveryShapeAndDegenerateGeometryDraws) {
  PsdGradient g = BlackToWhiteStops();
  const int types[] = {PsdGradientType::Linear, PsdGradientType::Radial, PsdGradientType::Angle,
                       PsdGradientType::Reflected, PsdGradientType::Diamond};
  std::vector<std::vector<uint32_t>> results;
  for (int type : types) {
    PsdTestBitmap b(17, 11, 0);
    // A 17 x 11 bitmap with angle 30, scale 100, a box of the bitmap's size and centre (8, 5). The
    // same geometry for each type means any two identical results would show two shapes drawing
    // alike.
    ASSERT_EQ(PsdDrawGradientShape(&b, &g, false, type, 30, 100, 17, 11, 8, 5), 0) << type;
    results.emplace_back(b.pixels, b.pixels + 17 * 11);
  }
  for (size_t i = 0; i < results.size(); ++i)
    for (size_t j = i + 1; j < results.size(); ++j) EXPECT_NE(results[i], results[j]) << i << " " << j;
  PsdTestBitmap unknown(17, 11, 0);
  // Type 77 is none of the five, and its output must match results[0], which is the linear result.
  ASSERT_EQ(PsdDrawGradientShape(&unknown, &g, false, 77, 30, 100, 17, 11, 8, 5), 0);
  EXPECT_EQ(std::vector<uint32_t>(unknown.pixels, unknown.pixels + 17 * 11), results[0]);

  struct Case {
    int type, angle, scale;
    int64_t w, h, cx, cy;
  } odd[] = {
      {PsdGradientType::Linear, 0, 1, 1, 1, 0, 0},            // both points equal
      {PsdGradientType::Reflected, 90, 1, 1, 1, 0, 0},
      {PsdGradientType::Radial, 0, 1, 1, 1, 3, 3},            // radius 0
      {PsdGradientType::Diamond, 0, 1, 1, 1, 3, 3},           // size 0, straight
      {PsdGradientType::Diamond, 30, 1, 1, 1, 3, 3},          // size 0, turned
      {PsdGradientType::Linear, 90, 100, 1, 400, 0, 0},       // a box too tall to have a side
      {PsdGradientType::Linear, 270, 100, 0, 0, 0, 0},        // an empty box
      {PsdGradientType::Angle, INT32_MIN, INT32_MAX, INT64_MAX / 4, 3, INT64_MIN / 4, INT64_MAX / 4},
      {PsdGradientType::Radial, INT32_MAX, INT32_MIN, 5, 5, INT64_MAX / 4, 0},
  };
  for (const Case& c : odd) {
    // The fill has alpha 0x12 and both stops are opaque, so the alpha check below proves that each
    // pixel was overwritten.
    PsdTestBitmap b(7, 5, 0x12345678);
    EXPECT_EQ(PsdDrawGradientShape(&b, &g, false, c.type, c.angle, c.scale, c.w, c.h, c.cx, c.cy), 0) << c.type;
    for (int i = 0; i < 35; ++i) ASSERT_EQ(b.pixels[i] >> 24, 0xFFu) << c.type << " every pixel written";
  }
  // Straight up in a very tall box: a vertical run from black to white.
  PsdTestBitmap tall(1, 40, 0);
  // Angle 90 in a 1 x 40 box centred at row 20. Row 5 lies up the ramp and must be lighter than
  // row 35.
  ASSERT_EQ(PsdDrawGradientShape(&tall, &g, false, PsdGradientType::Linear, 90, 100, 1, 40, 0, 20), 0);
  EXPECT_GT(Grey(tall.at(0, 5)), Grey(tall.at(0, 35)));
}

TEST(PsdRenderGradient, AnglesOfAnySizeMatchTheirTurnModulo360) {
  PsdGradient g = BlackToWhiteStops();
  for (int type : {PsdGradientType::Linear, PsdGradientType::Angle, PsdGradientType::Diamond}) {
    PsdTestBitmap base(15, 9, 0), turned(15, 9, 0), negative(15, 9, 0);
    ASSERT_EQ(PsdDrawGradientShape(&base, &g, false, type, 60, 100, 15, 9, 7, 4), 0);
    // 60 + 1080 and 60 - 360 must give exactly the same pixels as 60 for each of the three
    // angle-dependent types.
    ASSERT_EQ(PsdDrawGradientShape(&turned, &g, false, type, 60 + 3 * 360, 100, 15, 9, 7, 4), 0);
    ASSERT_EQ(PsdDrawGradientShape(&negative, &g, false, type, 60 - 360, 100, 15, 9, 7, 4), 0);
    for (int i = 0; i < 15 * 9; ++i) {
      ASSERT_EQ(base.pixels[i], turned.pixels[i]) << type << " " << i;
      ASSERT_EQ(base.pixels[i], negative.pixels[i]) << type << " " << i;
    }
  }
}

}  // namespace
