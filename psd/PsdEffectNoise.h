#pragma once
// Grain for the shadow and glow effects: noise scatters an effect's alpha
// by the document's dissolve noise table, and jitter moves a glow's
// gradient colours by the same table. Both are keyed to document positions,
// so an effect re-rendered at the same place gets the same grain.

#include <cstdint>

#include "psd/PsdBitmap.h"
#include "psd/PsdDocument.h"

// Scatters the bitmap's alpha, whose top-left lies at document (x, y), by
// `noise` percent (clamped to 0..100). Uses the document's decode buffer as
// scratch and its dissolve noise table (made when missing); pixels outside
// the document scatter nothing. Answers 0, NullBitmap, NullDocument or
// OutOfMemory (the bitmap is then unchanged).
int PsdAddNoise(PsdBitmap* bitmap, int32_t noise, int64_t x, int64_t y, PsdDocument* doc);

// Replaces every pixel by the table colour at 255 - its alpha. With jitter
// (percent, at least 1) only pixels inside the document change, their index
// moved towards the table's end (and no further) by the noise byte there. With the edge ramp, a pixel of alpha below
// 24 whose table colour is opaque gets about ten times its alpha instead.
// Answers 0, NullBitmap, NullDocument or OutOfMemory (no noise table).
int PsdApplyGlowGradient(PsdBitmap* bitmap, const uint32_t table[256], bool ramp, int32_t jitter, int64_t x,
                         int64_t y, PsdDocument* doc);
