#pragma once
// The colour overlay (slot 5) and the pattern overlay (slot 7): the layer's
// own shape filled with one colour or with a document pattern tiled over it.

#include <cstdint>

#include "psd/PsdBitmap.h"
#include "psd/PsdDocument.h"
#include "psd/PsdLayerEffects.h"
#include "psd/PsdPattern.h"

// Both answer 0, or PsdStatus::OutOfMemory with the slot and the
// render-pending flag as they were. A pattern overlay whose pattern the
// document does not hold draws nothing (its bitmap is transparent).
int PsdRenderColorOverlay(PsdDocument* doc, PsdDocumentLayer* layer, PsdLayerEffects* effects);
int PsdRenderPatternOverlay(PsdDocument* doc, PsdDocumentLayer* layer, PsdLayerEffects* effects);

// Covers the whole target with copies of the pattern scaled by `scale`
// percent (clamped to 1..1000; a tile is at least one pixel), the first
// tile starting at (phaseX, phaseY) modulo the tile size, at or above and
// left of (0, 0). A pattern without pixels or of a size below 1 leaves the
// target as it was. Answers 0 or NullBitmap.
int PsdTilePattern(PsdBitmap* target, const PsdPattern* pattern, int32_t scale, int64_t phaseX, int64_t phaseY);
