#include "psd/PsdEffectsRender.h"

// TODO(effects): draw the layer's drop shadow and outer glow here.
bool PsdRenderEffectsUnder(PsdDocument*, PsdDocumentLayer*, const PsdRect*) { return false; }

// TODO(effects): draw inner shadow, inner glow, bevel, overlays and stroke here.
bool PsdRenderEffectsOver(PsdDocument*, PsdDocumentLayer*, const PsdRect*) { return false; }
