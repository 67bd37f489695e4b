#pragma once
// Gaussian blur of an ARGB bitmap's alpha: what makes shadows and glows soft.

#include <cstdint>

#include "psd/PsdBitmap.h"

// One run of a run-length encoded line: the number of positions left in the
// run from this one on, and its value.
struct PsdRunPair {
  int32_t remaining;
  uint8_t value;
};

// The largest blur radius: a larger one (from a file's effect settings)
// blurs with this one, so that the kernel and its work stay bounded. Effect
// sizes stop well below it.
constexpr double kPsdMaxBlurRadius = 1024.0;

// Blurs every alpha in place with radius `radius` (nothing for 0 or less or
// NaN; at most kPsdMaxBlurRadius);
// colours are kept. Beyond the end of a line counts as transparent and
// before its start as the line's second pixel. Answers 0, NullBitmap or
// OutOfMemory.
int PsdBlurAlpha(PsdBitmap* bitmap, double radius);

// The deviation that belongs to kPsdMaxBlurRadius; PsdGaussianKernel
// clamps its deviation to it (and takes NaN as 0).
double PsdMaxBlurDeviation();

// A kernel of 2n + 1 values 0..255 for the deviation; returns a pointer to
// its centre (entries -n..n), *halfLength = n. Free with
// PsdFreeGaussianKernel. Null when memory runs out.
int32_t* PsdGaussianKernel(double deviation, int32_t* halfLength);
void PsdFreeGaussianKernel(int32_t* centre, int32_t halfLength);

// For every position p the value data[p - 1] (data[0] for p = 0) and how
// many positions its run of equal values has left; data[count - 1] is never
// examined.
void PsdRunLengthEncode(const uint8_t* data, PsdRunPair* pairs, int32_t count);
