/*
 * Tests LayOutText with fixed advances and a line height of 20 in a 100x100 rectangle whose
 * top-left is (100, 50). Each line's text, x, y and width is compared, together with the block
 * height. Further tests cover empty text, a zero-width rectangle and laying out into reused
 * storage. Another covers DecodeAnsi, which reads well-formed UTF-8 and takes each other byte as
 * one Windows-1252 character.
 */
#include "platform/d3dx9/D3dxTextLayout.h"

#include <gtest/gtest.h>

#include "platform/d3dx9/D3dxFontFace.h"
#include "platform/win32/TextFormat.h"

namespace {

// Every character 10 pixels wide, a space 5; lines 20 apart.
int Advance(char32_t c) { return c == U' ' ? 5 : c < 0x20 ? 0 : 10; }

struct Line {
  std::u32string text;
  int x, y, width;
};

// Turns index ranges into substrings so that failures print readable text.
std::vector<Line> Lines(const std::u32string& text, const d3dx::TextLayout& layout) {
  std::vector<Line> out;
  for (const d3dx::TextLine& l : layout.lines)
    out.push_back({text.substr(l.begin, l.end - l.begin), l.x, l.y, l.width});
  return out;
}

TEST(TextLayoutTest, LinesBreakAndWrap) {
  struct Case {
    const char* what;
    std::u32string text;
    DWORD format;
    std::vector<Line> want;
  };
  const RECT r{100, 50, 200, 150};  // 100 x 100
  // Worked example for the case centred both ways: each line is 70 wide, so x = 100 + (100 - 70) /
  // 2 = 115. Two lines make 40 high, so the block starts at 50 + (100 - 40) / 2 = 80. In "leading
  // spaces stay" the only space run is at the start, so it offers no break and the line is 110
  // wide.
  const Case cases[] = {
      {"one line at the top left", U"abc", 0, {{U"abc", 100, 50, 30}}},
      {"line feed", U"ab\ncd", 0, {{U"ab", 100, 50, 20}, {U"cd", 100, 70, 20}}},
      {"CR LF counts once", U"ab\r\ncd", 0, {{U"ab", 100, 50, 20}, {U"cd", 100, 70, 20}}},
      {"empty line between", U"a\n\nb", 0, {{U"a", 100, 50, 10}, {U"", 100, 70, 0}, {U"b", 100, 90, 10}}},
      {"single line ignores breaks", U"ab\ncd", DT_SINGLELINE, {{U"ab\ncd", 100, 50, 40}}},
      {"no wrap without word break", U"aaaaa bbbbb ccccc", 0, {{U"aaaaa bbbbb ccccc", 100, 50, 160}}},
      {"wrap drops the spaces at the break",
       U"aaaaa bbbbb  ccccc",
       DT_WORDBREAK,
       {{U"aaaaa", 100, 50, 50}, {U"bbbbb", 100, 70, 50}, {U"ccccc", 100, 90, 50}}},
      {"words that fit share a line", U"aaa bbb cccc", DT_WORDBREAK, {{U"aaa bbb", 100, 50, 65}, {U"cccc", 100, 70, 40}}},
      {"a line may fill the width exactly", U"aaa bbb ccc", DT_WORDBREAK, {{U"aaa bbb ccc", 100, 50, 100}}},
      {"a word wider than the rectangle stays whole",
       U"aaaaaaaaaaaa b",
       DT_WORDBREAK,
       {{U"aaaaaaaaaaaa", 100, 50, 120}, {U"b", 100, 70, 10}}},
      {"leading spaces stay", U"  aaaaaaaaaa", DT_WORDBREAK, {{U"  aaaaaaaaaa", 100, 50, 110}}},
      {"centred lines", U"ab\nabcd", DT_CENTER, {{U"ab", 140, 50, 20}, {U"abcd", 130, 70, 40}}},
      {"right-aligned lines", U"ab\nabcd", DT_RIGHT, {{U"ab", 180, 50, 20}, {U"abcd", 160, 70, 40}}},
      {"vertically centred block", U"ab\ncd", DT_VCENTER, {{U"ab", 100, 80, 20}, {U"cd", 100, 100, 20}}},
      {"bottom block", U"ab\ncd", DT_BOTTOM, {{U"ab", 100, 110, 20}, {U"cd", 100, 130, 20}}},
      {"centred both ways, word-wrapped (format 21)",
       U"aaaaaaa bbbbbbb",
       DT_CENTER | DT_VCENTER | DT_WORDBREAK,
       {{U"aaaaaaa", 115, 80, 70}, {U"bbbbbbb", 115, 100, 70}}},
      {"measuring ignores vertical placement", U"ab", DT_CALCRECT | DT_BOTTOM, {{U"ab", 100, 50, 20}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const d3dx::TextLayout layout = d3dx::LayOutText(c.text, r, c.format, 20, Advance);
    const std::vector<Line> got = Lines(c.text, layout);
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].text, c.want[i].text) << i;
      EXPECT_EQ(got[i].x, c.want[i].x) << i;
      EXPECT_EQ(got[i].y, c.want[i].y) << i;
      EXPECT_EQ(got[i].width, c.want[i].width) << i;
    }
    // The height is always the line count times 20.
    EXPECT_EQ(layout.height, 20 * static_cast<int>(c.want.size()));
  }
}

TEST(TextLayoutTest, EmptyTextHasNoLines) {
  // Empty text gives no lines even with vertical centring, so there is nothing to centre.
  const d3dx::TextLayout layout = d3dx::LayOutText(U"", RECT{3, 4, 50, 60}, DT_VCENTER, 20, Advance);
  EXPECT_TRUE(layout.lines.empty());
  EXPECT_EQ(layout.height, 0);
}

TEST(TextLayoutTest, WordBreakInAnEmptyRectanglePutsEachWordOnItsOwnLine) {
  // At width 0 every word after the first break point overflows, so each word gets its own line.
  // The third line begins at index 6, the 'e'.
  const d3dx::TextLayout layout = d3dx::LayOutText(U"ab cd ef", RECT{0, 0, 0, 0}, DT_WORDBREAK, 20, Advance);
  ASSERT_EQ(layout.lines.size(), 3u);
  EXPECT_EQ(layout.lines[2].begin, 6u);
}

// Text drawn every frame is laid out into the same storage: what an
// earlier, longer text left there is gone, and the storage stays.
TEST(TextLayoutTest, LayingOutAgainIntoTheSameLayoutReplacesItInPlace) {
  d3dx::TextLayout layout;
  d3dx::LayOutText(U"ab cd\nef\ngh", RECT{0, 0, 100, 200}, DT_VCENTER, 20, Advance, &layout);
  ASSERT_EQ(layout.lines.size(), 3u);
  // The second text needs fewer lines than the first left, so clearing and refilling the vector
  // stays within its capacity and its buffer does not move.
  const d3dx::TextLine* storage = layout.lines.data();
  d3dx::LayOutText(U"xy", RECT{0, 0, 100, 200}, DT_VCENTER | DT_RIGHT, 20, Advance, &layout);
  // A fresh layout of the same input serves as reference, so the in-place result must match it
  // field by field.
  const d3dx::TextLayout fresh = d3dx::LayOutText(U"xy", RECT{0, 0, 100, 200}, DT_VCENTER | DT_RIGHT, 20, Advance);
  ASSERT_EQ(layout.lines.size(), 1u);
  EXPECT_EQ(layout.lines[0].x, fresh.lines[0].x);
  EXPECT_EQ(layout.lines[0].y, fresh.lines[0].y);
  EXPECT_EQ(layout.lines[0].width, 20);
  EXPECT_EQ(layout.top, fresh.top);
  EXPECT_EQ(layout.height, 20);
  EXPECT_EQ(layout.lines.data(), storage);
  // Empty text also resets top, here to rect.top 4.
  d3dx::LayOutText(U"", RECT{3, 4, 50, 60}, 0, 20, Advance, &layout);
  EXPECT_TRUE(layout.lines.empty());
  EXPECT_EQ(layout.height, 0);
  EXPECT_EQ(layout.top, 4);

  // DecodeAnsi's output string is reused the same way: a shorter decode after a longer one keeps
  // the buffer.
  std::u32string decoded;
  d3dx::DecodeAnsi("a longer line of text", -1, &decoded);
  const char32_t* chars = decoded.data();
  d3dx::DecodeAnsi("caf\xC3\xA9", -1, &decoded);
  EXPECT_EQ(decoded, U"caf\u00E9");
  EXPECT_EQ(decoded.data(), chars);
  // A null input gives an empty string.
  d3dx::DecodeAnsi(nullptr, -1, &decoded);
  EXPECT_EQ(decoded, U"");
}

TEST(AnsiTextTest, DecodesUtf8AndTakesOtherBytesAsWindows1252) {
  struct Case {
    const char* what;
    std::string bytes;
    int count;
    std::u32string want;
  };
  // A count of -1 reads to the NUL, and a count past the NUL still stops there. Bytes that do not
  // form a complete, valid UTF-8 sequence become one Windows-1252 character each; this covers
  // sequences cut short by the count or the end.
  const Case cases[] = {
      {"ASCII", "abc", -1, U"abc"},
      {"count cuts", "abcdef", 2, U"ab"},
      {"count past the end stops at the NUL", std::string("ab\0cd", 5), 5, U"ab"},
      {"two-byte UTF-8", "\xC3\xA9t\xC3\xA9", -1, U"\u00E9t\u00E9"},
      {"three-byte UTF-8", "\xE2\x82\xAC", -1, U"\u20AC"},
      {"four-byte UTF-8", "\xF0\x9F\x98\x80", -1, U"\U0001F600"},
      {"Windows-1252 byte", "caf\xE9", -1, U"caf\u00E9"},
      {"1252 euro and quotes", "\x80\x93", -1, U"\u20AC\u201C"},
      {"overlong form is no UTF-8", "\xC0\x80", 2, U"\u00C0\u20AC"},
      {"surrogate is no UTF-8", "\xED\xA0\x80", -1, U"\u00ED\u00A0\u20AC"},
      {"sequence cut by the count", "\xC3\xA9", 1, U"\u00C3"},
      {"sequence cut by the end", "a\xE2\x82", -1, U"a\u00E2\u201A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(d3dx::DecodeAnsi(c.bytes.c_str(), c.count), c.want);
  }
  EXPECT_EQ(d3dx::DecodeAnsi(nullptr, -1), U"");
}

}  // namespace
