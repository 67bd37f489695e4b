#pragma once
// The drop shadow (slot 0, drawn under the layer) and the inner shadow
// (slot 1, drawn over it): the layer's shape in the shadow colour, moved
// away from the light, softened, shaped by the contour and grained.
//
// Both answer 0, or PsdStatus::OutOfMemory with the slot and the
// render-pending flag as they were. Sizes, spread, choke, noise and
// distance are bounded (psd/PsdEffectCommon.h) before anything is
// allocated.

#include "psd/PsdDocument.h"
#include "psd/PsdLayerEffects.h"

int PsdRenderDropShadow(PsdDocument* doc, PsdDocumentLayer* layer, PsdLayerEffects* effects);
int PsdRenderInnerShadow(PsdDocument* doc, PsdDocumentLayer* layer, PsdLayerEffects* effects);
