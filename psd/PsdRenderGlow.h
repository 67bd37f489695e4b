#pragma once
// The outer glow (slot 2) and the inner glow (slot 3): a soft halo in the
// glow colour, or through the glow's gradient, around the outside of the
// layer's shape or along the inside of its edge (or from its centre).
//
// Both answer 0, or PsdStatus::OutOfMemory with the slot and the
// render-pending flag as they were.

#include "psd/PsdDocument.h"
#include "psd/PsdLayerEffects.h"

int PsdRenderOuterGlow(PsdDocument* doc, PsdDocumentLayer* layer, PsdLayerEffects* effects);
int PsdRenderInnerGlow(PsdDocument* doc, PsdDocumentLayer* layer, PsdLayerEffects* effects);
