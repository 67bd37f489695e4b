/*
 * Checks the filter text, the remembered folder's round trip through the settings file, and the
 * open and save dialogs, run against FakeZenity, which plays scripted replies (text and exit
 * status) in order and records each run's arguments. Rows builds format rows, FilterText keeps the
 * built text with its inner NULs, and CountingHook stands in for a caller's hook. Each test makes
 * its own FakeZenity, whose folder holds the settings and temporary files.
 */
#include "framework/VlxFileDialog.h"

#include "framework/VlxFileDialogDirectory.h"
#include "framework/VlxSettingsFile.h"
#include "tests/support/FakeZenity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace {

// Copies each description and pattern into the fixed fields with snprintf, so text longer than a
// field is cut and always NUL-ended.
VlxArray<VlxFileToOpenFormatDesc, true> Rows(std::initializer_list<std::pair<const char*, const char*>> list) {
  VlxArray<VlxFileToOpenFormatDesc, true> rows;
  for (auto& [description, pattern] : list) {
    VlxFileToOpenFormatDesc row{};
    std::snprintf(row.description, sizeof row.description, "%s", description);
    std::snprintf(row.pattern, sizeof row.pattern, "%s", pattern);
    rows.Add(row);
  }
  return rows;
}

bool Contains(const std::vector<std::string>& args, const std::string& arg) {
  return std::find(args.begin(), args.end(), arg) != args.end();
}

// The length comes from GetLength, not from a NUL: the text holds a NUL after each part, and
// reading it as a C string would stop at the first.
std::string FilterText(const VlxArray<VlxFileToOpenFormatDesc, true>& rows) {
  VlxFileDialogFilter filter;
  const char* text = filter.Build(rows);
  return std::string(text, filter.GetLength());
}

// HookProc only counts its calls; TakeFiles always adds one fixed path and returns 1, so a
// cancelled open dialog with this hook still returns 1.
class CountingHook : public VlxDialogWINAPIHook {
 public:
  int GetTemplateId() override { return 0; }
  UINT_PTR HookProc(HWND, UINT, WPARAM, LPARAM) override {
    ++calls;
    return 0;
  }
  int TakeFiles(VlxFilesToOpen& files) override {
    VlxFileToOpen f;
    f.path = "/from/the/hook.psd";
    files.Add(f);
    return 1;
  }
  int calls = 0;
};

// The remembered folder is kept whole through the settings file, however
// deep and whatever its letters; a value no path can be is not used.
TEST(VlxFileDialogDirectory, AFolderLongerThanTheOldBuffersIsRememberedWhole) {
  FakeZenity zenity;
  const std::string ini = zenity.Dir().File("settings.ini");
  std::string deep;
  // Adds numbered Cyrillic segments until the path reaches 700 bytes, each Cyrillic letter taking
  // two bytes in UTF-8.
  for (int i = 0; deep.size() < 700; ++i) deep += "/Папка заказчика " + std::to_string(i);
  VlxFileDialogDirectory saved;
  saved.SetKey("DirectoryImages", ini.c_str());
  saved.SetDirectory(deep.c_str());
  ASSERT_EQ(saved.Save(), 1);
  VlxFileDialogDirectory loaded;
  loaded.SetKey("DirectoryImages", ini.c_str());
  ASSERT_EQ(loaded.Load(), 1);
  EXPECT_EQ(std::string(loaded.GetDirectory()), deep);

  // A 5000-byte value does not fit Load's PATH_MAX buffer, so Load reports 0 and leaves the folder
  // empty rather than cut.
  ASSERT_EQ(IniWriteString(ini.c_str(), "Directory", "DirectoryImages", std::string(5000, 'x').c_str()), 1);
  EXPECT_EQ(loaded.Load(), 0);
  EXPECT_STREQ(loaded.GetDirectory(), "");
}

}  // namespace

TEST(VlxFileDialogFilter, BuildsRowsAndTheCombinedRow) {
  using namespace std::string_literals;
  // The "*!?" row leads with its description and all patterns, the marker first; each other row
  // shows "description(pattern)".
  EXPECT_EQ(FilterText(Rows({{"All images", "*!?"}, {"PNG", "*.png"}, {"JPEG", "*.jpg;*.jpeg"}})),
            "All images\0*!?;*.png;*.jpg;*.jpeg\0PNG(*.png)\0*.png\0JPEG(*.jpg;*.jpeg)\0*.jpg;*.jpeg\0\0"s);
  EXPECT_EQ(FilterText(Rows({{"Project", "*.ovp"}, {"TIFF", "*.tif"}})),
            "Project(*.ovp)\0*.ovp\0TIFF(*.tif)\0*.tif\0\0"s);
  // No rows leaves only the closing NUL.
  EXPECT_EQ(FilterText(Rows({})), "\0"s);
}

TEST(VlxFileDialog, OpenReturnsPathsAndRemembersTheFolder) {
  FakeZenity zenity;
  const std::string dir = zenity.Dir().Path();
  for (const char* n : {"a.png", "b c.png", "d.png"}) TempDir::Write(dir + "/" + n, "x");
  // One reply lists all three chosen paths, split by the \x1f byte, with a space in the middle
  // name.
  zenity.Answer(dir + "/a.png\x1f" + dir + "/b c.png\x1f" + dir + "/d.png\n");

  const std::string ini = zenity.Dir().File("Orvalen.ini");
  VlxFileDialogDirectory remembered;
  remembered.SetKey("DirectoryImages", ini.c_str());
  remembered.SetDirectory("/old/folder");
  ASSERT_EQ(remembered.Save(), 1);

  VlxFilesToOpen files;
  auto rows = Rows({{"Images", "*!?"}, {"PNG", "*.png"}});
  ASSERT_EQ(ShowOpenFileDialog(rows, 1, files, nullptr, &remembered), 1);
  ASSERT_EQ(files.GetCount(), 3u);
  EXPECT_EQ(std::string(files[0].path), dir + "/a.png");
  EXPECT_EQ(std::string(files[1].path), dir + "/b c.png");
  EXPECT_EQ(std::string(files[2].path), dir + "/d.png");
  auto args = zenity.Arguments();
  // The remembered folder reaches the chooser as its starting name, with a trailing slash.
  EXPECT_NE(std::find(args.begin(), args.end(), "--filename=/old/folder/"), args.end());

  // The folder followed the choice and round-trips through the settings file.
  EXPECT_EQ(std::string(remembered.GetDirectory()), dir);
  ASSERT_EQ(remembered.Save(), 1);
  VlxFileDialogDirectory loaded;
  loaded.SetKey("DirectoryImages", ini.c_str());
  ASSERT_EQ(loaded.Load(), 1);
  EXPECT_EQ(std::string(loaded.GetDirectory()), dir);
  // Reading the raw value too checks what is stored, not only what Load makes of it.
  char raw[VLX_INI_VALUE_SIZE];
  ASSERT_EQ(IniReadString(ini.c_str(), "Directory", "DirectoryImages", raw), 1);
  EXPECT_EQ(std::string(raw), dir);
}

TEST(VlxFileDialog, CancelAndHookFiles) {
  FakeZenity zenity;
  // An empty reply with exit status 1 gives no choice, so without a hook the call returns 0.
  zenity.Answer("", 1);
  auto rows = Rows({{"Project", "*.ovp"}});
  VlxFilesToOpen files;
  EXPECT_EQ(ShowOpenFileDialog(rows, 0, files), 0);
  EXPECT_EQ(files.GetCount(), 0u);  // untouched

  CountingHook hook;
  // With the hook, no choice falls back to TakeFiles, whose path becomes the result.
  EXPECT_EQ(ShowOpenFileDialog(rows, 1, files, &hook), 1);  // the hook's files
  ASSERT_EQ(files.GetCount(), 1u);
  EXPECT_EQ(files[0].path, "/from/the/hook.psd");
  EXPECT_EQ(hook.calls, 1);  // the dialog's start

  // A path far beyond the old 260-byte records comes back whole.
  files.Clear();
  std::string longPath;
  // Forty 100-byte segments make 4000 bytes; the tail adds a leading dash and quotes.
  for (int i = 0; i < 40; ++i) longPath += "/" + std::string(99, static_cast<char>('a' + i % 26));
  longPath += "/-\"quoted\" name.ovp";
  ASSERT_GT(longPath.size(), 4000u);
  zenity.Answer(longPath + "\n");
  EXPECT_EQ(ShowOpenFileDialog(rows, 0, files), 1);
  ASSERT_EQ(files.GetCount(), 1u);
  EXPECT_EQ(files[0].path, longPath);
}

TEST(VlxFileDialog, SaveAppendsTheRowExtension) {
  FakeZenity zenity;
  // Row 0 starts the dialog, so its ".tif" is the default: a name ending in any row's extension,
  // in any case, is kept, while "archive.tar" still gains ".tif".
  auto rows = Rows({{"TIFF", "*.tif"}, {"JPEG", "*.jpeg;*.jpg"}});
  struct {
    const char* chosen;
    const char* expected;
  } table[] = {
      {"/out/picture", "/out/picture.tif"},
      {"/out/picture.TIF", "/out/picture.TIF"},
      {"/o", "/o.tif"},
      {"/out/photo.jpeg", "/out/photo.jpeg"},  // another row's extension is kept
      {"/out/archive.tar", "/out/archive.tar.tif"},
  };
  for (auto& row : table) {
    zenity.Answer(std::string(row.chosen) + "\n");
    // "junk" shows that the result replaces whatever the path held.
    std::string path = "junk";
    ASSERT_EQ(ShowSaveFileDialog(rows, path), 1) << row.chosen;
    EXPECT_EQ(path, row.expected);
  }
  // A name beyond the old 260-byte buffers, Cyrillic folders included,
  // comes back whole with its extension.
  std::string deep;
  for (int i = 0; i < 12; ++i) deep += "/Папка номер " + std::to_string(i);
  deep += "/picture";
  ASSERT_GT(deep.size(), 260u);
  zenity.Answer(deep + "\n");
  std::string path = "junk";
  ASSERT_EQ(ShowSaveFileDialog(rows, path), 1);
  EXPECT_EQ(path, deep + ".tif");
  // A cancel returns 0, and the path stays empty from the clear at the start of
  // ShowSaveFileDialog.
  zenity.Answer("", 1);
  EXPECT_EQ(ShowSaveFileDialog(rows, path), 0);
}

// The save dialog names a file about to be written: the chooser is told to
// ask before replacing, and a name completed with the row's extension that
// exists is asked about too; keeping the file gives no name.
TEST(VlxFileDialog, SaveAsksBeforeReplacingAnExistingFile) {
  FakeZenity zenity;
  const std::string typed = zenity.Dir().File("picture");
  TempDir::Write(typed + ".tif", "kept");
  auto rows = Rows({{"All", "*!?"}, {"TIFF", "*.tif"}, {"JPEG", "*.jpg"}});
  // Runs in order: the chooser gives "picture"; the question about "picture.tif" gets 1 (keep);
  // the chooser shown again is cancelled; then the second call's chooser gives the name and its
  // question gets 0 (replace), five runs in all.
  zenity.Script({{typed + "\n", 0}, {"", 1}, {"", 1}, {typed + "\n", 0}, {"", 0}});
  std::string path = "junk";
  EXPECT_EQ(ShowSaveFileDialog(rows, path), 0);
  EXPECT_EQ(path, "");
  ASSERT_EQ(zenity.Runs(), 3);
  EXPECT_TRUE(Contains(zenity.ArgumentsOf(0), "--confirm-overwrite"));
  EXPECT_TRUE(Contains(zenity.ArgumentsOf(1), "--question"));
  EXPECT_EQ(ShowSaveFileDialog(rows, path), 1);
  EXPECT_EQ(path, typed + ".tif");
  EXPECT_EQ(zenity.Runs(), 5);
}

namespace {

// `count` numbered names under a chosen "<dir>/r.tif": r_i01.tif, ...
VlxSaveFileTargets NumberedResults(int count) {
  // Drops the last four bytes of the chosen name, its ".tif", and adds the number: "/d/r.tif" with
  // i = 3 gives "/d/r_i03.tif".
  return [count](const std::string& chosen) {
    std::vector<std::string> files;
    for (int i = 1; i <= count; ++i) {
      char suffix[24];
      std::snprintf(suffix, sizeof suffix, "_i%02d.tif", i);
      files.push_back(chosen.substr(0, chosen.size() - 4) + suffix);
    }
    return files;
  };
}

}  // namespace

// A name whose save writes other files (numbered results) is asked about
// those that exist, once, before the dialog gives it: the chooser is not
// told to ask about the name itself, which is asked about only when it is
// written and the chooser has not asked already. Keeping the files shows
// the chooser again with the name; a question that cannot be shown gives
// no name.
TEST(VlxFileDialog, ANameIsAskedAboutTheExistingFilesItsSaveWrites) {
  using Reply = FakeZenity::Reply;
  // Exit status 1 keeps the files, 0 replaces them, and 255 makes the question fail.
  const Reply kKeep{"", 1}, kReplace{"", 0}, kBroken{"", 255};
  struct Case {
    const char* what;
    int written;                 // numbered files written; 0: the name itself
    std::vector<int> existing;   // numbered files there (0: the name itself)
    bool newerZenity;
    std::vector<Reply> after;    // the answers after the chooser's first
    int runs;
    bool taken;
    int listed;                  // names listed in a question about several
  };
  // runs counts every chooser and question shown: 3 means chooser, question, chooser again. With
  // twenty files there, eleven names and "…" fill the twelve lines. A file of the chosen name
  // itself counts only when it is written and the newer chooser has not asked about it.
  const Case cases[] = {
      {"twelve written, all there, kept", 12, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, false, {kKeep}, 3, false, 12},
      {"twelve written, all there, replaced", 12, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, false, {kReplace}, 2, true,
       12},
      {"the unwritten name itself is there", 12, {0}, false, {}, 1, true, 0},
      {"one of twelve there", 12, {5}, false, {kKeep}, 3, false, 1},
      {"twenty there: eleven names and more", 20, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20},
       false, {kReplace}, 2, true, 11},
      {"nothing there", 12, {}, false, {}, 1, true, 0},
      {"the name written and there", 0, {0}, false, {kKeep}, 3, false, 1},
      {"the name written and there, zenity 4 asked", 0, {0}, true, {}, 1, true, 0},
      {"zenity 4, the numbered files there", 3, {1, 2, 3}, true, {kReplace}, 2, true, 3},
      {"the question not shown", 12, {1, 2}, false, {kBroken}, 2, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeZenity zenity;
    // The Zenity4 object lives only through cases marked newerZenity.
    std::unique_ptr<Zenity4> newer = c.newerZenity ? std::make_unique<Zenity4>() : nullptr;
    const std::string dir = zenity.Dir().Path();
    const std::string chosen = dir + "/r.tif";
    const VlxSaveFileTargets targets =
        c.written ? NumberedResults(c.written) : VlxSaveFileTargets([](const std::string& name) {
          return std::vector<std::string>{name};
        });
    // Twenty names are built when only the name is written, so the list is never empty; existing
    // index k picks the k-th numbered name, and 0 the chosen name.
    const std::vector<std::string> numbered = NumberedResults(c.written ? c.written : 20)(chosen);
    std::vector<std::string> there;
    for (int k : c.existing) {
      there.push_back(k ? numbered[k - 1] : chosen);
      TempDir::Write(there.back(), "an earlier file");
    }
    // The chooser answers "<dir>/r"; the ".tif" of the only row turns it into the chosen name.
    std::vector<Reply> replies = {{dir + "/r\n", 0}};
    replies.insert(replies.end(), c.after.begin(), c.after.end());
    zenity.Script(replies);
    auto rows = Rows({{"TIFF", "*.tif"}});
    std::string path = "junk";
    EXPECT_EQ(ShowSaveFileDialog(rows, path, nullptr, &targets), c.taken ? 1 : 0);
    EXPECT_EQ(path, c.taken ? chosen : "");
    ASSERT_EQ(zenity.Runs(), c.runs);
    // With targets the overwrite prompt flag is left off, so the chooser is never told to confirm.
    EXPECT_FALSE(Contains(zenity.ArgumentsOf(0), "--confirm-overwrite"));
    // No file is written or removed, whatever the answer.
    for (const std::string& file : there) EXPECT_EQ(TempDir::Read(file), "an earlier file");
    // A kept answer brings the chooser back, opened at the chosen name.
    if (c.runs == 3) {
      EXPECT_TRUE(Contains(zenity.ArgumentsOf(2), "--filename=" + chosen)) << "the chooser again";
    }
    if (!c.listed) continue;
    const std::vector<std::string> question = zenity.ArgumentsOf(1);
    ASSERT_FALSE(question.empty());
    EXPECT_EQ(question[0], "--question");
    // Cancel is the question's default button.
    EXPECT_TRUE(Contains(question, "--default-cancel"));
    std::string text;
    for (const std::string& a : question)
      if (a.rfind("--text=", 0) == 0) text = a.substr(7);
    // One existing file gets the single-file question, which names it by its base name.
    if (c.listed == 1) {
      const std::string name = there[0].substr(dir.size() + 1);
      EXPECT_EQ(text, "A file named \u201C" + name + "\u201D already exists in \u201C" + dir +
                          "\u201D.\nDo you want to replace it?");
      continue;
    }
    std::string list;
    // Each name is shown without the folder, as all lie in the chosen name's folder; the count is
    // every existing file, not only those listed.
    for (int i = 0; i < c.listed; ++i) list += there[std::size_t(i)].substr(dir.size() + 1) + "\n";
    if (c.listed < int(there.size())) list += "\u2026\n";
    EXPECT_EQ(text, "This name writes several files; " + std::to_string(there.size()) +
                        " of them already exist in \u201C" + dir + "\u201D:\n" + list + "Do you want to replace them?");
  }
}
