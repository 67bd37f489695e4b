#pragma once
// Layer effects drawn around a layer during compositing. The drop shadow
// (and the shadow side of a bevel) lies beneath the layer's own pixels;
// every other effect is drawn over them, the inner shadow on top.
//
// Each effect is rendered into bitmaps kept in the render slots of the
// layer's effects record, and only re-rendered while its render-pending
// flag is set (after loading, or after PsdMarkEffectChanged); otherwise the
// kept bitmap is blended again. A slot is blended with the layer blenders,
// with the effect's blend mode and opacity (as the layer's fill opacity).

#include <cstdint>

#include "psd/PsdDocument.h"
#include "psd/PsdLayerEffects.h"
#include "psd/PsdRect.h"

// The effects record compositing uses: the layer's first descriptor-form
// record, else its first old-form record; null when it has neither.
PsdLayerEffects* PsdFindLayerEffects(const PsdDocumentLayer* layer);

// Render (where pending) and blend the effects under / over the layer into
// the composite buffer over rect (inside the document). False, drawing
// nothing, when the layer has no ARGB pixels, a width or height below 1, no
// effects record, an effect count of 0 or its effects switched off. A
// renderer that fails contributes its previous bitmap, or nothing.
bool PsdRenderEffectsUnder(PsdDocument* doc, PsdDocumentLayer* layer, const PsdRect* rect);
bool PsdRenderEffectsOver(PsdDocument* doc, PsdDocumentLayer* layer, const PsdRect* rect);

// Blends one slot's bitmap over rect like a layer at the slot's place.
// Nothing when the slot has no bitmap or an opacity of 0.
void PsdBlendEffectSlot(PsdDocument* doc, const PsdDocumentLayer* layer, const PsdLayerEffects* effects,
                        const PsdRect* rect, int slot);

// Asks for effect `index` (PsdEffect) to be rendered again before the next
// blend. Answers 0, PsdStatus::NullLayer, or PsdStatus::NoSuchEffect for an
// index outside 0..9 or a layer without an old-form effects record (the
// descriptor form is not searched).
int PsdMarkEffectChanged(PsdDocumentLayer* layer, int index);
