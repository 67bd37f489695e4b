/*
 * Clamps effect settings, turns a light angle and distance into a pixel offset, and builds the
 * bitmaps that effect renderers draw into. A renderer typically gets a PsdOwnedBitmap from Create
 * or CopyOf, puts the layer's shape into it with PsdEffectShapeFill, multiplies in the layer mask
 * with PsdEffectApplyLayerMask, and softens it with PsdEffectSpreadBlur. PsdEffectInstall then
 * takes the pixels through Release into a slot of PsdLayerEffects. Both installing and clearing a
 * slot release the slot's old pixels with std::free.
 */
#include "psd/PsdEffectCommon.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "psd/PsdBlur.h"
#include "psd/PsdStatus.h"

int32_t PsdEffectSize(int32_t size) { return std::clamp(size, 0, kPsdMaxEffectSize); }

int32_t PsdEffectPercent(int32_t value) { return std::clamp(value, 0, 100); }

int32_t PsdEffectScale(int32_t value) { return std::clamp(value, 1, kPsdMaxEffectScale); }

PsdEffectOffset PsdEffectAngleOffset(const PsdDocument* doc, int32_t angle, bool useGlobalAngle,
                                     int32_t distance) {
  // The global angle is used only when a document is given; otherwise the effect's own angle
  // applies.
  const int32_t theta = useGlobalAngle && doc ? doc->globalLightAngle : angle;
  // The angle is reduced first so that its float form keeps its precision;
  // cos and sin of the reduced angle are the same.
  const float t = float(theta % 360) * 3.1415927f / 180.0f;
  const double d = std::clamp(distance, -kPsdMaxEffectDistance, kPsdMaxEffectDistance);
  return PsdEffectOffset{-int32_t(std::trunc(std::cos(double(t)) * d + 0.5)),
                         int32_t(std::trunc(std::sin(double(t)) * d + 0.5))};
}

int PsdOwnedBitmap::Create(int64_t width, int64_t height) {
  // The old pixels are freed before the size is checked, so a refused size still leaves the object
  // empty.
  PsdBitmapFree(this);
  if (width < 1 || height < 1) return PsdStatus::NullBitmap;
  // Both sides are at most INT32_MAX here, so the 64-bit product cannot overflow. 32768 x 32768 is
  // exactly the limit and is accepted.
  if (width > INT32_MAX || height > INT32_MAX || width * height > kPsdMaxEffectPixels)
    return PsdStatus::OutOfMemory;
  return PsdBitmapCreate(this, int32_t(width), int32_t(height));
}

int PsdOwnedBitmap::CopyOf(const PsdBitmap* src) {
  if (!src || !src->pixels) return PsdStatus::NullBitmap;
  if (int s = Create(src->width, src->height)) return s;
  return PsdBitmapCopy(this, src);
}

uint32_t* PsdOwnedBitmap::Release() {
  uint32_t* p = pixels;
  pixels = nullptr;
  width = height = 0;
  return p;
}

PsdBitmap PsdLayerBitmap(const PsdDocumentLayer* layer) {
  return PsdBitmap{layer->argb, layer->width, layer->height};
}

int PsdEffectShapeFill(PsdBitmap* bitmap, const PsdDocumentLayer* layer, uint32_t color, int32_t padX,
                       int32_t padY) {
  const PsdBitmap shape = PsdLayerBitmap(layer);
  // With padding, the shape is padded into the larger bitmap and then recoloured. Without padding,
  // the whole bitmap is filled with the colour and then takes its alpha from the shape.
  if (padX > 0 || padY > 0) {
    if (int s = PsdBitmapPad(bitmap, &shape, padX, padY)) return s;
    return PsdBitmapSetColor(bitmap, color);
  }
  if (int s = PsdBitmapFill(bitmap, color)) return s;
  return PsdBitmapCopyAlpha(bitmap, &shape);
}

int PsdEffectApplyLayerMask(PsdBitmap* bitmap, const PsdDocumentLayer* layer, int32_t padX, int32_t padY) {
  const PsdDocumentLayer::Mask& m = layer->mask;
  // A disabled mask, or one with no plane and a default of 255, leaves alpha unchanged, so the
  // bitmap is left as it is.
  if (m.disabled || (m.defaultColor == 255 && !m.plane)) return PsdStatus::Ok;
  // The bounds move into the bitmap's coordinates; values a file could push
  // past 32 bits are clamped (they lie far outside any bitmap either way).
  auto move = [](int32_t v, int32_t layerEdge, int32_t pad) {
    // Example: a mask left of 5, a layer left of 10 and a pad of 3 move to 5 - 10 + 3 = -2.
    return int32_t(std::clamp<int64_t>(int64_t(v) - layerEdge + pad, INT32_MIN / 2, INT32_MAX / 2));
  };
  PsdMask moved = m;
  moved.left = move(m.left, layer->left, padX);
  moved.right = move(m.right, layer->left, padX);
  moved.top = move(m.top, layer->top, padY);
  moved.bottom = move(m.bottom, layer->top, padY);
  return PsdBitmapApplyMask(bitmap, &moved);
}

void PsdEffectInstall(PsdLayerEffects* effects, int slot, PsdOwnedBitmap* bitmap, int32_t left, int32_t top,
                      int32_t blendMode, uint8_t opacity) {
  PsdEffectSlot& s = effects->slots[slot];
  std::free(s.bitmap);
  s.width = bitmap->width;
  s.height = bitmap->height;
  s.bitmap = bitmap->Release();
  s.left = left;
  s.top = top;
  // The right and bottom edges are exclusive: left plus width.
  s.right = left + s.width;
  s.bottom = top + s.height;
  // Any mode outside the Normal..PassThrough range is stored as Normal.
  s.blendMode = blendMode >= PsdBlendMode::Normal && blendMode <= PsdBlendMode::PassThrough
                    ? blendMode
                    : int32_t(PsdBlendMode::Normal);
  s.opacity = opacity;
}

void PsdEffectClearSlot(PsdLayerEffects* effects, int slot) {
  PsdEffectSlot& s = effects->slots[slot];
  std::free(s.bitmap);
  s = PsdEffectSlot{};
}

int PsdEffectSpreadBlur(PsdBitmap* bitmap, int32_t size, int32_t intensity, bool ramp) {
  // The rounded share of size. Size 10 at intensity 50 gives c = 5: blur 5, harden, then blur the
  // other 5. Intensity 100 gives c = 10 with no second blur. Intensity 0 gives one plain blur of
  // 10.
  const int32_t c = (size * PsdEffectPercent(intensity) + 50) / 100;
  if (c > 0) {
    if (int s = PsdBlurAlpha(bitmap, c)) return s;
    if (int s = PsdBitmapHardenAlpha(bitmap, ramp)) return s;
  }
  if (size != c) return PsdBlurAlpha(bitmap, size - c);
  return PsdStatus::Ok;
}

const PsdPattern* PsdFindPattern(const PsdDocument* doc, const char* identifier) {
  if (!doc || !doc->patterns || !identifier) return nullptr;
  for (int32_t i = 0; i < doc->patternCount; ++i) {
    // The comparison is bounded by the field's size, so an identifier that fills the field without
    // a terminator still matches.
    if (std::strncmp(doc->patterns[i].identifier, identifier, sizeof doc->patterns[i].identifier) == 0)
      return &doc->patterns[i];
  }
  return nullptr;
}
