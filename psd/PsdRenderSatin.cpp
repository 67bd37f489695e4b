/*
 * Draws the satin effect into slot 4. PsdRenderSatin pads its bitmaps by the effect size on every
 * side. It builds the coloured shape (soft), takes an inverted-alpha copy of it (outside), applies
 * the layer mask, and copies the result as the satin colour. It then blurs and contours soft to
 * serve as the mix source. PsdSatinMix scales the satin's alpha by the difference between soft's
 * alphas at two opposite offsets, and the outside copy then knocks out anything beyond the shape.
 */
#include "psd/PsdRenderSatin.h"

#include <cstdlib>

#include "psd/PsdBlur.h"
#include "psd/PsdEffectCommon.h"
#include "psd/PsdStatus.h"

int PsdSatinMix(PsdBitmap* target, const PsdBitmap* source, bool invert, int32_t dx, int32_t dy) {
  if (!target || !target->pixels || !source || !source->pixels) return PsdStatus::NullBitmap;
  if (target->width != source->width || target->height != source->height) return PsdStatus::BitmapSizeMismatch;
  const int32_t w = target->width, h = target->height;
  // The 64-bit abs also handles INT32_MIN. An offset reaching the width or height returns Ok
  // without touching the target.
  if (int64_t(std::abs(int64_t(dx))) >= w || int64_t(std::abs(int64_t(dy))) >= h) return PsdStatus::Ok;
  auto alphaAt = [source, w, h](int64_t x, int64_t y) -> int32_t {
    if (x < 0 || y < 0 || x >= w || y >= h) return 0;
    return int32_t(source->pixels[y * w + x] >> 24);
  };
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* row = target->pixels + int64_t(y) * w;
    for (int32_t x = 0; x < w; ++x) {
      const int32_t a = alphaAt(int64_t(x) - dx, int64_t(y) - dy);
      const int32_t b = alphaAt(int64_t(x) + dx, int64_t(y) + dy);
      const uint32_t o = uint32_t(std::abs(a - b));
      // Worked: target alpha 255 with o = 100 gives 25500 >> 8 = 99. With invert, 155 gives 154.
      const uint32_t alpha = ((row[x] >> 24) * (invert ? 255 - o : o)) >> 8;
      row[x] = (row[x] & 0x00FFFFFF) | (alpha << 24);
    }
  }
  return PsdStatus::Ok;
}

int PsdRenderSatin(PsdDocument* doc, PsdDocumentLayer* layer, PsdLayerEffects* effects) {
  const PsdSatin& fx = effects->satin;
  const int32_t size = PsdEffectSize(fx.size);
  // The padding of size on each side gives the blur room to spread past the shape's edges.
  const int64_t w = int64_t(layer->width) + 2 * size, h = int64_t(layer->height) + 2 * size;
  PsdOwnedBitmap satin, soft, outside;
  if (int s = satin.Create(w, h)) return s;
  PsdEffectSteps steps;
  steps << soft.Create(w, h) << PsdEffectShapeFill(&soft, layer, fx.color, size, size);
  // The outside copy is taken before the mask and the blur, so it holds the complement of the
  // unmasked, sharp shape.
  steps << outside.CopyOf(&soft) << PsdBitmapInvertAlpha(&outside);
  // The satin gets the masked shape before the blur, so its colour and sharp edge come from the
  // unblurred copy.
  steps << PsdEffectApplyLayerMask(&soft, layer, size, size) << PsdBitmapCopy(&satin, &soft);
  steps << PsdBlurAlpha(&soft, size) << PsdBitmapApplyContour(&soft, fx.contour, fx.antiAlias, false);
  // The satin's angle is always its own, never the global light.
  const PsdEffectOffset o = PsdEffectAngleOffset(doc, fx.angle, false, fx.distance);
  steps << PsdSatinMix(&satin, &soft, fx.invert != 0, o.dx, o.dy) << PsdBitmapKnockOut(&satin, &outside);
  if (steps.status) return steps.status;
  // The offset of -size puts the padded bitmap's shape back over the layer.
  PsdEffectInstall(effects, 4, &satin, -size, -size, fx.blendMode, fx.opacity);
  effects->renderPending[PsdEffect::Satin] = 0;
  return PsdStatus::Ok;
}
