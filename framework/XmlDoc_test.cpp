/*
 * Checks the XmlDoc and XmlElementRef habits that reply readers depend on: missing children
 * created on demand, child walks that skip comments and text, code page 1251 texts, atoi-like
 * numbers, refusal of element-less or deeply nested input, and a print, save and load round trip.
 * Each test builds its own XmlDoc, so no state carries from one test to the next.
 */
#include "framework/XmlDoc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "framework/XmlTextConvert.h"

namespace {

TEST(XmlDoc, MissingChildIsCreatedEmptyAndReadsAsEmptyAndMinusOne) {
  XmlDoc doc;
  ASSERT_EQ(doc.Parse("<Reply><Other>1</Other></Reply>"), S_OK);
  XmlElementRef& root = doc.GetRoot();
  EXPECT_STREQ(root.GetName(), "Reply");
  // HasChild only looks, so the child is still absent here; the GetChild below appends it, which
  // is why the count afterwards is 2.
  EXPECT_EQ(root.HasChild("Result"), 0);
  XmlElementRef result = root.GetChild("Result");
  EXPECT_STREQ(result.GetText(), "");
  EXPECT_EQ(result.GetInt(), -1);
  EXPECT_EQ(root.HasChild("Result"), 1);
  EXPECT_EQ(root.GetChildCount(), 2);
  EXPECT_EQ(root.GetChild("Other").GetInt(), 1);
  // Names compare exactly.
  EXPECT_EQ(root.HasChild("other"), 0);
}

TEST(XmlDoc, GetChildAtBeyondTheEndNamesTheWalkedCount) {
  XmlDoc doc;
  ASSERT_EQ(doc.Parse("<R><A/><B/></R>"), S_OK);
  XmlElementRef extra = doc.GetRoot().GetChildAt(5);
  // Only A and B are walked before the list ends, so the appended element is named after the
  // walked count 2, not after the asked index 5.
  EXPECT_STREQ(extra.GetName(), "unknown_index_2");
  EXPECT_STREQ(doc.GetRoot().GetChildAt(1).GetName(), "B");
}

TEST(XmlDoc, CommentsAndTextAmongElementsDoNotGrowALoop) {
  XmlDoc doc;
  ASSERT_EQ(doc.Parse("<R>text<!-- one --><A>1</A><!-- two -->more<B>2</B></R>"), S_OK);
  XmlElementRef& root = doc.GetRoot();
  std::string seen;
  // The bound is re-read on each pass; if GetChildAt appended elements for the comment or text
  // nodes, the count would grow and the collected names would differ.
  for (int i = 0; i < root.GetChildCount(); ++i) seen += root.GetChildAt(i).GetName();
  EXPECT_EQ(seen, "AB");
  EXPECT_EQ(root.GetChildCount(), 2);
}

TEST(XmlDoc, TextsComeOutInCodePage1251) {
  XmlDoc doc;
  // "Привет" and a character cp1251 lacks (U+4E2D).
  ASSERT_EQ(doc.Parse("<R><T>\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xE4\xB8\xAD!</T></R>"), S_OK);
  XmlElementRef t = doc.GetRoot().GetChild("T");
  // The character cp1251 lacks comes out as '?', while GetTextUtf8 below keeps the stored bytes
  // untouched.
  EXPECT_STREQ(t.GetText(), "\xCF\xF0\xE8\xE2\xE5\xF2 ?!");
  EXPECT_STREQ(t.GetTextUtf8(), "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xE4\xB8\xAD!");
  EXPECT_EQ(Cp1251ToUtf8("\xCF\xF0\xE8\xE2\xE5\xF2"), "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82");
}

TEST(XmlDoc, SecondGetTextReplacesTheFirst) {
  XmlDoc doc;
  ASSERT_EQ(doc.Parse("<R><T>one</T></R>"), S_OK);
  XmlElementRef t = doc.GetRoot().GetChild("T");
  // Copied into a std::string because the returned pointer belongs to the reference's own buffer,
  // which the next GetText replaces.
  const std::string first = t.GetText();
  t.SetText("two");
  EXPECT_EQ(first, "one");
  EXPECT_STREQ(t.GetText(), "two");
}

TEST(XmlDoc, GetIntReadsLikeAtoi) {
  const struct {
    const char* xml;
    int value;
  } cases[] = {
      {"<R><N>42</N></R>", 42},         {"<R><N>  -7xyz</N></R>", -7},
      {"<R><N>abc</N></R>", 0},         {"<R><N>+15</N></R>", 15},
      {"<R><N>99999999999</N></R>", 2147483647}, {"<R><N></N></R>", -1},
  };
  // A fresh document per case; the empty element has no text node, hence -1, and the overlong
  // number clamps to INT_MAX.
  for (const auto& c : cases) {
    XmlDoc doc;
    ASSERT_EQ(doc.Parse(c.xml), S_OK) << c.xml;
    EXPECT_EQ(doc.GetRoot().GetChild("N").GetInt(), c.value) << c.xml;
  }
}

TEST(XmlDoc, ParseRefusesTextsWithoutElementsAndDeepNesting) {
  for (const char* bad : {"", "   ", "just text", "<!-- only a comment -->", "<?xml version=\"1.0\"?>"}) {
    XmlDoc doc;
    // Parse drops the root before it parses anything, so each failure also leaves no root.
    EXPECT_EQ(doc.Parse(bad), E_FAIL) << '"' << bad << '"';
    EXPECT_FALSE(doc.GetRoot().IsValid());
  }
  std::string deep;
  // Ten thousand open tags exceed kMaxDepth and are refused before TinyXML's recursive parser
  // runs.
  for (int i = 0; i < 10000; ++i) deep += "<a>";
  XmlDoc doc;
  EXPECT_EQ(doc.Parse(deep.c_str()), E_FAIL);
  // Self-closing siblings are not nesting.
  std::string wide = "<R>";
  // Self-closing tags add no depth, so the nesting count for this text stays at 1.
  for (int i = 0; i < 1000; ++i) wide += "<a/>";
  wide += "</R>";
  EXPECT_EQ(doc.Parse(wide.c_str()), S_OK);
  EXPECT_EQ(doc.GetRoot().GetChildCount(), 1000);
}

TEST(XmlDoc, BuildPrintSaveAndLoad) {
  XmlDoc doc;
  EXPECT_STREQ(doc.GetRoot().GetName(), "DocumentRoot");
  XmlElementRef item("Item");
  item.SetInt(12);
  doc.GetRoot().AddChild(item);
  std::size_t len = 0;
  const std::string printed = doc.Print(&len);
  EXPECT_EQ(len, printed.size());
  EXPECT_NE(printed.find("<Item>12</Item>"), std::string::npos) << printed;

  char path[] = "/tmp/orvalen-xml-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // Only a unique name is needed; the descriptor is closed and SaveFile rewrites the file by its
  // path.
  close(fd);
  ASSERT_EQ(doc.SaveFile(path), S_OK);
  XmlDoc loaded;
  EXPECT_EQ(loaded.LoadFile(path), S_OK);
  unlink(path);
  ASSERT_TRUE(loaded.GetRoot().IsValid());
  EXPECT_STREQ(loaded.GetRoot().GetName(), "DocumentRoot");
  EXPECT_EQ(loaded.GetRoot().GetChild("Item").GetInt(), 12);
  // A file that cannot be read leaves the document as it was.
  EXPECT_EQ(loaded.LoadFile("/nonexistent/x.xml"), S_OK);
  ASSERT_TRUE(loaded.GetRoot().IsValid());
  EXPECT_EQ(loaded.GetRoot().GetChild("Item").GetInt(), 12);
}

TEST(XmlTextConvert, WideHelpersRoundTrip) {
  auto wide = ConvertUtf8ToWide("\xD0\x96z");
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide[0], u'\u0416');
  EXPECT_EQ(wide[1], u'z');
  EXPECT_EQ(wide[2], 0);
  auto cp = ConvertWideToCp1251(wide.get());
  ASSERT_TRUE(cp);
  EXPECT_STREQ(cp.get(), "\xC6z");
  // Invalid UTF-8 yields null, with a message on the standard output.
  EXPECT_FALSE(ConvertUtf8ToWide("\xFF\xFE bad"));
  XmlDoc doc;
  // A truncated multi-byte character is refused before the parser sees it.
  EXPECT_EQ(doc.Parse("<R><T>\xC3\x28</T></R>"), E_FAIL);
  EXPECT_EQ(doc.Parse("<R\xE0"), E_FAIL);
}

}  // namespace
