// The open dialog for adding images, extended by a panel: a list of chosen
// files to which the user adds files from any number of folders before
// opening them all at once, and a check box for a loading option.
//
// The panel reaches the hook as messages (platform/comdlg/DialogPanel.h):
//   WM_INITDIALOG, WM_WINDOWPOS*   lay the panel's controls out;
//   CDN_INITDONE                   texts, the option box from the flag;
//   CDN_FILEOK                     every file confirmed in the chooser;
//   WM_COMMAND Add (3002)          the quoted or plain names of the name field;
//   WM_COMMAND Delete (3003)       removes the selected rows;
//   WM_COMMAND Open (3004)         collects the rows and ends the dialog;
//   WM_COMMAND Cancel (3005)       ends the dialog with nothing collected;
//   WM_COMMAND option box (1008)   copies its state into the flag.
// Main thread only, inside the modal dialog.
#pragma once

#include "framework/VlxDialogWINAPIHook.h"

class OpenFileDialogHook : public VlxDialogWINAPIHook {
 public:
  // caption: the option box's text (not owned, may be null). optionFlag:
  // receives the box's state (not owned); null disables the box.
  OpenFileDialogHook(const char* caption, int* optionFlag);

  int GetTemplateId() override { return 103; }
  // Nonzero when the message was used; for notifications the panel's result
  // says the same to the dialog.
  UINT_PTR HookProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override;
  // Appends the files the Open button collected, in list order, and empties
  // the collection; 1 when any were appended.
  int TakeFiles(VlxFilesToOpen& files) override;

  // Widest row of the list, plus one average character, as its scroll extent.
  static void UpdateListExtent(HWND dialog);

 private:
  const char* m_caption;
  int* m_optionFlag;
};
