// Inside the D3DX font: where DrawText puts lines and characters. Pure
// arithmetic on advances, kept apart from drawing so that it is easy to
// check.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win32/BaseTypes.h"

namespace d3dx {

struct TextLine {
  size_t begin = 0;  // characters [begin, end) of the text are drawn
  size_t end = 0;
  int width = 0;  // sum of their advances
  int x = 0;      // left end of the line
  int y = 0;      // top of the line
};

struct TextLayout {
  std::vector<TextLine> lines;
  int top = 0;     // top of the first line
  int height = 0;  // lines x line height
};

// Lays out text in rect by the DT_ format flags (see ID3DXFont::DrawTextA):
// line breaks, word breaks against the rectangle's width, horizontal
// placement of each line and vertical placement of the block (the latter
// not with DT_CALCRECT). The first form replaces *out, keeping its
// storage, so that text drawn every frame allocates nothing.
void LayOutText(const std::u32string& text, const RECT& rect, DWORD format, int lineHeight,
                const std::function<int(char32_t)>& advance, TextLayout* out);
TextLayout LayOutText(const std::u32string& text, const RECT& rect, DWORD format, int lineHeight,
                      const std::function<int(char32_t)>& advance);

}  // namespace d3dx
