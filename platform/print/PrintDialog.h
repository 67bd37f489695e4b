// The print dialog: choosing the printer and its settings (paper, orientation,
// resolution, copies). It is shown with zenity, started as a child process
// with an argument vector (the first "zenity" on PATH), in two steps: a list
// of the printers with the current one marked, then a form with the chosen
// printer's settings, where a field left empty keeps its value.
#pragma once

#include "platform/comdlg/CommDlgError.h"
#include "platform/win32/BaseTypes.h"
#include "platform/win32/GlobalMemory.h"

constexpr DWORD PD_NOSELECTION = 0x00000004;
constexpr DWORD PD_NOPAGENUMS = 0x00000008;
constexpr DWORD PD_HIDEPRINTTOFILE = 0x00100000;
constexpr DWORD PD_RETURNDC = 0x00000100;

// CommDlgExtendedError codes (CDERR_* in platform/comdlg/CommDlgError.h).
constexpr DWORD PDERR_NODEFAULTPRN = 0x1008;
constexpr DWORD PDERR_PRINTERNOTFOUND = 0x100B;

struct PRINTDLGA {
  DWORD lStructSize;  // sizeof(PRINTDLGA)
  HWND hwndOwner;
  HGLOBAL hDevMode;   // in: settings to start from (may be null); out: the chosen ones
  HGLOBAL hDevNames;  // in: printer to start from (may be null); out: the chosen one
  HDC hDC;
  DWORD Flags;
  WORD nFromPage;
  WORD nToPage;
  WORD nMinPage;
  WORD nMaxPage;
  WORD nCopies;
  HINSTANCE hInstance;
  LPARAM lCustData;
  void* lpfnPrintHook;
  void* lpfnSetupHook;
  const char* lpPrintTemplateName;
  const char* lpSetupTemplateName;
  HGLOBAL hPrintTemplate;
  HGLOBAL hSetupTemplate;
};
static_assert(sizeof(PRINTDLGA) == 120);

// Shows the dialog. TRUE when the user confirmed both steps: hDevMode and
// hDevNames then hold new blocks (GHND) with the chosen printer's settings
// and names, and the blocks passed in were freed. FALSE when cancelled
// (CommDlgExtendedError 0) or when the dialog could not be shown or gave
// an answer that is not a printer (CommDlgExtendedError not 0); the blocks
// passed in are then unchanged.
BOOL PrintDlgA(PRINTDLGA* dialog);

// The reason of this thread's last PrintDlgA failure, 0 after a cancel or success.
DWORD CommDlgExtendedError();
