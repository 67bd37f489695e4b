#pragma once
// What the layer-effect renderers share: bounds on the settings a file can
// hold, the light-angle offset, the layer's shape in an effect colour, the
// layer mask moved into an effect bitmap, bitmaps that free themselves, and
// installing a finished bitmap in a render slot.
//
// Every renderer draws into bitmaps of its own and installs them in their
// slots only when the whole render succeeded: a failed render (out of
// memory) leaves the slot with the bitmap of the last good render.

#include <cstdint>

#include "psd/PsdBitmap.h"
#include "psd/PsdDocument.h"
#include "psd/PsdLayerEffects.h"
#include "psd/PsdPattern.h"

// Sizes (blur size, stroke and bevel size) above this are drawn at it: the
// bitmaps grow with the size on each side, and a file may claim any value.
constexpr int32_t kPsdMaxEffectSize = 250;
// Distances (shadow and satin offsets) are bounded to this.
constexpr int32_t kPsdMaxEffectDistance = 30000;
// Effect bitmaps of more pixels than this are refused as out of memory: a
// 30000 x 30000 document with the largest effect margin stays below it.
constexpr int64_t kPsdMaxEffectPixels = int64_t(1) << 30;
// The pixels that the effect bitmaps of one document's layers may hold
// together (1 GiB of ARGB); a render that would pass it is refused.
constexpr int64_t kPsdEffectPixelBudget = int64_t(1) << 28;
// Pattern and gradient scales in percent are bounded to 1..this.
constexpr int32_t kPsdMaxEffectScale = 1000;

// size clamped to 0..kPsdMaxEffectSize.
int32_t PsdEffectSize(int32_t size);
// A percentage setting (spread, choke, noise, jitter) clamped to 0..100.
int32_t PsdEffectPercent(int32_t value);
// A scale in percent clamped to 1..kPsdMaxEffectScale.
int32_t PsdEffectScale(int32_t value);

// The offset of an effect lit from `angle` degrees (the document's global
// light angle when useGlobalAngle is set) at `distance` pixels (bounded):
// dx = -trunc(cos t x distance + 0.5), dy = trunc(sin t x distance + 0.5).
struct PsdEffectOffset {
  int32_t dx, dy;
};
PsdEffectOffset PsdEffectAngleOffset(const PsdDocument* doc, int32_t angle, bool useGlobalAngle,
                                     int32_t distance);

// A bitmap that owns its pixels and frees them when it goes out of scope.
class PsdOwnedBitmap : public PsdBitmap {
 public:
  PsdOwnedBitmap() : PsdBitmap{} {}
  ~PsdOwnedBitmap() { PsdBitmapFree(this); }
  PsdOwnedBitmap(const PsdOwnedBitmap&) = delete;
  PsdOwnedBitmap& operator=(const PsdOwnedBitmap&) = delete;

  // Allocates width x height pixels (not cleared), freeing what it held.
  // Sizes are taken in 64 bits: one that does not fit a bitmap or holds
  // more than kPsdMaxEffectPixels answers OutOfMemory, one below 1
  // NullBitmap.
  int Create(int64_t width, int64_t height);
  // A new bitmap holding a copy of src.
  int CopyOf(const PsdBitmap* src);
  // Hands the pixels over to the caller; the object is empty afterwards.
  uint32_t* Release();
};

// A view of the layer's ARGB pixels (null pixels when it has none).
PsdBitmap PsdLayerBitmap(const PsdDocumentLayer* layer);

// The layer's alpha in `color` (its red, green and blue), the layer placed
// at (padX, padY) of a bitmap 2 padX wider and 2 padY higher than the
// layer; the rest transparent.
int PsdEffectShapeFill(PsdBitmap* bitmap, const PsdDocumentLayer* layer, uint32_t color, int32_t padX,
                       int32_t padY);

// Multiplies the bitmap's alpha by the layer's mask when the mask is enabled
// and does something (a plane, or a default colour other than 255); the
// layer's top-left lies at (padX, padY) of the bitmap.
int PsdEffectApplyLayerMask(PsdBitmap* bitmap, const PsdDocumentLayer* layer, int32_t padX, int32_t padY);

// Installs a finished bitmap in a slot (taking its pixels, freeing the
// slot's old ones) at (left, top) relative to the layer, with the effect's
// blend mode (an unknown mode blends as normal) and opacity.
void PsdEffectInstall(PsdLayerEffects* effects, int slot, PsdOwnedBitmap* bitmap, int32_t left, int32_t top,
                      int32_t blendMode, uint8_t opacity);
// Empties a slot: no bitmap, opacity 0.
void PsdEffectClearSlot(PsdLayerEffects* effects, int slot);

// Blurs by c = size x intensity % (spread or choke, clamped to 0..100),
// hardening the result (psd/PsdBitmap.h, with or without the edge ramp),
// then by the rest of the size: a larger intensity gives a harder edge.
int PsdEffectSpreadBlur(PsdBitmap* bitmap, int32_t size, int32_t intensity, bool ramp);

// Runs the steps of one render in order and keeps the first failure:
//   PsdEffectSteps steps; steps << StepA(...) << StepB(...);
// Later steps still run (on bitmaps that stay valid), their answers are
// ignored once one has failed.
struct PsdEffectSteps {
  int status = 0;
  PsdEffectSteps& operator<<(int s) {
    if (status == 0) status = s;
    return *this;
  }
};

// The first pattern of the document with this identifier, or null.
const PsdPattern* PsdFindPattern(const PsdDocument* doc, const char* identifier);
