#pragma once
// Turns decoded planes into pixels; shared by layers, the merged image and
// patterns.

#include <cstdint>

struct PsdPlaneSet {
  // Colour planes in mode order (never null; callers pass a zero plane for
  // a missing channel), except color[3], which may be null outside CMYK.
  const uint8_t* color[4];
  const uint8_t* alpha;  // null: opaque
  int depth;             // 1, 8 or 16; at 16 the high (first) byte is used
  int64_t width, height;
  // Indexed mode: entries below `usableCount` that are not `transparentIndex`
  // map to the palette; everything else to 0x00FFFFFF.
  const uint32_t* palette;
  int64_t usableCount;
  int transparentIndex;
};

// Writes width x height pixels for colour mode `mode`. `argb` and
// `cmykAlpha` may each be null; CMYK documents fill the 5-byte records and,
// when given, ARGB through the ink conversion. Multichannel uses color[3] as
// the fourth ink when not null. Combinations of mode and depth the format
// does not define leave the buffers untouched.
void PsdConvertPlanes(int mode, const PsdPlaneSet& planes, uint32_t* argb, uint8_t* cmykAlpha);
