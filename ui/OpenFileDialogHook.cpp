/*
 * Extends the common open dialog with a panel list. Files confirmed in the chooser or named in its
 * name field are appended as full paths, but only when they exist. Delete removes the selected
 * rows, and Open copies every row into one program-wide collection and ends the dialog. TakeFiles
 * later moves that collection to the caller. Handlers that add files set the panel result to 1 so
 * the dialog stays open. The controls are placed at WM_INITDIALOG and reflowed from the new width
 * on every window-position message.
 */
#include "ui/OpenFileDialogHook.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "framework/VlxStringTable.h"
#include "platform/comdlg/CommonDialogs.h"
#include "platform/comdlg/DialogPanel.h"
#include "platform/shell/ShellFolders.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/WindowMessages.h"

namespace {

using namespace FileListPanel;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 26;
// The list's average character: 8-point text is 7 pixels wide on average.
constexpr int kAverageCharWidth = 7;

// Files the Open button collected; one list for the whole program, filled
// by Open and emptied by the TakeFiles that follows the dialog.
VlxFilesToOpen& Collected() {
  // A function-local static shared by every hook instance: Open only appends to it, and only
  // TakeFiles empties it.
  static VlxFilesToOpen files;
  return files;
}

const char* Text(const char* identifier) {
  VlxStringTable* table = GetStringTable();
  // Without a string table every label gets empty text.
  return table ? table->Find(identifier) : "";
}

RECT Rect(int x, int y, int width, int height) { return RECT{x, y, x + width, y + height}; }

std::string Join(const std::string& folder, const std::string& name) {
  // The root folder already ends in its separator.
  if (!folder.empty() && folder.back() == '/') return folder + name;
  // Example: folder "/tmp/x" and name "a.psd" give "/tmp/x/a.psd", folder "/" gives "/a.psd", and
  // an empty folder gives "/a.psd" as well.
  return folder + "/" + name;
}

void AddIfExists(DialogPanel* panel, const std::string& path) {
  // Missing paths are dropped without notice; duplicates are kept, so the same file can fill two
  // rows.
  if (!path.empty() && PathFileExistsA(path.c_str())) panel->AddItem(kList, path);
}

void LayOut(DialogPanel* panel) {
  panel->Place(kList, Rect(11, 37, 312, 151));
  panel->Place(kLabel, Rect(11, 24, 312, 13));
  panel->Place(kOption, Rect(11, 1, 312, 14));
  panel->Place(kAdd, Rect(329, 37, kButtonWidth, kButtonHeight));
  panel->Place(kDelete, Rect(329, 72, kButtonWidth, kButtonHeight));
  panel->Place(kOpen, Rect(329, 128, kButtonWidth, kButtonHeight));
  panel->Place(kCancel, Rect(329, 163, kButtonWidth, kButtonHeight));
}

// The panel follows the dialog's width: the list takes what the buttons
// beside it leave.
void FollowWidth(DialogPanel* panel, int width) {
  RECT list = panel->GetRect(kList);
  // Example for width 430: the list's right edge is 11 + 430 − 115 = 326, and the buttons run from
  // 336 to 411. Add spans 37–63 and Delete 73–99. Cancel ends at the list's bottom (162–188), and
  // Open sits 10 above it (126–152).
  list.right = list.left + width - 115;
  panel->Place(kList, list);
  const LONG left = list.right + 10, right = list.right + 10 + kButtonWidth;
  const RECT add{left, list.top, right, list.top + kButtonHeight};
  const RECT del{left, add.bottom + 10, right, add.bottom + 10 + kButtonHeight};
  const RECT cancel{left, list.bottom - kButtonHeight, right, list.bottom};
  const RECT open{left, cancel.top - 10 - kButtonHeight, right, cancel.top - 10};
  panel->Place(kAdd, add);
  panel->Place(kDelete, del);
  panel->Place(kOpen, open);
  panel->Place(kCancel, cancel);
}

// The field holds several names, each in double quotes and separated by a
// blank, or one plain name. Names come whole: a quote inside a plain name
// is part of it.
void AddNamesOfField(DialogPanel* panel) {
  const std::string& folder = panel->GetFolder();
  const std::string& spec = panel->GetSpec();
  // Without any quote the whole field is one name, blanks included; an empty field adds nothing.
  if (spec.find('"') == std::string::npos) {
    AddIfExists(panel, spec.empty() ? std::string() : Join(folder, spec));
    return;
  }
  std::size_t at = 0;
  for (;;) {
    std::size_t open = spec.find('"', at);
    if (open == std::string::npos) break;
    std::size_t close = spec.find('"', open + 1);
    // An unmatched opening quote ends the scan, after the names before it were added; text between
    // a closing quote and the next opening one is skipped.
    if (close == std::string::npos) break;
    AddIfExists(panel, Join(folder, spec.substr(open + 1, close - open - 1)));
    at = close + 1;
  }
}

// Every file the chooser confirmed: one full path, or a folder and names.
void AddConfirmedFiles(DialogPanel* panel, const OPENFILENAMEA* ofn) {
  if (!ofn || !ofn->lpstrFile) return;
  const char* first = ofn->lpstrFile;
  // The buffer holds strings separated by NUL and ends with an empty string. When the second
  // string is already empty, the first is a full path. Otherwise the first is the folder and each
  // following string a name inside it.
  const char* next = first + std::strlen(first) + 1;
  if (!*next) {
    AddIfExists(panel, first);
    return;
  }
  for (; *next; next += std::strlen(next) + 1) AddIfExists(panel, Join(first, next));
}

}  // namespace

OpenFileDialogHook::OpenFileDialogHook(const char* caption, int* optionFlag)
    : m_caption(caption), m_optionFlag(optionFlag) {}

UINT_PTR OpenFileDialogHook::HookProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogPanel* panel = DialogPanel::FromHandle(dialog);
  if (!panel) return 0;
  switch (message) {
    case WM_INITDIALOG:
      LayOut(panel);
      return 0;
    case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED:
      // The WINDOWPOS cx is the dialog's new width; reacting to both messages keeps the panel in
      // step during and after a resize.
      if (lParam) FollowWidth(panel, reinterpret_cast<const WINDOWPOS*>(lParam)->cx);
      return 0;
    case WM_NOTIFY: {
      const auto* notify = reinterpret_cast<const OFNOTIFYA*>(lParam);
      if (!notify) return 0;
      if (notify->hdr.code == CDN_INITDONE) {
        // The dialog's own OK and Cancel are hidden; the panel's Open and Cancel take their place.
        panel->HideDialogControl(IDOK);
        panel->HideDialogControl(IDCANCEL);
        panel->SetText(kOption, m_caption ? m_caption : "");
        panel->SetText(kLabel, Text("files_to_open"));
        panel->SetText(kAdd, Text("gui_add"));
        panel->SetText(kDelete, Text("gui_delete"));
        panel->SetText(kOpen, Text("gui_open"));
        panel->SetText(kCancel, Text("gui_cancel"));
        // With no flag to write, the box is shown disabled and unchecked.
        panel->Enable(kOption, m_optionFlag != nullptr);
        panel->SetChecked(kOption, m_optionFlag && *m_optionFlag);
        return 0;
      }
      if (notify->hdr.code == CDN_FILEOK) {
        // Keeps the dialog open: confirmed files join the list.
        AddConfirmedFiles(panel, notify->lpOFN);
        UpdateListExtent(dialog);
        // Result 1 together with the return of 1 refuses the chooser's confirmation, so the dialog
        // stays open after the files join the list.
        panel->SetResult(1);
        return 1;
      }
      return 0;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kOption:
          if (m_optionFlag) *m_optionFlag = panel->IsChecked(kOption) ? 1 : 0;
          return 0;
        case kAdd:
          AddNamesOfField(panel);
          UpdateListExtent(dialog);
          // The command returns 0, but the panel result is still set to 1 here.
          panel->SetResult(1);
          return 0;
        case kDelete:
          // After a delete, i is not advanced because the next row moves into it. Example: with
          // rows 1 and 2 of four selected, row 1 is deleted, the old row 2 becomes row 1 and is
          // deleted too, and rows 0 and 3 remain.
          for (std::size_t i = 0; i < panel->GetItemCount(kList);) {
            if (panel->IsSelected(kList, i))
              panel->DeleteItem(kList, i);  // the next row moves into i
            else
              ++i;
          }
          return 0;
        case kOpen: {
          const std::size_t count = panel->GetItemCount(kList);
          // An empty list collects nothing; result 1 and the return of 1 keep the dialog running.
          if (count == 0) {
            panel->SetResult(1);  // nothing to open: the dialog stays
            return 1;
          }
          for (std::size_t i = 0; i < count; ++i) {
            VlxFileToOpen file;
            file.path = panel->GetItem(kList, i);
            Collected().Add(file);
          }
          // Open ends the dialog in the same way Cancel does; the only difference is the
          // collection filled just before.
          panel->EndAsCancelled();
          return 0;
        }
        case kCancel:
          panel->EndAsCancelled();
          return 0;
        default:
          return 0;
      }
    default:
      return 0;
  }
}

int OpenFileDialogHook::TakeFiles(VlxFilesToOpen& files) {
  VlxFilesToOpen& collected = Collected();
  const std::uint32_t count = collected.GetCount();
  // The rows are appended in collection order after whatever files already holds.
  for (std::uint32_t i = 0; i < count; ++i) files.Add(collected[i]);
  collected.Clear();
  return count > 0 ? 1 : 0;
}

void OpenFileDialogHook::UpdateListExtent(HWND dialog) {
  DialogPanel* panel = DialogPanel::FromHandle(dialog);
  if (!panel) return;
  std::size_t widest = 0;
  const std::size_t count = panel->GetItemCount(kList);
  for (std::size_t i = 0; i < count; ++i) widest = std::max(widest, panel->GetItem(kList, i).size());
  // Example: a widest row of 20 characters gives (20 + 1) × 7 = 147 pixels; an empty list gets an
  // extent of 0.
  panel->SetHorizontalExtent(kList, count ? static_cast<int>(widest + 1) * kAverageCharWidth : 0);
}
