#include "framework/VlxUtf8Cut.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The start of `text` is well-formed UTF-8 up to `length` (no sequence cut
// short at its end).
bool EndsOnABoundary(const std::string& text, std::size_t length) {
  std::size_t i = 0;
  while (i < length) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const std::size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    i += n;
  }
  return i == length;
}

TEST(VlxUtf8Cut, ACharacterThatDoesNotFitWhollyIsLeftOut) {
  const struct {
    const char* text;
    std::size_t maxBytes;
    std::size_t length;
  } cases[] = {
      {"name", 10, 4},                   // fits
      {"name", 4, 4},                    // fits exactly
      {"name", 2, 2},                    // plain text cut anywhere
      {"ab\xD0\x96", 3, 2},              // Ж, 2 bytes, cut after its lead
      {"ab\xD0\x96", 4, 4},              // ... and whole
      {"a\xE2\x98\x83", 2, 1},           // ☃, 3 bytes, cut after 1 of them
      {"a\xE2\x98\x83", 3, 1},           // ... after 2
      {"a\xF0\x9F\x98\x80", 4, 1},       // 😀, 4 bytes, cut after 3
      {"a\xF0\x9F\x98\x80z", 5, 5},      // ... cut after it
      {"\xD0\x96", 1, 0},                // nothing of the first character fits
      {"\xD0\x96", 0, 0},
      {"", 0, 0},
      // Text that is not UTF-8 is cut where it would have been: a Latin-1
      // byte, stray continuation bytes, a sequence longer than its lead says.
      {"caf\xE9s", 4, 4},
      {"ab\x80\x80\x80\x80\x80", 5, 5},
      {"a\xC3\xA9\x80\x80", 4, 4},
      {"\xFF\xFF\xFF", 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << "\" to " << c.maxBytes);
    EXPECT_EQ(Utf8CutLength(c.text, c.maxBytes), c.length);
  }
  EXPECT_EQ(Utf8CutLength(nullptr, 5), 0u);
}

// Every cut of a text of one- to four-byte characters ends on a boundary,
// within the limit and at most three bytes short of it.
TEST(VlxUtf8Cut, EveryCutOfMixedTextEndsOnABoundary) {
  const std::string text = "Слой «Ёлка» ☃ 😀 layer — 層";
  for (std::size_t max = 0; max <= text.size() + 1; ++max) {
    SCOPED_TRACE(max);
    const std::size_t n = Utf8CutLength(text.c_str(), max);
    EXPECT_LE(n, max);
    EXPECT_TRUE(EndsOnABoundary(text, n));
    EXPECT_GE(n + 3, std::min(max, text.size()));
  }
}

TEST(VlxUtf8Cut, CopyFillsTheFieldWithATerminatedCut) {
  char field[6];
  std::memset(field, 'x', sizeof field);
  EXPECT_EQ(Utf8CopyCut(field, sizeof field, "ab\xE2\x98\x83\xE2\x98\x83"), 5u);
  EXPECT_STREQ(field, "ab\xE2\x98\x83");
  EXPECT_EQ(Utf8CopyCut(field, 5, "ab\xE2\x98\x83"), 2u);
  EXPECT_STREQ(field, "ab");
  EXPECT_EQ(Utf8CopyCut(field, sizeof field, nullptr), 0u);
  EXPECT_STREQ(field, "");
  field[0] = 'k';
  EXPECT_EQ(Utf8CopyCut(field, 0, "abc"), 0u);
  EXPECT_EQ(field[0], 'k') << "a field of no bytes is not written";
}

}  // namespace
