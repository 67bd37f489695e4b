#include "psd/PsdEffectsRender.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <new>
#include <vector>

#include "psd/PsdBlendLayer.h"
#include "psd/PsdEffectCommon.h"
#include "psd/PsdRenderGlow.h"
#include "psd/PsdRenderGradient.h"
#include "psd/PsdRenderOverlay.h"
#include "psd/PsdRenderSatin.h"
#include "psd/PsdRenderShadow.h"
#include "psd/PsdRenderStroke.h"
#include "psd/PsdStatus.h"

namespace {

PsdLayerEffects* FirstOfKind(const PsdDocumentLayer* layer, int32_t kind) {
  const int32_t count = layer->infoCount < PsdMaxLayerInfos ? layer->infoCount : PsdMaxLayerInfos;
  for (int32_t i = 0; i < count; ++i) {
    if (layer->infos[i].kind == kind && layer->infos[i].record)
      return static_cast<PsdLayerEffects*>(layer->infos[i].record);
  }
  return nullptr;
}

bool Enabled(const PsdLayerEffects* e, int index) {
  switch (index) {
    case PsdEffect::DropShadow: return e->dropShadow.enabled;
    case PsdEffect::InnerShadow: return e->innerShadow.enabled;
    case PsdEffect::OuterGlow: return e->outerGlow.enabled;
    case PsdEffect::InnerGlow: return e->innerGlow.enabled;
    case PsdEffect::Satin: return e->satin.enabled;
    case PsdEffect::ColorOverlay: return e->colorOverlay.enabled;
    case PsdEffect::GradientOverlay: return e->gradientOverlay.enabled;
    case PsdEffect::PatternOverlay: return e->patternOverlay.enabled;
    case PsdEffect::Stroke: return e->stroke.enabled;
    case PsdEffect::Bevel: return e->bevel.enabled;
    default: return false;
  }
}

using Renderer = int (*)(PsdDocument*, PsdDocumentLayer*, PsdLayerEffects*);

// The renderers of the effects drawn over the layer, by effect index.
Renderer OverRenderer(int index) {
  switch (index) {
    case PsdEffect::InnerShadow: return PsdRenderInnerShadow;
    case PsdEffect::OuterGlow: return PsdRenderOuterGlow;
    case PsdEffect::InnerGlow: return PsdRenderInnerGlow;
    case PsdEffect::Satin: return PsdRenderSatin;
    case PsdEffect::ColorOverlay: return PsdRenderColorOverlay;
    case PsdEffect::GradientOverlay: return PsdRenderGradientOverlay;
    case PsdEffect::PatternOverlay: return PsdRenderPatternOverlay;
    case PsdEffect::Stroke: return PsdRenderStroke;
    default: return nullptr;
  }
}

// How far an effect's bitmap reaches beyond the layer's pixels, from its
// bounded settings.
int64_t Reach(const PsdLayerEffects* e, int index) {
  auto distance = [](int32_t d) { return std::min<int64_t>(std::abs(int64_t(d)), kPsdMaxEffectDistance); };
  switch (index) {
    case PsdEffect::DropShadow: return PsdEffectSize(e->dropShadow.size) + distance(e->dropShadow.distance);
    case PsdEffect::InnerShadow: return PsdEffectSize(e->innerShadow.size) + distance(e->innerShadow.distance);
    case PsdEffect::OuterGlow: return PsdEffectSize(e->outerGlow.size);
    case PsdEffect::InnerGlow: return PsdEffectSize(e->innerGlow.size);
    case PsdEffect::Satin: return PsdEffectSize(e->satin.size) + distance(e->satin.distance);
    case PsdEffect::Stroke: return PsdEffectSize(e->stroke.size);
    case PsdEffect::Bevel: return 2 * int64_t(PsdEffectSize(e->bevel.size));
    default: return 0;
  }
}

// Pixels of every effect bitmap the document's layers hold.
int64_t EffectPixels(const PsdDocument* doc) {
  int64_t total = 0;
  for (int16_t i = 0; doc->layers && i < doc->layerCount; ++i) {
    if (const PsdLayerEffects* e = PsdFindLayerEffects(&doc->layers[i]))
      for (const PsdEffectSlot& slot : e->slots)
        if (slot.bitmap) total += int64_t(slot.width) * slot.height;
  }
  return total;
}

// Renders effect `index` from the part of the layer that can reach the
// document: pixels farther outside than the effect reaches never show, so
// the shadows and glows of a layer much larger than the document get
// bitmaps of about the document's size plus the reach, not of its own. A render whose bitmaps would take the
// document's effect pixels past kPsdEffectPixelBudget is refused as out of
// memory and leaves its slot as it was.
int RenderReachable(PsdDocument* doc, PsdDocumentLayer* layer, PsdLayerEffects* e, int index, Renderer render) {
  const int64_t reach = Reach(e, index);
  // Overlays and the stroke place gradients and patterns by the layer's
  // bounds, so only the shadows, glows and satin draw from a part of it.
  // The part keeps twice the reach around the document: the edges it cuts
  // into the shape cast nothing that far.
  const bool crops = index <= PsdEffect::Satin;
  const int64_t margin = crops ? 2 * reach + 1 : int64_t(1) << 40;
  const int64_t left = std::max<int64_t>(layer->left, -margin), top = std::max<int64_t>(layer->top, -margin);
  const int64_t right = std::min<int64_t>(int64_t(layer->left) + layer->width, doc->width + margin);
  const int64_t bottom = std::min<int64_t>(int64_t(layer->top) + layer->height, doc->height + margin);
  if (right <= left || bottom <= top) {
    // Nothing of the layer comes near the document.
    for (int slot = 0; slot < kPsdEffectSlotCount; ++slot)
      if (slot == index || (index == PsdEffect::Bevel && slot > PsdEffect::Bevel)) PsdEffectClearSlot(e, slot);
    e->renderPending[index] = 0;
    return PsdStatus::Ok;
  }
  const int64_t width = right - left + 2 * reach, height = bottom - top + 2 * reach;
  if (EffectPixels(doc) + width * height > kPsdEffectPixelBudget) return PsdStatus::OutOfMemory;
  if (left == layer->left && top == layer->top && right - left == layer->width && bottom - top == layer->height)
    return render(doc, layer, e);

  PsdDocumentLayer part = *layer;
  std::vector<uint32_t> pixels;
  try {
    pixels.resize(size_t((right - left) * (bottom - top)));
  } catch (const std::bad_alloc&) {
    return PsdStatus::OutOfMemory;
  }
  for (int64_t y = top; y < bottom; ++y)
    std::copy_n(layer->argb + (y - layer->top) * layer->width + (left - layer->left), right - left,
                pixels.data() + (y - top) * (right - left));
  part.left = int32_t(left);
  part.top = int32_t(top);
  part.right = int32_t(right);
  part.bottom = int32_t(bottom);
  part.width = int32_t(right - left);
  part.height = int32_t(bottom - top);
  part.argb = pixels.data();
  part.ownsArgb = 0;
  const int status = render(doc, &part, e);
  if (status != PsdStatus::Ok) return status;
  // Slots are placed relative to the layer's own top-left corner.
  const int32_t dx = int32_t(left - layer->left), dy = int32_t(top - layer->top);
  for (int slot = 0; slot < kPsdEffectSlotCount; ++slot) {
    if (slot != index && !(index == PsdEffect::Bevel && slot > PsdEffect::Bevel)) continue;
    PsdEffectSlot& s = e->slots[slot];
    s.left += dx, s.right += dx, s.top += dy, s.bottom += dy;
  }
  return PsdStatus::Ok;
}

// The layer's effects when any can be drawn, else null.
PsdLayerEffects* DrawableEffects(const PsdDocument* doc, const PsdDocumentLayer* layer, const PsdRect* rect) {
  if (!doc || !layer || !rect || !layer->argb || layer->width < 1 || layer->height < 1) return nullptr;
  PsdLayerEffects* e = PsdFindLayerEffects(layer);
  if (!e || e->effectCount == 0 || !e->visible) return nullptr;
  return e;
}

}  // namespace

PsdLayerEffects* PsdFindLayerEffects(const PsdDocumentLayer* layer) {
  if (!layer) return nullptr;
  if (PsdLayerEffects* e = FirstOfKind(layer, PsdLayerInfoKind::EffectsDescriptor)) return e;
  return FirstOfKind(layer, PsdLayerInfoKind::Effects);
}

void PsdBlendEffectSlot(PsdDocument* doc, const PsdDocumentLayer* layer, const PsdLayerEffects* effects,
                        const PsdRect* rect, int slot) {
  if (!doc || !layer || !effects || !rect || slot < 0 || slot >= kPsdEffectSlotCount) return;
  const PsdEffectSlot& s = effects->slots[slot];
  if (!s.bitmap || s.opacity == 0 || s.width < 1 || s.height < 1) return;
  // The slot's place in the document, in 64 bits: a layer far outside the
  // document must not wrap around into it.
  const int64_t left = int64_t(layer->left) + s.left, top = int64_t(layer->top) + s.top;
  const int64_t right = left + s.width, bottom = top + s.height;
  if (right <= 0 || bottom <= 0 || left >= doc->width || top >= doc->height) return;
  if (left < INT32_MIN || top < INT32_MIN) return;
  PsdDocumentLayer effect = *layer;
  effect.left = int32_t(left);
  effect.top = int32_t(top);
  effect.right = int32_t(right);
  effect.bottom = int32_t(bottom);
  effect.width = s.width;
  effect.height = s.height;
  effect.argb = s.bitmap;
  effect.fillOpacity = s.opacity;
  effect.blendMode = s.blendMode;
  effect.mask.disabled = 1;
  const PsdRect bounds{effect.left, effect.top, effect.right, effect.bottom};
  PsdRect clip;
  if (!PsdRectIntersect(&bounds, rect, &clip)) return;
  PsdBlendLayerPixels(doc, &effect, &clip);
}

bool PsdRenderEffectsUnder(PsdDocument* doc, PsdDocumentLayer* layer, const PsdRect* rect) {
  PsdLayerEffects* e = DrawableEffects(doc, layer, rect);
  if (!e) return false;
  if (e->present[PsdEffect::Bevel] && e->bevel.enabled) {
    PsdBlendEffectSlot(doc, layer, e, rect, 9);
    PsdBlendEffectSlot(doc, layer, e, rect, 11);
  }
  if (e->present[PsdEffect::DropShadow] && e->dropShadow.enabled) {
    // A failed render keeps the last good bitmap, which is blended below.
    if (e->renderPending[PsdEffect::DropShadow])
      (void)RenderReachable(doc, layer, e, PsdEffect::DropShadow, PsdRenderDropShadow);
    PsdBlendEffectSlot(doc, layer, e, rect, 0);
  }
  return true;
}

bool PsdRenderEffectsOver(PsdDocument* doc, PsdDocumentLayer* layer, const PsdRect* rect) {
  PsdLayerEffects* e = DrawableEffects(doc, layer, rect);
  if (!e) return false;
  for (int index = PsdEffect::Bevel; index >= PsdEffect::InnerShadow; --index) {
    if (!e->present[index] || !Enabled(e, index)) continue;
    // The bevel is blended from what an explicit PsdRenderBevel left.
    if (Renderer render = OverRenderer(index); render && e->renderPending[index])
      (void)RenderReachable(doc, layer, e, index, render);
    if (!e->slots[index].bitmap) continue;
    if (index == PsdEffect::Bevel) {
      for (int slot : {10, 12, 13}) PsdBlendEffectSlot(doc, layer, e, rect, slot);
    } else {
      PsdBlendEffectSlot(doc, layer, e, rect, index);
    }
  }
  return true;
}

int PsdMarkEffectChanged(PsdDocumentLayer* layer, int index) {
  if (!layer) return PsdStatus::NullLayer;
  if (index < 0 || index >= PsdEffect::Count) return PsdStatus::NoSuchEffect;
  PsdLayerEffects* e = FirstOfKind(layer, PsdLayerInfoKind::Effects);
  if (!e) return PsdStatus::NoSuchEffect;
  e->renderPending[index] = 1;
  return PsdStatus::Ok;
}
