/*
 * Tests the script-string analysis with a measuring function whose widths per character are fixed,
 * so every edge and hit can be worked out by hand. The measuring function is process-wide, so the
 * fixture installs it before each test and afterwards removes it and frees any analysis. Cases
 * cover caret edges, pixel hits, word stops and white space in several scripts, surrogate pairs
 * and combining marks. They also cover each refusal, including the rule that a failed analysis
 * leaves a null handle.
 */
#include "platform/uniscribe/Uniscribe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A stand-in font: 'i' 3 pixels, 'W' 12, blank 4, NUL 0, everything else 7.
// Only the context below is a font's.
HDC const kFontDc = reinterpret_cast<HDC>(0x1234);

// Returns cumulative widths: for "Wi x" plus its NUL the positions are 12, 15, 19, 26, 26. Any
// other context is rejected, which ScriptStringAnalyse turns into E_INVALIDARG.
BOOL FakeMeasure(HDC dc, const WCHAR* text, int count, int* positions) {
  if (dc != kFontDc) return FALSE;
  int x = 0;
  for (int i = 0; i < count; ++i) {
    const WCHAR c = text[i];
    x += c == u'i' ? 3 : c == u'W' ? 12 : c == u' ' ? 4 : c == 0 ? 0 : 7;
    positions[i] = x;
  }
  return TRUE;
}

class UniscribeTest : public testing::Test {
 protected:
  void SetUp() override { ScriptSetTextMeasure(&FakeMeasure); }
  void TearDown() override {
    if (ssa_) ScriptStringFree(&ssa_);
    ScriptSetTextMeasure(nullptr);
  }

  // Analyses the text with its terminator, as the edit box does.
  HRESULT Analyse(const std::u16string& text, DWORD flags = SSA_LINK | SSA_GLYPHS | SSA_BREAK | SSA_FALLBACK) {
    // Frees the previous analysis, so one test can analyse several texts with the same fixture.
    if (ssa_) ScriptStringFree(&ssa_);
    SCRIPT_CONTROL control{};
    SCRIPT_STATE state{};
    EXPECT_EQ(ScriptApplyDigitSubstitution(nullptr, &control, &state), S_OK);
    // The count includes the NUL that c_str supplies, so the last unit is a zero-width terminator:
    // "Wi x" gives count 5.
    const int count = static_cast<int>(text.size()) + 1;
    // The glyph buffer, count * 3 / 2 + 16 (23 for count 5), is always at least count, so it never
    // triggers E_OUTOFMEMORY.
    return ScriptStringAnalyse(kFontDc, text.c_str(), count, count * 3 / 2 + 16, -1, flags, 0, &control, &state,
                               nullptr, nullptr, nullptr, &ssa_);
  }

  SCRIPT_STRING_ANALYSIS ssa_ = nullptr;
};

TEST_F(UniscribeTest, CharacterEdgesFollowTheFontsAdvances) {
  ASSERT_EQ(Analyse(u"Wi x"), S_OK);
  ASSERT_NE(ScriptString_pcOutChars(ssa_), nullptr);
  EXPECT_EQ(*ScriptString_pcOutChars(ssa_), 5) << "the terminator counts";
  // Leading and trailing edges of W(0..12) i(12..15) blank(15..19) x(19..26) NUL(26..26).
  const int leading[] = {0, 12, 15, 19, 26};
  // Each leading edge equals the previous trailing edge. Both edges of the NUL are 26, since it
  // has zero width.
  const int trailing[] = {12, 15, 19, 26, 26};
  for (int cp = 0; cp < 5; ++cp) {
    int x = -1;
    ASSERT_EQ(ScriptStringCPtoX(ssa_, cp, FALSE, &x), S_OK);
    EXPECT_EQ(x, leading[cp]) << cp;
    ASSERT_EQ(ScriptStringCPtoX(ssa_, cp, TRUE, &x), S_OK);
    EXPECT_EQ(x, trailing[cp]) << cp;
  }
  int x = 99;
  // cp 5 equals count and so is out of range, as is -1. The failing call still resets x from 99 to
  // 0.
  EXPECT_EQ(ScriptStringCPtoX(ssa_, 5, FALSE, &x), E_INVALIDARG);
  EXPECT_EQ(ScriptStringCPtoX(ssa_, -1, FALSE, &x), E_INVALIDARG);
  EXPECT_EQ(x, 0);
}

TEST_F(UniscribeTest, PixelsMapToCharactersAndHalves) {
  ASSERT_EQ(Analyse(u"Wi x"), S_OK);
  // Each x goes through the half test 2 * (x - left) >= right - left. For W (0 to 12), x 5 gives
  // 10 < 12 and x 6 gives 12 >= 12.
  struct Case {
    int x, cp, trailing;
  } cases[] = {
      {-5, -1, 1},  // left of the text
      {0, 0, 0},   {5, 0, 0},  {6, 0, 1},  {11, 0, 1},  // W: the half at 6
      {12, 1, 0},  {13, 1, 0}, {14, 1, 1},              // i: 12..15
      {15, 2, 0},  {17, 2, 1},                          // blank
      {25, 3, 1},                                       // x
      {26, 5, 0},  {400, 5, 0},                         // at or past the end
  };
  // x 25 falls in x (19 to 26), where 12 >= 7 means trailing. An x of 26 or more reaches the last
  // position and gives count 5 with trailing 0.
  for (const Case& c : cases) {
    int cp = -7, trailing = -7;
    ASSERT_EQ(ScriptStringXtoCP(ssa_, c.x, &cp, &trailing), S_OK);
    EXPECT_EQ(cp, c.cp) << "x " << c.x;
    EXPECT_EQ(trailing, c.trailing) << "x " << c.x;
  }
}

// Each case analyses the text with its terminator and reads the attributes back as one character
// per unit.
TEST_F(UniscribeTest, WordStopsAndWhiteSpaceFollowUnicodeRules) {
  struct Case {
    std::u16string text;
    std::string white;  // 'w' white space per unit (the terminator included)
    std::string stops;  // 's' word stop per unit, terminator excluded
  } cases[] = {
      {u"one two", "   w    ", "s   s  "},
      {u"a  b", " ww  ", "s  s"},
      {u"hello, world", "      w      ", "s    s s    "},
      {u"1.5 -2", "   w   ", "s   ss"},     // a decimal number is one word
      {u"don't x", "     w  ", "s     s"},  // an apostrophe inside a word joins it
      {u"\u041F\u0440\u0438\u0432\u0435\u0442\u00A0\u043C\u0438\u0440",  // no-break space is white space
       "      w    ", "s      s  "},
      {u"tab\tx", "   w  ", "s   s"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Analyse(c.text), S_OK);
    const SCRIPT_LOGATTR* a = ScriptString_pLogAttr(ssa_);
    ASSERT_NE(a, nullptr);
    std::string white, stops;
    // The white-space string also covers the terminator, which is never white space.
    for (std::size_t i = 0; i <= c.text.size(); ++i) white += a[i].fWhiteSpace ? 'w' : ' ';
    // Word stops skip the terminator. In "1.5 -2", both the minus sign and the 2 start words,
    // while 1.5 stays one word.
    for (std::size_t i = 0; i < c.text.size(); ++i) stops += a[i].fWordStop ? 's' : ' ';
    EXPECT_EQ(white, c.white) << std::string(c.text.begin(), c.text.end());
    EXPECT_EQ(stops, c.stops) << std::string(c.text.begin(), c.text.end());
    // Every text has a character stop at unit 0.
    EXPECT_TRUE(a[0].fCharStop);
  }
}

TEST_F(UniscribeTest, SurrogatePairsAndCombiningMarksAreOneCaretStop) {
  // The units are a, the two halves of the pair, e and the combining acute, then the NUL: six in
  // all.
  ASSERT_EQ(Analyse(u"a\U0001F600e\u0301"), S_OK);
  const SCRIPT_LOGATTR* a = ScriptString_pLogAttr(ssa_);
  ASSERT_NE(a, nullptr);
  // There is no caret stop between the pair's halves (unit 2) or before the combining mark (unit
  // 4).
  const bool stops[] = {true, true, false, true, false, true};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(bool(a[i].fCharStop), stops[i]) << i;
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(a[i].fInvalid) << i;
  // U+D800 is followed by b, not by a trail surrogate, so unit 1 is flagged invalid.
  ASSERT_EQ(Analyse(std::u16string(u"a") + char16_t(0xD800) + u"b"), S_OK);
  EXPECT_TRUE(ScriptString_pLogAttr(ssa_)[1].fInvalid) << "a lone surrogate";
}

// Checks each argument refusal of ScriptStringAnalyse, then what an analysis made with only
// SSA_BREAK or only SSA_GLYPHS can answer.
TEST_F(UniscribeTest, RefusalsAndMissingParts) {
  SCRIPT_CONTROL control{};
  SCRIPT_STATE state{};
  const char16_t text[] = u"abc";
  // Starts non-null, so each refused call can be seen to write null.
  SCRIPT_STRING_ANALYSIS ssa = reinterpret_cast<SCRIPT_STRING_ANALYSIS>(1);
  struct Case {
    HDC dc;
    int count, glyphs, charset;
    DWORD flags;
    HRESULT expected;
  } cases[] = {
      {nullptr, 4, 22, -1, SSA_GLYPHS, E_PENDING},                          // nothing to measure with
      {reinterpret_cast<HDC>(0x99), 4, 22, -1, SSA_GLYPHS, E_INVALIDARG},  // not a font's context
      {kFontDc, 4, 3, -1, SSA_GLYPHS, E_OUTOFMEMORY},                      // glyph buffer too small
      {kFontDc, 0, 22, -1, SSA_GLYPHS, E_INVALIDARG},
      {kFontDc, 4, 22, 0, SSA_GLYPHS, E_INVALIDARG},                // only Unicode text
      {kFontDc, 4, 22, -1, SSA_GLYPHS | SSA_RTL, E_INVALIDARG},     // unsupported layout
      {kFontDc, 4, 22, -1, SSA_GLYPHS | SSA_PASSWORD, E_INVALIDARG},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScriptStringAnalyse(c.dc, text, c.count, c.glyphs, c.charset, c.flags, 0, &control, &state, nullptr,
                                  nullptr, nullptr, &ssa),
              c.expected)
        << c.flags;
    // Every case fails after *analysis is cleared, so the handle is null after each call.
    EXPECT_EQ(ssa, nullptr) << "a failed analysis leaves no handle";
  }
  // Without a measuring function, an otherwise valid SSA_GLYPHS call fails.
  ScriptSetTextMeasure(nullptr);
  EXPECT_EQ(ScriptStringAnalyse(kFontDc, text, 4, 22, -1, SSA_GLYPHS, 0, &control, &state, nullptr, nullptr, nullptr,
                                &ssa),
            E_INVALIDARG)
      << "no font to measure with";

  // Breaking without measuring needs no device context; positions then fail.
  ASSERT_EQ(ScriptStringAnalyse(nullptr, text, 4, 22, -1, SSA_BREAK, 0, &control, &state, nullptr, nullptr, nullptr,
                                &ssa),
            S_OK);
  // This analysis is not measured, so both position queries are refused while the attributes are
  // present.
  int x = 0, cp = 0, trailing = 0;
  EXPECT_EQ(ScriptStringCPtoX(ssa, 1, FALSE, &x), E_INVALIDARG);
  EXPECT_EQ(ScriptStringXtoCP(ssa, 1, &cp, &trailing), E_INVALIDARG);
  EXPECT_NE(ScriptString_pLogAttr(ssa), nullptr);
  EXPECT_EQ(ScriptStringFree(&ssa), S_OK);
  EXPECT_EQ(ssa, nullptr);
  // A second free finds the cleared handle and is refused.
  EXPECT_EQ(ScriptStringFree(&ssa), E_INVALIDARG);
  EXPECT_EQ(ScriptStringFree(nullptr), E_INVALIDARG);

  ScriptSetTextMeasure(&FakeMeasure);
  // FakeMeasure was put back just above, because the fixture installs it only in SetUp and the
  // earlier step removed it.
  ASSERT_EQ(Analyse(u"abc", SSA_GLYPHS), S_OK);
  EXPECT_EQ(ScriptString_pLogAttr(ssa_), nullptr) << "no attributes without SSA_BREAK";
  EXPECT_EQ(ScriptString_pLogAttr(nullptr), nullptr);
  EXPECT_EQ(ScriptString_pcOutChars(nullptr), nullptr);
  // Digit substitution needs both records, even though it leaves them unchanged.
  EXPECT_EQ(ScriptApplyDigitSubstitution(nullptr, nullptr, &state), E_INVALIDARG);
}

}  // namespace
