#pragma once
// 32-bit ARGB bitmaps of the PSD renderers: a pixel is alpha in bits 24-31,
// red 16-23, green 8-15, blue 0-7; rows run top to bottom. A PsdBitmap is a
// view: it may own its pixels (PsdBitmapCreate) or point at a layer's
// pixels, an effect's bitmap or the document's decode buffer.
//
// Every operation answers 0 or a negative PsdStatus: NullBitmap for a null
// bitmap (or a size below 1 at creation), BitmapSizeMismatch where two
// bitmaps must have the same size, NullMask, BadPercent, OutOfMemory.
// Channel arithmetic is 8-bit integer throughout (products >> 8).

#include <cstdint>

#include "psd/PsdDocument.h"
#include "psd/PsdRect.h"

struct PsdBitmap {
  uint32_t* pixels;
  int32_t width;
  int32_t height;
};

// The mask fields of a layer, with bounds already moved into the bitmap's
// coordinates by the caller.
using PsdMask = PsdDocumentLayer::Mask;

// Transparent white: what lies outside a bitmap.
constexpr uint32_t kPsdEmptyPixel = 0x00FFFFFF;

// Allocates width x height pixels (not cleared). On failure width and height
// become 0.
int PsdBitmapCreate(PsdBitmap* bitmap, int32_t width, int32_t height);
// Points the bitmap at the document's decode buffer, growing it first when
// needed. The bitmap borrows the buffer until its next user; never free it.
int PsdBitmapFromScratch(PsdBitmap* bitmap, int32_t width, int32_t height, PsdDocument* doc);
int PsdBitmapFree(PsdBitmap* bitmap);

int PsdBitmapCopy(PsdBitmap* dst, const PsdBitmap* src);
// Copies the overlap of the two rectangles (null: the whole bitmap), each
// clipped to its bitmap with the other moved along. Never reads or writes
// outside either rectangle or bitmap.
int PsdBitmapCopyRect(PsdBitmap* dst, const PsdBitmap* src, const PsdRect* dstRect, const PsdRect* srcRect);
int PsdBitmapFill(PsdBitmap* bitmap, uint32_t value);
// Sets red, green and blue of every pixel; alpha is kept.
int PsdBitmapSetColor(PsdBitmap* bitmap, uint32_t color);
int PsdBitmapCopyAlpha(PsdBitmap* dst, const PsdBitmap* src);
int PsdBitmapCopyColor(PsdBitmap* dst, const PsdBitmap* src);
int PsdBitmapMultiplyAlpha(PsdBitmap* dst, const PsdBitmap* src);
int PsdBitmapKnockOut(PsdBitmap* dst, const PsdBitmap* src);
// Source-over compositing of src onto dst.
int PsdBitmapComposite(PsdBitmap* dst, const PsdBitmap* src);
int PsdBitmapSetAlpha(PsdBitmap* bitmap, uint8_t alpha);
int PsdBitmapInvertAlpha(PsdBitmap* bitmap);
// 255 - alpha, only where alpha is not 0.
int PsdBitmapInvertCoveredAlpha(PsdBitmap* bitmap);
// With the ramp, an alpha below 24 becomes alpha x 10; every other alpha
// (without the ramp every alpha but 0) becomes 255.
int PsdBitmapHardenAlpha(PsdBitmap* bitmap, bool ramp);
// percent 1..100: alpha := min(255, alpha x 100 / percent).
int PsdBitmapScaleAlpha(PsdBitmap* bitmap, int32_t percent);
// Maps every alpha through a 256-entry contour (null: nothing changes).
int PsdBitmapApplyContour(PsdBitmap* bitmap, const uint8_t* contour, bool antiAliased, bool ramp);
int PsdBitmapApplyMask(PsdBitmap* bitmap, const PsdMask* mask);
uint32_t PsdBitmapGetPixel(const PsdBitmap* bitmap, int32_t x, int32_t y);
// Interpolated pixel at 16.16 fixed-point (x, y), clamped to the bitmap.
uint32_t PsdBitmapSample(const PsdBitmap* bitmap, int64_t x, int64_t y);
// dst must be exactly 2dx wider and 2dy higher than src: it is filled with
// the empty pixel and src copied to (dx, dy).
int PsdBitmapPad(PsdBitmap* dst, const PsdBitmap* src, int32_t dx, int32_t dy);
// Moves the content by (dx, dy); vacated pixels get fill.
int PsdBitmapShift(PsdBitmap* bitmap, int32_t dx, int32_t dy, uint32_t fill);
// src resampled to dst's size.
int PsdBitmapResize(PsdBitmap* dst, const PsdBitmap* src);

// The built-in contour ramp: 11 x i up to 20, then 242, 253, 255...
extern const uint8_t kPsdContourRamp[256];
