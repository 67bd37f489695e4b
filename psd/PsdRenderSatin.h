#pragma once
// The satin effect (slot 4): inside the layer, the difference of two copies
// of its softened shape moved apart along the satin's own angle gives the
// silky bands.

#include <cstdint>

#include "psd/PsdBitmap.h"
#include "psd/PsdDocument.h"
#include "psd/PsdLayerEffects.h"

// Answers 0, or PsdStatus::OutOfMemory with the slot and the render-pending
// flag as they were.
int PsdRenderSatin(PsdDocument* doc, PsdDocumentLayer* layer, PsdLayerEffects* effects);

// Scales the target's alpha by o = |a - b| (or 255 - o with invert), a and
// b the source's alphas (dx, dy) before and after each pixel, 0 outside the
// source. Nothing when the offset reaches the target's width or height.
// Answers 0, NullBitmap or BitmapSizeMismatch.
int PsdSatinMix(PsdBitmap* target, const PsdBitmap* source, bool invert, int32_t dx, int32_t dy);
