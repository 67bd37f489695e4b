/*
 * Tests the UTF-8 and UTF-16 conversions both ways, including the handling of malformed input, the
 * counting of terminators, buffer sizes and argument errors. The helpers ToWide and ToBytes use
 * the usual pair of calls: one to size the output and one to fill it.
 */
#include "platform/win32/CodePage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/OsError.h"

namespace {

std::u16string ToWide(const std::string& s, DWORD flags = 0) {
  // Passing s.size() leaves the NUL out, so the result holds exactly the units of the text;
  // "<fail>" marks a failed size call.
  int n = MultiByteToWideChar(CP_ACP, flags, s.data(), static_cast<int>(s.size()), nullptr, 0);
  if (n == 0) return u"<fail>";
  std::u16string out(static_cast<std::size_t>(n), u'\0');
  // The fill call must return the same count as the size call.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, flags, s.data(), static_cast<int>(s.size()), out.data(), n), n);
  return out;
}

std::string ToBytes(const std::u16string& s) {
  int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
  if (n == 0) return "<fail>";
  std::string out(static_cast<std::size_t>(n), '\0');
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n, nullptr, nullptr),
            n);
  return out;
}

TEST(CodePage, ConvertsBothWays) {
  struct Case {
    std::string bytes;
    std::u16string units;
  } cases[] = {
      {"abc", u"abc"},
      {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", u"\u041F\u0440\u0438\u0432\u0435\u0442"},
      {"\xE2\x82\xAC 5", u"\u20AC 5"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},  // a surrogate pair
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToWide(c.bytes), c.units) << c.bytes;
    EXPECT_EQ(ToBytes(c.units), c.bytes) << c.bytes;
  }
}

TEST(CodePage, BadInputBecomesReplacementOrFails) {
  // A lone continuation byte, an overlong '/', an encoded surrogate, a cut sequence.
  for (std::string bad : {std::string("a\x80z"), std::string("a\xC0\xAFz"), std::string("a\xED\xA0\x80z"),
                          std::string("a\xE2\x82")}) {
    // Each input starts with 'a', so the first U+FFFD must land at index 1. The cut sequence
    // yields two of them.
    std::u16string w = ToWide(bad);
    ASSERT_GE(w.size(), 2u) << bad;
    EXPECT_EQ(w[0], u'a');
    EXPECT_EQ(w[1], u'\uFFFD');
    // This fails even on a size-only call, because the check comes before any write.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bad.data(), static_cast<int>(bad.size()), nullptr,
                                  0),
              0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
  }
  // A lone high surrogate followed by 'x' becomes EF BF BD and then x.
  EXPECT_EQ(ToBytes(std::u16string(1, u'\xD800') + u"x"), "\xEF\xBF\xBDx") << "unpaired surrogate";
}

TEST(CodePage, SizesTerminatorsAndErrors) {
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "ab", -1, nullptr, 0), 3) << "-1 counts the terminator";
  WCHAR small[2];
  // "abc" with its NUL needs 4 units, and only 2 fit.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, small, 2), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  WCHAR w[4];
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "ab", -1, w, 4), 3);
  // The converted terminator lands in w[2].
  EXPECT_EQ(w[2], 0);
  char b[8];
  const WCHAR pound[] = {0xA3, 0};
  // U+00A3 is C2 A3 in UTF-8, plus the NUL, for 3 bytes. The NUL is also why EXPECT_STREQ can read
  // b.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, pound, -1, b, 8, nullptr, nullptr), 3);
  EXPECT_STREQ(b, "\xC2\xA3");
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, pound, -1, b, 2, nullptr, nullptr), 0) << "no room for the NUL";
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

  EXPECT_EQ(MultiByteToWideChar(1251, 0, "a", 1, w, 4), 0) << "only UTF-8 is known";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // A 0-byte source, a null source and a null destination with a nonzero size each fail; only the
  // last call's error is checked.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "a", 0, w, 4), 0);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, nullptr, 1, w, 4), 0);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "a", 1, nullptr, 4), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  BOOL used = FALSE;
  // A non-null usedDefaultChar is refused for UTF-8.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, pound, -1, b, 8, nullptr, &used), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
