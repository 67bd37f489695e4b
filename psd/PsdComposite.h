#pragma once
// Flattening of a document's layers into its composite buffer: every
// visible layer from the bottom up, with its adjustment, its effects, its
// mask, blend mode, blending ranges and the opacity and mode of its folder.

#include "psd/PsdDocument.h"
#include "psd/PsdRect.h"

// Composites the rectangle (x, y, width, height), clipped to the document,
// into doc->compositeBuffer (width x height ARGB, created on first use with
// the dissolve noise). Pixels outside the rectangle keep what an earlier call
// left there (transparent white in a fresh buffer). Answers 0,
// PsdStatus::NullDocument, PsdStatus::OutOfMemory, or PsdStatus::EmptyRect
// when the rectangle misses the document (both buffers then unchanged,
// except that the noise table may have been created).
int PsdBlendRect(PsdDocument* doc, int32_t x, int32_t y, int32_t width, int32_t height);

// Fills doc->dissolveNoise (created when missing) with one byte per document
// pixel from the dissolve generator started at 0, in row order, so every
// document gets the same sequence. Answers 0, NullDocument or OutOfMemory.
int PsdMakeDissolveNoise(PsdDocument* doc);

// Fills the rectangle, clipped to the document, of the composite buffer
// with transparent white. Does nothing without a buffer.
void PsdClearBlendRect(PsdDocument* doc, const PsdRect* rect);
