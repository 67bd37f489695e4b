#include "platform/profile/IniDocument.h"

#include <gtest/gtest.h>

TEST(IniDocument, ReadsWithTheProfileRules) {
  static const char kText[] =
      "\xEF\xBB\xBF; comment=not a key\r\n"
      "orphan=before any section\r\n"
      "[Window]\r\n"
      "  Width = 1024  \r\n"
      "Title=\"  quoted  \"\r\n"
      "Single='x'\r\n"
      "Mismatch=\"abc'\r\n"
      "Empty=\r\n"
      "Dup=first\r\n"
      "dup=second\r\n"
      "Eq=a=b\r\n"
      "no equals sign\r\n"
      "[ Net ]\r\n"
      "Host=h\0ignored\r\n"
      "[window]\r\n"
      "Later=second section of the same name\n"
      "[Last]\n"
      "Tail=no final newline";
  IniDocument doc;
  doc.Parse(std::string_view(kText, sizeof kText - 1));
  struct {
    const char* section;
    const char* key;
    bool found;
    const char* value;
  } rows[] = {
      {"Window", "Width", true, "1024"},          // names and values trimmed
      {"WINDOW", "width", true, "1024"},          // case-insensitive names
      {" Window ", " Width ", true, "1024"},      // asked names trimmed too
      {"Window", "Title", true, "  quoted  "},    // outer quotes stripped, inside kept
      {"Window", "Single", true, "x"},
      {"Window", "Mismatch", true, "\"abc'"},     // unmatched quotes stay
      {"Window", "Empty", true, ""},
      {"Window", "Dup", true, "first"},           // the first key wins
      {"Window", "Eq", true, "a=b"},              // split at the first '='
      {"Window", "no equals sign", false, ""},
      {"Window", "Later", false, ""},             // the first section wins
      {"Net", "Host", true, "h"},                 // a NUL ends the line's text
      {"Last", "Tail", true, "no final newline"},
      {"", "orphan", false, ""},
      {"Window", "; comment", false, ""},
      {"Missing", "Width", false, ""},
  };
  for (const auto& row : rows) {
    std::string value = "unchanged";
    EXPECT_EQ(doc.Get(row.section, row.key, &value), row.found) << row.section << "/" << row.key;
    if (row.found) {
      EXPECT_EQ(value, row.value) << row.section << "/" << row.key;
    }
  }
}

TEST(IniDocument, WritesKeepUntouchedLines) {
  IniDocument doc;
  doc.Parse("; settings\n[A]\nx = 1\n\n[B]\ny=2\n");
  EXPECT_TRUE(doc.Set("a", "X", "10"));      // existing key, file's spelling kept
  EXPECT_TRUE(doc.Set("A", "z", "3"));       // new key after the last key of A
  EXPECT_TRUE(doc.Set("C", "w", " 4 "));     // new section at the end
  EXPECT_EQ(doc.Serialize(), "; settings\n[A]\nx=10\nz=3\n\n[B]\ny=2\n[C]\nw= 4 \n");
  std::string v;
  ASSERT_TRUE(doc.Get("C", "w", &v));
  EXPECT_EQ(v, "4");

  EXPECT_TRUE(doc.DeleteKey("A", "x"));
  EXPECT_FALSE(doc.DeleteKey("A", "x"));
  EXPECT_FALSE(doc.Get("A", "x", &v));
  EXPECT_TRUE(doc.Get("A", "z", &v));

  IniDocument crlf;  // a file written on Windows keeps its line ends
  crlf.Parse("[A]\r\nx=1\r\n\r\n[B]\r\n");
  crlf.Set("A", "y", "2");
  crlf.Set("C", "z", "3");
  EXPECT_EQ(crlf.Serialize(), "[A]\r\nx=1\r\ny=2\r\n\r\n[B]\r\n[C]\r\nz=3\r\n");

  IniDocument noFinal;
  noFinal.Parse("[S]\nk=v");
  EXPECT_EQ(noFinal.Serialize(), "[S]\nk=v");
  noFinal.Set("T", "k", "v");
  EXPECT_EQ(noFinal.Serialize(), "[S]\nk=v\n[T]\nk=v\n");
}

TEST(IniDocument, RefusesWhatWouldNotStayOneLine) {
  IniDocument doc;
  doc.Parse("[S]\nk=v\n");
  const std::string before = doc.Serialize();
  struct {
    const char* section;
    const char* key;
    const char* value;
  } bad[] = {
      {"S", "k", "v\n[Other]\nevil=1"},  // a value must not add sections or keys
      {"S", "k", "v\r"},
      {"S", "a=b", "v"},
      {"S", "[x", "v"},
      {"S", ";x", "v"},
      {"S", "", "v"},
      {"S", " k", "v"},
      {"S]x", "k", "v"},
      {"S\n", "k", "v"},
  };
  for (const auto& row : bad) EXPECT_FALSE(doc.Set(row.section, row.key, row.value)) << row.key;
  EXPECT_EQ(doc.Serialize(), before);
}
