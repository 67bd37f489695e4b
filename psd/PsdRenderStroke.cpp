#include "psd/PsdRenderStroke.h"

#include <algorithm>

#include "psd/PsdEffectCommon.h"
#include "psd/PsdRenderGradient.h"
#include "psd/PsdRenderOverlay.h"
#include "psd/PsdScanConvert.h"
#include "psd/PsdStatus.h"

namespace {

// Draws the stroke's gradient into the padded bitmap q (the layer at
// (pad, pad)).
int DrawGradientFill(const PsdDocument* doc, const PsdDocumentLayer* layer, const PsdStroke& fx, int32_t pad,
                     PsdBitmap* q) {
  int64_t w, h, cx, cy;
  if (fx.align) {
    // The reference box is what the stroke covers.
    w = layer->width, h = layer->height;
    if (fx.position == PsdStrokePosition::Centre) w += pad, h += pad;
    else if (fx.position != PsdStrokePosition::Inside) w += 2 * pad, h += 2 * pad;
    const int64_t ox = std::clamp(fx.offsetX, -1000, 1000), oy = std::clamp(fx.offsetY, -1000, 1000);
    cx = ox * layer->width / 100 + q->width / 2 + ox * w / 100;
    cy = oy * layer->height / 100 + q->height / 2 + oy * h / 100;
  } else {
    PsdGradientOverlayCentre(doc, layer, false, fx.offsetX, fx.offsetY, &w, &h, &cx, &cy);
  }
  return PsdDrawGradientShape(q, &fx.gradient, fx.reverse != 0, fx.gradientType, fx.angle, fx.gradientScale, w, h,
                              cx, cy);
}

}  // namespace

int PsdRenderStroke(PsdDocument* doc, PsdDocumentLayer* layer, PsdLayerEffects* effects) {
  const PsdStroke& fx = effects->stroke;
  const int32_t size = PsdEffectSize(fx.size);
  const int64_t w = int64_t(layer->width) + 2 * size, h = int64_t(layer->height) + 2 * size;
  const PsdBitmap shape = PsdLayerBitmap(layer);
  PsdOwnedBitmap stroke, q;
  if (int s = stroke.Create(w, h)) return s;
  PsdEffectSteps steps;
  steps << PsdBitmapFill(&stroke, kPsdEmptyPixel) << q.Create(w, h) << PsdBitmapPad(&q, &shape, size, size);
  if (steps.status) return steps.status;

  // The outline is centred on the shape's edge; outside and inside strokes
  // draw it twice as wide and keep only the half on their side.
  if (fx.position == PsdStrokePosition::Centre) {
    PsdStrokeOutline(&stroke, &q, size);
  } else {
    PsdStrokeOutline(&stroke, &q, 2 * size);
    steps << PsdBitmapHardenAlpha(&q, true);
    if (fx.position == PsdStrokePosition::Inside) steps << PsdBitmapInvertAlpha(&q);
    steps << PsdBitmapKnockOut(&stroke, &q);
  }

  // Where the layer is partly transparent the stroke shows through it.
  steps << PsdBitmapPad(&q, &shape, size, size) << PsdEffectApplyLayerMask(&q, layer, size, size)
        << PsdBitmapInvertCoveredAlpha(&q) << PsdBitmapComposite(&stroke, &q);

  if (fx.fillType == PsdStrokeFill::Gradient) {
    steps << DrawGradientFill(doc, layer, fx, size, &q) << PsdBitmapCopyColor(&stroke, &q);
  } else if (fx.fillType == PsdStrokeFill::Pattern) {
    // Without the pattern the stroke keeps the layer's colours.
    if (const PsdPattern* pattern = PsdFindPattern(doc, fx.pattern.identifier)) {
      const int64_t px = int64_t(size) + fx.phaseX, py = int64_t(size) + fx.phaseY;
      steps << PsdTilePattern(&q, pattern, fx.patternScale, px, py);
    }
    steps << PsdBitmapCopyColor(&stroke, &q);
  } else {
    steps << PsdBitmapSetColor(&stroke, fx.color);
  }
  if (steps.status) return steps.status;
  PsdEffectInstall(effects, 8, &stroke, -size, -size, fx.blendMode, fx.opacity);
  effects->renderPending[PsdEffect::Stroke] = 0;
  return PsdStatus::Ok;
}
