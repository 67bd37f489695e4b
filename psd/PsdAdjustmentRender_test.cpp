/*
 * Tests drive PsdRenderAdjustment end to end. Each case builds a 256 by 2 document: row 0 of the
 * composite is a half-alpha grey ramp, and row 1 starts with pure red, green, blue and mid grey.
 * One settings record is attached as the layer's only information entry, the whole document is
 * rendered, and channels are read back from the layer's buffer. Records are passed by pointer, so
 * a test can change a record and build a second document from it.
 */
#include "psd/PsdAdjustmentRender.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "psd/PsdStatus.h"

namespace {

// A document whose composite is a grey ramp (pixel x has grey x) plus a few
// colours, and one adjustment layer of its size.
struct AdjustmentDoc {
  // A width of 256 puts every byte value on the ramp exactly once, so column x of row 0 has input
  // value x in each channel.
  static constexpr int W = 256, H = 2;
  PsdDocument doc{};
  PsdDocumentLayer layer{};
  std::vector<uint32_t> composite = std::vector<uint32_t>(W * H);
  // Pre-filled with a marker so that Untouched can tell a refused render, which must write
  // nothing, from one that wrote pixels.
  std::vector<uint32_t> pixels = std::vector<uint32_t>(W * H, 0xDEADBEEF);
  PsdRect all{0, 0, W, H};

  // An infoKind of 0 leaves the layer with no information entries, which models an adjustment
  // layer whose record is missing.
  AdjustmentDoc(int32_t kind, int32_t infoKind, void* record, int32_t colorMode = PsdColorMode::Rgb) {
    doc.width = W, doc.height = H, doc.colorMode = colorMode;
    // Multiplying by 0x010101 copies x into red, green and blue under alpha 0x80; for example x =
    // 5 gives 0x80050505.
    for (int x = 0; x < W; ++x) composite[x] = 0x80000000u | uint32_t(x) * 0x010101u;
    composite[W + 0] = 0xFFFF0000;  // red
    composite[W + 1] = 0xFF00FF00;  // green
    composite[W + 2] = 0xFF0000FF;  // blue
    composite[W + 3] = 0xFF808080;  // grey
    doc.compositeBuffer = composite.data();
    layer.kind = kind;
    layer.width = W, layer.height = H, layer.right = W, layer.bottom = H;
    layer.argb = pixels.data();
    // Starts set so that every render rebuilds the cached tables from the record instead of
    // reusing stale ones.
    layer.adjustmentValid = 1;
    if (infoKind) {
      layer.infoCount = 1;
      layer.infos[0] = PsdLayerInfoEntry{infoKind, record};
    }
  }
  bool Render() { return PsdRenderAdjustment(&doc, &layer, &all); }
  int Red(int x, int y = 0) const { return (pixels[y * W + x] >> 16) & 0xFF; }
  int Green(int x, int y = 0) const { return (pixels[y * W + x] >> 8) & 0xFF; }
  int Blue(int x, int y = 0) const { return pixels[y * W + x] & 0xFF; }
  uint32_t Alpha(int x, int y = 0) const { return pixels[y * W + x] >> 24; }
  bool Untouched() const {
    for (uint32_t p : pixels)
      if (p != 0xDEADBEEF) return false;
    return true;
  }
};

// Mean 127 with zero brightness and contrast must give identity, and the render clears
// adjustmentValid once its table is built.
TEST(PsdAdjustmentRender, BrightnessContrast) {
  PsdBrightnessContrast r{};
  r.mean = 127;
  AdjustmentDoc identity(PsdLayerKind::BrightnessContrast, PsdLayerInfoKind::BrightnessContrast, &r);
  ASSERT_TRUE(identity.Render());
  for (int x = 0; x < 256; ++x) EXPECT_EQ(identity.Red(x), x);
  EXPECT_EQ(identity.Alpha(5), 0x80u);  // alpha copied
  EXPECT_EQ(identity.layer.adjustmentValid, 0);

  // Contrast 50 must push values away from the middle: 60 goes darker and 200 goes lighter.
  r.contrast = 50;
  AdjustmentDoc contrast(PsdLayerKind::BrightnessContrast, PsdLayerInfoKind::BrightnessContrast, &r);
  ASSERT_TRUE(contrast.Render());
  EXPECT_LT(contrast.Red(60), 60);
  EXPECT_GT(contrast.Red(200), 200);
}

TEST(PsdAdjustmentRender, LevelsStretchTheInputRange) {
  PsdLevels r{};
  for (auto& e : r.records) e = PsdLevelRecord{0, 255, 0, 255, 1.0f};
  AdjustmentDoc identity(PsdLayerKind::Levels, PsdLayerInfoKind::Levels, &r);
  ASSERT_TRUE(identity.Render());
  for (int x = 0; x < 256; ++x) EXPECT_EQ(identity.Green(x), x);

  // Record 0 applies to all three channels. An input floor of 10 and a ceiling of 245 map 10 to 0
  // and 245 to 255 linearly, so 128 gives 118 * 255 / 235 = 128 after integer division, and 5
  // clamps to 0.
  r.records[0] = PsdLevelRecord{10, 245, 0, 255, 1.0f};
  AdjustmentDoc stretched(PsdLayerKind::Levels, PsdLayerInfoKind::Levels, &r);
  ASSERT_TRUE(stretched.Render());
  EXPECT_EQ(stretched.Red(10), 0);
  EXPECT_EQ(stretched.Red(5), 0);
  EXPECT_EQ(stretched.Red(245), 255);
  EXPECT_EQ(stretched.Blue(128), (128 - 10) * 255 / 235);

  // A red entry applies after the composite one, to red only.
  r.records[1] = PsdLevelRecord{0, 255, 100, 255, 1.0f};
  // Input 10 first drops to 0 through record 0, and then red's output floor of 100 lifts it to
  // 100, while green stays at 0.
  AdjustmentDoc red(PsdLayerKind::Levels, PsdLayerInfoKind::Levels, &r);
  ASSERT_TRUE(red.Render());
  EXPECT_EQ(red.Red(10), 100);
  EXPECT_EQ(red.Green(10), 0);
}

// A CMYK document makes levels and curves answer false. A layer with no record does the same. In
// each case the marker pixels stay as they were.
TEST(PsdAdjustmentRender, LevelsAndCurvesRefuseCmykAndWriteNothing) {
  PsdLevels levels{};
  PsdCurves curves{};
  AdjustmentDoc a(PsdLayerKind::Levels, PsdLayerInfoKind::Levels, &levels, PsdColorMode::Cmyk);
  EXPECT_FALSE(a.Render());
  EXPECT_TRUE(a.Untouched());
  AdjustmentDoc b(PsdLayerKind::Curves, PsdLayerInfoKind::Curves, &curves, PsdColorMode::Cmyk);
  EXPECT_FALSE(b.Render());
  EXPECT_TRUE(b.Untouched());
  AdjustmentDoc missing(PsdLayerKind::Curves, 0, nullptr);
  EXPECT_FALSE(missing.Render());
  EXPECT_TRUE(missing.Untouched());
}

// The first curve maps straight from (0,0) to (255,255), so it must reproduce every input; the
// one-point curve must have no effect.
TEST(PsdAdjustmentRender, CurvesPlotThroughTheirPoints) {
  PsdCurve c[2]{};
  c[0].channel = 0, c[0].pointCount = 2;
  c[0].inputs[0] = 0, c[0].outputs[0] = 0, c[0].inputs[1] = 255, c[0].outputs[1] = 255;
  c[1].channel = 1, c[1].pointCount = 1;  // one point: ignored
  c[1].inputs[0] = 0, c[1].outputs[0] = 200;
  PsdCurves r{};
  r.curveCount = 2;
  r.curves = c;
  AdjustmentDoc identity(PsdLayerKind::Curves, PsdLayerInfoKind::Curves, &r);
  ASSERT_TRUE(identity.Render());
  for (int x = 0; x < 256; ++x) ASSERT_EQ(identity.Red(x), x) << x;

  // An inverting curve on green (channel 2; 1 is red) through three points.
  c[1].channel = 2;
  c[1].pointCount = 3;
  c[1].inputs[0] = 0, c[1].outputs[0] = 255;
  c[1].inputs[1] = 128, c[1].outputs[1] = 127;
  c[1].inputs[2] = 255, c[1].outputs[2] = 0;
  AdjustmentDoc inverted(PsdLayerKind::Curves, PsdLayerInfoKind::Curves, &r);
  ASSERT_TRUE(inverted.Render());
  EXPECT_EQ(inverted.Red(40), 40);
  EXPECT_EQ(inverted.Green(0), 255);
  EXPECT_EQ(inverted.Green(128), 127);
  // Halfway between the points (0,255) and (128,127) the spline lands near 191. The tolerance of 2
  // allows for the spline's curvature and rounding.
  EXPECT_NEAR(inverted.Green(64), 191, 2);
}

// Threshold 128 sends 127 to black and 128 to white. Posterize with 2 levels switches output at 64
// and again at 192. Invert gives 255 minus the input.
TEST(PsdAdjustmentRender, TablesOfThresholdPosterizeAndInvert) {
  PsdThreshold t{128};
  AdjustmentDoc threshold(PsdLayerKind::Threshold, PsdLayerInfoKind::Threshold, &t);
  ASSERT_TRUE(threshold.Render());
  EXPECT_EQ(threshold.Red(127), 0);
  EXPECT_EQ(threshold.Red(128), 255);

  PsdPosterize p{};
  p.levels = 2;
  AdjustmentDoc posterize(PsdLayerKind::Posterize, PsdLayerInfoKind::Posterize, &p);
  ASSERT_TRUE(posterize.Render());
  EXPECT_EQ(posterize.Red(63), 0);
  EXPECT_EQ(posterize.Red(64), 128);
  EXPECT_EQ(posterize.Red(191), 128);
  EXPECT_EQ(posterize.Red(192), 255);

  AdjustmentDoc invert(PsdLayerKind::Invert, PsdLayerInfoKind::Invert, nullptr);
  ASSERT_TRUE(invert.Render());
  EXPECT_EQ(invert.Red(0), 255);
  EXPECT_EQ(invert.Blue(200), 55);
}

TEST(PsdAdjustmentRender, HueSaturation) {
  PsdHueSaturation r{};
  AdjustmentDoc unchanged(PsdLayerKind::HueSaturation, PsdLayerInfoKind::HueSaturation, &r);
  ASSERT_TRUE(unchanged.Render());
  // Masking with 0xFFFFFF drops alpha, so the check compares only the colour of the pure red
  // pixel, which a zeroed record must leave alone.
  EXPECT_EQ(unchanged.pixels[AdjustmentDoc::W + 0] & 0xFFFFFF, 0xFF0000u);

  // A range that wraps past 360 weighs hue 0 fully: +120 turns red green.
  r.ranges[0][0] = 345, r.ranges[0][1] = 355, r.ranges[0][2] = 5, r.ranges[0][3] = 15;
  r.settings[0][0] = 120;
  AdjustmentDoc shifted(PsdLayerKind::HueSaturation, PsdLayerInfoKind::HueSaturation, &r);
  ASSERT_TRUE(shifted.Render());
  // weights is filled by the render itself, so it is checked after rendering: hue 0 lies inside
  // the wrapped range and hue 100 lies outside it.
  EXPECT_EQ(r.weights[0][0], 255);
  EXPECT_EQ(r.weights[0][100], 0);
  EXPECT_LT(shifted.Red(0, 1), 10);
  EXPECT_GT(shifted.Green(0, 1), 245);
  EXPECT_EQ(shifted.pixels[AdjustmentDoc::W + 2] & 0xFFFFFF, 0x0000FFu);  // blue is outside the range
}

// Absolute method with cyan at index 1. The red pixel and the grey pixel, whose hue is 0, both
// lose red, while the blue pixel's red may move by at most 2.
TEST(PsdAdjustmentRender, SelectiveColourRedsAlsoChangeGreys) {
  PsdSelectiveColor r{};
  r.method = 1;
  r.cyan[1] = 50;
  AdjustmentDoc f(PsdLayerKind::SelectiveColor, PsdLayerInfoKind::SelectiveColor, &r);
  ASSERT_TRUE(f.Render());
  EXPECT_LT(f.Red(0, 1), 255);   // red gets cyan
  EXPECT_LT(f.Red(3, 1), 0x80);  // grey (hue 0) too
  EXPECT_LE(f.Red(2, 1), 2);     // blue is no red (ink round trip only)
}

TEST(PsdAdjustmentRender, ChannelMixerAndGradientMap) {
  PsdChannelMixer m{};
  // Indexed as table[component][output], with 100 as full weight. Green 0x00FF00 yields red 255
  // and green 255, giving 0xFFFF00; pure red has no green, so it yields black.
  m.table[1][0] = 100;  // red output from green
  m.table[1][1] = 100;  // green stays
  m.table[2][2] = 100;  // blue stays
  AdjustmentDoc mixer(PsdLayerKind::ChannelMixer, PsdLayerInfoKind::ChannelMixer, &m);
  ASSERT_TRUE(mixer.Render());
  EXPECT_EQ(mixer.pixels[AdjustmentDoc::W + 1] & 0xFFFFFF, 0xFFFF00u);
  EXPECT_EQ(mixer.pixels[AdjustmentDoc::W + 0] & 0xFFFFFF, 0x000000u);

  // Two user stops at locations 0 and 4096 with midpoints of 50 run from blue to red, so black
  // maps to blue and white maps to nearly pure red.
  PsdGradientColorStop stops[2] = {{0, 50, 0xFF0000FF, 2}, {4096, 50, 0xFFFF0000, 2}};
  PsdGradientMap g{};
  g.colorStopCount = 2;
  g.colorStops = stops;
  AdjustmentDoc map(PsdLayerKind::GradientMap, PsdLayerInfoKind::GradientMap, &g);
  ASSERT_TRUE(map.Render());
  EXPECT_EQ(map.pixels[0] & 0xFFFFFF, 0x0000FFu);    // black -> blue
  EXPECT_GT(map.Red(255), 250);                      // white -> red
  EXPECT_LT(map.Blue(255), 5);
}

// Photo filter is refused with nothing written. PsdMarkAdjustmentChanged rejects null and layers
// of kind 0, and sets the flag on an adjustment layer.
TEST(PsdAdjustmentRender, PhotoFilterAndMarking) {
  PsdPhotoFilter r{};
  AdjustmentDoc f(PsdLayerKind::PhotoFilter, PsdLayerInfoKind::PhotoFilter, &r);
  EXPECT_FALSE(f.Render());
  EXPECT_TRUE(f.Untouched());
  EXPECT_EQ(PsdMarkAdjustmentChanged(nullptr), PsdStatus::NullLayer);
  PsdDocumentLayer normal{};
  EXPECT_EQ(PsdMarkAdjustmentChanged(&normal), PsdStatus::NotAdjustmentLayer);
  f.layer.adjustmentValid = 0;
  EXPECT_EQ(PsdMarkAdjustmentChanged(&f.layer), 0);
  EXPECT_EQ(f.layer.adjustmentValid, 1);
}

// Without a buffer the renderer allocates one of the document's size. The test releases it with
// std::free, so the allocation must be compatible with free.
TEST(PsdAdjustmentRender, LayerWithoutBufferGetsOneOfTheDocumentSize) {
  AdjustmentDoc f(PsdLayerKind::Invert, PsdLayerInfoKind::Invert, nullptr);
  f.layer.argb = nullptr;
  f.layer.width = f.layer.height = 0;
  ASSERT_TRUE(f.Render());
  ASSERT_NE(f.layer.argb, nullptr);
  EXPECT_EQ(f.layer.width, AdjustmentDoc::W);
  EXPECT_EQ(f.layer.bottom, AdjustmentDoc::H);
  // Pixel 10 holds grey 10, which inverts to 245 in the blue byte.
  EXPECT_EQ(f.layer.argb[10] & 0xFF, 245u);
  std::free(f.layer.argb);
}

}  // namespace

namespace {

TEST(PsdAdjustmentRender, ColourBalanceMatchesWorkedValues) {
  // Grey 128 through one amount on the cyan-red axis, worked by hand:
  //   midtones and shadows add Q(128) = 0.667 (1 - (1/127)^2) = 0.66696;
  //   highlights add S(128) = 1.075 - 1 / (128/16 + 1) = 0.96389;
  //   shadows subtract S(255 - 128) = 1.075 - 1 / (127/16 + 1) = 0.96311.
  const struct {
    int tone;  // 0 shadows, 1 midtones, 2 highlights
    int16_t amount;
    int red;
  } cases[] = {
      {1, 50, 128 + 33},   // 50 x 0.66696 = 33.3
      {1, -50, 128 - 33},  // the subtract curve of midtones is Q as well
      {0, 50, 128 + 33},
      {2, 50, 128 + 48},   // 50 x 0.96389 = 48.2
      {0, -50, 128 - 48},  // 50 x 0.96311 = 48.2
  };
  // Each case uses a fresh record with a single non-zero amount, so only one tone range on one
  // axis affects the result.
  for (const auto& c : cases) {
    PsdColorBalance r{};
    r.cyanRed[c.tone] = c.amount;
    AdjustmentDoc f(PsdLayerKind::ColorBalance, PsdLayerInfoKind::ColorBalance, &r);
    ASSERT_TRUE(f.Render());
    EXPECT_EQ(f.Red(128), c.red) << c.tone << " " << c.amount;
    // Only the cyan-red axis is set, so green and blue must keep the grey's 128.
    EXPECT_EQ(f.Green(128), 128);
    EXPECT_EQ(f.Blue(128), 128);
  }
}

}  // namespace
