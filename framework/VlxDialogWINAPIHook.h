// An extension of the open dialog passed by the caller (the user
// interface's multi-folder selection). On zenity no dialog template can be
// merged: GetTemplateId is asked but its template is not shown; HookProc
// sees the dialog's start (WM_INITDIALOG) and its folder notification.
#pragma once

#include "framework/VlxFileToOpen.h"
#include "platform/win32/BaseTypes.h"

class VlxDialogWINAPIHook {
 public:
  virtual ~VlxDialogWINAPIHook() = default;
  // Resource id of a dialog template to merge; 0 for none.
  virtual int GetTemplateId() = 0;
  virtual UINT_PTR HookProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) = 0;
  // Called when the dialog closed without a choice: 1 when it supplied
  // files into `files`.
  virtual int TakeFiles(VlxFilesToOpen& files) = 0;
};
