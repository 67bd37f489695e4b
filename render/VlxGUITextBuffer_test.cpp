// The edit box's text block: how it grows, what it refuses, and the
// position queries before a font is known.
#include "render/VlxGUITextBuffer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextBuffer, ReserveDoublesUpToTheLimit) {
  struct Case {
    int start, request, capacity;
    bool ok;
  } cases[] = {
      {0, -1, 256, true},  // an empty block starts at 256
      {0, 1, 2, true},     // a request of n gives 2n
      {2, -1, 4, true},    {4, 3, 8, true},  // below twice the capacity: double
      {4, 100, 200, true},                    // beyond it: twice the request
      {0, 40000, 65535, true}, {32768, -1, 65535, true},
      {65535, -1, 65535, false},  // nothing beyond the limit
  };
  for (const Case& c : cases) {
    VlxGUITextBuffer b;
    if (c.start > 0) {
      // Reach the start capacity the way the edit box does.
      b.Reserve(c.start == 65535 ? 40000 : c.start / 2);
      ASSERT_EQ(b.GetCapacity(), c.start);
    }
    EXPECT_EQ(b.Reserve(c.request), c.ok) << c.start << " " << c.request;
    EXPECT_EQ(b.GetCapacity(), c.capacity) << c.start << " " << c.request;
  }
}

TEST(TextBuffer, EditsKeepTheTextAndRefuseWhatDoesNotFit) {
  VlxGUITextBuffer b(1);
  ASSERT_TRUE(b.Assign(u"held"));
  EXPECT_TRUE(b.InsertText(2, u"XYZ", 2));
  EXPECT_EQ(std::u16string(b.GetText()), u"heXYld");
  EXPECT_TRUE(b.InsertText(6, u"!", -1));
  EXPECT_FALSE(b.InsertText(8, u"a", 1)) << "past the end";
  EXPECT_FALSE(b.InsertText(-1, u"a", 1));
  EXPECT_FALSE(b.InsertText(0, u"a", -2));
  EXPECT_FALSE(b.InsertChar(9, u'a'));
  EXPECT_FALSE(b.RemoveChar(7)) << "the terminator is not a character";
  EXPECT_TRUE(b.RemoveChar(0));
  EXPECT_TRUE(b.RemoveText(1, 100)) << "cut to the text";
  EXPECT_EQ(std::u16string(b.GetText()), u"e");
  EXPECT_EQ(b.GetLength(), 1);

  const std::u16string big(65000, u'b');
  ASSERT_TRUE(b.Assign(big.c_str()));
  EXPECT_FALSE(b.InsertText(0, std::u16string(535, u'c').c_str(), -1)) << "65535 characters do not fit";
  EXPECT_TRUE(b.InsertText(0, std::u16string(534, u'c').c_str(), -1));
  EXPECT_EQ(b.GetLength(), 65534);
  EXPECT_FALSE(b.InsertChar(0, u'd'));
  EXPECT_FALSE(b.Assign(std::u16string(65534, u'e').c_str())) << "the old text stays";
  EXPECT_EQ(b.GetLength(), 65534);
  b.Clear();
  EXPECT_EQ(b.GetLength(), 0);
  EXPECT_EQ(b.GetText()[0], 0);
}

TEST(TextBuffer, PositionsNeedAFont) {
  VlxGUITextBuffer b(1);
  b.Assign(u"two words");
  int x = 9, position = 9;
  bool trailing = true;
  EXPECT_EQ(b.PositionToX(3, false, &x), E_FAIL);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(b.XToPosition(40, &position, &trailing), E_FAIL);
  EXPECT_EQ(position, 0);
  EXPECT_FALSE(trailing);
  int stop = -1;
  b.NextWordStop(1, &stop);
  EXPECT_EQ(stop, 1) << "no layout: the position stays";
  b.PreviousWordStop(6, &stop);
  EXPECT_EQ(stop, 6);
}

}  // namespace
