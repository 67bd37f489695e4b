// The plain font image (after deciphering "Fonts/font.fnt"), little-endian:
//   0      u32 texture width W
//   4      u32 texture height H
//   8      u32 spacing in texels (transparent margin on each side of a cell)
//   12     256 x {f32 u0, v0, u1, v1}: the cell of each byte value
//   4108   W x H u16 texels, A4R4G4B4, rows top to bottom
// Shared by the font and the build-time tool that draws the image.
#pragma once

#include <cstdint>

struct VlxFontGlyph {
  float u0, v0, u1, v1;
};
static_assert(sizeof(VlxFontGlyph) == 16);

constexpr std::uint32_t kVlxFontGlyphCount = 256;
constexpr std::uint32_t kVlxFontGlyphTableOffset = 12;
constexpr std::uint32_t kVlxFontTexelOffset = kVlxFontGlyphTableOffset + kVlxFontGlyphCount * sizeof(VlxFontGlyph);
static_assert(kVlxFontTexelOffset == 4108);
