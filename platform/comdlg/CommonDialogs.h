// The common open and save dialogs on zenity's file chooser. zenity runs
// as a child process started with an argument vector (never a shell), so
// nothing in a file name or filter can change what is run. The dialog is
// modal and runs on the calling thread.
//
// What differs from the Windows dialogs: a hook procedure is called with
// WM_INITDIALOG when the dialog starts and, when the user chose a file,
// with a CDN_FOLDERCHANGE notification for the chosen file's folder (zenity
// does not tell which folders were visited before a cancel). A dialog
// template cannot be merged into zenity's window: an open dialog with a
// template and a hook instead shows the hook's panel (DialogPanel.h) as a
// list dialog between choosers.
#pragma once

#include "platform/comdlg/CommDlgError.h"
#include "platform/win32/BaseTypes.h"

using LPOFNHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAMEA {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  const char* lpstrFilter;  // pairs of NUL-terminated texts, ended by an empty one
  char* lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;       // 1-based row shown first
  char* lpstrFile;          // in: default name (save); out: the choice
  DWORD nMaxFile;
  char* lpstrFileTitle;
  DWORD nMaxFileTitle;
  const char* lpstrInitialDir;
  const char* lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  const char* lpstrDefExt;   // save: extension (no dot) given to a name without one of the filter's
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  const char* lpTemplateName;
  void* pvReserved;
  DWORD dwReserved;
  DWORD FlagsEx;
};
// The older record size without the last three fields.
constexpr DWORD OPENFILENAME_SIZE_VERSION_400A = offsetof(OPENFILENAMEA, pvReserved);

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
constexpr DWORD OFN_ENABLETEMPLATE = 0x00000040;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_EXPLORER = 0x00080000;
constexpr DWORD OFN_ENABLESIZING = 0x00800000;

// Messages and notifications the hook procedure receives.
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT CDN_FIRST = 0u - 601u;
constexpr UINT CDN_FOLDERCHANGE = CDN_FIRST - 0x0002;
constexpr UINT CDM_GETFOLDERPATH = 0x0400 + 100 + 0x0006;

struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};
struct OFNOTIFYA {
  NMHDR hdr;
  OPENFILENAMEA* lpOFN;
  char* pszFile;
};

// Extended errors (CommDlgExtendedError).
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;  // the choice did not fit lpstrFile
constexpr DWORD FNERR_INVALIDFILENAME = 0x3002;

// TRUE when the user chose a file: lpstrFile holds one full path, or with
// OFN_ALLOWMULTISELECT and several files the folder, a NUL, each name and
// a NUL, and a final NUL. FALSE for a cancel or a failure; then
// CommDlgExtendedError is 0 for a cancel, otherwise the reason (and
// CommDlgExtendedErrorText says it in words).
BOOL GetOpenFileNameA(OPENFILENAMEA* ofn);
// As GetOpenFileNameA for one name to save to. A chosen name that ends
// with none of the filter's extensions ("*.tif" gives ".tif"; case ignored)
// gets lpstrDefExt, when one is given. With OFN_OVERWRITEPROMPT an existing
// file is replaced only once the user said so (the chooser asks about the
// name it returned, the dialog about one completed with lpstrDefExt); when
// the user keeps the file, the chooser opens again with the typed name.
BOOL GetSaveFileNameA(OPENFILENAMEA* ofn);

// Inside a hook procedure: the folder the dialog `dialog` shows, as
// CDM_GETFOLDERPATH gives it. Returns the length plus one, or a negative
// value when `dialog` is not an open dialog or the folder does not fit.
int CommDlg_OpenSave_GetFolderPathA(HWND dialog, char* buffer, int size);
