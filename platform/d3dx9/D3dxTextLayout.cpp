/*
 * Computes where DrawText-style formatting puts each line, from advance widths supplied by the
 * caller. Unless DT_SINGLELINE is set, LayOutText splits the text at LF, CR or CRLF into
 * paragraphs and wraps each with WrapParagraph under DT_WORDBREAK. It then places the block
 * vertically and each line horizontally within the rectangle. Lines hold index ranges into the
 * text, so they only have meaning together with the same string.
 */
#include "platform/d3dx9/D3dxTextLayout.h"

#include "platform/win32/TextFormat.h"

namespace d3dx {

namespace {

// Only CR and LF end a paragraph; other control characters stay in the line.
bool IsBreak(char32_t c) { return c == U'\n' || c == U'\r'; }

int Width(const std::u32string& text, size_t begin, size_t end, const std::function<int(char32_t)>& advance) {
  int w = 0;
  for (size_t i = begin; i < end; ++i) w += advance(text[i]);
  return w;
}

// Splits one paragraph [begin, end) into lines no wider than maxWidth,
// breaking only at spaces; a word wider than maxWidth keeps a line of its
// own. The spaces at a break belong to neither line.
void WrapParagraph(const std::u32string& text, size_t begin, size_t end, int maxWidth,
                   const std::function<int(char32_t)>& advance, std::vector<TextLine>* lines) {
  // `start` is the first character of the line being built. Each outer pass rescans from `start`,
  // adding widths. A run of spaces after some content records a candidate break: the line would
  // end at `contentEnd` and the next would begin at `next`. Example with 10 per letter and 5 per
  // space: in "aaa bbb cccc" at maxWidth 100 the width reaches 100 after "ccc". The fourth 'c'
  // would make 110, so "aaa bbb" (width 65) is emitted and scanning restarts at index 8.
  size_t start = begin;
  for (;;) {
    int width = 0;
    size_t contentEnd = SIZE_MAX;  // end of the line's text before the last space run
    size_t next = SIZE_MAX;        // where the line after that break would start
    size_t i = start;
    bool broke = false;
    while (i < end) {
      if (text[i] == U' ') {
        size_t j = i;
        while (j < end && text[j] == U' ') width += advance(text[j++]);
        // A space run at the start of a line is no break point, so leading spaces stay with the
        // first word.
        if (i > start) {
          contentEnd = i;
          next = j;
        }
        i = j;
        continue;
      }
      const int w = advance(text[i]);
      // Until a break point exists, the line keeps growing, so a word wider than maxWidth is never
      // split.
      if (width + w > maxWidth && next != SIZE_MAX) {
        lines->push_back({start, contentEnd, Width(text, start, contentEnd, advance), 0, 0});
        start = next;
        broke = true;
        break;
      }
      width += w;
      ++i;
    }
    if (broke) continue;
    // The last line runs to the paragraph's end, so trailing spaces there stay in it and in its
    // width. An empty paragraph yields one empty line.
    lines->push_back({start, end, Width(text, start, end, advance), 0, 0});
    return;
  }
}

}  // namespace

TextLayout LayOutText(const std::u32string& text, const RECT& rect, DWORD format, int lineHeight,
                      const std::function<int(char32_t)>& advance) {
  TextLayout layout;
  LayOutText(text, rect, format, lineHeight, advance, &layout);
  return layout;
}

void LayOutText(const std::u32string& text, const RECT& rect, DWORD format, int lineHeight,
                const std::function<int(char32_t)>& advance, TextLayout* out) {
  // The output is reset first, so empty text leaves no lines, height 0 and top at rect.top.
  TextLayout& layout = *out;
  layout.lines.clear();
  layout.height = 0;
  layout.top = rect.top;
  if (text.empty()) return;
  const int rectWidth = rect.right - rect.left;
  const int rectHeight = rect.bottom - rect.top;
  // With DT_SINGLELINE the whole text, line breaks included, becomes one line, and DT_WORDBREAK is
  // not applied.
  if (format & DT_SINGLELINE) {
    layout.lines.push_back({0, text.size(), Width(text, 0, text.size(), advance), 0, 0});
  } else {
    size_t begin = 0;
    // One paragraph per pass. A text ending in a break gives a final empty line: "ab\n" lays out
    // as "ab" and "".
    for (;;) {
      size_t end = begin;
      while (end < text.size() && !IsBreak(text[end])) ++end;
      if (format & DT_WORDBREAK) {
        WrapParagraph(text, begin, end, rectWidth, advance, &layout.lines);
      } else {
        layout.lines.push_back({begin, end, Width(text, begin, end, advance), 0, 0});
      }
      if (end == text.size()) break;
      // "\r\n" is one break.
      begin = end + ((text[end] == U'\r' && end + 1 < text.size() && text[end + 1] == U'\n') ? 2 : 1);
    }
  }
  layout.height = static_cast<int>(layout.lines.size()) * lineHeight;
  layout.top = rect.top;
  // DT_CALCRECT keeps the block at rect.top. DT_BOTTOM wins over DT_VCENTER.
  if (!(format & DT_CALCRECT)) {
    if (format & DT_BOTTOM) {
      layout.top = rect.bottom - layout.height;
    } else if (format & DT_VCENTER) {
      // Example: rect height 100 with two lines of 20 gives top = 50 + (100 - 40) / 2 = 80. A
      // block taller than the rect starts above rect.top.
      layout.top = rect.top + (rectHeight - layout.height) / 2;
    }
  }
  int y = layout.top;
  for (TextLine& line : layout.lines) {
    // DT_RIGHT wins over DT_CENTER. Horizontal placement applies even with DT_CALCRECT. Example:
    // at left 100, width 100, a centred line of width 20 starts at 140.
    if (format & DT_RIGHT) {
      line.x = rect.right - line.width;
    } else if (format & DT_CENTER) {
      line.x = rect.left + (rectWidth - line.width) / 2;
    } else {
      line.x = rect.left;
    }
    line.y = y;
    y += lineHeight;
  }
}

}  // namespace d3dx
