// Inside the platform layer: the Windows cursor file (.cur), as resource
// cursors are kept beside the program. Images stored as bitmaps (1, 4, 8,
// 24 or 32 bits with the AND mask) are read; PNG-compressed images are not.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/win32/BaseTypes.h"

namespace win32_internal {

struct CursorImage {
  int width = 0;
  int height = 0;
  int hotX = 0;
  int hotY = 0;
  // Rows top to bottom, ARGB; used when `monochrome` is false.
  std::vector<DWORD> argb;
  // A cursor of black, white, transparent and screen-inverting pixels only:
  // SDL's monochrome form (rows of width / 8 bytes, width a multiple of 8),
  // bit set in `data` and `mask` black, `mask` only white, neither
  // transparent, `data` only inverted.
  bool monochrome = false;
  std::vector<BYTE> data;
  std::vector<BYTE> mask;
};

// Reads the largest image of a cursor file. False for anything that is not
// a well-formed cursor file with a bitmap image; every count, size and
// offset is checked against the bytes given.
bool ParseCursorFile(const BYTE* bytes, std::size_t size, CursorImage* image);

// The image of the program's cursor resource `name` (platform/win32/
// Resource.h: "<id or name>.cur" beside the program); false when there is
// no such file or it is no cursor file.
bool ReadResourceCursor(HINSTANCE instance, const char* name, CursorImage* image);

}  // namespace win32_internal
