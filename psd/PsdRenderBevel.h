#pragma once
// The bevel and emboss effect (slots 9 to 13): a lit edge around the
// layer's shape, its shadow side in slots 9 (outer) and 11 (inner), its
// highlight side in 10 and 12, and its texture in 13.
//
// Only the outer bevel draws: its shadow and highlight are the softened
// shape moved towards and away from the light and cut to the outside of the
// layer. The slots of the other styles are transparent; compositing does
// not call this renderer.

#include "psd/PsdDocument.h"
#include "psd/PsdLayerEffects.h"

namespace PsdBevelStyle {
enum : int32_t { OuterBevel = 0, InnerBevel = 1, Emboss = 2, PillowEmboss = 3, StrokeEmboss = 4 };
}

// Answers 0, or PsdStatus::OutOfMemory with every slot and the
// render-pending flag as they were. The size is bounded to 0..250 pixels.
int PsdRenderBevel(PsdDocument* doc, PsdDocumentLayer* layer, PsdLayerEffects* effects);
