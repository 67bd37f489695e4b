#pragma once
// Gradient colour tables and the five gradient shapes (linear, radial,
// angle, reflected, diamond) drawn into every pixel of a bitmap.
// Coordinates are in the bitmap's pixels. The shapes answer 0, NullBitmap,
// or OutOfMemory when the table cannot be allocated. Zero-length gradients
// (equal points, radius or size 0) draw with a one-entry table.

#include <cstdint>

#include "psd/PsdBitmap.h"
#include "psd/PsdDescriptor.h"

// Fills table[0..count) with the gradient's colours and opacities; a stop
// location l (0..4096) maps to entry (count x l + 2048) / 4096.
void PsdGradientTable(const PsdGradient* gradient, uint32_t* table, int32_t count, bool reverse);

int PsdGradientLinear(PsdBitmap* bitmap, const PsdGradient* gradient, bool reverse, int32_t x0, int32_t y0,
                      int32_t x1, int32_t y1);
// As linear, with the colours mirrored about the middle.
int PsdGradientReflected(PsdBitmap* bitmap, const PsdGradient* gradient, bool reverse, int32_t x0,
                         int32_t y0, int32_t x1, int32_t y1);
int PsdGradientRadial(PsdBitmap* bitmap, const PsdGradient* gradient, bool reverse, int32_t cx, int32_t cy,
                      int32_t radius);
// angle in degrees.
int PsdGradientAngle(PsdBitmap* bitmap, const PsdGradient* gradient, bool reverse, int32_t cx, int32_t cy,
                     int32_t angle);
int PsdGradientDiamond(PsdBitmap* bitmap, const PsdGradient* gradient, bool reverse, int32_t cx, int32_t cy,
                       int32_t size, int32_t angle);
