// Printer settings as the program keeps them: our own fixed record in place
// of the Windows DEVMODE, followed by a driver-extra part that carries what
// CUPS needs to print the page again (the media name and its margins).
// "Printers.dat" stores these blocks byte for byte, so the layout is fixed:
// any change to it must change DM_SPECVERSION, which makes saved blocks of
// the old layout count as stale.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32/BaseTypes.h"
#include "platform/win32/GlobalMemory.h"

constexpr int CCHDEVICENAME = 32;
constexpr int CCHFORMNAME = 32;
constexpr int CCHMEDIANAME = 64;

constexpr WORD DM_SPECVERSION = 0x0401;

// dmFields bits.
constexpr DWORD DM_ORIENTATION = 0x00000001;
constexpr DWORD DM_PAPERSIZE = 0x00000002;
constexpr DWORD DM_PAPERLENGTH = 0x00000004;
constexpr DWORD DM_PAPERWIDTH = 0x00000008;
constexpr DWORD DM_COPIES = 0x00000100;
constexpr DWORD DM_PRINTQUALITY = 0x00000400;
constexpr DWORD DM_YRESOLUTION = 0x00002000;
constexpr DWORD DM_FORMNAME = 0x00010000;

constexpr short DMORIENT_PORTRAIT = 1;
constexpr short DMORIENT_LANDSCAPE = 2;

constexpr short DMPAPER_LETTER = 1;
constexpr short DMPAPER_LEGAL = 5;
constexpr short DMPAPER_A3 = 8;
constexpr short DMPAPER_A4 = 9;
constexpr short DMPAPER_A5 = 11;
constexpr short DMPAPER_USER = 256;

// Largest values a settings record may hold; anything beyond is not a
// printer we can drive and marks a damaged record.
constexpr int kMinPrinterDpi = 72;
constexpr int kMaxPrinterDpi = 9600;
constexpr int kMaxPrinterCopies = 9999;
constexpr int kMaxPaperTenthsMm = 100000;  // 10 m
// Paper and its printable area are at least 10 mm each way, so every page
// has some dots even at the lowest resolution.
constexpr int kMinPaperHundredthsMm = 1000;

#pragma pack(push, 1)
struct DEVMODEA {
  char dmDeviceName[CCHDEVICENAME];  // printer name, cut to 31 characters
  WORD dmSpecVersion;
  WORD dmDriverVersion;  // changes when the printer's driver (make and model) changes
  WORD dmSize;           // sizeof(DEVMODEA)
  WORD dmDriverExtra;    // sizeof(DEVMODE_CUPSEXTRA)
  DWORD dmFields;
  std::int16_t dmOrientation;   // DMORIENT_*
  std::int16_t dmPaperSize;     // DMPAPER_*
  std::int16_t dmPaperLength;   // tenths of a millimetre, portrait
  std::int16_t dmPaperWidth;    // tenths of a millimetre, portrait
  std::int16_t dmCopies;
  std::int16_t dmPrintQuality;  // x resolution in dpi
  std::int16_t dmYResolution;   // y resolution in dpi
  char dmFormName[CCHFORMNAME];  // the media's name for people ("A4")
};

// The driver-extra part that follows DEVMODEA in the same block. Paper
// sizes above 3276.7 mm do not fit dmPaperWidth/Length, so the exact size
// lives here too.
struct DEVMODE_CUPSEXTRA {
  char media[CCHMEDIANAME];  // CUPS/PWG media name ("iso_a4_210x297mm")
  std::int32_t paperWidth;   // hundredths of a millimetre, portrait
  std::int32_t paperLength;
  std::int32_t marginLeft;   // unprintable edges of the portrait paper,
  std::int32_t marginTop;    // hundredths of a millimetre
  std::int32_t marginRight;
  std::int32_t marginBottom;
};

// The printer names of a settings record, laid out as in Windows: three
// offsets (in bytes from the record's start) and a flag, then the driver,
// device and port names back to back, each with its zero.
struct DEVNAMES {
  WORD wDriverOffset;
  WORD wDeviceOffset;
  WORD wOutputOffset;
  WORD wDefault;
};
#pragma pack(pop)

static_assert(sizeof(DEVMODEA) == 90, "stored in Printers.dat: layout is fixed");
static_assert(sizeof(DEVMODE_CUPSEXTRA) == 88, "stored in Printers.dat: layout is fixed");
static_assert(sizeof(DEVNAMES) == 8);

constexpr std::size_t kDevModeBlockSize = sizeof(DEVMODEA) + sizeof(DEVMODE_CUPSEXTRA);

// The extra part of a block that holds kDevModeBlockSize bytes.
inline DEVMODE_CUPSEXTRA* DevModeExtra(DEVMODEA* dm) {
  return reinterpret_cast<DEVMODE_CUPSEXTRA*>(reinterpret_cast<BYTE*>(dm) + sizeof(DEVMODEA));
}
inline const DEVMODE_CUPSEXTRA* DevModeExtra(const DEVMODEA* dm) {
  return reinterpret_cast<const DEVMODE_CUPSEXTRA*>(reinterpret_cast<const BYTE*>(dm) +
                                                    sizeof(DEVMODEA));
}

// True when `size` bytes at `block` are a complete, sound settings record of
// this layout: sizes and version as ours, names terminated, orientation,
// copies, resolution, paper and margins within range. Records from outside
// (a file) must pass this before anything reads their fields.
bool IsValidDevMode(const void* block, std::size_t size);

// The driver version stored for a printer whose driver is `makeAndModel`:
// a 16-bit digest, so a driver change makes saved settings stale.
WORD DriverVersionFor(const char* makeAndModel);

// Sizes of a printer's page in the printer's own units as a device context
// reports them, derived from a valid record. In landscape the page's x axis
// runs along the paper's long edge; the resolutions stay those of the
// paper's portrait axes (LOGPIXELSX along its short edge), so a width in x
// is measured at dmYResolution in landscape.
struct PageGeometry {
  int dpiX = 0;            // LOGPIXELSX
  int dpiY = 0;            // LOGPIXELSY
  int unitsPerInchX = 0;   // resolution along the page's x axis
  int unitsPerInchY = 0;   // resolution along the page's y axis
  int physicalWidth = 0;   // PHYSICALWIDTH
  int physicalHeight = 0;  // PHYSICALHEIGHT
  int offsetX = 0;         // PHYSICALOFFSETX
  int offsetY = 0;         // PHYSICALOFFSETY
  int printableWidth = 0;  // HORZRES
  int printableHeight = 0; // VERTRES
  double widthPoints = 0;  // paper size in PDF points, as printed
  double heightPoints = 0;
};

// Geometry of a valid record (IsValidDevMode must hold).
PageGeometry PageGeometryOf(const DEVMODEA* dm);

// A new names block (GHND) for the three names, its size in *size; null
// when memory runs out or the names are too long for 16-bit offsets.
HGLOBAL CreateDevNames(const char* driver, const char* device, const char* port, int* size);

// The name at `offset` of a names block of `size` bytes, or null when it
// does not lie wholly within the block.
const char* DevNamesText(const void* block, std::size_t size, WORD offset);
