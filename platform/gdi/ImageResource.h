// LoadImage: bitmaps and cursors the program keeps as resources, read from
// the files beside it (platform/win32/Resource.h), or from a path.
#pragma once

#include <cstddef>

#include "platform/gdi/Gdi.h"

constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;
constexpr UINT IMAGE_CURSOR = 2;

constexpr UINT LR_DEFAULTCOLOR = 0x0000;
constexpr UINT LR_LOADFROMFILE = 0x0010;
constexpr UINT LR_DEFAULTSIZE = 0x0040;
constexpr UINT LR_CREATEDIBSECTION = 0x2000;

// IMAGE_BITMAP: the bitmap resource "Resources/<id or name>.bmp" (with
// LR_LOADFROMFILE: the file `name`), a Windows bitmap file of 1, 4 or 8
// bits with a palette, 24 or 32 bits, uncompressed, as a 32-bit top-down
// DIB section (B, G, R, 0) to free with DeleteObject. cx and cy must be 0 or the
// bitmap's own size (nothing is stretched). IMAGE_CURSOR: LoadCursorA of
// the resource. Null (with the last error set) when the file is missing or
// not such a bitmap, and for IMAGE_ICON.
HANDLE LoadImageA(HINSTANCE instance, const char* name, UINT type, int cx, int cy, UINT flags);

// The bitmap of a bitmap file's bytes, as LoadImageA makes it; null for
// anything that is not a well-formed bitmap file of those kinds (every
// size and offset is checked against the bytes given).
HBITMAP CreateBitmapFromBmpFile(const BYTE* bytes, std::size_t size);
