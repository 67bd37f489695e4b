#include "psd/PsdRenderGradient.h"

#include <algorithm>
#include <cmath>

#include "psd/PsdEffectCommon.h"
#include "psd/PsdFixedPoint.h"
#include "psd/PsdGradientRender.h"
#include "psd/PsdStatus.h"

namespace {

// Coordinates handed to the shapes stay far inside 32 bits; a centre or
// radius this far off draws the same as the gradient's end colours.
constexpr int64_t kFar = int64_t(1) << 28;

int32_t Near(int64_t v) { return int32_t(std::clamp(v, -kFar, kFar)); }

// Offsets in percent beyond this move the centre out of any bitmap anyway.
int32_t OffsetPercent(int32_t v) { return std::clamp(v, -1000, 1000); }

}  // namespace

int PsdDrawGradientShape(PsdBitmap* bitmap, const PsdGradient* gradient, bool reverse, int32_t type,
                         int32_t angle, int32_t scale, int64_t boxWidth, int64_t boxHeight, int64_t centreX,
                         int64_t centreY) {
  const int64_t w = std::max<int64_t>(boxWidth, 1), h = std::max<int64_t>(boxHeight, 1);
  const int32_t diag = int32_t(std::trunc(std::atan(float(h) / float(w)) * 180.0 / 3.1415927 + 0.5));
  const int64_t s = PsdEffectScale(scale);
  const int64_t hw = (s * w + 100) / 200, hh = (s * h + 100) / 200;

  // The angle folded into 0..90 degrees with the signs of its quadrant.
  const int32_t a = ((angle % 360) + 360) % 360;
  int32_t theta = a, sx = 1, sy = 1;
  if (a >= 90 && a < 180) theta = 180 - a, sx = -1;
  else if (a >= 180 && a < 270) theta = a - 180, sx = -1, sy = -1;
  else if (a >= 270) theta = 360 - a, sy = -1;
  // The half extent reaches the box's side (rx = hw) or its top (ry = hh),
  // whichever the direction meets first. Straight up or down (theta 90)
  // always meets the top, which keeps ry finite for very tall boxes.
  int64_t rx, ry;
  if (diag < theta || theta == 90) {
    const double v = theta > 45 ? 45.0 / (90 - theta) : theta / 45.0;
    ry = hh;
    rx = theta == 90 ? 0 : int64_t(std::trunc(double(ry) / v + 0.5));
  } else {
    const double v = theta > 45 ? 45.0 / (90 - theta) : theta / 45.0;
    rx = hw;
    ry = int64_t(std::trunc(double(rx) * v + 0.5));
  }
  rx = std::min(rx, kFar);
  ry = std::min(ry, kFar);
  const int64_t radius = int64_t(std::trunc(PsdFastSqrt(float(rx * rx + ry * ry)) + 0.5f));
  rx *= sx;
  ry *= sy;
  const int32_t cx = Near(centreX), cy = Near(centreY);
  switch (type) {
    case PsdGradientType::Radial:
      return PsdGradientRadial(bitmap, gradient, reverse, cx, cy, Near(radius));
    case PsdGradientType::Angle:
      return PsdGradientAngle(bitmap, gradient, reverse, cx, cy, a);
    case PsdGradientType::Reflected:
      return PsdGradientReflected(bitmap, gradient, reverse, Near(centreX - rx), Near(centreY + ry),
                                  Near(centreX + rx), Near(centreY - ry));
    case PsdGradientType::Diamond:
      return PsdGradientDiamond(bitmap, gradient, reverse, cx, cy, Near(radius), a);
    default:
      return PsdGradientLinear(bitmap, gradient, reverse, Near(centreX - rx), Near(centreY + ry),
                               Near(centreX + rx), Near(centreY - ry));
  }
}

void PsdGradientOverlayCentre(const PsdDocument* doc, const PsdDocumentLayer* layer, bool align,
                              int32_t offsetX, int32_t offsetY, int64_t* boxWidth, int64_t* boxHeight,
                              int64_t* centreX, int64_t* centreY) {
  const int64_t ox = OffsetPercent(offsetX), oy = OffsetPercent(offsetY);
  if (align) {
    const int64_t w = layer->width, h = layer->height;
    *boxWidth = w;
    *boxHeight = h;
    *centreX = w * ox / 100 + w / 2;
    *centreY = h * oy / 100 + h / 2;
  } else {
    const int64_t w = doc->width, h = doc->height;
    *boxWidth = w;
    *boxHeight = h;
    *centreX = ox * w / 100 + w / 2 - layer->left;
    *centreY = h * oy / 100 + h / 2 - layer->top;
  }
}

int PsdRenderGradientOverlay(PsdDocument* doc, PsdDocumentLayer* layer, PsdLayerEffects* effects) {
  const PsdGradientOverlay& fx = effects->gradientOverlay;
  int64_t w, h, cx, cy;
  PsdGradientOverlayCentre(doc, layer, fx.align != 0, fx.offsetX, fx.offsetY, &w, &h, &cx, &cy);
  PsdOwnedBitmap overlay;
  if (int s = overlay.Create(layer->width, layer->height)) return s;
  const PsdBitmap shape = PsdLayerBitmap(layer);
  PsdEffectSteps steps;
  steps << PsdDrawGradientShape(&overlay, &fx.gradient, fx.reverse != 0, fx.type, fx.angle, fx.scale, w, h, cx, cy)
        << PsdBitmapMultiplyAlpha(&overlay, &shape) << PsdEffectApplyLayerMask(&overlay, layer, 0, 0);
  if (steps.status) return steps.status;
  PsdEffectInstall(effects, 6, &overlay, 0, 0, fx.blendMode, fx.opacity);
  effects->renderPending[PsdEffect::GradientOverlay] = 0;
  return PsdStatus::Ok;
}
