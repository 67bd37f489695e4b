#include "framework/VlxMemoryContainer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(VlxMemoryContainer, JoinedCopyIsRebuiltAfterEachChange) {
  VlxMemoryContainer m;
  std::int32_t length = -1;
  ASSERT_STREQ(m.GetData(&length), "");
  EXPECT_EQ(length, 0);

  ASSERT_EQ(m.Append("abc"), S_OK);
  const char binary[] = {'x', '\0', 'y'};
  ASSERT_EQ(m.Append(binary, 3), S_OK);
  EXPECT_EQ(m.GetCount(), 2u);
  EXPECT_EQ(m.GetLength(), 6);
  const char* joined = m.GetData(&length);
  ASSERT_EQ(length, 6);
  EXPECT_EQ(std::memcmp(joined, "abcx\0y", 7), 0);  // NUL after the last byte
  EXPECT_EQ(m.GetData(), joined);                    // cached until a change

  ASSERT_EQ(m.Append("!"), S_OK);
  EXPECT_EQ(std::string(m.GetData(&length), 7), std::string("abcx\0y!", 7));
  EXPECT_EQ(length, 7);

  std::uint32_t chunkLength = 0;
  EXPECT_STREQ(m.GetChunk(0, &chunkLength), "abc");
  EXPECT_EQ(chunkLength, 3u);
  EXPECT_EQ(m.GetChunk(1)[3], '\0');  // every chunk carries a terminator

  m.Clear();
  EXPECT_EQ(m.GetCount(), 0u);
  EXPECT_STREQ(m.GetData(&length), "");
  EXPECT_EQ(length, 0);
}

TEST(VlxMemoryContainer, FormFieldsAreSeparatedAndEncoded) {
  VlxMemoryContainer m;
  ASSERT_EQ(m.AddFormField("query", "GetPage_BugReport"), S_OK);
  EXPECT_EQ(m.GetCount(), 1u);  // no leading separator
  ASSERT_EQ(m.AddFormField("n", -12), S_OK);
  // A value that would add a field if sent as it is.
  ASSERT_EQ(m.AddFormField("text", "a&b=c%d e\xD0\x96"), S_OK);
  EXPECT_EQ(m.GetCount(), 5u);
  EXPECT_STREQ(m.GetData(), "query=GetPage_BugReport&&n=-12&&text=a%26b%3Dc%25d%20e%D0%96");

  // A long value is kept whole, not cut at a buffer size.
  std::string longValue(2000, 'v');
  ASSERT_EQ(m.AddFormField("long", longValue.c_str()), S_OK);
  EXPECT_EQ(std::string(m.GetChunk(m.GetCount() - 1)), "long=" + longValue);
}
