// The open and save dialogs: filter rows in, chosen paths out, the
// remembered folder kept up to date.
#pragma once

#include <string>

#include "framework/VlxDialogWINAPIHook.h"
#include "framework/VlxFileDialogDirectory.h"
#include "framework/VlxFileDialogFilter.h"
#include "framework/VlxFileToOpen.h"

// The owner window and instance of every dialog; set once the main window
// exists, cleared when the application ends. Both return 1.
BOOL SetFileDialogOwner(HINSTANCE instance, HWND owner);
BOOL ClearFileDialogOwner();

// Shows the open dialog. Chosen paths, whole whatever their length, are
// appended to `files` (which the caller emptied); returns 1 when at least
// one was chosen. Without a choice: the hook's TakeFiles result when a hook
// is given, else 0. A dialog that could not be shown (zenity missing)
// counts as no choice and is logged.
int ShowOpenFileDialog(const VlxArray<VlxFileToOpenFormatDesc, true>& rows, BOOL multiSelect,
                       VlxFilesToOpen& files, VlxDialogWINAPIHook* hook = nullptr,
                       VlxFileDialogDirectory* directory = nullptr);

// Shows the save dialog; `path` receives the name, whole whatever its
// length, with the chosen row's extension appended unless it already ends
// with one of the rows' extensions (ignoring case). A name of an existing file is given only once
// the user agreed to replace it. 1 when a name was chosen; 0 (path
// emptied) for no choice.
int ShowSaveFileDialog(const VlxArray<VlxFileToOpenFormatDesc, true>& rows, std::string& path,
                       VlxFileDialogDirectory* directory = nullptr);

// The hook procedure of both dialogs: keeps the remembered folder in step
// with the dialog's folder and passes every message to the caller's hook.
UINT_PTR FileDialogHookProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
