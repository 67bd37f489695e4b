// Pixel layouts of rows in memory and the conversions between them. The TIFF
// reader and the image buffer share these so that a print task and a layer
// cache convert CMYK and RGB in exactly the same way.
#pragma once

#include <cstdint>

#include "platform/win32/BaseTypes.h"

// Layout of one pixel row in memory (bytes per pixel in brackets).
enum VlxPixelType : int {
  VlxPixelType_Raw = 0,   // as the source, copied without conversion
  VlxPixelType_BGR = 1,   // [3] B, G, R
  VlxPixelType_BGRA = 2,  // [4] B, G, R, A: the A8R8G8B8 texel layout
  VlxPixelType_KYMCA = 3, // [5] K, Y, M, C, A
  VlxPixelType_YMCA = 4,  // [4] CMY pass: the inks in the B, G, R places, K left out
  VlxPixelType_00KA = 5,  // [4] K pass: black in the R place, B and G 0
};

// Colour kinds of source rows, files and image buffers.
enum VlxColourKind : int {
  VlxColourKind_Unknown = 0,
  VlxColourKind_Rgb = 1,   // B, G, R [, A] in memory
  VlxColourKind_Cmyk = 2,  // K, Y, M, C [, A] in memory
};

// Bytes per pixel of a destination layout: 3 for BGR, 4 for BGRA, YMCA and
// 00KA, 5 for KYMCA, 0 for Raw and unknown codes.
std::uint32_t PixelTypeSize(int type);

// Bytes per source pixel of a colour kind: RGB 3 (4 with alpha), CMYK 4
// (5 with alpha), 0 for any other kind.
std::uint32_t ColourKindPixelSize(int kind, BOOL hasAlpha);

// Converts one B, G, R, A pixel (`in`, 4 bytes) to K, Y, M, C, A (`out`,
// 5 bytes): K is the smallest of the three inverted channels, each ink is
// scaled to the range left above K (truncating), black gives K 255 and no
// ink, alpha is copied.
void RgbToCmyk(BYTE* out, const BYTE* in);

// Converts `count` pixels from `src` (colour kind `srcKind`, with an alpha
// byte when `srcHasAlpha`) to layout `dstType` at `dst`.
// - Raw copies count x source size bytes and never swaps.
// - With `swap`, each source pixel is first reordered in the source buffer
//   itself: 3-byte pixels exchange bytes 0 and 2, 4-byte pixels are
//   reversed (file order R, G, B / C, M, Y, K becomes B, G, R / K, Y, M, C);
//   5-byte pixels are left alone.
// - A source kind other than RGB and CMYK, or an unknown destination code,
//   writes nothing.
// - CMYK becomes RGB as floor((255 - K) * (256 - ink) / 256) per channel; a
//   missing source alpha reads as 255.
// The buffers must not overlap.
void ConvertPixelRow(void* dst, int dstType, void* src, int srcKind, BOOL srcHasAlpha,
                     std::uint32_t count, BOOL swap);
