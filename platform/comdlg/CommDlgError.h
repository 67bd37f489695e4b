// The last failure of a common dialog (open, save, print) on this thread:
// 0 after a cancel or a success.
#pragma once

#include "platform/win32/BaseTypes.h"

constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
constexpr DWORD CDERR_INITIALIZATION = 0x0002;  // zenity could not be started
constexpr DWORD CDERR_MEMALLOCFAILURE = 0x0009;
constexpr DWORD CDERR_DIALOGFAILURE = 0xFFFF;

DWORD CommDlgExtendedError();
// The failure in words ("" when none).
const char* CommDlgExtendedErrorText();
// For the dialogs: records the outcome of the dialog now ending.
void SetCommDlgExtendedError(DWORD code, const char* text = nullptr);
