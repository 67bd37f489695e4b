// What the open dialog's panel loop (PanelDialog.cpp) and the print dialog
// (platform/print) share with the plain dialogs (CommonDialogs.cpp).
#pragma once

#include <string>
#include <vector>

#include "platform/comdlg/CommonDialogs.h"

// Runs zenity with `args` (argv[0] excluded) as a child started with an
// argument vector; *output receives its standard output and *status its
// exit status. `input`, when not empty, is its standard input (else
// /dev/null): the place for data zenity must never read as options, such
// as the rows of a list, one cell a line. False, with the reason in *why,
// when it could not run.
bool CommDlgRunZenity(const std::vector<std::string>& args, std::string* output, int* status, std::string* why,
                      const std::string& input = std::string());

// One cell of a list row given on zenity's standard input: line breaks,
// which would end the cell, shown as spaces.
std::string ZenityListCell(const std::string& text);
// "--attach=<X window>" for zenity when the owner is an X11 window, else "".
std::string CommDlgAttachArgument(HWND owner);

// The open dialog with a hook's panel (OFN_ENABLETEMPLATE): choosers and
// the panel's list in turn until the panel ends the dialog. Always FALSE,
// as a dialog ended by its panel is on Windows; what was collected the
// hook hands over itself. CommDlgExtendedError tells a failure from that.
BOOL RunPanelDialog(OPENFILENAMEA* ofn);
