// What the open dialog's panel loop (PanelDialog.cpp) shares with the
// plain dialogs (CommonDialogs.cpp). Internal to platform/comdlg.
#pragma once

#include <string>
#include <vector>

#include "platform/comdlg/CommonDialogs.h"

// Runs zenity with `args` (argv[0] excluded) as a child started with an
// argument vector; *output receives its standard output and *status its
// exit status. False, with the reason in *why, when it could not run.
bool CommDlgRunZenity(const std::vector<std::string>& args, std::string* output, int* status, std::string* why);
// "--attach=<X window>" for zenity when the owner is an X11 window, else "".
std::string CommDlgAttachArgument(HWND owner);

// The open dialog with a hook's panel (OFN_ENABLETEMPLATE): choosers and
// the panel's list in turn until the panel ends the dialog. Always FALSE,
// as a dialog ended by its panel is on Windows; what was collected the
// hook hands over itself. CommDlgExtendedError tells a failure from that.
BOOL RunPanelDialog(OPENFILENAMEA* ofn);
