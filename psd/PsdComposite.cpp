/*
 * Flattens a document's layers into its composite buffer over a rectangle. PsdBlendRect creates
 * the dissolve noise table and the buffer on first use, clips the requested rectangle to the
 * document and clears it. It then walks the layers in array order from the bottom, running for
 * each shown layer its adjustment, its under-effects, its own pixels and its over-effects.
 * doc->dissolveNoise and doc->compositeBuffer persist between calls and are sized by the
 * document's width times height.
 */
#include "psd/PsdComposite.h"

#include <cstdlib>

#include "psd/PsdAdjustmentRender.h"
#include "psd/PsdBitmap.h"
#include "psd/PsdBlendLayer.h"
#include "psd/PsdBlendModes.h"
#include "psd/PsdColor.h"
#include "psd/PsdEffectsRender.h"
#include "psd/PsdStatus.h"

namespace {

int64_t PixelCount(const PsdDocument* doc) {
  return static_cast<int64_t>(doc->width) * static_cast<int64_t>(doc->height);
}

// A layer counts as shown when it and its direct parent, if any, are visible with nonzero opacity;
// ancestors above that parent are not checked.
bool IsShown(const PsdDocumentLayer* layer) {
  if (!layer->visible || layer->opacity == 0) return false;
  const PsdDocumentLayer* parent = layer->parent;
  return !parent || (parent->visible && parent->opacity != 0);
}

// The layer's own pixels over the blend rectangle. False when its mask
// hides the whole rectangle, in which case nothing of the layer (not even
// its over-effects) is drawn.
bool BlendOwnPixels(PsdDocument* doc, PsdDocumentLayer* layer, const PsdRect* rect) {
  // These cases answer true, so the layer's over-effects still draw: no pixels, zero fill opacity,
  // an empty layer, or bounds that miss the rectangle.
  if (!layer->argb || layer->fillOpacity == 0 || layer->width <= 0 || layer->height <= 0) return true;
  PsdRect bounds{layer->left, layer->top, layer->left + layer->width, layer->top + layer->height};
  PsdRect clip;
  if (!PsdRectIntersect(&bounds, rect, &clip)) return true;
  const PsdDocumentLayer::Mask& mask = layer->mask;
  // Only an enabled mask whose outside is hidden (default colour 0) restricts the layer to the
  // mask's rectangle.
  if (!mask.disabled && mask.plane && mask.defaultColor == 0) {
    PsdRect maskRect{mask.left, mask.top, mask.right, mask.bottom};
    if (!PsdRectIntersect(&clip, &maskRect, &clip)) return false;
  }
  PsdBlendLayerPixels(doc, layer, &clip);
  return true;
}

}  // namespace

int PsdMakeDissolveNoise(PsdDocument* doc) {
  if (!doc) return PsdStatus::NullDocument;
  const int64_t count = PixelCount(doc);
  if (count <= 0) return PsdStatus::OutOfMemory;
  // An existing table is reused and refilled, not reallocated.
  if (!doc->dissolveNoise) {
    doc->dissolveNoise = static_cast<uint8_t*>(malloc(static_cast<size_t>(count)));
    if (!doc->dissolveNoise) return PsdStatus::OutOfMemory;
  }
  // Restarting at state 0 on every call makes the table's bytes depend only on the pixel count.
  uint32_t state = 0;
  for (int64_t i = 0; i < count; ++i) doc->dissolveNoise[i] = PsdNextNoiseByte(&state);
  return PsdStatus::Ok;
}

void PsdClearBlendRect(PsdDocument* doc, const PsdRect* rect) {
  if (!doc || !rect || !doc->compositeBuffer) return;
  PsdRect docRect{0, 0, doc->width, doc->height};
  PsdRect r;
  if (!PsdRectIntersect(rect, &docRect, &r)) return;
  for (int32_t y = r.top; y < r.bottom; ++y) {
    PsdFillArgb(doc->compositeBuffer + static_cast<int64_t>(y) * doc->width + r.left, kPsdEmptyPixel,
                r.right - r.left);
  }
}

int PsdBlendRect(PsdDocument* doc, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!doc) return PsdStatus::NullDocument;
  // A document without pixels has nothing any rectangle could meet.
  if (doc->width <= 0 || doc->height <= 0) return PsdStatus::EmptyRect;
  // The noise is created before the rectangle is checked, so an EmptyRect answer may still leave a
  // new table behind.
  if (!doc->dissolveNoise) {
    const int status = PsdMakeDissolveNoise(doc);
    if (status != PsdStatus::Ok) return status;
  }
  // Computed in 64 bits so that a rectangle reaching past INT32_MAX clips
  // instead of wrapping.
  const int64_t right = static_cast<int64_t>(x) + width;
  const int64_t bottom = static_cast<int64_t>(y) + height;
  PsdRect asked{x, y, static_cast<int32_t>(right > INT32_MAX ? INT32_MAX : right),
                static_cast<int32_t>(bottom > INT32_MAX ? INT32_MAX : bottom)};
  PsdRect docRect{0, 0, doc->width, doc->height};
  PsdRect rect;
  if (width <= 0 || height <= 0 || !PsdRectIntersect(&asked, &docRect, &rect)) return PsdStatus::EmptyRect;
  if (!doc->compositeBuffer) {
    const int64_t count = PixelCount(doc);
    doc->compositeBuffer = static_cast<uint32_t*>(malloc(static_cast<size_t>(count) * sizeof(uint32_t)));
    if (!doc->compositeBuffer) return PsdStatus::OutOfMemory;
    // When the rectangle is the whole document, the clear below writes every pixel, so this
    // pre-fill is needed only for a partial first rectangle.
    if (!PsdRectEqual(&rect, &docRect)) {
      for (int64_t i = 0; i < count; ++i) doc->compositeBuffer[i] = kPsdEmptyPixel;
    }
  }
  PsdClearBlendRect(doc, &rect);
  // Index 0 is the bottom layer, so later layers blend over earlier ones.
  for (int16_t i = 0; doc->layers && i < doc->layerCount; ++i) {
    PsdDocumentLayer* layer = &doc->layers[i];
    if (!IsShown(layer)) continue;
    // A failing renderer just contributes nothing; blending goes on.
    (void)PsdRenderAdjustment(doc, layer, &rect);
    (void)PsdRenderEffectsUnder(doc, layer, &rect);
    if (!BlendOwnPixels(doc, layer, &rect)) continue;
    (void)PsdRenderEffectsOver(doc, layer, &rect);
  }
  return PsdStatus::Ok;
}
