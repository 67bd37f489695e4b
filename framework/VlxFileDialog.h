// The open and save dialogs: filter rows in, chosen paths out, the
// remembered folder kept up to date.
#pragma once

#include <functional>
#include <string>
#include <vector>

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

// The files a save under a chosen name writes, when they are not that name
// alone (a generation's numbered results): given the chosen name, whole
// with its extension, every file that will be written under it.
using VlxSaveFileTargets = std::function<std::vector<std::string>(const std::string& chosen)>;

// Shows the save dialog; `path` receives the name, whole whatever its
// length, with the chosen row's extension appended unless it already ends
// with one of the rows' extensions (ignoring case). A name of an existing
// file is given only once the user agreed to replace it; with `targets`,
// the files they name that exist are asked about instead, in one question
// (the chosen name among them only when it is written). Keeping the files
// shows the dialog again with the chosen name. 1 when a name was chosen; 0
// (path emptied) for no choice, or when the question could not be shown.
int ShowSaveFileDialog(const VlxArray<VlxFileToOpenFormatDesc, true>& rows, std::string& path,
                       VlxFileDialogDirectory* directory = nullptr, const VlxSaveFileTargets* targets = nullptr);

// The hook procedure of both dialogs: keeps the remembered folder in step
// with the dialog's folder and passes every message to the caller's hook.
UINT_PTR FileDialogHookProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
