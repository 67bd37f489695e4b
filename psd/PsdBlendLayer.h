#pragma once
// The four layer blenders of the compositing renderer: they blend one
// layer's ARGB pixels into the document's composite buffer.
//
// Contract of every blender: doc->compositeBuffer holds width x height
// pixels; rect is already clipped to the document and to the layer's pixel
// bounds (left..left+width, top..top+height). The layer's pixel at document
// (x, y) is argb[(y - top) * width + (x - left)]. The dissolve mode reads
// doc->dissolveNoise (document-sized) and draws nothing where it is null.
// Null arguments or an empty rect do nothing.
//
// Per pixel the source alpha is first reduced by the layer mask (its plane
// inside the mask bounds, its default colour outside); a pixel whose
// resulting alpha is 0 leaves the composite alone.

#include <cstdint>

#include "psd/PsdDocument.h"
#include "psd/PsdRect.h"

// Opacity x fill opacity / 255, scaled by the enclosing folder's opacity.
int PsdLayerOpacity(const PsdDocumentLayer* layer);
// The mode the blend-mode blenders use: the enclosing folder's mode unless
// that is pass through, else the layer's own.
int PsdEffectiveBlendMode(const PsdDocumentLayer* layer);
// True for an RGB document whose layer asks for knockout, a restricted
// channel or blending ranges other than the full 0..255 everywhere.
bool PsdHasBlendingOptions(const PsdDocument* doc, const PsdDocumentLayer* layer);

void PsdBlendLayerNormal(PsdDocument* doc, const PsdDocumentLayer* layer, const PsdRect* rect);
void PsdBlendLayerMode(PsdDocument* doc, const PsdDocumentLayer* layer, const PsdRect* rect);
// With blending ranges: pixels whose source or destination lies outside the
// ranges are skipped, restricted channels keep the destination.
void PsdBlendLayerNormalRanges(PsdDocument* doc, const PsdDocumentLayer* layer, const PsdRect* rect);
void PsdBlendLayerModeRanges(PsdDocument* doc, const PsdDocumentLayer* layer, const PsdRect* rect);

// Blends the layer with the blender compositing chooses for it: the
// blend-mode blenders when the layer's mode is not normal or its folder's
// mode is not pass through, the ranges blenders when it has blending
// options. Effect slots are blended through it too.
void PsdBlendLayerPixels(PsdDocument* doc, const PsdDocumentLayer* layer, const PsdRect* rect);
