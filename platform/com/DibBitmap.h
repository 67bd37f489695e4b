// The bitmaps an in-process server hands to its host (IExtractImage's
// HBITMAP): 32 bits a pixel, stored blue, green, red, alpha, rows from the
// top. Host and server each link this code; a bitmap made on one side is
// read and freed on the other, so the handle holds nothing but memory.
//
// Only what the thumbnail road needs: make one from pixels, make a scaled
// copy, read the pixels back, free it.
#pragma once

#include "platform/win32/BaseTypes.h"
#include "platform/win32/BitmapInfo.h"

constexpr DWORD CBM_INIT = 4;
constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT LR_COPYDELETEORG = 0x0008;

// A bitmap of the header's size from `bits` laid out as `info` says. Only
// 32-bit BI_RGB top-down headers (negative height) of 1 to 32767 pixels a
// side are taken, with CBM_INIT and DIB_RGB_COLORS; `bits` holds
// width × height × 4 bytes. `dc` is not used (there is no screen here).
// Null on any other input or when the memory cannot be had.
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage);

// A copy of `image` (an IMAGE_BITMAP) scaled to cx × cy (0 keeps that side),
// each target pixel the area average of the source pixels it covers. With
// LR_COPYDELETEORG the original is freed once the copy exists. Null, the
// original kept, for another type, a side above 32767 or no memory.
HANDLE CopyImage(HANDLE image, UINT type, int cx, int cy, UINT flags);

// With `bits` null: fills `info`'s header with the bitmap's size (negative
// height: top-down), 32 bits, BI_RGB, and returns the height. Otherwise
// copies `lines` rows from row `start` (counted from the top) into `bits`,
// 4 × width bytes a row, and returns the number of rows copied. 0 for a
// null or foreign bitmap or usage other than DIB_RGB_COLORS.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info,
              UINT usage);

// Frees a bitmap made here; FALSE for null or a foreign handle.
BOOL DeleteBitmap(HBITMAP bitmap);
