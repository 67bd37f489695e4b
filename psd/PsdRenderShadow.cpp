#include "psd/PsdRenderShadow.h"

#include <algorithm>
#include <cstdlib>

#include "psd/PsdEffectCommon.h"
#include "psd/PsdEffectNoise.h"
#include "psd/PsdStatus.h"

int PsdRenderDropShadow(PsdDocument* doc, PsdDocumentLayer* layer, PsdLayerEffects* effects) {
  const PsdDropShadow& fx = effects->dropShadow;
  const int32_t size = PsdEffectSize(fx.size);
  const PsdEffectOffset o = PsdEffectAngleOffset(doc, fx.angle, fx.useGlobalAngle, fx.distance);
  const int32_t left = o.dx - size, top = o.dy - size;

  PsdOwnedBitmap shadow, knock;
  if (int s = shadow.Create(int64_t(layer->width) + 2 * size, int64_t(layer->height) + 2 * size)) return s;
  PsdEffectSteps steps;
  steps << PsdEffectShapeFill(&shadow, layer, fx.color, size, size)
        << PsdEffectApplyLayerMask(&shadow, layer, size, size);
  if (fx.layerKnocksOut) {
    // The shadow is drawn (dx, dy) away from the layer, so the layer's own
    // shape lies (-dx, -dy) from it in the shadow's bitmap.
    steps << knock.CopyOf(&shadow) << PsdBitmapShift(&knock, -o.dx, -o.dy, kPsdEmptyPixel);
  }
  steps << PsdEffectSpreadBlur(&shadow, size, fx.spread, true)
        << PsdBitmapApplyContour(&shadow, fx.contour, fx.antiAliased, true);
  if (fx.noise > 0)
    steps << PsdAddNoise(&shadow, fx.noise, int64_t(layer->left) + left, int64_t(layer->top) + top, doc);
  if (fx.layerKnocksOut) steps << PsdBitmapKnockOut(&shadow, &knock);
  if (steps.status) return steps.status;

  PsdEffectInstall(effects, 0, &shadow, left, top, fx.blendMode, fx.opacity);
  effects->renderPending[PsdEffect::DropShadow] = 0;
  return PsdStatus::Ok;
}

int PsdRenderInnerShadow(PsdDocument* doc, PsdDocumentLayer* layer, PsdLayerEffects* effects) {
  const PsdInnerShadow& fx = effects->innerShadow;
  const int32_t size = PsdEffectSize(fx.size);
  PsdEffectOffset o = PsdEffectAngleOffset(doc, fx.angle, fx.useGlobalAngle, fx.distance);
  // The bitmap grows by the offset on each side. Once the offset passes the
  // layer and the blur's reach, the whole layer lies in shadow and a longer
  // one changes nothing, so it is cut there.
  const int32_t reachX = int32_t(std::min<int64_t>(int64_t(layer->width) + 2 * size + 2, kPsdMaxEffectDistance));
  const int32_t reachY = int32_t(std::min<int64_t>(int64_t(layer->height) + 2 * size + 2, kPsdMaxEffectDistance));
  o.dx = std::clamp(o.dx, -reachX, reachX);
  o.dy = std::clamp(o.dy, -reachY, reachY);
  const int32_t ax = std::abs(o.dx), ay = std::abs(o.dy);
  const int32_t padX = ax + size, padY = ay + size;
  const int32_t left = o.dx - padX, top = o.dy - padY;
  const uint32_t color = fx.color | 0xFF000000;

  PsdOwnedBitmap shadow, knock;
  if (int s = shadow.Create(int64_t(layer->width) + 2 * padX, int64_t(layer->height) + 2 * padY)) return s;
  PsdEffectSteps steps;
  steps << PsdEffectShapeFill(&shadow, layer, color, padX, padY)
        << PsdEffectApplyLayerMask(&shadow, layer, padX, padY) << PsdBitmapInvertAlpha(&shadow);
  // K: everything outside the layer, at the layer's own place (-dx, -dy) in
  // this bitmap; it keeps the shadow inside the layer.
  steps << knock.CopyOf(&shadow) << PsdBitmapShift(&knock, -o.dx, -o.dy, color);
  steps << PsdEffectSpreadBlur(&shadow, size, fx.choke, false)
        << PsdBitmapApplyContour(&shadow, fx.contour, fx.antiAlias, false);
  if (fx.noise > 0)
    steps << PsdAddNoise(&shadow, fx.noise, int64_t(layer->left) + left, int64_t(layer->top) + top, doc);
  steps << PsdBitmapKnockOut(&shadow, &knock);
  if (steps.status) return steps.status;

  PsdEffectInstall(effects, 1, &shadow, left, top, fx.blendMode, fx.opacity);
  effects->renderPending[PsdEffect::InnerShadow] = 0;
  return PsdStatus::Ok;
}
