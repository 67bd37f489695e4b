#pragma once
// Gradients placed over a layer: the gradient overlay effect (slot 6) and
// the placement both it and the gradient-filled stroke use to turn a
// gradient's type, angle and scale into one of the five gradient shapes.

#include <cstdint>

#include "psd/PsdBitmap.h"
#include "psd/PsdDescriptor.h"
#include "psd/PsdDocument.h"
#include "psd/PsdLayerEffects.h"

// Gradient types of the effect settings.
namespace PsdGradientType {
enum : int32_t { Linear = 0, Radial = 1, Angle = 2, Reflected = 3, Diamond = 4 };
}

// Draws the gradient into every pixel of the bitmap, spanning a reference
// box of boxWidth x boxHeight (scaled by `scale` percent, clamped to
// 1..1000) centred at (centreX, centreY) of the bitmap, along `angle`
// degrees (any value; taken modulo 360). An unknown type draws linear.
// Answers 0, NullBitmap or OutOfMemory.
int PsdDrawGradientShape(PsdBitmap* bitmap, const PsdGradient* gradient, bool reverse, int32_t type,
                         int32_t angle, int32_t scale, int64_t boxWidth, int64_t boxHeight, int64_t centreX,
                         int64_t centreY);

// The gradient overlay's centre in a bitmap of the layer's own bounds:
// offsets in percent of the layer (aligned) or of the document, whose
// centre is then moved into the layer's coordinates.
void PsdGradientOverlayCentre(const PsdDocument* doc, const PsdDocumentLayer* layer, bool align,
                              int32_t offsetX, int32_t offsetY, int64_t* boxWidth, int64_t* boxHeight,
                              int64_t* centreX, int64_t* centreY);

// Renders slot 6 from the gradient overlay settings over the layer's own
// bounds, cut to the layer's alpha and mask. Answers 0, or
// PsdStatus::OutOfMemory with the slot and the render-pending flag as they
// were.
int PsdRenderGradientOverlay(PsdDocument* doc, PsdDocumentLayer* layer, PsdLayerEffects* effects);
