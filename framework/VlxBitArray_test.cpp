/*
 * Checks the word counts Resize gives, the bit each flag index lands in, and that indexes beyond
 * the room are ignored. Also covers how Fill and a second Resize set every word.
 */
#include "framework/VlxBitArray.h"

#include <gtest/gtest.h>

namespace {

// ceil(n / 4) + 1 words: one more than the flags need.
TEST(VlxBitArray, FourFlagsPerWordWithOneSpareWord) {
  // Words are (n + 3) / 4 + 1; for example 5 flags give 8 / 4 + 1 = 3 words, and 0 flags still get
  // one word.
  struct Case {
    std::uint32_t flags;
    std::int32_t words;
  } cases[] = {{0, 1}, {1, 2}, {3, 2}, {4, 2}, {5, 3}, {8, 3}, {9, 4}, {4000001, 1000002}};
  for (const Case& c : cases) {
    VlxBitArray a;
    ASSERT_EQ(a.Resize(c.flags), S_OK);
    EXPECT_EQ(a.GetWordCount(), c.words) << c.flags;
    for (std::int32_t w = 0; w < a.GetWordCount(); ++w) EXPECT_EQ(a.GetWords()[w], 0u);
  }
}

TEST(VlxBitArray, SetAndTestUseTheLowFourBitsOfEachWord) {
  VlxBitArray a;
  ASSERT_EQ(a.Resize(8), S_OK);
  a.Set(7);
  // Flag 7 is bit 7 mod 4 = 3 of word 7 div 4 = 1.
  EXPECT_EQ(a.GetWords()[1], 1u << 3);
  a.Set(0);
  a.Set(9);  // inside the spare word
  EXPECT_EQ(a.GetWords()[0], 1u);
  EXPECT_EQ(a.GetWords()[2], 1u << 1);
  for (std::uint32_t i = 0; i < 12; ++i) EXPECT_EQ(a.Test(i), (i == 0 || i == 7 || i == 9) ? 1 : 0) << i;
}

TEST(VlxBitArray, OutOfRangeFlagsNeverTouchMemoryAndResizeStartsClear) {
  VlxBitArray empty;
  empty.Set(0);
  EXPECT_EQ(empty.Test(0), 0);
  VlxBitArray a;
  ASSERT_EQ(a.Resize(4), S_OK);  // room for 8 flags
  // Resize(4) gives 2 words, so flag 8 (word 2) and 0xFFFFFFFF lie beyond the room.
  a.Set(8);
  a.Set(0xFFFFFFFFu);
  EXPECT_EQ(a.Test(8), 0);
  EXPECT_EQ(a.Test(0xFFFFFFFFu), 0);
  // 0x100 has a low byte of 0, so Fill clears every word.
  a.Fill(0x100);  // low byte 0
  EXPECT_EQ(a.Test(1), 0);
  a.Fill(1);
  EXPECT_EQ(a.Test(7), 1);
  EXPECT_EQ(a.GetWords()[1], 0xFFFFFFFFu);
  ASSERT_EQ(a.Resize(2), S_OK);  // a second resize replaces the block
  EXPECT_EQ(a.GetWordCount(), 2);
  EXPECT_EQ(a.Test(1), 0);
}

}  // namespace
