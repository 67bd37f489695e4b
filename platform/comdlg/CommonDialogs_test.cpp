#include "platform/comdlg/CommonDialogs.h"
#include "platform/comdlg/OverwritePrompt.h"

#include "tests/support/FakeZenity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fnmatch.h>
#include <memory>
#include <string>
#include <vector>
#include <sys/stat.h>

namespace {

bool Has(const std::vector<std::string>& args, const std::string& arg) {
  return std::find(args.begin(), args.end(), arg) != args.end();
}

struct Dialog {
  OPENFILENAMEA ofn{};
  std::vector<char> buffer = std::vector<char>(4096, '\0');
  Dialog(const char* filter, DWORD flags) {
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    ofn.Flags = flags;
  }
};

const char kFilter[] = "All images\0*!?;*.png;*.jpg;*.jpeg\0PNG | lossless(*.png)\0*.png\0Odd\0*.my file\0";

}  // namespace

TEST(CommonDialogs, OpenPassesFiltersFolderAndMultipleSelection) {
  FakeZenity zenity;
  const std::string picked = zenity.Dir().File("a b.png");
  TempDir::Write(picked, "x");
  zenity.Answer(picked + "\n");
  Dialog d(kFilter, OFN_ALLOWMULTISELECT | OFN_EXPLORER);
  d.ofn.lpstrInitialDir = "/start here";
  ASSERT_TRUE(GetOpenFileNameA(&d.ofn));
  EXPECT_STREQ(d.buffer.data(), picked.c_str());
  EXPECT_EQ(d.buffer[picked.size() + 1], '\0');  // one path: no folder/name list
  EXPECT_EQ(std::string(d.buffer.data() + d.ofn.nFileOffset), "a b.png");

  auto args = zenity.Arguments();
  ASSERT_FALSE(args.empty());
  EXPECT_EQ(args[0], "--file-selection");
  EXPECT_TRUE(Has(args, "--multiple"));
  EXPECT_TRUE(Has(args, "--separator=\x1f"));
  EXPECT_FALSE(Has(args, "--save"));
  EXPECT_TRUE(Has(args, "--filename=/start here/"));
  // The marker is dropped; '|' cannot split a name; blanks cannot split a
  // pattern; letters match either case.
  EXPECT_TRUE(Has(args, "--file-filter=All images | *.[pP][nN][gG] *.[jJ][pP][gG] *.[jJ][pP][eE][gG]"));
  EXPECT_TRUE(Has(args, "--file-filter=PNG / lossless(*.png) | *.[pP][nN][gG]"));
  EXPECT_TRUE(Has(args, "--file-filter=Odd | *.[mM][yY]?[fF][iI][lL][eE]"));
}

// The chooser's patterns match names as Windows' do, whatever their case
// (camera files are PHOTO.JPG); a bracket set is passed on as it was.
TEST(CommonDialogs, FilterPatternsIgnoreCase) {
  struct Case {
    const char* pattern;
    std::vector<const char*> match, miss;
  };
  const Case cases[] = {
      {"*.jpg", {"PHOTO.JPG", "photo.jpg", "Photo.Jpg", "x.jPg"}, {"photo.png", "photo.jpgx", "JPG"}},
      {"*.tif", {"SCAN.TIF", "scan.tif"}, {"scan.tiff"}},
      {"img_??.PSD", {"img_01.psd", "IMG_02.PSD"}, {"img_1.psd"}},
      {"*.[ch]pp", {"a.cpp", "a.hPP"}, {"a.Cpp", "a.xpp"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    FakeZenity zenity;
    zenity.Answer("");
    const std::string filter = std::string("Kind") + '\0' + c.pattern + '\0' + '\0';
    Dialog d(filter.c_str(), OFN_EXPLORER);
    GetOpenFileNameA(&d.ofn);
    const std::vector<std::string> args = zenity.Arguments();
    const auto it = std::find_if(args.begin(), args.end(),
                                 [](const std::string& a) { return a.rfind("--file-filter=Kind | ", 0) == 0; });
    ASSERT_NE(it, args.end());
    const std::string pattern = it->substr(std::strlen("--file-filter=Kind | "));
    // The chooser matches as the shell's globbing does.
    for (const char* name : c.match) EXPECT_EQ(fnmatch(pattern.c_str(), name, 0), 0) << pattern << " " << name;
    for (const char* name : c.miss) EXPECT_NE(fnmatch(pattern.c_str(), name, 0), 0) << pattern << " " << name;
  }
}

TEST(CommonDialogs, SeveralFilesComeBackAsFolderAndNames) {
  FakeZenity zenity;
  const std::string dir = zenity.Dir().Path();
  // Awkward but legal names: quotes, a newline, '|', non-ASCII, the separator.
  const std::vector<std::string> names = {"it's \"q\".png", "line\nbreak.png", "pipe|name.png",
                                          "\xD0\x96\xD1\x83\xD0\xBA.png", "sep\x1fin.png"};
  std::string answer;
  for (const auto& n : names) {
    TempDir::Write(dir + "/" + n, "x");
    answer += (answer.empty() ? "" : "\x1f") + dir + "/" + n;
  }
  zenity.Answer(answer + "\n");
  Dialog d(kFilter, OFN_ALLOWMULTISELECT);
  ASSERT_TRUE(GetOpenFileNameA(&d.ofn));
  const char* p = d.buffer.data();
  EXPECT_EQ(std::string(p), dir);
  p += std::strlen(p) + 1;
  for (const auto& n : names) {
    EXPECT_EQ(std::string(p), n);
    p += std::strlen(p) + 1;
  }
  EXPECT_EQ(*p, '\0');
}

TEST(CommonDialogs, CancelMissingZenityAndOverlongChoice) {
  {
    FakeZenity zenity;
    zenity.Answer("", 1);
    Dialog d(kFilter, 0);
    EXPECT_FALSE(GetOpenFileNameA(&d.ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);  // a cancel is no error
  }
  {
    FakeZenity zenity;
    std::string longPath = "/" + std::string(300, 'n') + ".ovp";
    zenity.Answer(longPath + "\n");
    char name[MAX_PATH] = {};
    OPENFILENAMEA ofn{};
    ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    ofn.lpstrFile = name;
    ofn.nMaxFile = MAX_PATH;
    EXPECT_FALSE(GetSaveFileNameA(&ofn));  // refused, not cut into another path
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
    EXPECT_STREQ(name, "");
    EXPECT_TRUE(Has(zenity.Arguments(), "--save"));
  }
  {
    TempDir empty;  // a PATH where no zenity exists
    const std::string oldPath = std::getenv("PATH");
    ::setenv("PATH", empty.Path().c_str(), 1);
    Dialog d(kFilter, 0);
    EXPECT_FALSE(GetOpenFileNameA(&d.ofn));
    ::setenv("PATH", oldPath.c_str(), 1);
    EXPECT_EQ(CommDlgExtendedError(), CDERR_INITIALIZATION);
    EXPECT_NE(std::string(CommDlgExtendedErrorText()).find("zenity"), std::string::npos);
  }
}

TEST(CommonDialogs, NamesCannotChangeWhatIsRun) {
  FakeZenity zenity;
  const std::string marker = zenity.Dir().File("ran");
  zenity.Answer("", 1);
  // Shell syntax in the folder and the default name stays one argument.
  std::string evil = "x; touch " + marker + " $(touch " + marker + ")";
  char name[MAX_PATH];
  std::snprintf(name, sizeof name, "%s", evil.c_str());
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFile = name;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrInitialDir = "/tmp/`touch ran`";
  EXPECT_FALSE(GetSaveFileNameA(&ofn));
  EXPECT_TRUE(Has(zenity.Arguments(), "--filename=/tmp/`touch ran`/" + evil));
  struct stat st;
  EXPECT_NE(::stat(marker.c_str(), &st), 0);
}

namespace {
std::vector<UINT> g_messages;
std::string g_folder;
UINT_PTR RecordingHook(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
  g_messages.push_back(message);
  if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == CDN_FOLDERCHANGE) {
    char folder[512];
    if (CommDlg_OpenSave_GetFolderPathA(dialog, folder, sizeof folder) > 0) g_folder = folder;
  }
  return 0;
}
}  // namespace

TEST(CommonDialogs, HookSeesStartAndTheChosenFolder) {
  FakeZenity zenity;
  ::mkdir(zenity.Dir().File("sub").c_str(), 0700);
  TempDir::Write(zenity.Dir().File("sub/f.ovp"), "x");
  zenity.Answer(zenity.Dir().File("sub/f.ovp") + "\n");
  Dialog d(kFilter, OFN_ENABLEHOOK);
  d.ofn.lpfnHook = RecordingHook;
  g_messages.clear();
  ASSERT_TRUE(GetOpenFileNameA(&d.ofn));
  ASSERT_EQ(g_messages.size(), 2u);
  EXPECT_EQ(g_messages[0], WM_INITDIALOG);
  EXPECT_EQ(g_messages[1], WM_NOTIFY);
  EXPECT_EQ(g_folder, zenity.Dir().File("sub"));
  char folder[16];
  EXPECT_LT(CommDlg_OpenSave_GetFolderPathA(nullptr, folder, sizeof folder), 0);  // no dialog open now
}

namespace {

const char kProjectFilter[] = "Projects\0*.ovp\0";

// The chooser's arguments when the flags ask for `flags`; `zenity4` puts a
// zenity first on PATH whose help no longer lists --confirm-overwrite, as
// zenity 4's does not (it always asks itself).
std::vector<std::string> ChooserArguments(bool save, DWORD flags, bool zenity4) {
  FakeZenity zenity;
  zenity.Answer("", 1);
  std::unique_ptr<Zenity4> newer = zenity4 ? std::make_unique<Zenity4>() : nullptr;
  Dialog d(kProjectFilter, flags);
  EXPECT_FALSE(save ? GetSaveFileNameA(&d.ofn) : GetOpenFileNameA(&d.ofn));
  return zenity.Arguments();
}

}  // namespace

// zenity 3's chooser asks before replacing only when told to; zenity 4's
// always asks and no longer takes the option. Only a save dialog that asks
// for it passes it on.
TEST(CommonDialogs, TheChooserIsToldToAskBeforeReplacingWhereItTakesTheOption) {
  const struct {
    const char* what;
    bool save;
    DWORD flags;
    bool zenity4;
    bool passed;
  } cases[] = {
      {"save asking, zenity 3", true, OFN_OVERWRITEPROMPT | OFN_EXPLORER, false, true},
      {"save not asking", true, OFN_EXPLORER, false, false},
      {"open", false, OFN_OVERWRITEPROMPT | OFN_EXPLORER, false, false},
      {"save asking, zenity 4", true, OFN_OVERWRITEPROMPT | OFN_EXPLORER, true, false},
      {"save asking, zenity 3 again", true, OFN_OVERWRITEPROMPT | OFN_EXPLORER, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> args = ChooserArguments(c.save, c.flags, c.zenity4);
    ASSERT_FALSE(args.empty());
    EXPECT_EQ(args[0], "--file-selection");
    EXPECT_EQ(Has(args, "--confirm-overwrite"), c.passed);
  }
}

// A name the dialog completes with the default extension was never seen by
// the chooser's own question: the dialog asks about it. Keeping the file
// goes back to the chooser with the typed name; a question that cannot be
// shown saves nothing.
TEST(CommonDialogs, ANameCompletedWithTheDefaultExtensionIsAskedAboutFirst) {
  using Reply = FakeZenity::Reply;
  const Reply kKeep{"", 1}, kReplace{"", 0}, kCancel{"", 1}, kBroken{"", 255};
  struct Case {
    const char* what;
    const char* typed;  // in the test's folder
    DWORD flags;
    std::vector<Reply> after;  // the answers after the chooser's first
    bool chosen;
    const char* result;  // in the test's folder; "" for none
    int runs;
    DWORD error;
  };
  const Case cases[] = {
      {"kept, then cancelled", "old", OFN_OVERWRITEPROMPT, {kKeep, kCancel}, false, "", 3, 0},
      {"kept, then another name", "old", OFN_OVERWRITEPROMPT, {kKeep, {"@new\n", 0}}, true, "new.ovp", 3, 0},
      {"replaced", "old", OFN_OVERWRITEPROMPT, {kReplace}, true, "old.ovp", 2, 0},
      {"question not shown", "old", OFN_OVERWRITEPROMPT, {kBroken}, false, "", 2, CDERR_INITIALIZATION},
      {"a new file", "new", OFN_OVERWRITEPROMPT, {}, true, "new.ovp", 1, 0},
      {"the chooser asked", "old.OVP", OFN_OVERWRITEPROMPT, {}, true, "old.OVP", 1, 0},
      {"not asking", "old", 0, {}, true, "old.ovp", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeZenity zenity;
    const std::string dir = zenity.Dir().Path() + "/";
    TempDir::Write(dir + "old.ovp", "the old project");
    TempDir::Write(dir + "old.OVP", "the old project");
    std::vector<Reply> replies = {{dir + c.typed + "\n", 0}};
    for (Reply r : c.after) {
      if (!r.output.empty() && r.output[0] == '@') r.output = dir + r.output.substr(1);
      replies.push_back(r);
    }
    zenity.Script(replies);
    Dialog d(kProjectFilter, c.flags | OFN_EXPLORER);
    d.ofn.lpstrDefExt = "ovp";
    EXPECT_EQ(GetSaveFileNameA(&d.ofn), c.chosen ? TRUE : FALSE);
    EXPECT_EQ(CommDlgExtendedError(), c.error);
    EXPECT_EQ(std::string(d.buffer.data()), *c.result ? dir + c.result : "");
    ASSERT_EQ(zenity.Runs(), c.runs);
    if (c.runs > 1 && c.flags) {
      const std::vector<std::string> question = zenity.ArgumentsOf(1);
      EXPECT_TRUE(Has(question, "--question"));
      EXPECT_TRUE(Has(question, "--default-cancel"));
      EXPECT_TRUE(Has(question, "--no-markup"));
      EXPECT_TRUE(Has(question, "--text=A file named \u201Cold.ovp\u201D already exists in \u201C" +
                                    zenity.Dir().Path() + "\u201D.\nDo you want to replace it?"));
    }
    if (c.runs > 2) {
      EXPECT_TRUE(Has(zenity.ArgumentsOf(2), "--filename=" + dir + c.typed));
    }
    EXPECT_EQ(TempDir::Read(dir + "old.ovp"), "the old project");
  }
}

// The question speaks the program's language; the language's text is filled
// in word by word, so a stray conversion in it is shown as it stands.
TEST(CommonDialogs, TheReplaceQuestionSpeaksTheLanguageItIsGiven) {
  FakeZenity zenity;
  const std::string dir = zenity.Dir().Path() + "/";
  TempDir::Write(dir + "old.ovp", "the old project");
  zenity.Script({{dir + "old\n", 0}, {"", 1}, {"", 1}});
  SetReplaceQuestionTexts({"Подтвердите", "Файл «%s» есть в «%s» (%d%s)", "Заменить", "Отмена"});
  Dialog d(kProjectFilter, OFN_OVERWRITEPROMPT | OFN_EXPLORER);
  d.ofn.lpstrDefExt = "ovp";
  EXPECT_EQ(GetSaveFileNameA(&d.ofn), FALSE);
  SetReplaceQuestionTexts({"Confirm Save As", "A file named \u201C%s\u201D already exists in \u201C%s\u201D.\nDo you want to replace it?",
                           "Replace", "Cancel"});
  ASSERT_GE(zenity.Runs(), 2);
  const std::vector<std::string> question = zenity.ArgumentsOf(1);
  EXPECT_TRUE(Has(question, "--title=Подтвердите"));
  EXPECT_TRUE(Has(question, "--text=Файл «old.ovp» есть в «" + zenity.Dir().Path() + "» (%d%s)"));
  EXPECT_TRUE(Has(question, "--ok-label=Заменить"));
  EXPECT_TRUE(Has(question, "--cancel-label=Отмена"));
  EXPECT_EQ(TempDir::Read(dir + "old.ovp"), "the old project");
}
