/*
 * Tests the blend-mode targets in four ways. Hand-worked channel values check each mode. An
 * exhaustive sweep checks that every separable mode's result stays in 0..255. The four HSL modes
 * are tried on primary and grey colours. The generator's first bytes are checked from state 0.
 */
#include "psd/PsdBlendModes.h"

#include <gtest/gtest.h>

#include "psd/PsdDocument.h"

namespace {

struct ChannelCase {
  int mode;
  int s, d;
  int expected;
};

// Expected values worked out by hand from each mode's integer formula.
TEST(PsdBlendModes, ChannelTargetsFollowTheIntegerFormulas) {
  using M = int;
  // Several entries hit guarded edges: ColorBurn with s 0, ColorDodge with s 255, and VividLight
  // and LinearLight with d 255 take their early returns instead of dividing. LinearDodge 200 + 100
  // shows the clamp at 255. Exclusion 255, 255 gives 2 because the shift floors the product.
  const ChannelCase cases[] = {
      {PsdBlendMode::Normal, 77, 200, 77},
      {PsdBlendMode::Darken, 100, 100, 100},
      {PsdBlendMode::Darken, 50, 200, 50},
      {PsdBlendMode::Multiply, 200, 100, 78},
      {PsdBlendMode::ColorBurn, 200, 100, 57},
      {PsdBlendMode::ColorBurn, 50, 100, 0},
      {PsdBlendMode::ColorBurn, 0, 250, 0},
      {PsdBlendMode::LinearBurn, 100, 100, 0},
      {PsdBlendMode::LinearBurn, 200, 100, 45},
      {PsdBlendMode::Lighten, 50, 200, 200},
      {PsdBlendMode::Screen, 100, 200, 222},
      {PsdBlendMode::ColorDodge, 255, 0, 255},
      {PsdBlendMode::ColorDodge, 100, 100, 165},
      {PsdBlendMode::ColorDodge, 250, 100, 255},
      {PsdBlendMode::LinearDodge, 200, 100, 255},
      {PsdBlendMode::LinearDodge, 50, 60, 110},
      {PsdBlendMode::Overlay, 200, 100, 156},
      {PsdBlendMode::Overlay, 100, 200, 189},
      {PsdBlendMode::SoftLight, 200, 100, 133},
      {PsdBlendMode::HardLight, 100, 200, 156},
      {PsdBlendMode::HardLight, 200, 100, 189},
      {PsdBlendMode::VividLight, 255, 0, 255},
      {PsdBlendMode::VividLight, 100, 100, 64},
      {PsdBlendMode::VividLight, 200, 100, 219},
      {PsdBlendMode::VividLight, 100, 255, 255},  // zero divisor saturates
      {PsdBlendMode::LinearLight, 0, 255, 255},
      {PsdBlendMode::LinearLight, 100, 100, 64},
      {PsdBlendMode::LinearLight, 200, 200, 255},
      {PsdBlendMode::PinLight, 100, 250, 200},
      {PsdBlendMode::PinLight, 200, 100, 144},
      {PsdBlendMode::HardMix, 128, 128, 255},
      {PsdBlendMode::HardMix, 100, 155, 0},
      {PsdBlendMode::Difference, 100, 250, 150},
      {PsdBlendMode::Exclusion, 100, 200, 144},
      {PsdBlendMode::Exclusion, 255, 255, 2},
  };
  for (const ChannelCase& c : cases) {
    EXPECT_EQ(PsdBlendChannel(static_cast<M>(c.mode), c.s, c.d), c.expected)
        << "mode " << c.mode << " s " << c.s << " d " << c.d;
  }
}

TEST(PsdBlendModes, EveryModeStaysInsideAByteOverAllInputs) {
  // Every integer mode value from Normal to Exclusion is swept, including any value that falls to
  // the default, with 65536 inputs each. ASSERT stops at the first result out of range instead of
  // logging thousands of failures.
  for (int mode = PsdBlendMode::Normal; mode <= PsdBlendMode::Exclusion; ++mode) {
    for (int s = 0; s < 256; ++s) {
      for (int d = 0; d < 256; ++d) {
        const int t = PsdBlendChannel(mode, s, d);
        ASSERT_GE(t, 0) << mode << " " << s << " " << d;
        ASSERT_LE(t, 255) << mode << " " << s << " " << d;
      }
    }
  }
}

// The expected triples come from the integer HSL round trip, which lands a step off the exact
// colour (1 instead of 0, 199 instead of 200). They must be worked out again if PsdRgbToHsl or
// PsdHslToRgb change.
TEST(PsdBlendModes, HslModesReplaceTheNamedComponents) {
  struct Case {
    int mode;
    int s[3], d[3];
    int expected[3];
  } cases[] = {
      // grey lightness 100 onto pure red: hue 0, saturation 255 kept.
      {PsdBlendMode::Luminosity, {100, 100, 100}, {255, 0, 0}, {199, 1, 1}},
      // a grey's saturation 0 turns red into its lightness grey.
      {PsdBlendMode::Saturation, {100, 100, 100}, {255, 0, 0}, {128, 128, 128}},
      // green's hue onto red (saturation 254, lightness 128 after the
      // integer conversion): m2 = 255, m1 = 1.
      {PsdBlendMode::Hue, {0, 255, 0}, {255, 0, 0}, {1, 255, 1}},
      {PsdBlendMode::Color, {0, 0, 255}, {128, 128, 128}, {1, 1, 255}},
  };
  for (const Case& c : cases) {
    int out[3];
    PsdBlendHsl(c.mode, c.s, c.d, out);
    EXPECT_EQ(out[0], c.expected[0]) << c.mode;
    EXPECT_EQ(out[1], c.expected[1]) << c.mode;
    EXPECT_EQ(out[2], c.expected[2]) << c.mode;
  }
}

// All five bytes come from one shared state, so they must be read in this order. The blend
// fixture's noise table depends on the first four being 38, 39, 246, 133.
TEST(PsdBlendModes, NoiseGeneratorStartsWithItsKnownBytes) {
  uint32_t state = 0;
  const uint8_t expected[] = {38, 39, 246, 133, 151};
  for (uint8_t e : expected) EXPECT_EQ(PsdNextNoiseByte(&state), e);
}

}  // namespace
