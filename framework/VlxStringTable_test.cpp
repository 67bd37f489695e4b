/*
 * Checks the language table with files built in memory by LangFile and written to a temporary
 * directory. It covers loading, selection and lookup, and the refusal of format texts that do not
 * match their arguments. Malformed layouts must fail and leave the table as it was. It also covers
 * cutting, the merging of repeated names and the process-wide pointer. Sample gives two languages
 * and three identifiers: one is a printf text and one has English text only.
 */
#include "framework/VlxStringTable.h"

#include "framework/VlxErrorLog.h"
#include "framework/VlxStringFormats.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Writes a language file in the documented layout: "LANG", two ignored
// words, L, I, L names, I identifiers, then I x L texts (identifier by
// identifier), each a u32 count of UTF-16LE units and the units.
struct LangFile {
  std::vector<std::u16string> languages;
  std::vector<std::u16string> identifiers;
  std::vector<std::vector<std::u16string>> texts;  // [identifier][language]

  static void U32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  }
  static void Counted(std::string& out, const std::u16string& s) {
    U32(out, static_cast<std::uint32_t>(s.size()));
    for (char16_t c : s) {
      out += static_cast<char>(c & 0xFF);
      out += static_cast<char>(c >> 8);
    }
  }
  std::string Bytes() const {
    std::string out = "LANG";
    // The two words after the magic are arbitrary, because the table drops them. The language
    // count lands at offset 12, the identifier count at 16 and the first name's count at 20, where
    // the broken-file test patches.
    U32(out, 0x10000);
    U32(out, 7);
    U32(out, static_cast<std::uint32_t>(languages.size()));
    U32(out, static_cast<std::uint32_t>(identifiers.size()));
    for (auto& l : languages) Counted(out, l);
    for (auto& i : identifiers) Counted(out, i);
    for (auto& row : texts)
      for (auto& t : row) Counted(out, t);
    return out;
  }
};

LangFile Sample() {
  LangFile f;
  f.languages = {u"Russian", u"English"};
  f.identifiers = {u"message_text_error", u"gui_print_queue", u"app_only_english"};
  f.texts = {{u"\u041e\u0448\u0438\u0431\u043a\u0430", u"Error"},  // "Ошибка"
             {u"\u0412 \u043e\u0447\u0435\u0440\u0435\u0434\u0438: %d", u"Queue: %d"},
             {u"", u"English only \U0001F600"}};
  return f;
}

// Removing the directory after Load returns does not matter, because Load has already read the
// whole file.
int LoadBytes(VlxStringTable& table, const std::string& bytes) {
  TempDir dir;
  TempDir::Write(dir.File("Languages.lng"), bytes);
  return table.Load(dir.File("Languages.lng").c_str());
}

}  // namespace

TEST(VlxStringTable, LoadsSelectsAndFinds) {
  VlxStringTable table;
  EXPECT_EQ(GetStringTable(), &table);
  char name[VlxStringTable::kTextSize];
  EXPECT_EQ(table.GetCurrentLanguageName(name), 0);
  ASSERT_EQ(LoadBytes(table, Sample().Bytes()), 1);
  EXPECT_EQ(table.GetLanguageCount(), 2u);
  EXPECT_EQ(table.GetCurrentLanguageName(name), 0);  // Load selects none
  // With no language selected, Find gives "" even for an identifier the file holds.
  EXPECT_STREQ(table.Find("message_text_error"), "");

  EXPECT_EQ(table.SelectLanguage("russian"), 0);  // case matters
  ASSERT_EQ(table.SelectLanguage("Russian"), 1);
  EXPECT_STREQ(table.Find("message_text_error"), "\xD0\x9E\xD1\x88\xD0\xB8\xD0\xB1\xD0\xBA\xD0\xB0");
  EXPECT_STREQ(table.Find("app_only_english"), "");  // count 0: no text in this language
  EXPECT_STREQ(table.Find("not_in_the_file"), "");

  ASSERT_EQ(table.SelectLanguage("English"), 1);
  EXPECT_EQ(table.SelectLanguage("German"), 0);  // keeps English
  EXPECT_EQ(table.GetCurrentLanguageName(name), 1);
  EXPECT_STREQ(name, "English");
  EXPECT_STREQ(table.Find("message_text_error"), "Error");
  // The pair D83D DE00 becomes one code point, written as four UTF-8 bytes.
  EXPECT_STREQ(table.Find("app_only_english"), "English only \xF0\x9F\x98\x80");  // surrogate pair
  char out[64];
  // This text passed the load check against gui_print_queue's "d", so passing one int fits it.
  std::snprintf(out, sizeof out, table.Find("gui_print_queue"), 3);
  EXPECT_STREQ(out, "Queue: 3");
}

TEST(VlxStringTable, FilesWhoseFormatTextsDoNotMatchTheirArgumentsAreRefused) {
  struct {
    const char16_t* identifier;
    const char16_t* text;
    bool accepted;
  } rows[] = {
      {u"gui_print_queue", u"Tasks: %s", false},                  // %s for an int
      {u"message_error_print_error", u"%s failed: %08x", true},  // matches
      {u"message_error_cannot_write_used_file", u"%s %s", false},
      {u"message_error_no_need_video_memory", u"Need %d MB (100%%)", true},
      {u"message_error_no_vs_11", u"No shaders: %d", false},  // no arguments passed
      {u"message_error_unknown_process_error", u"Code %n", false},
      {u"message_error_cannot_create_file", u"%s", true},  // fewer conversions is fine
      {u"gui_print_recomendations_small_resolution", u"%*d", false},
      {u"gui_updates_new_version_available", u"%1$s", false},
      {u"gui_updates_update_process_to_version", u"%s %ld", false},
      {u"message_error_initializing_video_system", u"code %", false},
      {u"gui_print_selectable_text_format", u"%d of %d", true},
      {u"message_error_heightmap_height_cant_be_negative", u"%s %d", false},  // swapped
      {u"app_plain_text", u"100% sure", true},  // not a format: left alone
  };
  // Each row loads Sample into a new table, then a file whose second identifier carries the row's
  // text in Czech.
  for (auto& row : rows) {
    std::string id(row.identifier, row.identifier + std::char_traits<char16_t>::length(row.identifier));
    LangFile f;
    f.languages = {u"English", u"Czech"};
    f.identifiers = {u"message_text_error", row.identifier};
    // The bad text may sit in any language, not only the first.
    f.texts = {{u"Error", u"Chyba"}, {u"fine", row.text}};
    VlxStringTable table;
    ASSERT_EQ(LoadBytes(table, Sample().Bytes()), 1);
    EXPECT_EQ(LoadBytes(table, f.Bytes()), row.accepted ? 1 : 0) << id;
    if (row.accepted) {
      ASSERT_EQ(table.SelectLanguage("Czech"), 1);
      // These accepted texts are ASCII, so the UTF-16 unit count equals the stored byte count.
      EXPECT_EQ(std::u16string(row.text).size(), std::string(table.Find(id.c_str())).size()) << id;
    } else {
      // Refused as a whole: the table keeps what it had.
      EXPECT_EQ(table.SelectLanguage("Czech"), 0) << id;
      // The log names the Czech text, which shows that the check reached the second language.
      std::string memory = VlxErrorLog::Instance()->GetMemoryText();
      EXPECT_NE(memory.find("text " + id + " (Czech) does not fit its arguments"), std::string::npos) << id;
    }
  }
}

TEST(VlxStringTable, BrokenFilesFailAndLeaveTheTableAsItWas) {
  VlxStringTable table;
  ASSERT_EQ(LoadBytes(table, Sample().Bytes()), 1);
  ASSERT_EQ(table.SelectLanguage("English"), 1);

  const std::string good = Sample().Bytes();
  // Copy of the good file with one little-endian word replaced at byte offset at.
  auto withU32 = [&](std::size_t at, std::uint32_t v) {
    std::string b = good;
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return b;
  };
  // Rows trace the refusals. The wrong magic and the empty file fail the "LANG" test, and 12 bytes
  // end before the language count. The cut copy ends inside the last text, and 0xFFFFFFFF, 100000
  // and 0x7FFFFFFF exceed the count limits. 5000 identifiers with 2 languages need
  // (2+5000+10000)*4 = 60008 bytes. A first name of 512 or 0x7FFFFFFF units breaks the 511-unit
  // limit.
  struct {
    const char* what;
    std::string bytes;
  } rows[] = {
      {"wrong magic", "LANX" + good.substr(4)},
      {"empty file", ""},
      {"header only", good.substr(0, 12)},
      {"cut in the texts", good.substr(0, good.size() - 3)},
      {"negative language count", withU32(12, 0xFFFFFFFFu)},
      {"too many languages", withU32(12, 100000)},
      {"too many identifiers", withU32(16, 0x7FFFFFFF)},
      {"counts beyond the file", withU32(16, 5000)},
      {"name longer than 511 units", withU32(20, 512)},
      {"name count beyond the file", withU32(20, 0x7FFFFFFF)},
  };
  for (auto& row : rows) {
    EXPECT_EQ(LoadBytes(table, row.bytes), 0) << row.what;
    // Still the earlier content, still selected.
    EXPECT_STREQ(table.Find("message_text_error"), "Error") << row.what;
  }
  VlxStringTable other;
  // A path that cannot be opened fails and leaves the new table empty.
  EXPECT_EQ(other.Load("/nonexistent/Languages.lng"), 0);
  EXPECT_EQ(other.GetLanguageCount(), 0u);
}

TEST(VlxStringTable, LongTextsAndRepeatedNames) {
  LangFile f;
  f.languages = {u"English", u"English"};  // a repeated name is one language
  f.identifiers = {u"a", u"a", u"b"};
  std::u16string longText(511, u'\u0416');  // 1022 bytes of UTF-8
  // Traced: a's first row sets "first", and its second row skips the empty text, then writes
  // "second" over it. b's 511 two-byte characters stop at 255 of them, 510 bytes, because a 256th
  // would make 512.
  f.texts = {{u"first", u""}, {u"", u"second"}, {longText, u""}};
  VlxStringTable table;
  ASSERT_EQ(LoadBytes(table, f.Bytes()), 1);
  EXPECT_EQ(table.GetLanguageCount(), 1u);
  EXPECT_EQ(table.GetIdentifierCount(), 2u);
  ASSERT_EQ(table.SelectLanguage("English"), 1);
  EXPECT_STREQ(table.Find("a"), "second");
  // Cut to 511 bytes without splitting a character.
  EXPECT_EQ(std::string(table.Find("b")).size(), 510u);
}

TEST(VlxStringTable, ProcessWidePointerFollowsTheTable) {
  {
    VlxStringTable table;
    EXPECT_EQ(GetStringTable(), &table);
    LoadBytes(table, Sample().Bytes());  // loading keeps it the process-wide table
    EXPECT_EQ(GetStringTable(), &table);
  }
  // Leaving the scope ran the destructor, which cleared the pointer because it still named that
  // table.
  EXPECT_EQ(GetStringTable(), nullptr);
}
