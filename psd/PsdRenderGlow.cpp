#include "psd/PsdRenderGlow.h"

#include <algorithm>

#include "psd/PsdEffectCommon.h"
#include "psd/PsdEffectNoise.h"
#include "psd/PsdGradientRender.h"
#include "psd/PsdStatus.h"

namespace {

// What the two glows read alike.
struct GlowSettings {
  int32_t blendMode;
  uint8_t opacity;
  int32_t noise;
  bool useGradient;
  uint32_t color;
  const PsdGradient* gradient;
  int32_t technique;
  int32_t intensity;  // spread or choke
  int32_t size;
  const uint8_t* contour;
  bool antiAlias;
  int32_t range;
  int32_t jitter;
};

template <typename Glow>
GlowSettings SettingsOf(const Glow& g, int32_t intensity) {
  return GlowSettings{g.blendMode, g.opacity, g.noise,      g.useGradient != 0, g.color,
                      &g.gradient, g.technique, intensity, g.size, g.contour,
                      g.antiAlias != 0, g.range, g.jitter};
}

constexpr int32_t kPrecise = 1;

// The outer glow works with the edge ramp and keeps what lies outside the
// layer; the inner glow works on the inverted shape without the ramp and
// keeps what lies inside. fromCentre: an inner glow that starts at the
// centre of the shape rather than at its edge.
int RenderGlow(PsdDocument* doc, PsdDocumentLayer* layer, PsdLayerEffects* effects, int slot,
               const GlowSettings& g, bool inner, bool fromCentre) {
  const int32_t size = PsdEffectSize(g.size);
  const bool ramp = !inner;
  PsdOwnedBitmap glow, knock;
  if (int s = glow.Create(int64_t(layer->width) + 2 * size, int64_t(layer->height) + 2 * size)) return s;
  PsdEffectSteps steps;
  steps << PsdEffectShapeFill(&glow, layer, g.color, size, size) << PsdEffectApplyLayerMask(&glow, layer, size, size);
  if (inner) steps << PsdBitmapInvertAlpha(&glow);
  steps << knock.CopyOf(&glow);
  if (g.technique == kPrecise) steps << PsdBitmapHardenAlpha(&glow, ramp);
  steps << PsdEffectSpreadBlur(&glow, size, g.intensity, ramp)
        << PsdBitmapScaleAlpha(&glow, std::clamp(g.range, 1, 100));
  if (fromCentre) steps << PsdBitmapInvertAlpha(&glow);
  steps << PsdBitmapApplyContour(&glow, g.contour, g.antiAlias, ramp);
  const int64_t x = int64_t(layer->left) - size, y = int64_t(layer->top) - size;
  if (g.noise > 0) steps << PsdAddNoise(&glow, g.noise, x, y, doc);
  if (g.useGradient) {
    uint32_t table[256];
    PsdGradientTable(g.gradient, table, 256, false);
    steps << PsdApplyGlowGradient(&glow, table, ramp, PsdEffectPercent(g.jitter), x, y, doc);
  }
  steps << PsdBitmapKnockOut(&glow, &knock);
  if (steps.status) return steps.status;
  PsdEffectInstall(effects, slot, &glow, -size, -size, g.blendMode, g.opacity);
  return PsdStatus::Ok;
}

}  // namespace

int PsdRenderOuterGlow(PsdDocument* doc, PsdDocumentLayer* layer, PsdLayerEffects* effects) {
  const PsdOuterGlow& fx = effects->outerGlow;
  if (int s = RenderGlow(doc, layer, effects, 2, SettingsOf(fx, fx.spread), false, false)) return s;
  effects->renderPending[PsdEffect::OuterGlow] = 0;
  return PsdStatus::Ok;
}

int PsdRenderInnerGlow(PsdDocument* doc, PsdDocumentLayer* layer, PsdLayerEffects* effects) {
  const PsdInnerGlow& fx = effects->innerGlow;
  if (int s = RenderGlow(doc, layer, effects, 3, SettingsOf(fx, fx.choke), true, fx.source == 0)) return s;
  effects->renderPending[PsdEffect::InnerGlow] = 0;
  return PsdStatus::Ok;
}
