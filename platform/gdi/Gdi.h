// GDI device contexts and bitmaps, as far as printing needs them, on cairo.
//
// A printer device context is a page of the printer's paper at the
// printer's resolution: one device unit is one printer dot, (0, 0) is the
// corner of the printable area (PHYSICALOFFSETX/Y from the paper's edge).
// Between StartDoc and EndDoc its pages are drawn into a PDF document that
// EndDoc hands to CUPS as one job. A memory device context holds a bitmap
// to copy from with BitBlt.
//
// Every object is owned by its handle: DeleteDC and DeleteObject free them.
// A device context is used by one thread at a time.
#pragma once

#include <cstdint>

#include "platform/print/DevMode.h"
#include "platform/win32/BitmapInfo.h"
#include "platform/win32/BaseTypes.h"

using HGDIOBJ = void*;

// GetDeviceCaps indexes.
constexpr int TECHNOLOGY = 2;
constexpr int HORZSIZE = 4;   // printable width in millimetres
constexpr int VERTSIZE = 6;
constexpr int HORZRES = 8;    // printable width in device units
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int PHYSICALWIDTH = 110;
constexpr int PHYSICALHEIGHT = 111;
constexpr int PHYSICALOFFSETX = 112;
constexpr int PHYSICALOFFSETY = 113;

constexpr int DT_RASDISPLAY = 1;
constexpr int DT_RASPRINTER = 2;

constexpr DWORD SRCCOPY = 0x00CC0020;

// Spooler results of StartDoc, StartPage, EndPage, EndDoc and AbortDoc.
constexpr int SP_ERROR = -1;
constexpr int SP_APPABORT = -2;
constexpr int SP_USERABORT = -3;
constexpr int SP_OUTOFDISK = -4;
constexpr int SP_OUTOFMEMORY = -5;

struct DOCINFOA {
  int cbSize;
  const char* lpszDocName;
  const char* lpszOutput;  // must be null: documents go to the spooler
  const char* lpszDatatype;
  DWORD fwType;
};

// A printer device context for `device` (a CUPS printer name) with the
// settings `settings`, or the printer's defaults when null. `driver` and
// `output` are not used. Null when the printer does not exist, the settings
// are not a valid record, or the server cannot be asked.
HDC CreateDCA(const char* driver, const char* device, const char* output,
              const DEVMODEA* settings);

// A memory device context holding a shared 1 x 1 default bitmap until
// another is selected. `reference` may be null or any device context.
HDC CreateCompatibleDC(HDC reference);

// Frees the context; an unfinished document is aborted. FALSE for a null
// or foreign handle.
BOOL DeleteDC(HDC dc);

// The device capability `index` (see the constants), 0 for unknown ones.
int GetDeviceCaps(HDC dc, int index);

// A bitmap of the header's size: 24 or 32 bits, one plane, BI_RGB, rows
// padded to 4 bytes, top-down for a negative height. `*bits` receives its
// pixels (zeroed). Null for other formats or sizes beyond 32767 x 32767.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset);

// Selects a bitmap into a memory context; returns the previous one (the
// default bitmap at first), or null on failure. A bitmap of ours is in at
// most one context at a time.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);

// Frees a bitmap that no context holds (the default bitmap stays). FALSE
// for a selected or foreign one.
BOOL DeleteObject(HGDIOBJ object);

// Fills a BITMAP for a bitmap; the number of bytes written, 0 on failure.
int GetObjectA(HGDIOBJ object, int size, void* out);

// Copies `cx` x `cy` pixels of the bitmap selected in `src` from (`x1`, `y1`)
// to (`x`, `y`) of `dst`, one source pixel to one device unit; parts
// outside the source are not drawn. SRCCOPY only. `dst` is a printer context
// inside a page; `src` a memory context with a bitmap.
BOOL BitBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int x1, int y1, DWORD rop);

// Documents and pages of a printer context. StartDocA returns a positive
// document number; StartPage, EndPage, EndDoc and AbortDoc a positive value;
// failures are SP_ERROR (-1) or SP_OUTOFDISK (-4) when the temporary
// document cannot be written. EndDoc hands the document to CUPS.
int StartDocA(HDC dc, const DOCINFOA* info);
int StartPage(HDC dc);
int EndPage(HDC dc);
int EndDoc(HDC dc);
int AbortDoc(HDC dc);
