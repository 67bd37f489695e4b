// The open dialog with a hook's panel, as a user sees it on zenity: a file
// chooser, then the panel's list of the files collected so far with its
// buttons (Open as the dialog's OK, Add and Delete as extra buttons, the
// option box as a button that says its state), then a chooser again for
// Add, until Open or Cancel ends the dialog. Each action reaches the hook
// as the message the panel's control would send.
#include <cstring>
#include <string>
#include <vector>

#include "platform/comdlg/DialogPanel.h"
#include "platform/comdlg/ZenityRun.h"
#include "platform/win32/WindowMessages.h"

namespace {

using namespace FileListPanel;
// The width the panel is laid out for: zenity sizes its own window.
constexpr int kPanelWidth = 430;
constexpr DWORD kChooserBuffer = 32768;

struct PanelLoop {
  OPENFILENAMEA* ofn;
  DialogPanel panel;

  UINT_PTR Send(UINT message, WPARAM wParam, LPARAM lParam) {
    return ofn->lpfnHook(panel.Handle(), message, wParam, lParam);
  }
  void Notify(UINT code, OPENFILENAMEA* about) {
    OFNOTIFYA notify{{panel.Handle(), 0, code}, about, nullptr};
    Send(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify));
  }
  void Press(int id) { Send(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), 0); }

  std::string Label(int id, const char* fallback) {
    const std::string& text = panel.GetText(id);
    return text.empty() ? fallback : text;
  }

  // The list of collected files; with ticks, the user chooses rows.
  std::vector<std::string> ListArguments(const std::string& text, bool ticks) {
    std::vector<std::string> args = {"--list",
                                     std::string("--title=") + (ofn->lpstrTitle ? ofn->lpstrTitle : "Open"),
                                     "--text=" + text};
    if (ticks) {
      args.push_back("--checklist");
      args.push_back("--column=");
    }
    // The index column is hidden and is what zenity prints back.
    const std::string index = ticks ? "2" : "1";
    for (std::string a : {std::string("--column=#"), std::string("--column="), "--hide-column=" + index,
                          "--print-column=" + index, std::string("--hide-header"), std::string("--separator=\n"),
                          std::string("--width=720"), std::string("--height=420"), std::string("--modal")})
      args.push_back(a);
    std::string attach = CommDlgAttachArgument(ofn->hwndOwner);
    if (!attach.empty()) args.push_back(attach);
    return args;
  }
  // Rows on zenity's standard input, so that no path is ever read as an
  // option (zenity 3.44 keeps a "--" separator as a cell once a later word
  // starts with "-"); the hidden column carries the row's index, which is
  // all zenity prints back.
  std::string Rows(bool ticks) {
    std::string rows;
    for (std::size_t i = 0; i < panel.GetItemCount(kList); ++i) {
      if (ticks) rows += "FALSE\n";
      rows += std::to_string(i) + "\n" + ZenityListCell(panel.GetItem(kList, i)) + "\n";
    }
    return rows;
  }

  std::string OptionLabel() {
    return std::string(panel.IsChecked(kOption) ? "[x] " : "[ ] ") + panel.GetText(kOption);
  }
  bool HasOption() { return panel.IsEnabled(kOption) && !panel.GetText(kOption).empty(); }

  // One chooser. 1 chosen, 0 cancelled, -1 failed (error kept).
  int Choose() {
    std::vector<char> buffer(kChooserBuffer, '\0');
    OPENFILENAMEA inner = *ofn;
    inner.Flags &= ~(OFN_ENABLETEMPLATE | OFN_ENABLEHOOK);
    inner.lpfnHook = nullptr;
    inner.lpstrFile = buffer.data();
    inner.nMaxFile = kChooserBuffer - 1;
    if (!panel.GetFolder().empty()) inner.lpstrInitialDir = panel.GetFolder().c_str();
    if (!GetOpenFileNameA(&inner)) return CommDlgExtendedError() ? -1 : 0;
    const char* first = buffer.data();
    const char* next = first + std::strlen(first) + 1;
    std::string spec;
    if (!*next) {
      std::string path = first;
      std::size_t slash = path.rfind('/');
      panel.SetFolder(slash == 0 ? "/" : path.substr(0, slash));
      spec = path.substr(slash + 1);
    } else {
      panel.SetFolder(first);
      for (; *next; next += std::strlen(next) + 1) spec += std::string(spec.empty() ? "" : " ") + '"' + next + '"';
    }
    panel.SetSpec(spec);
    Notify(CDN_FOLDERCHANGE, &inner);
    Notify(CDN_FILEOK, &inner);
    return 1;
  }

  // Rows the user ticked in a list answer ("0\n3\n").
  std::vector<std::size_t> Ticked(const std::string& output) {
    std::vector<std::size_t> rows;
    std::size_t at = 0;
    while (at < output.size()) {
      std::size_t end = output.find('\n', at);
      if (end == std::string::npos) end = output.size();
      std::string piece = output.substr(at, end - at);
      if (!piece.empty() && piece.find_first_not_of("0123456789") == std::string::npos && piece.size() < 10) {
        std::size_t row = std::stoul(piece);
        if (row < panel.GetItemCount(kList)) rows.push_back(row);
      }
      at = end + 1;
    }
    return rows;
  }

  // Asks which rows to delete and presses Delete with them selected.
  bool Delete() {
    const std::string label = Label(kDelete, "Delete");
    std::vector<std::string> args = ListArguments(label, true);
    args.push_back("--ok-label=" + label);
    args.push_back("--cancel-label=" + Label(kCancel, "Cancel"));
    std::string output, why;
    int status = 0;
    if (!CommDlgRunZenity(args, &output, &status, &why, Rows(true))) {
      SetCommDlgExtendedError(CDERR_INITIALIZATION, why.c_str());
      return false;
    }
    if (status != 0) return true;  // nothing deleted
    for (std::size_t row : Ticked(output)) panel.Select(kList, row, true);
    Press(kDelete);
    return true;
  }

  enum class Next { kChoose, kList, kEnd };

  // The panel's list once. What comes next.
  Next List() {
    const std::string add = Label(kAdd, "Add"), del = Label(kDelete, "Delete");
    std::vector<std::string> args = ListArguments(Label(kLabel, "Files to open"), false);
    args.push_back("--ok-label=" + Label(kOpen, "Open"));
    args.push_back("--cancel-label=" + Label(kCancel, "Cancel"));
    args.push_back("--extra-button=" + add);
    if (panel.GetItemCount(kList) > 0) args.push_back("--extra-button=" + del);
    const std::string option = HasOption() ? OptionLabel() : std::string();
    if (!option.empty()) args.push_back("--extra-button=" + option);
    std::string output, why;
    int status = 0;
    if (!CommDlgRunZenity(args, &output, &status, &why, Rows(false))) {
      SetCommDlgExtendedError(CDERR_INITIALIZATION, why.c_str());
      return Next::kEnd;
    }
    if (!output.empty() && output.back() == '\n') output.pop_back();
    if (status == 0) {
      Press(kOpen);  // an empty list keeps the dialog open
      return panel.HasEnded() ? Next::kEnd : Next::kChoose;
    }
    if (status == 1 && output == add) return Next::kChoose;
    if (status == 1 && output == del) return Delete() ? Next::kList : Next::kEnd;
    if (status == 1 && !option.empty() && output == option) {
      panel.SetChecked(kOption, !panel.IsChecked(kOption));
      Press(kOption);
      return Next::kList;
    }
    if (status != 1 && status != 5)
      SetCommDlgExtendedError(CDERR_INITIALIZATION,
                              ("zenity failed with exit status " + std::to_string(status)).c_str());
    Press(kCancel);  // Cancel, or the window closed
    return Next::kEnd;
  }
};

}  // namespace

BOOL RunPanelDialog(OPENFILENAMEA* ofn) {
  SetCommDlgExtendedError(0);
  PanelLoop loop{ofn, {}};
  if (ofn->lpstrInitialDir) loop.panel.SetFolder(ofn->lpstrInitialDir);
  loop.Send(WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(ofn));
  WINDOWPOS pos{loop.panel.Handle(), nullptr, 0, 0, kPanelWidth, 0, 0};
  loop.Send(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
  loop.Notify(CDN_INITDONE, ofn);
  PanelLoop::Next next = PanelLoop::Next::kChoose;
  while (next != PanelLoop::Next::kEnd && !loop.panel.HasEnded()) {
    if (next == PanelLoop::Next::kChoose) {
      int chosen = loop.Choose();
      if (chosen < 0) break;
      // A cancelled chooser goes back to the list, or ends a dialog that
      // has collected nothing.
      if (chosen == 0 && loop.panel.GetItemCount(kList) == 0) {
        loop.Press(kCancel);
        break;
      }
      next = PanelLoop::Next::kList;
    } else {
      next = loop.List();
    }
  }
  return FALSE;
}
