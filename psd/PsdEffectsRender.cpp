#include "psd/PsdEffectsRender.h"

#include <initializer_list>

#include "psd/PsdBlendLayer.h"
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
    if (e->renderPending[PsdEffect::DropShadow]) (void)PsdRenderDropShadow(doc, layer, e);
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
    if (Renderer render = OverRenderer(index); render && e->renderPending[index]) (void)render(doc, layer, e);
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
