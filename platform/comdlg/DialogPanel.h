// The panel a hook adds beside the open dialog's chooser: a list of chosen
// files, a few buttons and an option box. zenity cannot host a panel inside
// its own window, so the panel is plain state here. The hook fills and
// reads it while handling its messages; the open dialog shows it between
// file choosers as zenity's list dialog (PanelDialog.cpp) and turns what the
// user does there into the hook's messages.
//
// The handle a hook procedure receives stands for both the panel and the
// dialog around it: the folder the chooser showed, the text of its name
// field, the dialog's own buttons and its result.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/win32/BaseTypes.h"

// Notifications and messages of a dialog with a panel (the hook's WM_NOTIFY
// codes beside CDN_FOLDERCHANGE of CommonDialogs.h).
constexpr UINT CDN_INITDONE = 0u - 601u;
constexpr UINT CDN_FILEOK = 0u - 601u - 0x0005;
constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
constexpr WORD BN_CLICKED = 0;

// The controls of the panel for collecting files from several folders
// (dialog template 103): the dialog loop shows them through zenity, the
// hook fills and reads them.
namespace FileListPanel {
constexpr int kOption = 1008;  // check box
constexpr int kLabel = 1009;   // text above the list
constexpr int kAdd = 3002;
constexpr int kDelete = 3003;
constexpr int kOpen = 3004;
constexpr int kCancel = 3005;
constexpr int kList = 3007;
}  // namespace FileListPanel

// The new placement of the panel as the dialog is resized.
struct WINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x;
  int y;
  int cx;
  int cy;
  UINT flags;
};

class DialogPanel {
 public:
  DialogPanel();
  ~DialogPanel();
  DialogPanel(const DialogPanel&) = delete;
  DialogPanel& operator=(const DialogPanel&) = delete;

  // The handle hook procedures receive; FromHandle gives the panel back, or
  // null when the handle is no live panel of this thread.
  HWND Handle() { return reinterpret_cast<HWND>(this); }
  static DialogPanel* FromHandle(HWND handle);

  // Controls are made on first mention; an unknown id reads as an enabled,
  // unchecked control without text.
  void SetText(int id, const std::string& text) { m_controls[id].text = text; }
  const std::string& GetText(int id) { return m_controls[id].text; }
  void Enable(int id, bool enabled) { m_controls[id].enabled = enabled; }
  bool IsEnabled(int id) { return m_controls[id].enabled; }
  void SetChecked(int id, bool checked) { m_controls[id].checked = checked; }
  bool IsChecked(int id) { return m_controls[id].checked; }
  void Place(int id, const RECT& rect) { m_controls[id].rect = rect; }
  RECT GetRect(int id) { return m_controls[id].rect; }

  // The list control `id`: items in order, each with a selection flag.
  void AddItem(int id, const std::string& text);
  std::size_t GetItemCount(int id) { return m_controls[id].items.size(); }
  // index must be below GetItemCount.
  const std::string& GetItem(int id, std::size_t index) { return m_controls[id].items[index].text; }
  bool IsSelected(int id, std::size_t index) { return m_controls[id].items[index].selected; }
  void Select(int id, std::size_t index, bool selected) { m_controls[id].items[index].selected = selected; }
  void DeleteItem(int id, std::size_t index);
  void SetHorizontalExtent(int id, int pixels) { m_controls[id].extent = pixels; }
  int GetHorizontalExtent(int id) { return m_controls[id].extent; }

  // The dialog around the panel.
  void SetFolder(const std::string& folder) { m_folder = folder; }
  const std::string& GetFolder() const { return m_folder; }
  // The name field: one plain name, or several names each in double quotes.
  void SetSpec(const std::string& spec) { m_spec = spec; }
  const std::string& GetSpec() const { return m_spec; }
  void HideDialogControl(int id) { m_hidden.push_back(id); }
  bool IsDialogControlHidden(int id) const;
  // The hook's answer to the message it is handling (DWLP_MSGRESULT).
  void SetResult(LONG_PTR result) { m_result = result; }
  LONG_PTR GetResult() const { return m_result; }
  // Ends the dialog as cancelled, as the panel's Open and Cancel do.
  void EndAsCancelled() { m_ended = true; }
  bool HasEnded() const { return m_ended; }

 private:
  struct Item {
    std::string text;
    bool selected = false;
  };
  struct Control {
    std::string text;
    bool enabled = true;
    bool checked = false;
    RECT rect{};
    std::vector<Item> items;
    int extent = 0;
  };
  std::map<int, Control> m_controls;
  std::string m_folder;
  std::string m_spec;
  std::vector<int> m_hidden;
  LONG_PTR m_result = 0;
  bool m_ended = false;
};
