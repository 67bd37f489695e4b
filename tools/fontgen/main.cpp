// orvalen-fontgen <font file> <output>
//
// Draws the font image of the program's bitmap font (render/VlxFontImage.h)
// from a scalable font with FreeType: one cell for each of the 256 byte
// values of the Windows-1251 code page, packed in rows into a power-of-two
// A4R4G4B4 texture (white, coverage in alpha). Windows-1251 because the
// program's default language is Russian: its captions need Cyrillic, and
// the font draws UTF-8 text by mapping it onto this code page. Control codes
// and the one byte the code page leaves undefined get empty cells that do
// not move the pen. The build runs it on Liberation Sans so the asset comes
// from source.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "render/VlxFontImage.h"

namespace {

constexpr int kPixelSize = 32;      // the em in texels
constexpr int kSpacing = 2;         // transparent margin on each side of a cell
constexpr int kRowGap = 1;          // transparent texels between rows of cells
constexpr int kTextureWidth = 512;

// The character a byte stands for in Windows-1251 (glibc's iconv knows the
// code page); 0 for control codes and the undefined byte.
std::uint32_t CodePoint(int byte) {
  if (byte < 0x20 || byte == 0x7F) return 0;
  if (byte < 0x80) return std::uint32_t(byte);
  iconv_t cd = iconv_open("UTF-32LE", "CP1251");
  if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
  char in[1] = {char(byte)};
  unsigned char out[4] = {};
  char* inPtr = in;
  char* outPtr = reinterpret_cast<char*>(out);
  std::size_t inLeft = 1, outLeft = 4;
  const bool ok = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != std::size_t(-1) && outLeft == 0;
  iconv_close(cd);
  return ok ? std::uint32_t(out[0]) | std::uint32_t(out[1]) << 8 | std::uint32_t(out[2]) << 16 : 0;
}

struct Cell {
  int x = 0, y = 0, width = 0;  // in texels; height is the line height
  std::vector<std::uint8_t> coverage;  // width x line height
};

void PutU32(std::string* out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(char((v >> (8 * i)) & 0xFF));
}

void PutF32(std::string* out, float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  PutU32(out, bits);
}

bool WriteAll(const std::string& path, const std::string& data) {
  const std::string temp = path + ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(data.data(), std::streamsize(data.size()));
    out.flush();
    if (!out) return false;
  }
  return std::rename(temp.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: orvalen-fontgen <font file> <output>\n");
    return 2;
  }
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) != 0) {
    std::fprintf(stderr, "orvalen-fontgen: FreeType does not start\n");
    return 1;
  }
  if (FT_New_Face(library, argv[1], 0, &face) != 0 || FT_Set_Pixel_Sizes(face, 0, kPixelSize) != 0) {
    std::fprintf(stderr, "orvalen-fontgen: cannot use the font %s\n", argv[1]);
    FT_Done_FreeType(library);
    return 1;
  }
  const int ascent = int((face->size->metrics.ascender + 63) >> 6);
  const int descent = int((-face->size->metrics.descender + 63) >> 6);
  const int lineHeight = ascent + descent;

  Cell cells[kVlxFontGlyphCount];
  int x = 0, y = 0;
  for (int byte = 0; byte < int(kVlxFontGlyphCount); ++byte) {
    Cell& cell = cells[byte];
    const std::uint32_t cp = CodePoint(byte);
    const FT_UInt index = cp ? FT_Get_Char_Index(face, cp) : 0;
    int advance = 0;
    const bool drawn = index != 0 && FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0 &&
                       FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0;
    if (drawn) advance = int((face->glyph->advance.x + 32) >> 6);
    cell.width = advance + 2 * kSpacing;
    cell.coverage.assign(std::size_t(cell.width) * lineHeight, 0);
    if (drawn) {
      const FT_Bitmap& bitmap = face->glyph->bitmap;
      for (unsigned row = 0; row < bitmap.rows; ++row)
        for (unsigned col = 0; col < bitmap.width; ++col) {
          const int cx = kSpacing + face->glyph->bitmap_left + int(col);
          const int cy = ascent - face->glyph->bitmap_top + int(row);
          if (cx < 0 || cy < 0 || cx >= cell.width || cy >= lineHeight) continue;
          cell.coverage[std::size_t(cy) * cell.width + cx] = bitmap.buffer[row * bitmap.pitch + col];
        }
    }
    if (x + cell.width > kTextureWidth) {
      x = 0;
      y += lineHeight + kRowGap;
    }
    cell.x = x;
    cell.y = y;
    x += cell.width;
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  int height = 1;
  while (height < y + lineHeight) height *= 2;
  // The font takes a glyph's width from its cell's proportions in texture
  // coordinates, which are its proportions in texels only on a square
  // texture.
  if (height > kTextureWidth) {
    std::fprintf(stderr, "the glyphs do not fit a square texture\n");
    return 1;
  }
  height = kTextureWidth;

  std::vector<std::uint16_t> texels(std::size_t(kTextureWidth) * height, 0x0FFF);
  for (const Cell& cell : cells)
    for (int cy = 0; cy < lineHeight; ++cy)
      for (int cx = 0; cx < cell.width; ++cx) {
        const int alpha = (cell.coverage[std::size_t(cy) * cell.width + cx] * 15 + 127) / 255;
        texels[std::size_t(cell.y + cy) * kTextureWidth + cell.x + cx] = std::uint16_t(alpha << 12 | 0x0FFF);
      }

  std::string out;
  PutU32(&out, kTextureWidth);
  PutU32(&out, std::uint32_t(height));
  PutU32(&out, kSpacing);
  for (const Cell& cell : cells) {
    PutF32(&out, float(cell.x) / kTextureWidth);
    PutF32(&out, float(cell.y) / float(height));
    PutF32(&out, float(cell.x + cell.width) / kTextureWidth);
    PutF32(&out, float(cell.y + lineHeight) / float(height));
  }
  for (std::uint16_t t : texels) {
    out.push_back(char(t & 0xFF));
    out.push_back(char(t >> 8));
  }
  if (!WriteAll(argv[2], out)) {
    std::fprintf(stderr, "orvalen-fontgen: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
