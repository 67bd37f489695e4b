#include "psd/PsdBlendLayer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "psd/PsdBlendModes.h"
#include "psd/PsdColor.h"
#include "psd/PsdLayerInfo.h"

namespace {

// A one-row RGB document of n pixels with a composite buffer and the noise
// table, and one layer covering the row; both owned by the fixture.
class BlendFixture : public ::testing::Test {
 protected:
  static constexpr int kWidth = 4;

  void SetUp() override {
    doc_.width = kWidth;
    doc_.height = 1;
    doc_.colorMode = PsdColorMode::Rgb;
    composite_.assign(kWidth, 0x00FFFFFF);
    doc_.compositeBuffer = composite_.data();
    uint32_t state = 0;
    for (int i = 0; i < kWidth; ++i) noise_[i] = PsdNextNoiseByte(&state);
    doc_.dissolveNoise = noise_;
    PsdSetLayerDefaults(&layer_);
    layer_.left = 0;
    layer_.top = 0;
    layer_.right = kWidth;
    layer_.bottom = 1;
    layer_.width = kWidth;
    layer_.height = 1;
    pixels_.assign(kWidth, 0xFF000000);
    layer_.argb = pixels_.data();
    rect_ = PsdRect{0, 0, kWidth, 1};
  }

  void SetRanges(uint16_t sb, uint16_t sw, uint16_t db, uint16_t dw) {
    layer_.blendingRanges.sourceBlack = sb;
    layer_.blendingRanges.sourceWhite = sw;
    layer_.blendingRanges.destBlack = db;
    layer_.blendingRanges.destWhite = dw;
  }

  PsdDocument doc_{};
  PsdDocumentLayer layer_{};
  std::vector<uint32_t> composite_;
  std::vector<uint32_t> pixels_;
  uint8_t noise_[kWidth];
  PsdRect rect_;
};

TEST_F(BlendFixture, OpaqueNormalLayerReplacesTheComposite) {
  pixels_ = {0xFF102030, 0xFFFFFFFF, 0xFF000000, 0xFF7F8081};
  composite_ = {0xFF999999, 0x00FFFFFF, 0x80123456, 0xFFFFFFFF};
  PsdBlendLayerNormal(&doc_, &layer_, &rect_);
  EXPECT_EQ(composite_, pixels_);
}

TEST_F(BlendFixture, NormalLayerMixesByOpacityAndCoverage) {
  layer_.opacity = 128;
  pixels_ = {0xFFC86432, 0xFFC86432, 0xFFC86432, 0xFFC86432};
  composite_ = {0x00FFFFFF, 0xFF646464, 0x80646464, 0x00FFFFFF};
  PsdRect three{0, 0, 3, 1};
  PsdBlendLayerNormal(&doc_, &layer_, &three);
  // w = (128 x 255) >> 8 = 127 over nothing: the source colour at alpha 127.
  EXPECT_EQ(composite_[0], 0x7FC86432u);
  // Opaque destination, k = 127: red ((100 << 8) + 127 x 100) >> 8 = 149.
  EXPECT_EQ(composite_[1], PsdArgb(255, 149, 100, 75));
  // dA 128: k = (127 << 8) / (127 + 64) = 170, alpha 128 + 63.
  EXPECT_EQ(composite_[2], PsdArgb(191, 166, 100, 66));
  // Outside the rectangle nothing changes.
  EXPECT_EQ(composite_[3], 0x00FFFFFFu);
}

TEST_F(BlendFixture, OpacityCombinesFillAndFolder) {
  PsdDocumentLayer folder{};
  PsdSetLayerDefaults(&folder);
  layer_.opacity = 128;
  layer_.parent = &folder;
  EXPECT_EQ(PsdLayerOpacity(&layer_), 128);
  folder.opacity = 128;
  EXPECT_EQ(PsdLayerOpacity(&layer_), 64);
  layer_.fillOpacity = 0;
  EXPECT_EQ(PsdLayerOpacity(&layer_), 0);
}

TEST_F(BlendFixture, MaskScalesAlphaInsideAndDefaultColourOutside) {
  uint8_t plane[2] = {128, 0};
  layer_.mask.disabled = 0;
  layer_.mask.plane = plane;
  layer_.mask.left = 1;
  layer_.mask.right = 3;
  layer_.mask.top = 0;
  layer_.mask.bottom = 1;
  layer_.mask.width = 2;
  layer_.mask.height = 1;
  layer_.mask.defaultColor = 64;
  pixels_.assign(kWidth, 0xFF204060);
  PsdBlendLayerNormal(&doc_, &layer_, &rect_);
  EXPECT_EQ(composite_[0], 0x3F204060u);  // default 64: (255 x 64) >> 8
  EXPECT_EQ(composite_[1], 0x7F204060u);  // plane 128
  EXPECT_EQ(composite_[2], 0x00FFFFFFu);  // plane 0 hides the pixel
  EXPECT_EQ(composite_[3], 0x3F204060u);

  // Below full opacity the masked alpha is scaled again.
  composite_.assign(kWidth, 0x00FFFFFF);
  layer_.opacity = 128;
  PsdBlendLayerNormal(&doc_, &layer_, &rect_);
  EXPECT_EQ(composite_[1], 0x3F204060u);  // (128 x 127) >> 8 = 63

  // A disabled mask is ignored altogether.
  composite_.assign(kWidth, 0x00FFFFFF);
  layer_.opacity = 255;
  layer_.mask.disabled = 1;
  PsdBlendLayerNormal(&doc_, &layer_, &rect_);
  EXPECT_EQ(composite_[2], 0xFF204060u);
}

TEST_F(BlendFixture, FolderModeOverridesTheLayersNormalMode) {
  PsdDocumentLayer folder{};
  PsdSetLayerDefaults(&folder);
  folder.sectionBlendMode = PsdBlendMode::Multiply;
  layer_.parent = &folder;
  pixels_.assign(kWidth, PsdArgb(255, 100, 100, 100));
  composite_.assign(kWidth, PsdArgb(255, 200, 100, 50));
  EXPECT_EQ(PsdEffectiveBlendMode(&layer_), PsdBlendMode::Multiply);
  PsdBlendLayerMode(&doc_, &layer_, &rect_);
  // w = (255 x 255) >> 8 = 254 toward the products 78, 39, 19.
  EXPECT_EQ(composite_[0], PsdArgb(255, 78, 39, 19));

  folder.sectionBlendMode = PsdBlendMode::PassThrough;
  composite_.assign(kWidth, PsdArgb(255, 200, 100, 50));
  EXPECT_EQ(PsdEffectiveBlendMode(&layer_), PsdBlendMode::Normal);
  PsdBlendLayerMode(&doc_, &layer_, &rect_);
  EXPECT_EQ(composite_[0], PsdArgb(255, 100, 100, 99));
}

TEST_F(BlendFixture, ModeBlenderMixesTowardTheModeTarget) {
  layer_.blendMode = PsdBlendMode::Screen;
  layer_.opacity = 128;
  pixels_.assign(kWidth, PsdArgb(255, 100, 100, 100));
  composite_ = {PsdArgb(255, 200, 200, 200), 0x00FFFFFF, PsdArgb(128, 200, 200, 200), 0x00FFFFFF};
  PsdBlendLayerMode(&doc_, &layer_, &rect_);
  // w = 127, screen target 222: ((200 << 8) + 127 x 22) >> 8 = 210.
  EXPECT_EQ(composite_[0], PsdArgb(255, 210, 210, 210));
  EXPECT_EQ(composite_[1], PsdArgb(127, 100, 100, 100));
  // k = 170: ((200 << 8) + 170 x 22) >> 8 = 214; alpha grows to 191.
  EXPECT_EQ(composite_[2], PsdArgb(191, 214, 214, 214));

  // Pass through as a layer's own mode only grows the alpha.
  layer_.blendMode = PsdBlendMode::PassThrough;
  composite_[2] = PsdArgb(128, 200, 200, 200);
  PsdBlendLayerMode(&doc_, &layer_, &rect_);
  EXPECT_EQ(composite_[2], PsdArgb(191, 200, 200, 200));
}

// The mode blender weighs even an opaque layer at full opacity with
// w = (255 x 255) >> 8 = 254 and mixes with >> 8, so it stops short of the
// mode's target: up to two levels below a target far above the destination
// (lighten, difference), at most one above a target far below it (the shift
// floors toward it). Independent compositors reach the target itself.
TEST_F(BlendFixture, AnOpaqueModeLayerStopsJustShortOfItsTarget) {
  const struct {
    int32_t mode;
    uint8_t source, destination, expected;
  } cases[] = {
      // ((20 << 8) + 254 x (240 - 20)) >> 8 = 238
      {PsdBlendMode::Lighten, 240, 20, 238},
      // target |20 - 250| = 230: ((20 << 8) + 254 x 210) >> 8 = 228
      {PsdBlendMode::Difference, 250, 20, 228},
      // ((240 << 8) + 254 x (20 - 240)) >> 8 = 21
      {PsdBlendMode::Darken, 20, 240, 21},
      // Where the target is the destination nothing moves.
      {PsdBlendMode::Lighten, 20, 240, 240},
  };
  for (const auto& c : cases) {
    layer_.blendMode = c.mode;
    pixels_.assign(kWidth, PsdArgb(255, c.source, c.source, c.source));
    composite_.assign(kWidth, PsdArgb(255, c.destination, c.destination, c.destination));
    PsdBlendLayerMode(&doc_, &layer_, &rect_);
    EXPECT_EQ(composite_[0], PsdArgb(255, c.expected, c.expected, c.expected)) << c.mode;
  }
}

TEST_F(BlendFixture, DissolveIgnoresOpacityAndFollowsTheNoise) {
  layer_.blendMode = PsdBlendMode::Dissolve;
  layer_.opacity = 1;
  pixels_.assign(kWidth, 0x80336699);
  composite_.assign(kWidth, 0xFF000000);
  PsdBlendLayerMode(&doc_, &layer_, &rect_);
  // (128 << 8) / (128 + 127) = 128 against the noise 38, 39, 246, 133.
  EXPECT_EQ(composite_, (std::vector<uint32_t>{0xFF336699, 0xFF336699, 0xFF000000, 0xFF000000}));

  // Fully covered source pixels always land.
  pixels_.assign(kWidth, 0xFF336699);
  composite_.assign(kWidth, 0xFF000000);
  PsdBlendLayerMode(&doc_, &layer_, &rect_);
  EXPECT_EQ(composite_, pixels_);
}

TEST_F(BlendFixture, DissolveWithRangesWeighsOpacity) {
  layer_.blendMode = PsdBlendMode::Dissolve;
  layer_.opacity = 1;
  layer_.knockout = 1;  // forces the blending-options path
  ASSERT_TRUE(PsdHasBlendingOptions(&doc_, &layer_));
  pixels_.assign(kWidth, 0xFF336699);
  composite_.assign(kWidth, 0xFF000000);
  PsdBlendLayerModeRanges(&doc_, &layer_, &rect_);
  // k = w = 0: below every noise byte, nothing lands.
  EXPECT_EQ(composite_, std::vector<uint32_t>(kWidth, 0xFF000000));
  layer_.opacity = 40;  // w = 39: the first two bytes (38, 39) let it through
  PsdBlendLayerModeRanges(&doc_, &layer_, &rect_);
  EXPECT_EQ(composite_, (std::vector<uint32_t>{0xFF336699, 0xFF336699, 0xFF000000, 0xFF000000}));
}

TEST_F(BlendFixture, BlendingOptionsNeedRgbAndANonDefaultSetting) {
  EXPECT_FALSE(PsdHasBlendingOptions(&doc_, &layer_));
  SetRanges(0, 0xFFFF, 0, 0xFF00);
  EXPECT_TRUE(PsdHasBlendingOptions(&doc_, &layer_));
  doc_.colorMode = PsdColorMode::Cmyk;
  EXPECT_FALSE(PsdHasBlendingOptions(&doc_, &layer_));
  doc_.colorMode = PsdColorMode::Rgb;
  SetRanges(0, 0xFFFF, 0, 0xFFFF);
  uint16_t b[1] = {0}, w[1] = {0xFFFF}, w2[1] = {0xFE00};
  layer_.blendingRanges.channelCount = 1;
  layer_.blendingRanges.channelSourceBlack = b;
  layer_.blendingRanges.channelSourceWhite = w;
  layer_.blendingRanges.channelDestBlack = b;
  layer_.blendingRanges.channelDestWhite = w;
  EXPECT_FALSE(PsdHasBlendingOptions(&doc_, &layer_));
  layer_.blendingRanges.channelDestWhite = w2;
  EXPECT_TRUE(PsdHasBlendingOptions(&doc_, &layer_));
}

TEST_F(BlendFixture, RestrictedChannelsKeepTheDestination) {
  PsdChannelInfo channels[4] = {{-1, 0, 0}, {0, 0, 1}, {1, 0, 0}, {2, 0, 0}};
  layer_.channels = channels;
  layer_.channelCount = 4;
  pixels_.assign(kWidth, PsdArgb(255, 10, 20, 30));
  const uint32_t under = PsdArgb(255, 200, 200, 200);

  // Red restricted: the normal path keeps red; w = 254 mixes the others.
  composite_.assign(kWidth, under);
  PsdBlendLayerNormalRanges(&doc_, &layer_, &rect_);
  EXPECT_EQ(composite_[0], PsdArgb(255, 200, 21, 31));

  // The mode path does not keep channels individually.
  layer_.blendMode = PsdBlendMode::Normal;
  composite_.assign(kWidth, under);
  PsdBlendLayerModeRanges(&doc_, &layer_, &rect_);
  EXPECT_EQ(composite_[0], PsdArgb(255, 11, 21, 31));

  // All three restricted: nothing is drawn by either path.
  channels[2].restricted = channels[3].restricted = 1;
  composite_.assign(kWidth, under);
  PsdBlendLayerNormalRanges(&doc_, &layer_, &rect_);
  PsdBlendLayerModeRanges(&doc_, &layer_, &rect_);
  EXPECT_EQ(composite_, std::vector<uint32_t>(kWidth, under));
}

TEST_F(BlendFixture, BlendingRangesSkipPixelsOutsideThem) {
  pixels_ = {PsdArgb(255, 10, 10, 10), PsdArgb(255, 240, 240, 240), PsdArgb(255, 10, 10, 10),
             PsdArgb(255, 10, 10, 10)};
  composite_ = {PsdArgb(255, 100, 100, 100), PsdArgb(255, 100, 100, 100), PsdArgb(255, 250, 250, 250), 0x00000000};
  // Source grey up to 0x80, destination grey up to 0xC0.
  SetRanges(0, 0x80FF, 0, 0xC0FF);
  PsdBlendLayerNormalRanges(&doc_, &layer_, &rect_);
  EXPECT_EQ(composite_[0], PsdArgb(255, 10, 10, 10));     // both inside; w = 254
  EXPECT_EQ(composite_[1], PsdArgb(255, 100, 100, 100));  // source too bright
  EXPECT_EQ(composite_[2], PsdArgb(255, 250, 250, 250));  // destination too bright
  EXPECT_EQ(composite_[3], PsdArgb(254, 10, 10, 10));     // over nothing: k = 256

  // A grey source range of zero width (black equal to white) draws nothing,
  // and never divides.
  composite_.assign(kWidth, 0x00FFFFFF);
  SetRanges(0, 0, 0, 0xFFFF);
  PsdBlendLayerNormalRanges(&doc_, &layer_, &rect_);
  PsdBlendLayerModeRanges(&doc_, &layer_, &rect_);
  EXPECT_EQ(composite_, std::vector<uint32_t>(kWidth, 0x00FFFFFF));
}

TEST_F(BlendFixture, ZeroWeightOverNothingLeavesThePixel) {
  layer_.opacity = 1;  // w = (1 x 255) >> 8 = 0
  SetRanges(0, 0xFFFF, 0, 0xFF00);
  pixels_.assign(kWidth, 0xFF112233);
  PsdBlendLayerNormalRanges(&doc_, &layer_, &rect_);
  EXPECT_EQ(composite_, std::vector<uint32_t>(kWidth, 0x00FFFFFF));
}

TEST_F(BlendFixture, RectanglesBeyondTheLayerOrDocumentAreClipped) {
  layer_.left = 2;  // the layer's 4 pixels now reach past the document
  layer_.right = 6;
  pixels_.assign(kWidth, 0xFF010203);
  PsdRect wide{-10, -10, 100, 100};
  PsdBlendLayerNormal(&doc_, &layer_, &wide);
  PsdBlendLayerModeRanges(&doc_, &layer_, &wide);
  EXPECT_EQ(composite_, (std::vector<uint32_t>{0x00FFFFFF, 0x00FFFFFF, 0xFF010203, 0xFF010203}));
}

}  // namespace
