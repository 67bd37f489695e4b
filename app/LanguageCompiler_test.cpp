// The build-time language compiler, run as the build runs it: what it
// refuses and what the program then reads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "framework/VlxStringTable.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

// The compiler lives under ORVALEN_BINARY_DIR, or under the current directory when that variable
// is unset.
std::string Compiler() {
  const char* build = std::getenv("ORVALEN_BINARY_DIR");
  return std::string(build ? build : ".") + "/tools/langc/orvalen-langc";
}

struct Sources {
  // Each source is a "language = Name" line followed by its entries. The code folder is always
  // created, so --scan has a folder to read even when no code file is written.
  Sources(const std::string& english, const std::string& russian) {
    TempDir::Write(dir.File("English.txt"), "language = English\n" + english);
    TempDir::Write(dir.File("Russian.txt"), "language = Russian\n" + russian);
    std::filesystem::create_directories(dir.File("code"));
  }
  ProgramResult Compile() {
    // The output file comes first, then each language source, then --scan and the folder whose
    // code is checked for the identifiers it uses.
    return RunProgram({Compiler(), dir.File("Languages.lng"), dir.File("English.txt"), dir.File("Russian.txt"),
                       "--scan", dir.File("code")});
  }
  TempDir dir;
};

TEST(LanguageCompiler, WritesAFileTheProgramReads) {
  // The English source covers a comment line, a %d format and the escapes \s and \n; the program
  // reads "\\sline\\none" back as " line\none". The Russian text is given as UTF-8 bytes and is
  // expected back byte for byte.
  Sources s("# a comment\nmessage_text_error = Error\ngui_print_queue = Queue: %d\napp_x = \\sline\\none\n",
            "message_text_error = \xD0\x9E\xD1\x88\xD0\xB8\xD0\xB1\xD0\xBA\xD0\xB0\n"
            "gui_print_queue = \xD0\x9E\xD1\x87\xD0\xB5\xD1\x80\xD0\xB5\xD0\xB4\xD1\x8C: %d\napp_x = x\n");
  // The code uses gui_print_queue, which both languages give, so the scan finds nothing missing.
  TempDir::Write(s.dir.File("code/a.cpp"), "Find(\"gui_print_queue\");");
  const ProgramResult r = s.Compile();
  ASSERT_EQ(r.status, 0) << r.err;
  VlxStringTable table;
  ASSERT_EQ(table.Load(s.dir.File("Languages.lng").c_str()), 1);
  ASSERT_EQ(table.SelectLanguage("English"), 1);
  EXPECT_STREQ(table.Find("app_x"), " line\none");
  ASSERT_EQ(table.SelectLanguage("Russian"), 1);
  EXPECT_STREQ(table.Find("message_text_error"), "\xD0\x9E\xD1\x88\xD0\xB8\xD0\xB1\xD0\xBA\xD0\xB0");
}

// Each row must fail with exit status 1, name its complaint on the error stream and leave no
// Languages.lng behind.
TEST(LanguageCompiler, RefusesWhatTheProgramCouldNotUse) {
  struct {
    const char* name;
    std::string english, russian, code;
    const char* complaint;
  } rows[] = {
      {"missing translation", "gui_ok = OK\ngui_no = No\n", "gui_ok = OK\n", "", "Russian: no text for gui_no"},
      {"format of the wrong kind", "gui_print_queue = Queue: %s\n", "gui_print_queue = %d\n", "",
       "English: gui_print_queue does not fit its arguments"},
      {"used in code, given nowhere", "gui_ok = OK\n", "gui_ok = OK\n", "Find(\"gui_not_there\");",
       "gui_not_there is used in the code but has no text"},
      {"identifier given twice", "gui_ok = OK\ngui_ok = Okay\n", "gui_ok = OK\n", "", "gui_ok is given twice"},
      {"not an identifier", "Gui OK = OK\n", "gui_ok = OK\n", "", "is not an identifier"},
  };
  for (const auto& row : rows) {
    Sources s(row.english, row.russian);
    // The code file is written even when the row's code is empty.
    TempDir::Write(s.dir.File("code/a.cpp"), row.code);
    const ProgramResult r = s.Compile();
    EXPECT_EQ(r.status, 1) << row.name;
    EXPECT_NE(r.err.find(row.complaint), std::string::npos) << row.name << ": " << r.err;
    EXPECT_FALSE(std::filesystem::exists(s.dir.File("Languages.lng"))) << row.name;
  }
}

// The identifier appears only in a file ending in _test.cpp, and compiling still succeeds, so
// names used only in test files need no text.
TEST(LanguageCompiler, TestsMayNameIdentifiersThatDoNotExist) {
  Sources s("gui_ok = OK\n", "gui_ok = OK\n");
  TempDir::Write(s.dir.File("code/a_test.cpp"), "Find(\"gui_only_in_a_test\");");
  EXPECT_EQ(s.Compile().status, 0);
}

}  // namespace
