// The print spooler as the program calls it, on CUPS: listing printers and
// the default printer, opening a printer, reading its settings. A printer is
// a CUPS destination (instances from lpoptions are left out); its settings
// record (DEVMODEA) comes from the destination's defaults: media with its
// margins, resolution, orientation and copies.
//
// The server is the one libcups chooses (CUPS_SERVER, client.conf or the
// local scheduler).
#pragma once

#include "platform/print/DevMode.h"
#include "platform/win32/BaseTypes.h"
#include "platform/win32/Handle.h"

// Win32 error numbers set by these functions (GetLastError), besides
// ERROR_INVALID_PARAMETER.
constexpr DWORD ERROR_INVALID_LEVEL = 124;
constexpr DWORD ERROR_INVALID_PRINTER_NAME = 1801;
constexpr DWORD ERROR_INVALID_PRINTER_STATE = 1906;
constexpr DWORD RPC_S_SERVER_UNAVAILABLE = 1722;

constexpr DWORD PRINTER_ENUM_LOCAL = 0x00000002;
constexpr DWORD PRINTER_ENUM_CONNECTIONS = 0x00000004;

constexpr DWORD PRINTER_ATTRIBUTE_DEFAULT = 0x00000004;

// DocumentPropertiesA modes.
constexpr DWORD DM_OUT_BUFFER = 2;
constexpr DWORD DM_IN_PROMPT = 4;
constexpr DWORD DM_IN_BUFFER = 8;
constexpr LONG IDOK = 1;

// One printer as listed. Every pointer points into the caller's buffer
// (after the records) or is null.
struct PRINTER_INFO_2A {
  char* pServerName;
  char* pPrinterName;  // the CUPS queue name
  char* pShareName;
  char* pPortName;     // the printer's URI (ipp://.../printers/<name>)
  char* pDriverName;   // make and model of its driver
  char* pComment;      // printer-info
  char* pLocation;     // printer-location
  DEVMODEA* pDevMode;  // its default settings (kDevModeBlockSize bytes)
  DWORD Attributes;    // PRINTER_ATTRIBUTE_DEFAULT for the default printer
  DWORD Status;        // 0 ready, else PRINTER_STATUS_*-like bits (1 paused)
  DWORD cJobs;
};

struct PRINTER_DEFAULTSA {
  char* pDatatype;
  DEVMODEA* pDevMode;
  DWORD DesiredAccess;
};

// Lists the printers (level 2 only; `name` must be null). Fills `buffer`
// with `*returned` records followed by their texts and settings, when
// `size` bytes suffice; otherwise FALSE with ERROR_INSUFFICIENT_BUFFER and
// `*needed` set (call with a null buffer and size 0 to learn the size). No
// printers is success with 0 records. FALSE with RPC_S_SERVER_UNAVAILABLE
// when the server cannot be asked.
BOOL EnumPrintersA(DWORD flags, const char* name, DWORD level, BYTE* buffer, DWORD size,
                   DWORD* needed, DWORD* returned);

// Opens the printer of that exact name: a handle for GetPrinterA and
// DocumentPropertiesA, closed with ClosePrinter. FALSE with
// ERROR_INVALID_PRINTER_NAME when there is none.
BOOL OpenPrinterA(const char* name, HANDLE* printer, PRINTER_DEFAULTSA* defaults);
BOOL ClosePrinter(HANDLE printer);

// One PRINTER_INFO_2A of an open printer (level 2 only), with the same
// buffer protocol as EnumPrintersA.
BOOL GetPrinterA(HANDLE printer, DWORD level, BYTE* buffer, DWORD size, DWORD* needed);

// mode 0: the size of the printer's settings record. Otherwise: with
// DM_IN_BUFFER `in` is checked against the printer (a valid record of this
// printer whose media and resolution it supports); with DM_OUT_BUFFER the
// printer's defaults, overlaid by `in`'s fields when given, are written to
// `out` (kDevModeBlockSize bytes). IDOK on success, -1 on failure (last
// error set). DM_IN_PROMPT is not offered: PrintDlgA is the dialog.
LONG DocumentPropertiesA(HWND owner, HANDLE printer, const char* deviceName, DEVMODEA* out,
                         const DEVMODEA* in, DWORD mode);

// The default printer's name. `*size` is the buffer's size in characters
// (the name and its zero); FALSE with ERROR_INSUFFICIENT_BUFFER and the
// needed size, or with ERROR_FILE_NOT_FOUND when there is no default.
BOOL GetDefaultPrinterA(char* buffer, DWORD* size);
