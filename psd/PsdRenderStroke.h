#pragma once
// The stroke effect (slot 8): an anti-aliased outline around the layer's
// shape (outside, inside or centred on its edge), filled with a colour, a
// gradient or a document pattern.

#include "psd/PsdDocument.h"
#include "psd/PsdLayerEffects.h"

// Stroke positions and fill types of the settings.
namespace PsdStrokePosition {
enum : int32_t { Outside = 0, Inside = 1, Centre = 2 };
}
namespace PsdStrokeFill {
enum : int32_t { Color = 0, Gradient = 1, Pattern = 2 };
}

// Answers 0, or PsdStatus::OutOfMemory with the slot and the render-pending
// flag as they were. The size is bounded to 0..250 pixels; an unknown
// position strokes outside, an unknown fill type fills with the colour.
int PsdRenderStroke(PsdDocument* doc, PsdDocumentLayer* layer, PsdLayerEffects* effects);
