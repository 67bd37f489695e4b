// Inside the D3DX font: one FreeType face chosen through fontconfig and
// sized the way GDI sizes fonts. Not thread-safe: the font serialises its
// use.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/win32/BaseTypes.h"

namespace d3dx {

// What D3DXCreateFont asks for.
struct FontRequest {
  INT height = 0;  // < 0 character height, > 0 cell height, 0 default
  UINT width = 0;  // average character width, 0: the face's proportions
  UINT weight = 400;
  BOOL italic = FALSE;
  DWORD charSet = 1;  // DEFAULT_CHARSET
  DWORD quality = 0;
  DWORD pitchAndFamily = 0;
  std::string face;
};

// A glyph rendered as 8-bit coverage, rows top to bottom.
struct GlyphImage {
  int width = 0;
  int height = 0;
  int left = 0;  // from the pen position to the image's left edge
  int top = 0;   // from the baseline up to the image's top row
  int advance = 0;
  std::vector<BYTE> coverage;
};

class FontFace {
 public:
  // The face fontconfig picks for the request ("Arial" is looked for as
  // Liberation Sans), at the request's size; null when no font file can
  // be opened.
  static std::unique_ptr<FontFace> Open(const FontRequest& request);
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  int Height() const { return m_ascent + m_descent; }
  int Ascent() const { return m_ascent; }
  int Descent() const { return m_descent; }
  int EmHeight() const { return m_ppem; }
  int AverageCharWidth() const { return m_averageWidth; }
  const std::string& File() const { return m_file; }
  int FaceIndex() const { return m_faceIndex; }
  const std::string& Family() const { return m_family; }

  // Pen advance of a character in whole pixels; control characters have 0.
  int Advance(char32_t ch);
  // The glyph of a character (the face's missing-glyph box for characters
  // it lacks); false when FreeType fails to render it.
  bool Render(char32_t ch, GlyphImage* image);

 private:
  struct Impl;
  explicit FontFace(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> m_impl;
  int m_ascent = 0;
  int m_descent = 0;
  int m_ppem = 0;
  int m_averageWidth = 0;
  int m_faceIndex = 0;
  std::string m_file;
  std::string m_family;
};

// Windows-1252 character of a byte (the bytes 0x80-0x9F hold the
// typographic characters there, the others are Latin-1).
char32_t Windows1252(BYTE b);
// Decodes count bytes of UTF-8, never past a NUL (count < 0: up to the
// NUL); a byte that does not start a valid sequence is taken as its
// Windows-1252 character. The first form replaces *out, keeping its
// storage, so that text drawn every frame allocates nothing.
void DecodeAnsi(const char* text, INT count, std::u32string* out);
std::u32string DecodeAnsi(const char* text, INT count);

}  // namespace d3dx
