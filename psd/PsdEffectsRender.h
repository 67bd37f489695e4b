#pragma once
// Layer effects drawn around a layer during compositing: the effects that
// lie beneath the layer's own pixels (drop shadow, outer glow) and those on
// top (inner shadow, inner glow, bevel, overlays, stroke).
//
// The effect renderers are not built yet: both entries draw nothing and
// answer false. Compositing already calls them in their places so that the
// renderers only need to fill these bodies.

#include "psd/PsdDocument.h"
#include "psd/PsdRect.h"

// True when something was drawn into the composite buffer over rect.
bool PsdRenderEffectsUnder(PsdDocument* doc, PsdDocumentLayer* layer, const PsdRect* rect);
bool PsdRenderEffectsOver(PsdDocument* doc, PsdDocumentLayer* layer, const PsdRect* rect);
