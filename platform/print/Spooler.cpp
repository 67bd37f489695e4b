/*
 * Implements printer listing, printer handles and settings queries on top of CUPS. EnumPrintersA
 * and GetPrinterA gather each printer's info and capabilities as Listed entries, then Deliver
 * sizes the result and Pack lays it into the caller's buffer as PRINTER_INFO_2A records whose
 * pointers point back into that same buffer. OpenPrinterA allocates a tagged PrinterHandle holding
 * one query's result, which is never refreshed afterwards. ClosePrinter, GetPrinterA and
 * DocumentPropertiesA accept only a pointer that carries the tag.
 */
#include "platform/print/Spooler.h"

#include <cups/cups.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/print/CupsPrinter.h"
#include "platform/win32/OsError.h"

namespace {

// What an open printer handle points to.
struct PrinterHandle {
  // ClosePrinter clears this before deleting, so HandleOf recognises only pointers that still
  // carry kTag.
  std::uint64_t tag = kTag;
  CupsPrinterInfo info;
  CupsCapabilities caps;
  static constexpr std::uint64_t kTag = 0x4F5256505254524Eull;
};

PrinterHandle* HandleOf(HANDLE h) {
  auto* p = static_cast<PrinterHandle*>(h);
  return p != nullptr && p->tag == PrinterHandle::kTag ? p : nullptr;
}

struct Listed {
  CupsPrinterInfo info;
  CupsCapabilities caps;
};

// Rounds up to a multiple of 8 (13 gives 16, 16 stays 16), so each settings block and text area
// starts 8-aligned.
std::size_t AlignUp(std::size_t n) { return (n + 7) & ~std::size_t{7}; }

// Counts the five strings with one terminating zero each; a name "A" with the four other strings
// empty needs 6 bytes.
std::size_t TextBytes(const CupsPrinterInfo& p) {
  return p.name.size() + 1 + p.uri.size() + 1 + p.makeAndModel.size() + 1 + p.info.size() + 1 +
         p.location.size() + 1;
}

// Must match Pack's layout byte for byte: the records array, then for each printer one aligned
// settings block and one aligned text area.
std::size_t PackedSize(const std::vector<Listed>& list) {
  std::size_t n = AlignUp(list.size() * sizeof(PRINTER_INFO_2A));
  for (const Listed& l : list) n += AlignUp(kDevModeBlockSize) + AlignUp(TextBytes(l.info));
  return n;
}

// Records first, then per printer its settings block and texts.
void Pack(const std::vector<Listed>& list, BYTE* buffer) {
  auto* records = reinterpret_cast<PRINTER_INFO_2A*>(buffer);
  BYTE* tail = buffer + AlignUp(list.size() * sizeof(PRINTER_INFO_2A));
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Listed& l = list[i];
    PRINTER_INFO_2A& r = records[i];
    // Zeroing leaves every field not set below null or 0.
    std::memset(&r, 0, sizeof r);
    r.pDevMode = reinterpret_cast<DEVMODEA*>(tail);
    FillDefaultDevMode(l.info, l.caps, r.pDevMode);
    tail += AlignUp(kDevModeBlockSize);
    char* text = reinterpret_cast<char*>(tail);
    // Copies `s` with its terminator and returns where it starts; the strings follow one another
    // in the order the fields are filled.
    auto put = [&](const std::string& s) {
      char* at = text;
      std::memcpy(text, s.c_str(), s.size() + 1);
      text += s.size() + 1;
      return at;
    };
    r.pPrinterName = put(l.info.name);
    r.pPortName = put(l.info.uri);
    r.pDriverName = put(l.info.makeAndModel);
    r.pComment = put(l.info.info);
    r.pLocation = put(l.info.location);
    // Advancing by the same aligned size that PackedSize counted keeps Pack inside the `n` bytes
    // Deliver checked.
    tail += AlignUp(TextBytes(l.info));
    r.Attributes = l.info.isDefault ? PRINTER_ATTRIBUTE_DEFAULT : 0;
    r.Status = l.info.paused ? 1 : 0;
    r.cJobs = static_cast<DWORD>(l.info.jobs);
  }
}

BOOL Deliver(const std::vector<Listed>& list, BYTE* buffer, DWORD size, DWORD* needed) {
  std::size_t n = PackedSize(list);
  if (n > 0xFFFFFFFFu) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  // `needed` is set before the buffer check, so a caller can pass a null buffer first to learn the
  // size.
  if (needed) *needed = static_cast<DWORD>(n);
  if (buffer == nullptr || size < n) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  Pack(list, buffer);
  return TRUE;
}

// A record that passed IsValidDevMode and belongs to this printer.
bool FitsPrinter(const PrinterHandle& p, const DEVMODEA* dm) {
  if (!IsValidDevMode(dm, kDevModeBlockSize)) return false;
  // Only the first CCHDEVICENAME - 1 characters are compared.
  if (std::strncmp(dm->dmDeviceName, p.info.name.c_str(), CCHDEVICENAME - 1) != 0) return false;
  if (FindMedia(p.caps, DevModeExtra(dm)->media) == nullptr) return false;
  bool resolutionKnown = false;
  for (const CupsResolution& r : p.caps.resolutions)
    resolutionKnown |= r.x == dm->dmPrintQuality && r.y == dm->dmYResolution;
  // The resolution must be one of the printer's own x and y pairs, and the copies at most
  // copiesMax.
  return resolutionKnown && dm->dmCopies <= p.caps.copiesMax;
}

}  // namespace

BOOL EnumPrintersA(DWORD flags, const char* name, DWORD level, BYTE* buffer, DWORD size,
                   DWORD* needed, DWORD* returned) {
  if (needed) *needed = 0;
  if (returned) *returned = 0;
  if (level != 2) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  // Only listing all printers is supported: no name, at least one of the local or connections
  // flags, and both count pointers present.
  if (name != nullptr || (flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS)) == 0 ||
      needed == nullptr || returned == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<CupsPrinterInfo> printers;
  DWORD error = 0;
  if (!ListCupsPrinters(&printers, &error)) {
    SetLastError(error);
    return FALSE;
  }
  std::vector<Listed> list;
  for (CupsPrinterInfo& p : printers) {
    Listed l;
    // A printer that vanished or cannot be asked since the list was made
    // is left out; the others are still listed.
    if (!QueryCupsPrinter(p.name, nullptr, &l.caps, &error)) continue;
    // The info comes from the list, since QueryCupsPrinter was asked here only for capabilities.
    l.info = std::move(p);
    list.push_back(std::move(l));
  }
  // A buffer that is too small leaves `returned` at 0, while `needed` holds the size.
  if (!Deliver(list, buffer, size, needed)) return FALSE;
  *returned = static_cast<DWORD>(list.size());
  return TRUE;
}

BOOL OpenPrinterA(const char* name, HANDLE* printer, PRINTER_DEFAULTSA*) {
  if (printer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *printer = nullptr;
  if (name == nullptr) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return FALSE;
  }
  // The unique_ptr frees the handle when the query fails; ownership passes to the caller only on
  // success.
  auto h = std::make_unique<PrinterHandle>();
  DWORD error = 0;
  if (!QueryCupsPrinter(name, &h->info, &h->caps, &error)) {
    SetLastError(error);
    return FALSE;
  }
  *printer = h.release();
  return TRUE;
}

BOOL ClosePrinter(HANDLE printer) {
  PrinterHandle* h = HandleOf(printer);
  if (h == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  h->tag = 0;
  delete h;
  return TRUE;
}

BOOL GetPrinterA(HANDLE printer, DWORD level, BYTE* buffer, DWORD size, DWORD* needed) {
  if (needed) *needed = 0;
  PrinterHandle* h = HandleOf(printer);
  if (h == nullptr || needed == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (level != 2) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  // GetPrinterA reuses EnumPrintersA's packing, so its buffer holds one record laid out the same
  // way.
  std::vector<Listed> list(1);
  list[0].info = h->info;
  list[0].caps = h->caps;
  return Deliver(list, buffer, size, needed);
}

LONG DocumentPropertiesA(HWND, HANDLE printer, const char* deviceName, DEVMODEA* out,
                         const DEVMODEA* in, DWORD mode) {
  PrinterHandle* h = HandleOf(printer);
  if (h == nullptr || (deviceName != nullptr && h->info.name != deviceName)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  // Mode 0 only asks for the size of the record.
  if (mode == 0) return static_cast<LONG>(kDevModeBlockSize);
  if (mode & DM_IN_PROMPT) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  // DM_IN_BUFFER with a null `in` is not an error: the printer's defaults are written instead.
  const bool useIn = (mode & DM_IN_BUFFER) && in != nullptr;
  if (useIn && !FitsPrinter(*h, in)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (mode & DM_OUT_BUFFER) {
    if (out == nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return -1;
    }
    if (useIn) {
      // memmove because `out` and `in` may be the same buffer.
      std::memmove(out, in, kDevModeBlockSize);
    } else {
      FillDefaultDevMode(h->info, h->caps, out);
    }
  }
  // Without DM_OUT_BUFFER the call only checks `in` and returns IDOK.
  return IDOK;
}

BOOL GetDefaultPrinterA(char* buffer, DWORD* size) {
  if (size == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  RefuseCupsPasswordPrompts();
  const char* name = cupsGetDefault2(CUPS_HTTP_DEFAULT);
  if (name == nullptr || *name == '\0') {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  std::size_t n = std::strlen(name) + 1;
  // On a short buffer `*size` gets the length including the terminator: "office" needs 7.
  if (buffer == nullptr || *size < n) {
    *size = static_cast<DWORD>(n);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, name, n);
  *size = static_cast<DWORD>(n);
  return TRUE;
}
