/*
 * Renders the bevel and emboss effect into effect slots 9 to 13. It first marks which slots the
 * style uses, then allocates and clears those bitmaps. It draws the shadow and highlight only for
 * the outer bevel, and then installs every used slot with its blend mode and opacity while
 * clearing the unused ones. All allocation and drawing status is checked before anything is
 * installed, so a failed call returns before any slot or the pending flag changes.
 */
#include "psd/PsdRenderBevel.h"

#include <algorithm>
#include <cmath>

#include "psd/PsdBlur.h"
#include "psd/PsdEffectCommon.h"
#include "psd/PsdStatus.h"

namespace {

constexpr int kFirstSlot = 9, kSlots = 5;
constexpr int kOuterShadow = 9, kOuterHighlight = 10, kInnerShadow = 11, kInnerHighlight = 12, kTexture = 13;

// Taking degrees % 360 first keeps the float product small for extreme values. A negative value
// stays negative, so -90 stays -90.
float Radians(int32_t degrees) { return float(degrees % 360) * 3.1415927f / 180.0f; }

}  // namespace

int PsdRenderBevel(PsdDocument* doc, PsdDocumentLayer* layer, PsdLayerEffects* effects) {
  const PsdBevel& fx = effects->bevel;
  const int32_t size = PsdEffectSize(fx.size);
  const int32_t angle = fx.useGlobalAngle ? doc->globalLightAngle : fx.angle;
  const int32_t altitude = fx.useGlobalAngle ? doc->globalLightAltitude : fx.altitude;
  // The light's reach on the plane: the size shortened by the altitude.
  const double reach = size * std::cos(double(Radians(altitude)));
  // The x offset is negated, so angle 0 with size 4 and altitude 0 gives dx = -4 and dy = 0, and
  // the shadow moves left.
  const int32_t dx = -int32_t(std::trunc(std::cos(double(Radians(angle))) * reach + 0.5));
  const int32_t dy = int32_t(std::trunc(std::sin(double(Radians(angle))) * reach + 0.5));

  // Slot n is stored at index n - kFirstSlot.
  bool used[kSlots] = {};
  if (fx.style == PsdBevelStyle::OuterBevel) {
    used[kOuterShadow - kFirstSlot] = used[kOuterHighlight - kFirstSlot] = true;
  } else if (fx.style == PsdBevelStyle::InnerBevel) {
    used[kInnerShadow - kFirstSlot] = used[kInnerHighlight - kFirstSlot] = true;
  } else {
    for (int i = kOuterShadow; i <= kInnerHighlight; ++i) used[i - kFirstSlot] = true;
  }
  used[kTexture - kFirstSlot] = fx.useTexture != 0;

  // Each side gets 2 * size of room for the blur and the shift, so a 16-wide layer with size 4
  // gets 16 + 16 = 32 columns.
  const int64_t w = int64_t(layer->width) + 4 * size, h = int64_t(layer->height) + 4 * size;
  const int32_t pad = 2 * size;
  PsdOwnedBitmap slot[kSlots], soft;
  PsdEffectSteps steps;
  for (int i = 0; i < kSlots; ++i) {
    if (!used[i]) continue;
    // The styles and the texture this renderer does not draw stay clear.
    steps << slot[i].Create(w, h) << PsdBitmapFill(&slot[i], kPsdEmptyPixel);
  }
  // This returns before any slot is installed, so a failed allocation leaves the effects
  // untouched.
  if (steps.status) return steps.status;

  if (fx.style == PsdBevelStyle::OuterBevel) {
    const PsdBitmap shape = PsdLayerBitmap(layer);
    PsdOwnedBitmap& shadow = slot[kOuterShadow - kFirstSlot];
    PsdOwnedBitmap& highlight = slot[kOuterHighlight - kFirstSlot];
    steps << soft.Create(w, h) << PsdEffectShapeFill(&soft, layer, fx.shadowColor, pad, pad)
          << PsdBlurAlpha(&soft, size);
    // The shadow is the blurred shape moved by (dx, dy). The highlight is the same bitmap
    // recoloured and moved the opposite way.
    steps << PsdBitmapCopy(&shadow, &soft) << PsdBitmapShift(&shadow, dx, dy, kPsdEmptyPixel);
    steps << PsdBitmapCopy(&highlight, &soft) << PsdBitmapSetColor(&highlight, fx.highlightColor)
          << PsdBitmapShift(&highlight, -dx, -dy, kPsdEmptyPixel);
    // Both sides lie outside the layer.
    steps << PsdBitmapPad(&soft, &shape, pad, pad) << PsdBitmapKnockOut(&shadow, &soft)
          << PsdBitmapKnockOut(&highlight, &soft);
    // The layer mask cuts both sides at the same pad offset. Only the highlight is passed through
    // the contour.
    steps << PsdEffectApplyLayerMask(&shadow, layer, pad, pad) << PsdEffectApplyLayerMask(&highlight, layer, pad, pad)
          << PsdBitmapApplyContour(&highlight, fx.contour, true, true);
  }
  if (steps.status) return steps.status;

  // textureDepth is a percent turned into 0..255, so 40 gives 102. The 64-bit product and the
  // clamp absorb negative values and INT32_MAX.
  const uint8_t textureOpacity = uint8_t(std::clamp<int64_t>(int64_t(fx.textureDepth) * 255 / 100, 0, 255));
  for (int i = 0; i < kSlots; ++i) {
    const int index = kFirstSlot + i;
    if (!used[i]) {
      // Clearing unused slots removes bitmaps left by an earlier render with another style.
      PsdEffectClearSlot(effects, index);
      continue;
    }
    const bool isShadow = index == kOuterShadow || index == kInnerShadow;
    const int32_t mode = index == kTexture ? int32_t(PsdBlendMode::Overlay)
                         : isShadow        ? fx.shadowBlendMode
                                           : fx.highlightBlendMode;
    const uint8_t opacity = index == kTexture ? textureOpacity : isShadow ? fx.shadowOpacity : fx.highlightOpacity;
    // Offsets of -pad put each slot's origin 2 * size left of and above the layer.
    PsdEffectInstall(effects, index, &slot[i], -pad, -pad, mode, opacity);
  }
  // The pending flag is cleared only once every slot has been handled.
  effects->renderPending[PsdEffect::Bevel] = 0;
  return PsdStatus::Ok;
}
