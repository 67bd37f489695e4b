/*
 * Keeps a list of the system's printers, each owning DEVMODE and DEVNAMES global blocks and a
 * device context rebuilt from them, and lets the caller select one, change orientation or copies,
 * or edit it through the print dialog. EnumPrinters fills the list and must run before selection,
 * the dialog or the settings calls. Settings persist as one binary file of concatenated DEVMODE
 * records plus per-printer ini keys giving each record's versions, offset and size. Free functions
 * build a DC from the two blocks, bracket a one-page document, blit a bitmap and find a GDI+
 * encoder.
 */
#include "framework/VlxPrinter.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/ImageEncoders.h"

#include "framework/VlxErrorLog.h"
#include "framework/VlxSettingsFile.h"
#include "platform/print/DevMode.h"
#include "platform/print/PrintDialog.h"
#include "platform/print/Spooler.h"
#include "platform/win32/OsError.h"

namespace {

constexpr int kLogErrorLevel = 1;

// Locks a global block for the scope.
class Locked {
 public:
  // A null handle or failed GlobalLock leaves get() null, and the destructor then unlocks nothing.
  explicit Locked(HGLOBAL h) : m_h(h), m_p(h ? GlobalLock(h) : nullptr) {}
  ~Locked() {
    if (m_p) GlobalUnlock(m_h);
  }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
  void* get() const { return m_p; }
  DEVMODEA* devMode() const { return static_cast<DEVMODEA*>(m_p); }

 private:
  HGLOBAL m_h;
  void* m_p;
};

// An open printer, closed with the scope.
class OpenedPrinter {
 public:
  // On failure the handle is forced to null so get() can be tested and the destructor skips
  // ClosePrinter.
  explicit OpenedPrinter(const char* name) {
    if (!OpenPrinterA(name, &m_h, nullptr)) m_h = nullptr;
  }
  ~OpenedPrinter() {
    if (m_h) ClosePrinter(m_h);
  }
  OpenedPrinter(const OpenedPrinter&) = delete;
  OpenedPrinter& operator=(const OpenedPrinter&) = delete;
  HANDLE get() const { return m_h; }

 private:
  HANDLE m_h = nullptr;
};

// Returns a new caller-owned block holding the first `size` bytes of `from`, or null when the
// source is null, size is not positive or the source block is smaller than size.
HGLOBAL CopyBlock(HGLOBAL from, int size, UINT flags) {
  if (from == nullptr || size <= 0 || GlobalSize(from) < static_cast<SIZE_T>(size)) return nullptr;
  HGLOBAL to = GlobalAlloc(flags, static_cast<SIZE_T>(size));
  if (to == nullptr) return nullptr;
  Locked src(from), dst(to);
  std::memcpy(dst.get(), src.get(), static_cast<std::size_t>(size));
  return to;
}

// Builds one printer's ini key, e.g. name P1 with suffix _SizeInFile gives Printer_P1_SizeInFile.
std::string Key(const char* name, const char* suffix) {
  return std::string("Printer_") + name + suffix;
}

// Removes all four keys of one printer, so a stale or rejected record is not tried again on the
// next load.
void DeleteKeys(const char* ini, const char* section, const char* name) {
  for (const char* suffix : {"_dmSpecVersion", "_dmDriverVersion", "_PositionInFile", "_SizeInFile"})
    IniDeleteKey(ini, section, Key(name, suffix).c_str());
}

// True when `text` begins with `prefix`; an empty prefix always matches.
bool StartsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Device units to tenths of a millimetre: 4800 units at 600 dpi are 8 inches, 203.2 mm, so 2032. A
// non-positive dpi yields 0.
float TenthsMm(int value, int dpi) {
  if (dpi <= 0) return 0.0f;
  return static_cast<float>(value) / static_cast<float>(dpi) * 25.4f * 10.0f;
}

}  // namespace

// ---- Printer ----

VlxPrinter::Printer::Printer()
    : name{}, isDefault(0), devMode(nullptr), devModeSize(0), devNames(nullptr),
      devNamesSize(0), dc(nullptr) {}

// Each Printer owns its DC and both global blocks and releases them here.
VlxPrinter::Printer::~Printer() {
  if (dc) DeleteDC(dc);
  GlobalFree(devMode);
  GlobalFree(devNames);
}

// 1 for landscape; 0 for portrait, any other orientation value, or a record that is missing or
// shorter than a DEVMODEA.
int VlxPrinter::Printer::GetOrientation() {
  Locked dm(devMode);
  if (dm.get() == nullptr || devModeSize < static_cast<int>(sizeof(DEVMODEA))) return 0;
  return dm.devMode()->dmOrientation == DMORIENT_LANDSCAPE ? 1 : 0;
}

// Only 0 and 1 are accepted. The stored record is edited in place and offered to the driver, then
// the DC is rebuilt so device caps follow.
void VlxPrinter::Printer::SetOrientation(int orientation) {
  if (orientation != 0 && orientation != 1) return;
  OpenedPrinter printer(name);
  if (printer.get() == nullptr) return;
  {
    Locked dm(devMode);
    if (dm.get() == nullptr || devModeSize < static_cast<int>(sizeof(DEVMODEA))) return;
    dm.devMode()->dmOrientation = orientation == 0 ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE;
    DocumentPropertiesA(nullptr, printer.get(), name, nullptr, dm.devMode(), DM_IN_BUFFER);
  }
  RecreateDC();
}

void VlxPrinter::Printer::SetNumberCopies(int copies) {
  // dmCopies is 16 bits: a larger count would wrap into nonsense.
  if (copies < 1 || copies > kMaxPrinterCopies) return;
  OpenedPrinter printer(name);
  if (printer.get() == nullptr) return;
  {
    Locked dm(devMode);
    if (dm.get() == nullptr || devModeSize < static_cast<int>(sizeof(DEVMODEA))) return;
    dm.devMode()->dmCopies = static_cast<std::int16_t>(copies);
    DocumentPropertiesA(nullptr, printer.get(), name, nullptr, dm.devMode(), DM_IN_BUFFER);
  }
  RecreateDC();
}

// Reads dmCopies from the stored record; 0 when there is none or it is too short.
int VlxPrinter::Printer::GetNumberCopies() {
  Locked dm(devMode);
  if (dm.get() == nullptr || devModeSize < static_cast<int>(sizeof(DEVMODEA))) return 0;
  return dm.devMode()->dmCopies;
}

// Outputs are zeroed first, so without a DC both stay 0; either pointer may be null.
void VlxPrinter::Printer::GetDpi(int* x, int* y) {
  if (x) *x = 0;
  if (y) *y = 0;
  if (dc == nullptr) return;
  if (x) *x = GetDeviceCaps(dc, LOGPIXELSX);
  if (y) *y = GetDeviceCaps(dc, LOGPIXELSY);
}

// Picks y dpi in landscape and x dpi otherwise; GetDpiAcross below makes the opposite choice.
int VlxPrinter::Printer::GetDpiAlong() {
  int x = 0, y = 0;
  GetDpi(&x, &y);
  return GetOrientation() == 1 ? y : x;
}

int VlxPrinter::Printer::GetDpiAcross() {
  int x = 0, y = 0;
  GetDpi(&x, &y);
  return GetOrientation() == 1 ? x : y;
}

int VlxPrinter::Printer::GetPhysicalWidth() { return dc ? GetDeviceCaps(dc, PHYSICALWIDTH) : 0; }
int VlxPrinter::Printer::GetPhysicalHeight() { return dc ? GetDeviceCaps(dc, PHYSICALHEIGHT) : 0; }
int VlxPrinter::Printer::GetPhysicalOffsetX() { return dc ? GetDeviceCaps(dc, PHYSICALOFFSETX) : 0; }
int VlxPrinter::Printer::GetPhysicalOffsetY() { return dc ? GetDeviceCaps(dc, PHYSICALOFFSETY) : 0; }

// Width and x offset convert with GetDpiAlong, height and y offset with GetDpiAcross.
float VlxPrinter::Printer::GetPhysicalWidthTenthsMm() {
  return TenthsMm(GetPhysicalWidth(), GetDpiAlong());
}
float VlxPrinter::Printer::GetPhysicalHeightTenthsMm() {
  return TenthsMm(GetPhysicalHeight(), GetDpiAcross());
}
float VlxPrinter::Printer::GetPhysicalOffsetXTenthsMm() {
  return TenthsMm(GetPhysicalOffsetX(), GetDpiAlong());
}
float VlxPrinter::Printer::GetPhysicalOffsetYTenthsMm() {
  return TenthsMm(GetPhysicalOffsetY(), GetDpiAcross());
}

// Must follow any change to devMode or devNames; a failed CreatePrinterDC leaves dc null, which
// the getters report as 0.
void VlxPrinter::Printer::RecreateDC() {
  if (dc) DeleteDC(dc);
  dc = CreatePrinterDC(devMode, devNames);
}

// Outputs are nulled first; the caller gets both fixed, zeroed copies or, if either copy fails,
// neither.
BOOL VlxPrinter::Printer::DuplicateHGlobals(HGLOBAL* devModeCopy, HGLOBAL* devNamesCopy) {
  if (devModeCopy) *devModeCopy = nullptr;
  if (devNamesCopy) *devNamesCopy = nullptr;
  if (devModeCopy == nullptr || devNamesCopy == nullptr) return FALSE;
  HGLOBAL m = CopyBlock(devMode, devModeSize, GPTR);
  HGLOBAL n = CopyBlock(devNames, devNamesSize, GPTR);
  if (m == nullptr || n == nullptr) {
    GlobalFree(m);
    GlobalFree(n);
    return FALSE;
  }
  *devModeCopy = m;
  *devNamesCopy = n;
  return TRUE;
}

// ---- list ----

VlxPrinter::VlxPrinter(HWND owner) : m_owner(owner) {}

VlxPrinter::~VlxPrinter() {
  for (std::uint32_t i = 0; i < m_printers.GetCount(); ++i) delete m_printers[i];
  m_printers.Clear();
}

// Level-2 enumeration of local and connected printers: the first call only learns the needed size,
// then up to five sized calls follow.
HRESULT VlxPrinter::EnumPrinters() {
  const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
  DWORD needed = 0, returned = 0;
  std::vector<BYTE> block;
  BOOL ok = EnumPrintersA(flags, nullptr, 2, nullptr, 0, &needed, &returned);
  // A printer added between the two calls needs a larger block: ask again.
  for (int attempt = 0; !ok && GetLastError() == ERROR_INSUFFICIENT_BUFFER && attempt < 5;
       ++attempt) {
    block.assign(needed, 0);
    ok = EnumPrintersA(flags, nullptr, 2, block.data(), needed, &needed, &returned);
  }
  if (!ok) {
    VlxErrorLog::Instance()->Log(kLogErrorLevel, "EnumPrinters failed: error %d\n",
                                 static_cast<int>(GetLastError()));
    return VLX_E_PRINT_ENUM;
  }
  // Each PRINTER_INFO_2A points into this block, which lives only for this call, so the name is
  // copied out.
  const auto* infos = reinterpret_cast<const PRINTER_INFO_2A*>(block.data());
  for (DWORD i = 0; i < returned; ++i) {
    auto entry = std::make_unique<Printer>();
    std::snprintf(entry->name, sizeof entry->name, "%s", infos[i].pPrinterName);
    // Entries whose device data cannot be read are freed by the unique_ptr; accepted ones pass to
    // the list.
    if (GetPrinterDevice(entry->name, &entry->devNames, &entry->devMode, &entry->devNamesSize,
                         &entry->devModeSize))
      AddPrinter(entry.release());
  }
  for (std::uint32_t i = 0; i < m_printers.GetCount(); ++i) m_printers[i]->RecreateDC();

  char defaultName[500];
  DWORD size = sizeof defaultName;
  // A default name that does not fit the 500-byte buffer makes the call fail, and then no entry is
  // marked default.
  if (GetDefaultPrinterA(defaultName, &size)) {
    for (std::uint32_t i = 0; i < m_printers.GetCount(); ++i) {
      if (std::strcmp(m_printers[i]->name, defaultName) == 0) {
        m_printers[i]->isDefault = 1;
        break;
      }
    }
  }
  return S_OK;
}

// Returns 1 and hands the caller a DEVMODE block of dmSize plus dmDriverExtra bytes and a DEVNAMES
// block, with sizes when asked; returns 0 with nothing kept on any failure.
int VlxPrinter::GetPrinterDevice(const char* name, HGLOBAL* devNames, HGLOBAL* devMode,
                                 int* devNamesSize, int* devModeSize) {
  if (devNames == nullptr || devMode == nullptr) return 0;
  OpenedPrinter printer(name);
  if (printer.get() == nullptr) return 0;
  DWORD needed = 0;
  // The first call only reports the buffer size needed; zero means the information cannot be had.
  GetPrinterA(printer.get(), 2, nullptr, 0, &needed);
  if (needed == 0) return 0;
  std::vector<BYTE> block(needed, 0);
  if (!GetPrinterA(printer.get(), 2, block.data(), needed, &needed)) return 0;
  const auto* info = reinterpret_cast<const PRINTER_INFO_2A*>(block.data());
  if (info->pDevMode == nullptr) return 0;
  const int modeSize = info->pDevMode->dmSize + info->pDevMode->dmDriverExtra;
  HGLOBAL mode = GlobalAlloc(GHND, static_cast<SIZE_T>(modeSize));
  int namesSize = 0;
  HGLOBAL names = CreateDevNames(info->pDriverName ? info->pDriverName : "", info->pPrinterName,
                               info->pPortName ? info->pPortName : "", &namesSize);
  if (mode == nullptr || names == nullptr) {
    GlobalFree(mode);
    GlobalFree(names);
    return 0;
  }
  {
    Locked m(mode);
    std::memcpy(m.get(), info->pDevMode, static_cast<std::size_t>(modeSize));
  }
  *devMode = mode;
  *devNames = names;
  if (devModeSize) *devModeSize = modeSize;
  if (devNamesSize) *devNamesSize = namesSize;
  return 1;
}

void VlxPrinter::AddPrinter(Printer* entry) {
  if (entry != nullptr) m_printers.Add(entry);
}

// Exact, case-sensitive match on the stored name; the first match wins.
VlxPrinter::Printer* VlxPrinter::FindPrinter(const char* name) {
  if (name == nullptr) return nullptr;
  for (std::uint32_t i = 0; i < m_printers.GetCount(); ++i)
    if (std::strcmp(m_printers[i]->name, name) == 0) return m_printers[i];
  return nullptr;
}

// An index out of range clears the selection to -1, so GetCurrentPrinter then returns null.
int VlxPrinter::SelectPrinter(std::uint32_t index) {
  if (index < m_printers.GetCount()) {
    m_current = static_cast<int>(index);
    return 1;
  }
  m_current = -1;
  return 0;
}

int VlxPrinter::SelectPrinterByName(const char* name) {
  for (std::uint32_t i = 0; name != nullptr && i < m_printers.GetCount(); ++i) {
    if (std::strcmp(m_printers[i]->name, name) == 0) {
      m_current = static_cast<int>(i);
      return 1;
    }
  }
  m_current = -1;
  return 0;
}

// Selects the entry EnumPrinters marked as the system default; none marked clears the selection.
int VlxPrinter::SelectDefaultPrinter() {
  for (std::uint32_t i = 0; i < m_printers.GetCount(); ++i) {
    if (m_printers[i]->isDefault) {
      m_current = static_cast<int>(i);
      return 1;
    }
  }
  m_current = -1;
  return 0;
}

VlxPrinter::Printer* VlxPrinter::GetCurrentPrinter() {
  if (m_current < 0 || static_cast<std::uint32_t>(m_current) >= m_printers.GetCount())
    return nullptr;
  return m_printers[static_cast<std::uint32_t>(m_current)];
}

// The dialog works on its own copies of the current printer's blocks, so the stored ones change
// only after OK.
int VlxPrinter::ShowPrintDialog() {
  Printer* current = GetCurrentPrinter();
  if (current == nullptr) return 0;
  PRINTDLGA pd{};
  pd.lStructSize = sizeof pd;
  pd.hwndOwner = m_owner;
  pd.hDevMode = CopyBlock(current->devMode, current->devModeSize, GHND);
  pd.hDevNames = CopyBlock(current->devNames, current->devNamesSize, GHND);
  pd.Flags = PD_NOSELECTION | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE;
  if (!PrintDlgA(&pd)) {
    GlobalFree(pd.hDevMode);
    GlobalFree(pd.hDevNames);
    // Cancelled: the dialog was shown. Failed: say so.
    return CommDlgExtendedError() == 0 ? 1 : 0;
  }
  int result = 0;
  {
    Locked names(pd.hDevNames);
    Locked mode(pd.hDevMode);
    const char* device = nullptr;
    if (names.get() != nullptr) {
      const SIZE_T size = GlobalSize(pd.hDevNames);
      if (size >= sizeof(DEVNAMES))
        device = DevNamesText(static_cast<const char*>(names.get()), size,
                        static_cast<const DEVNAMES*>(names.get())->wDeviceOffset);
    }
    // The chosen printer becomes current only if it is in the list; otherwise the result stays 0
    // and the selection is unchanged.
    for (std::uint32_t i = 0; device != nullptr && i < m_printers.GetCount(); ++i) {
      Printer* p = m_printers[i];
      if (std::strcmp(p->name, device) != 0) continue;
      m_current = static_cast<int>(i);
      const SIZE_T modeSize = GlobalSize(pd.hDevMode);
      // The dialog's record replaces the stored one only when it is a sound DEVMODE no larger than
      // the stored block; a larger one is dropped, though the DC is still rebuilt.
      if (mode.get() != nullptr && IsValidDevMode(mode.get(), modeSize) &&
          modeSize <= static_cast<SIZE_T>(p->devModeSize)) {
        Locked target(p->devMode);
        if (target.get() != nullptr) std::memcpy(target.get(), mode.get(), modeSize);
      }
      p->RecreateDC();
      result = 1;
      break;
    }
  }
  GlobalFree(pd.hDevMode);
  GlobalFree(pd.hDevNames);
  return result;
}

namespace {

// What a save found at the printer-data path, to undo it with.
enum class Earlier { kNone, kFile, kOther };

// The whole content of `path` through the file manager when it is a
// regular file (a device such as /dev/full is never read): kFile, kNone
// when nothing is there, kOther otherwise (nothing a save could undo).
Earlier ReadWholeFile(VlxBaseFileManager* files, const char* path, std::vector<BYTE>* out) {
  // Reads 4096-byte chunks until a short read, so a file of exactly 8192 bytes takes a third,
  // empty read.
  out->clear();
  struct stat st;
  // Only a missing file counts as kNone; any other stat error is kOther.
  if (::stat(path, &st) != 0) return errno == ENOENT ? Earlier::kNone : Earlier::kOther;
  if (!S_ISREG(st.st_mode)) return Earlier::kOther;
  VlxBaseFile* file = nullptr;
  if (FAILED(files->OpenFile(path, VLX_FILE_READ + VLX_FILE_BINARY, &file)) || file == nullptr)
    return Earlier::kOther;
  bool ok = true;
  BYTE chunk[4096];
  for (;;) {
    std::uint32_t got = 0;
    if (FAILED(file->Read(chunk, 1, sizeof chunk, &got))) {
      ok = false;
      break;
    }
    out->insert(out->end(), chunk, chunk + got);
    if (got < sizeof chunk) break;
  }
  file->Release();
  return ok ? Earlier::kFile : Earlier::kOther;
}

// Success needs both the write and the close to succeed; an empty vector skips Write but still
// opens and closes the file.
bool WriteWholeFile(VlxBaseFileManager* files, const char* path, const std::vector<BYTE>& data) {
  VlxBaseFile* file = nullptr;
  if (FAILED(files->OpenFile(path, VLX_FILE_WRITE + VLX_FILE_BINARY, &file)) || file == nullptr) return false;
  HRESULT hr = data.empty() ? S_OK : file->Write(data.data(), 1, static_cast<std::uint32_t>(data.size()));
  const HRESULT closed = file->Close();
  if (SUCCEEDED(hr)) hr = closed;
  file->Release();
  return SUCCEEDED(hr);
}

}  // namespace

// Returns S_OK, the data-file error, or the settings-file error as an HRESULT; without a file
// manager it fails with E_FAIL before touching anything.
HRESULT VlxPrinter::SaveSettings(const char* iniPath, const char* section, const char* dataPath) {
  if (m_files == nullptr) return E_FAIL;
  // The earlier file goes back when the keys cannot follow the new one.
  std::vector<BYTE> earlier;
  const Earlier had = dataPath ? ReadWholeFile(m_files, dataPath, &earlier) : Earlier::kOther;
  VlxBaseFile* file = nullptr;
  HRESULT hr = m_files->OpenFile(dataPath, VLX_FILE_WRITE + VLX_FILE_BINARY, &file);
  if (FAILED(hr)) file = nullptr;
  // The keys are written only once the new file has replaced the old one:
  // until then they must keep pointing into the old file, which is intact.
  struct Keys {
    const Printer* printer;
    int spec, driver;
    std::int32_t position;
  };
  std::vector<Keys> keys;
  // Records are written back to back, each offset taken with Tell first, e.g. records of 220 and
  // 1000 bytes sit at 0 and 220. Printers without a full record get no keys.
  for (std::uint32_t i = 0; file != nullptr && i < m_printers.GetCount(); ++i) {
    Printer* p = m_printers[i];
    Locked dm(p->devMode);
    if (dm.get() == nullptr || p->devModeSize < static_cast<int>(sizeof(DEVMODEA))) continue;
    std::int32_t position = 0;
    hr = file->Tell(&position);
    if (SUCCEEDED(hr)) hr = file->Write(dm.get(), 1, static_cast<std::uint32_t>(p->devModeSize));
    if (FAILED(hr)) break;
    // Versions and offset are remembered with the printer so the keys can be written after the
    // file is closed.
    keys.push_back({p, dm.devMode()->dmSpecVersion, dm.devMode()->dmDriverVersion, position});
  }
  if (file != nullptr) {
    // Closing is where the new file replaces the old one; after a failed
    // write it throws the new one away instead.
    const HRESULT closed = file->Close();
    if (SUCCEEDED(hr)) hr = closed;
    file->Release();
  }
  // Nothing has reached the settings file yet, so returning here leaves the keys as they were.
  if (FAILED(hr)) {
    VlxErrorLog::Instance()->Log(kLogErrorLevel,
                                 "Printer settings not saved to %s: error 0x%08X\n", dataPath,
                                 static_cast<unsigned>(hr));
    return hr;
  }
  // All the keys in one change of the settings file: a partly written
  // set would point some printers at another printer's record.
  std::vector<std::pair<std::string, int>> values;
  for (const Keys& k : keys) {
    values.emplace_back(Key(k.printer->name, "_dmSpecVersion"), k.spec);
    values.emplace_back(Key(k.printer->name, "_dmDriverVersion"), k.driver);
    values.emplace_back(Key(k.printer->name, "_PositionInFile"), k.position);
    values.emplace_back(Key(k.printer->name, "_SizeInFile"), k.printer->devModeSize);
  }
  if (IniWriteInts(iniPath, section, values)) return S_OK;
  const DWORD error = GetLastError();
  // Disk full maps to STG_E_MEDIUMFULL, any other nonzero error to its Win32 HRESULT, and no error
  // code to E_FAIL.
  hr = error == ERROR_DISK_FULL ? STG_E_MEDIUMFULL : error ? HRESULT_FROM_WIN32(error) : E_FAIL;
  // The keys still describe the earlier file: it goes back, so the pair
  // stays as the last successful save left it.
  const bool undone = had == Earlier::kFile   ? WriteWholeFile(m_files, dataPath, earlier)
                      : had == Earlier::kNone ? std::remove(dataPath) == 0
                                              : false;
  // Logged against the ini path, noting when the data file could not be put back; kOther content
  // is never restored.
  VlxErrorLog::Instance()->Log(kLogErrorLevel,
                               "Printer settings not saved to %s: error 0x%08X%s\n", iniPath,
                               static_cast<unsigned>(hr), undone ? "" : "; printer data not restored");
  return hr;
}

// Applies saved records to listed printers whose keys match their current spec and driver
// versions. A missing data file only skips the records; stale keys are still deleted.
void VlxPrinter::LoadSettings(const char* iniPath, const char* section, const char* dataPath) {
  VlxBaseFile* file = nullptr;
  if (m_files == nullptr || FAILED(m_files->OpenFile(dataPath, VLX_FILE_READ + VLX_FILE_BINARY,
                                                     &file)))
    file = nullptr;
  for (std::uint32_t i = 0; i < m_printers.GetCount(); ++i) {
    Printer* p = m_printers[i];
    // Only the spec key's presence is checked; an absent driver, position or size key stays -1 and
    // fails the tests below.
    int spec = -1, driver = -1, position = -1, size = -1;
    const bool hasSpec = IniReadInt(iniPath, section, Key(p->name, "_dmSpecVersion").c_str(), &spec);
    IniReadInt(iniPath, section, Key(p->name, "_dmDriverVersion").c_str(), &driver);
    IniReadInt(iniPath, section, Key(p->name, "_PositionInFile").c_str(), &position);
    IniReadInt(iniPath, section, Key(p->name, "_SizeInFile").c_str(), &size);

    DEVMODEA current{};
    {
      Locked dm(p->devMode);
      if (dm.get() == nullptr || p->devModeSize < static_cast<int>(sizeof(DEVMODEA))) continue;
      std::memcpy(&current, dm.get(), sizeof current);
    }
    // Keys saved under another spec or driver version are deleted rather than applied.
    if (!hasSpec || spec != current.dmSpecVersion || driver != current.dmDriverVersion) {
      DeleteKeys(iniPath, section, p->name);
      continue;
    }
    // No file, a negative position or a size differing from the current record skips the printer
    // but keeps its keys.
    if (file == nullptr || size != p->devModeSize || position < 0) continue;
    if (FAILED(file->Seek(position, VLX_SEEK_SET))) continue;
    OpenedPrinter printer(p->name);
    if (printer.get() == nullptr) continue;
    std::vector<BYTE> saved(static_cast<std::size_t>(size), 0);
    std::uint32_t got = 0;
    const bool read = SUCCEEDED(file->Read(saved.data(), 1, static_cast<std::uint32_t>(size), &got)) &&
                      got == static_cast<std::uint32_t>(size);
    // A record from the file is used only when it is whole, sound, of this
    // printer and driver, and the printer accepts it.
    bool fits = read && IsValidDevMode(saved.data(), saved.size());
    if (fits) {
      const auto* s = reinterpret_cast<const DEVMODEA*>(saved.data());
      // Prefix tests, since a DEVMODE's device-name field can hold only the start of a longer
      // printer name; the driver must also accept the record.
      fits = StartsWith(p->name, current.dmDeviceName) && StartsWith(p->name, s->dmDeviceName) &&
             s->dmSpecVersion == current.dmSpecVersion &&
             s->dmDriverVersion == current.dmDriverVersion &&
             DocumentPropertiesA(nullptr, printer.get(), p->name, nullptr, s, DM_IN_BUFFER) == IDOK;
    }
    if (fits) {
      Locked dm(p->devMode);
      std::memcpy(dm.get(), saved.data(), saved.size());
    } else {
      DeleteKeys(iniPath, section, p->name);
    }
    // The DC is rebuilt for every printer reaching here, whether the saved record was taken or
    // not.
    p->RecreateDC();
  }
  if (file != nullptr) file->Release();
}

// ---- printing ----

HDC CreatePrinterDC(HGLOBAL devMode, HGLOBAL devNames) {
  // DEVNAMES is required and must hold its header and a device name. A null mode block passes null
  // to CreateDCA, but an invalid one makes the call return null.
  Locked mode(devMode);
  Locked names(devNames);
  if (names.get() == nullptr) return nullptr;
  const SIZE_T size = GlobalSize(devNames);
  if (size < sizeof(DEVNAMES)) return nullptr;
  const auto* dn = static_cast<const DEVNAMES*>(names.get());
  const char* text = static_cast<const char*>(names.get());
  const char* driver = DevNamesText(text, size, dn->wDriverOffset);
  const char* device = DevNamesText(text, size, dn->wDeviceOffset);
  const char* output = DevNamesText(text, size, dn->wOutputOffset);
  if (device == nullptr) return nullptr;
  const DEVMODEA* dm = nullptr;
  if (mode.get() != nullptr) {
    if (!IsValidDevMode(mode.get(), GlobalSize(devMode))) return nullptr;
    dm = mode.devMode();
  }
  return CreateDCA(driver, device, output, dm);
}

// Opens the document and its first page; a StartDoc failure returns before StartPage is tried,
// each with its own code.
HRESULT BeginPrintDocument(HDC printer, const char* name) {
  DOCINFOA info{};
  info.cbSize = 40;
  info.lpszDocName = name;
  if (StartDocA(printer, &info) < 0) return VLX_E_PRINT_START_DOC;
  if (StartPage(printer) < 0) return VLX_E_PRINT_START_PAGE;
  return S_OK;
}

// Maps the AbortDoc result to an HRESULT; any value not listed, such as a successful abort,
// reports the EndPage failure that led to it.
HRESULT PrintResultFromAbortDoc(int abortResult) {
  switch (abortResult) {
    case SP_ERROR: return VLX_E_PRINT_ABORT_ERROR;
    case SP_APPABORT: return VLX_E_PRINT_ABORT_APPABORT;
    case SP_USERABORT: return VLX_E_PRINT_ABORT_USERABORT;
    case SP_OUTOFDISK: return VLX_E_PRINT_ABORT_OUTOFDISK;
    case SP_OUTOFMEMORY: return VLX_E_PRINT_ABORT_OUTOFMEMORY;
    default: return VLX_E_PRINT_END_PAGE;
  }
}

// A successful EndPage is followed by EndDoc; a failed one aborts the document instead, without
// EndDoc.
HRESULT EndPrintDocument(HDC printer) {
  if (EndPage(printer) >= 0) return EndDoc(printer) < 0 ? VLX_E_PRINT_END_DOC : S_OK;
  return PrintResultFromAbortDoc(AbortDoc(printer));
}

// Blits the whole bitmap at (x, y), restoring the memory DC's previous object; always returns
// S_OK.
HRESULT DrawBitmapToPrinter(HDC printer, HDC memory, HBITMAP bitmap, int x, int y) {
  HGDIOBJ previous = SelectObject(memory, bitmap);
  BITMAP bm{};
  GetObjectA(bitmap, sizeof bm, &bm);
  BitBlt(printer, x, y, bm.bmWidth, bm.bmHeight, memory, 0, 0, SRCCOPY);
  if (previous) SelectObject(memory, previous);
  return S_OK;
}

// Returns the index of the first encoder whose MIME type matches exactly and stores its CLSID, or
// -1 for null arguments, no encoders or any failure.
int GetImageEncoderClsid(const WCHAR* mimeType, CLSID* clsid) {
  if (!mimeType || !clsid) return -1;
  UINT count = 0, size = 0;
  if (GetImageEncodersSize(&count, &size) != kGdiplusOk || count == 0 || size < count * sizeof(ImageCodecInfo))
    return -1;
  // The reported size covers the records and the strings they point to, so the array gets size /
  // sizeof(ImageCodecInfo) elements.
  std::unique_ptr<ImageCodecInfo[]> encoders(new (std::nothrow) ImageCodecInfo[size / sizeof(ImageCodecInfo)]);
  if (!encoders || GetImageEncoders(count, size, encoders.get()) != kGdiplusOk) return -1;
  const std::u16string_view wanted(mimeType);
  for (UINT i = 0; i < count; ++i) {
    if (encoders[i].MimeType && wanted == encoders[i].MimeType) {
      *clsid = encoders[i].Clsid;
      return static_cast<int>(i);
    }
  }
  return -1;
}
