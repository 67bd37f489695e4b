/*
 * Tests the open-dialog hook in two ways. Directly, a Panel sends the messages the dialog would
 * send and reads the resulting list. End to end, ShowOpenFileDialog runs on a scripted fake
 * zenity. Table cases check which paths Confirm, Add, Delete and Open sequences collect. Other
 * tests cover the dialog staying open, cancelling, very long and odd paths, the option box, width
 * reflow, and the command-line arguments given to zenity.
 */
#include "ui/OpenFileDialogHook.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/VlxFileDialog.h"
#include "framework/VlxStringTable.h"
#include "platform/comdlg/CommonDialogs.h"
#include "platform/comdlg/DialogPanel.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/WindowMessages.h"
#include "tests/support/FakeZenity.h"
#include "tests/support/TempDir.h"

namespace {

// The control ids the hook handles; the tests drive and read the panel through these numbers.
constexpr int kList = 3007, kAdd = 3002, kDelete = 3003, kOpen = 3004, kCancel = 3005, kOption = 1008;

// The panel as the open dialog drives it, without zenity.
struct Panel {
  OpenFileDialogHook hook;
  DialogPanel panel;
  OPENFILENAMEA ofn{};
  std::string block;

  // Construction replays the start of the dialog: layout on WM_INITDIALOG, then texts and the
  // option box on CDN_INITDONE, so every test begins with a labelled, laid-out panel.
  explicit Panel(int* flag = nullptr, const char* caption = "Use layers as surfaces") : hook(caption, flag) {
    Send(WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&ofn));
    Notify(CDN_INITDONE);
  }
  UINT_PTR Send(UINT message, WPARAM wParam, LPARAM lParam) {
    return hook.HookProc(panel.Handle(), message, wParam, lParam);
  }
  UINT_PTR Notify(UINT code) {
    OFNOTIFYA notify{{panel.Handle(), 0, code}, &ofn, nullptr};
    return Send(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify));
  }
  UINT_PTR Press(int id) { return Send(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), 0); }
  // The chooser confirmed one path, or a folder and names.
  UINT_PTR Confirm(const std::string& folder, const std::vector<std::string>& names = {}) {
    // Builds the chooser's result layout: the folder, each name, and an extra NUL that ends the
    // list. With no names the folder string stands alone and is read as one full path. block is a
    // member so lpstrFile stays valid during the notification.
    block = folder + '\0';
    for (const std::string& n : names) block += n + '\0';
    block += '\0';
    ofn.lpstrFile = block.data();
    ofn.nMaxFile = static_cast<DWORD>(block.size());
    return Notify(CDN_FILEOK);
  }
  // The Add button with the chooser's folder and name field.
  UINT_PTR AddFromField(const std::string& folder, const std::string& spec) {
    // Add reads the folder and the name field from the panel, so both are set before the button is
    // pressed.
    panel.SetFolder(folder);
    panel.SetSpec(spec);
    return Press(kAdd);
  }
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < panel.GetItemCount(kList); ++i) rows.push_back(panel.GetItem(kList, i));
    return rows;
  }
  std::vector<std::string> Take() {
    VlxFilesToOpen files;
    hook.TakeFiles(files);
    std::vector<std::string> paths;
    for (std::uint32_t i = 0; i < files.GetCount(); ++i) paths.push_back(files[i].path);
    return paths;
  }
};

struct Folders {
  TempDir dir;
  std::string x = dir.File("x"), y = dir.File("y");
  Folders() {
    ::mkdir(x.c_str(), 0700);
    ::mkdir(y.c_str(), 0700);
    // Both folders hold the same four names, so paths from x and y differ only by folder.
    for (const char* n : {"a.psd", "b.psd", "c.psd", "d.png"}) {
      TempDir::Write(x + "/" + n, "x");
      TempDir::Write(y + "/" + n, "y");
    }
  }
};

}  // namespace

TEST(OpenFileDialogHook, CollectionRules) {
  Folders f;
  struct Case {
    const char* name;
    void (*steps)(Panel&, const Folders&);
    std::vector<std::string> (*expected)(const Folders&);
  };
  // Each case runs its steps on a fresh Panel; the expected paths must appear both as the list's
  // rows and as what Open collects.
  const Case cases[] = {
      {"one file", [](Panel& p, const Folders& f) { p.Confirm(f.x + "/a.psd"); },
       [](const Folders& f) { return std::vector<std::string>{f.x + "/a.psd"}; }},
      {"several files of one folder are each collected, not their folder",
       [](Panel& p, const Folders& f) { p.Confirm(f.x, {"b.psd", "d.png"}); },
       [](const Folders& f) { return std::vector<std::string>{f.x + "/b.psd", f.x + "/d.png"}; }},
      {"several folders keep the order they were added in",
       [](Panel& p, const Folders& f) {
         p.Confirm(f.x + "/a.psd");
         p.AddFromField(f.y, "\"b.psd\" \"c.psd\"");
       },
       [](const Folders& f) { return std::vector<std::string>{f.x + "/a.psd", f.y + "/b.psd", f.y + "/c.psd"}; }},
      {"a file added twice is opened twice",
       [](Panel& p, const Folders& f) {
         p.Confirm(f.x + "/a.psd");
         p.AddFromField(f.x, "a.psd");
       },
       [](const Folders& f) { return std::vector<std::string>{f.x + "/a.psd", f.x + "/a.psd"}; }},
      {"missing names are skipped, the others added",
       [](Panel& p, const Folders& f) {
         p.Confirm(f.x, {"gone.psd", "c.psd"});
         // "nothing.png" is skipped and "d.png" is added; "missing.png" is a plain name that does
         // not exist, so it adds nothing.
         p.AddFromField(f.y, "\"nothing.png\" \"d.png\"");
         p.AddFromField(f.y, "missing.png");
       },
       [](const Folders& f) { return std::vector<std::string>{f.x + "/c.psd", f.y + "/d.png"}; }},
      {"a folder ending in its separator is not doubled",
       [](Panel& p, const Folders& f) { p.AddFromField(f.x + "/", "d.png"); },
       [](const Folders& f) { return std::vector<std::string>{f.x + "/d.png"}; }},
      {"deleting selected neighbours removes them all",
       [](Panel& p, const Folders& f) {
         p.Confirm(f.x, {"a.psd", "b.psd", "c.psd", "d.png"});
         // Two adjacent selected rows exercise the deletion loop's handling of a row shifting into
         // the index just deleted.
         p.panel.Select(kList, 1, true);
         p.panel.Select(kList, 2, true);
         p.Press(kDelete);
       },
       [](const Folders& f) { return std::vector<std::string>{f.x + "/a.psd", f.x + "/d.png"}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Panel p;
    c.steps(p, f);
    EXPECT_EQ(p.Rows(), c.expected(f));
    // With rows present, Open returns 0 and ends the dialog.
    EXPECT_EQ(p.Press(kOpen), 0u);
    EXPECT_TRUE(p.panel.HasEnded());
    EXPECT_EQ(p.Take(), c.expected(f));
    // A second Take finds nothing because TakeFiles clears the program-wide collection; this also
    // keeps each case from seeing the files of the previous one.
    EXPECT_TRUE(p.Take().empty());  // taking empties the collection
  }
}

TEST(OpenFileDialogHook, ConfirmingAndAddingKeepTheDialogOpen) {
  Folders f;
  Panel p;
  EXPECT_EQ(p.Confirm(f.x + "/a.psd"), 1u);
  EXPECT_EQ(p.panel.GetResult(), 1);
  EXPECT_FALSE(p.panel.HasEnded());
  // The result is cleared first, to show that Add sets it to 1 again by itself.
  p.panel.SetResult(0);
  EXPECT_EQ(p.AddFromField(f.y, "b.psd"), 0u);
  EXPECT_EQ(p.panel.GetResult(), 1);
  EXPECT_FALSE(p.panel.HasEnded());
  // The scroll extent fits the widest row.
  EXPECT_EQ(p.panel.GetHorizontalExtent(kList), static_cast<int>(f.x.size() + 7) * 7);
}

TEST(OpenFileDialogHook, CancelAndEmptyOpenCollectNothing) {
  Folders f;
  {
    Panel p;  // cancelled after collecting
    p.Confirm(f.x, {"a.psd", "b.psd"});
    // The rows already listed are never collected when Cancel ends the dialog.
    EXPECT_EQ(p.Press(kCancel), 0u);
    EXPECT_TRUE(p.panel.HasEnded());
    EXPECT_TRUE(p.Take().empty());
  }
  {
    Panel p;  // Open on an empty list is ignored
    // Open on an empty list returns 1 and leaves the dialog running.
    EXPECT_EQ(p.Press(kOpen), 1u);
    EXPECT_EQ(p.panel.GetResult(), 1);
    EXPECT_FALSE(p.panel.HasEnded());
    EXPECT_TRUE(p.Take().empty());
  }
  {
    Panel p;  // everything deleted, then Open
    p.Confirm(f.x + "/a.psd");
    p.panel.Select(kList, 0, true);
    p.Press(kDelete);
    EXPECT_EQ(p.Press(kOpen), 1u);
    EXPECT_TRUE(p.Take().empty());
  }
}

TEST(OpenFileDialogHook, PathsOfAnyLengthAndCharactersArriveWhole) {
  TempDir dir;
  std::string folder = dir.Path();
  // Nests folders with 90-character names until the folder path is at least 3900 characters long.
  while (folder.size() < 3900) {
    folder += "/" + std::string(90, 'f');
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0) << folder.size();
  }
  // The name has double and single quotes, blanks and a leading dash. Through Confirm it arrives
  // as a NUL-separated string, so its quotes are never parsed as field delimiters.
  const std::string name = "-\"odd\" name 'with' spaces.png";
  TempDir::Write(folder + "/" + name, "x");
  ASSERT_GT((folder + "/" + name).size(), 3900u);
  Panel p;
  // The same name given twice yields two rows, since duplicates are kept.
  p.Confirm(folder, {name, name});
  EXPECT_EQ(p.Rows(), (std::vector<std::string>{folder + "/" + name, folder + "/" + name}));
  p.Press(kOpen);
  EXPECT_EQ(p.Take(), (std::vector<std::string>{folder + "/" + name, folder + "/" + name}));
}

TEST(OpenFileDialogHook, OptionBoxFollowsTheFlag) {
  int flag = 1;
  Panel with(&flag);
  EXPECT_TRUE(with.panel.IsEnabled(kOption));
  EXPECT_TRUE(with.panel.IsChecked(kOption));
  EXPECT_EQ(with.panel.GetText(kOption), "Use layers as surfaces");
  with.panel.SetChecked(kOption, false);
  // The hook copies the box's state only on its command, so each check change is followed by
  // pressing kOption.
  with.Press(kOption);
  EXPECT_EQ(flag, 0);
  with.panel.SetChecked(kOption, true);
  with.Press(kOption);
  EXPECT_EQ(flag, 1);

  // A null flag leaves the box disabled and unchecked; OK and Cancel are hidden either way.
  Panel without(nullptr);
  EXPECT_FALSE(without.panel.IsEnabled(kOption));
  EXPECT_FALSE(without.panel.IsChecked(kOption));
  EXPECT_TRUE(without.panel.IsDialogControlHidden(IDOK));
  EXPECT_TRUE(without.panel.IsDialogControlHidden(IDCANCEL));
}

TEST(OpenFileDialogHook, PanelFollowsTheDialogWidth) {
  Panel p;
  EXPECT_EQ(p.panel.GetRect(kList).right, 11 + 312);  // as laid out at the start
  // cx 430 is the dialog's new width, which FollowWidth receives.
  WINDOWPOS pos{p.panel.Handle(), nullptr, 0, 0, 430, 0, 0};
  p.Send(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
  const RECT list = p.panel.GetRect(kList);
  EXPECT_EQ(list.left, 11);
  EXPECT_EQ(list.top, 37);
  EXPECT_EQ(list.bottom, 188);
  EXPECT_EQ(list.right, 11 + 430 - 115);
  struct {
    int id;
    LONG top, bottom;
  } buttons[] = {{kAdd, 37, 63}, {kDelete, 73, 99}, {kOpen, 126, 152}, {kCancel, 162, 188}};
  for (auto& b : buttons) {
    RECT r = p.panel.GetRect(b.id);
    EXPECT_EQ(r.left, list.right + 10) << b.id;
    EXPECT_EQ(r.right, list.right + 85) << b.id;
    EXPECT_EQ(r.top, b.top) << b.id;
    EXPECT_EQ(r.bottom, b.bottom) << b.id;
  }
}

// The whole dialog as a user drives it on zenity: a file from one folder,
// two from another, the option switched on, one file deleted, then Open.
TEST(OpenFileDialogHook, ZenitySequenceAsAUserDrivesIt) {
  Folders f;
  VlxStringTable table;
  const int english = table.AddLanguage("English");
  const struct {
    const char* id;
    const char* text;
  } texts[] = {{"files_to_open", "Files to open"}, {"gui_add", "Add files"}, {"gui_delete", "Remove"},
               {"gui_open", "Open all"}, {"gui_cancel", "Cancel"}};
  for (auto& t : texts) table.AddIdentifier(t.id);  // every identifier before the first text
  for (auto& t : texts) table.SetText(english, table.AddIdentifier(t.id), t.text);
  ASSERT_EQ(table.SelectLanguage("English"), 1);

  FakeZenity zenity;
  // Each entry is one zenity run's printed text and exit status, consumed in order; the seven
  // entries match the seven runs asserted below.
  zenity.Script({
      {f.x + "/a.psd\n", 0},                                // chooser
      {"Add files\n", 1},                                   // list: add from another folder
      {f.y + "/b.psd\x1f" + f.y + "/-c.psd\n", 0},  // chooser, two files
      {"[ ] Use layers as surfaces\n", 1},                  // list: switch the option on
      {"Remove\n", 1},                                      // list: delete ...
      {"1\n", 0},                                           // ... the second row
      {"", 0},                                              // list: open all
  });
  // -c.psd must exist because only existing files become rows; its leading dash checks that a path
  // is never read as an option.
  TempDir::Write(f.y + "/-c.psd", "c");

  int flag = 0;
  OpenFileDialogHook hook("Use layers as surfaces", &flag);
  VlxFilesToOpen files;
  VlxArray<VlxFileToOpenFormatDesc, true> rows;
  VlxFileToOpenFormatDesc images{"Images", "*.psd;*.png"};
  rows.Add(images);
  ASSERT_EQ(ShowOpenFileDialog(rows, 1, files, &hook), 1) << CommDlgExtendedErrorText();
  // The "1" reply removed the second row (b.psd), leaving a.psd from x and -c.psd from y.
  ASSERT_EQ(files.GetCount(), 2u);
  EXPECT_EQ(files[0].path, f.x + "/a.psd");
  EXPECT_EQ(files[1].path, f.y + "/-c.psd");
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(zenity.Runs(), 7);

  auto has = [](const std::vector<std::string>& args, const std::string& arg) {
    return std::find(args.begin(), args.end(), arg) != args.end();
  };
  const auto chooser = zenity.ArgumentsOf(0);
  ASSERT_FALSE(chooser.empty());
  EXPECT_EQ(chooser[0], "--file-selection");
  EXPECT_TRUE(has(chooser, "--multiple"));
  // The second chooser starts in the folder of the first choice.
  EXPECT_TRUE(has(zenity.ArgumentsOf(2), "--filename=" + f.x + "/"));

  // The list: labels from the language, rows on standard input so no path
  // is ever an argument zenity could read as an option, and only the
  // hidden row index printed back.
  const auto list = zenity.ArgumentsOf(4);
  EXPECT_TRUE(has(list, "--ok-label=Open all"));
  EXPECT_TRUE(has(list, "--extra-button=Add files"));
  EXPECT_TRUE(has(list, "--extra-button=Remove"));
  EXPECT_TRUE(has(list, "--extra-button=[x] Use layers as surfaces"));
  EXPECT_TRUE(has(list, "--print-column=1"));
  EXPECT_TRUE(has(list, "--hide-column=1"));
  // The list gets no "--" argument and no path as an argument; the rows reach zenity by another
  // route.
  EXPECT_EQ(std::find(list.begin(), list.end(), "--"), list.end());
  for (const std::string& path : {f.x + "/a.psd", f.y + "/b.psd", f.y + "/-c.psd"}) EXPECT_FALSE(has(list, path));
  // Deleting asks for the rows with ticks.
  const auto ticks = zenity.ArgumentsOf(5);
  EXPECT_TRUE(has(ticks, "--checklist"));
  EXPECT_TRUE(has(ticks, "--ok-label=Remove"));
  EXPECT_TRUE(has(ticks, "--print-column=2"));
  EXPECT_TRUE(has(ticks, "--hide-column=2"));
}

// A cancel at any stage yields 0 and no files, and the fake runs exactly as many times as its
// script has replies.
TEST(OpenFileDialogHook, ZenityCancelAtEachStep) {
  Folders f;
  struct Case {
    const char* name;
    std::vector<FakeZenity::Reply> script;
  } cases[] = {
      {"the first chooser", {{"", 1}}},
      {"the list", {{f.x + "/a.psd\n", 0}, {"", 1}}},
      {"a later chooser, then the list", {{f.x + "/a.psd\n", 0}, {"Add\n", 1}, {"", 1}, {"", 1}}},
      {"deleting, then the list", {{f.x + "/a.psd\n", 0}, {"Delete\n", 1}, {"", 1}, {"", 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeZenity zenity;
    zenity.Script(c.script);
    // A null caption and a null flag leave the option box disabled.
    OpenFileDialogHook hook(nullptr, nullptr);
    VlxFilesToOpen files;
    VlxArray<VlxFileToOpenFormatDesc, true> rows;
    EXPECT_EQ(ShowOpenFileDialog(rows, 1, files, &hook), 0);
    EXPECT_EQ(files.GetCount(), 0u);
    EXPECT_EQ(zenity.Runs(), static_cast<int>(c.script.size()));
  }
}
