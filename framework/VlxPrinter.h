// The printers the program can print to, each with its own settings and an
// information device context for measuring the page, and the free functions
// the print tasks print with. The list lives on the main thread; a queued
// print job works on its own copies of an entry's settings.
#pragma once

#include "framework/VlxArray.h"
#include "framework/VlxBaseFileManager.h"
#include "platform/gdi/Gdi.h"
#include "platform/win32/BaseTypes.h"
#include "platform/win32/Guid.h"
#include "platform/win32/GlobalMemory.h"
#include "platform/win32/ResultCodes.h"

// Results of printing.
constexpr HRESULT VLX_E_PRINT_NO_DC = MakeResult(0x81000001);
constexpr HRESULT VLX_E_PRINT_START_DOC = MakeResult(0x81000002);
constexpr HRESULT VLX_E_PRINT_START_PAGE = MakeResult(0x81000003);
constexpr HRESULT VLX_E_PRINT_END_DOC = MakeResult(0x81000004);
constexpr HRESULT VLX_E_PRINT_END_PAGE = MakeResult(0x81000005);
constexpr HRESULT VLX_E_PRINT_ABORT_ERROR = MakeResult(0x81000007);
constexpr HRESULT VLX_E_PRINT_ABORT_APPABORT = MakeResult(0x81000008);
constexpr HRESULT VLX_E_PRINT_ABORT_USERABORT = MakeResult(0x81000009);
constexpr HRESULT VLX_E_PRINT_ABORT_OUTOFDISK = MakeResult(0x8100000A);
constexpr HRESULT VLX_E_PRINT_ABORT_OUTOFMEMORY = MakeResult(0x8100000B);
constexpr HRESULT VLX_E_PRINT_ENUM = MakeResult(0x8100000C);

class VlxPrinter {
 public:
  // One printer with its settings (a DEVMODEA block and a DEVNAMES block)
  // and a device context made from them. The entry owns all three.
  class Printer {
   public:
    Printer();
    ~Printer();
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

    char name[512];
    int isDefault;
    HGLOBAL devMode;
    int devModeSize;
    HGLOBAL devNames;
    int devNamesSize;
    HDC dc;

    // 0 portrait, 1 landscape.
    int GetOrientation();
    // 0 portrait, 1 landscape; other values change nothing. The settings
    // change at once when the printer accepts them; the device context is
    // made again. Nothing happens when the printer cannot be opened.
    void SetOrientation(int orientation);
    // As SetOrientation, for the number of copies (1 to 9999; others change nothing).
    void SetNumberCopies(int copies);
    int GetNumberCopies();

    // LOGPIXELSX and LOGPIXELSY of the device context; either pointer may
    // be null; both are 0 without a device context.
    void GetDpi(int* x, int* y);
    // Resolution across the page's width (LOGPIXELSX in portrait,
    // LOGPIXELSY in landscape) and along its height (the other).
    int GetDpiAlong();
    int GetDpiAcross();

    // Paper size and the printable area's offset in device units.
    int GetPhysicalWidth();
    int GetPhysicalHeight();
    int GetPhysicalOffsetX();
    int GetPhysicalOffsetY();
    // The same in tenths of a millimetre: width and X by GetDpiAlong,
    // height and Y by GetDpiAcross; 0 without a resolution.
    float GetPhysicalWidthTenthsMm();
    float GetPhysicalHeightTenthsMm();
    float GetPhysicalOffsetXTenthsMm();
    float GetPhysicalOffsetYTenthsMm();

    // Deletes the device context and makes it again from the two blocks
    // (null when the printer no longer takes them).
    void RecreateDC();

    // New blocks (GPTR) with copies of the settings and names, owned by the
    // caller (GlobalFree). FALSE and both null when memory runs out or the
    // entry has none.
    BOOL DuplicateHGlobals(HGLOBAL* devModeCopy, HGLOBAL* devNamesCopy);
  };

  explicit VlxPrinter(HWND owner);
  ~VlxPrinter();
  VlxPrinter(const VlxPrinter&) = delete;
  VlxPrinter& operator=(const VlxPrinter&) = delete;

  void SetFileManager(VlxBaseFileManager* files) { m_files = files; }
  void SetOwnerWindow(HWND owner) { m_owner = owner; }

  // Lists the printers once: each with its settings and device context,
  // the system's default marked. 0 (also with no printers), or
  // VLX_E_PRINT_ENUM when the print system cannot be asked; the failure
  // is written to the program log. The current index does not change.
  HRESULT EnumPrinters();

  // The default settings and names of the printer `name` in new movable
  // blocks with their sizes. 1, or 0 when the printer cannot be opened or
  // read (nothing is returned then).
  static int GetPrinterDevice(const char* name, HGLOBAL* devNames, HGLOBAL* devMode,
                              int* devNamesSize, int* devModeSize);

  // Appends an entry; the list owns it from now on. Entries keep their
  // address for the list's whole life.
  void AddPrinter(Printer* entry);

  std::uint32_t GetCount() const { return m_printers.GetCount(); }
  // index must be below GetCount().
  Printer* GetPrinter(std::uint32_t index) { return m_printers[index]; }
  // The first entry with exactly that name, or null.
  Printer* FindPrinter(const char* name);

  // 1 and that entry current when index < GetCount(), else none current and 0.
  int SelectPrinter(std::uint32_t index);
  // 1 and the first entry of exactly that name (case matters) current,
  // else none current and 0.
  int SelectPrinterByName(const char* name);
  // 1 and the first default entry current, else none current and 0.
  int SelectDefaultPrinter();
  Printer* GetCurrentPrinter();
  int GetCurrentIndex() const { return m_current; }

  // Shows the print dialog on a copy of the current entry's settings; on OK
  // the chosen printer becomes current with the chosen settings. 1 when
  // the dialog was shown (confirmed or cancelled); 0 when there is no
  // current printer, the dialog failed, or the chosen printer is not listed.
  int ShowPrintDialog();

  // Writes every entry's settings to `dataPath` ("Printers.dat", blocks
  // back to back) and its keys (P = "Printer_" + name: P_dmSpecVersion,
  // P_dmDriverVersion, P_PositionInFile, P_SizeInFile) to the ini file's
  // section. The keys are written only after the new file replaced the old
  // one, all in one change of the ini file: when the file cannot be
  // written, the old file and every old key stay as they were; when the
  // keys cannot, the old file is put back (a file the save created is
  // removed). Either failure is logged and returned (E_FAIL without a file
  // manager, else the failure, STG_E_MEDIUMFULL for a full disk). S_OK
  // otherwise.
  HRESULT SaveSettings(const char* iniPath, const char* section, const char* dataPath);

  // Restores each entry's settings saved by SaveSettings, when they still
  // fit: same record version, driver version, size and printer name, a
  // sound record the printer accepts. Keys of settings that do not fit are
  // removed. A missing or short file restores nothing.
  void LoadSettings(const char* iniPath, const char* section, const char* dataPath);

 private:
  VlxArray<Printer*> m_printers;
  int m_current = -1;
  HWND m_owner = nullptr;
  VlxBaseFileManager* m_files = nullptr;
};

// A printer device context made from a settings block and a names block,
// or null.
HDC CreatePrinterDC(HGLOBAL devMode, HGLOBAL devNames);

// Starts a document named `name` and its first page: 0,
// VLX_E_PRINT_START_DOC or VLX_E_PRINT_START_PAGE.
HRESULT BeginPrintDocument(HDC printer, const char* name);

// Ends the page and the document: 0, VLX_E_PRINT_END_DOC, or when the page
// cannot be ended the document is aborted and the result is
// PrintResultFromAbortDoc of the abort's result.
HRESULT EndPrintDocument(HDC printer);

// The result of a document whose page could not be ended, by what AbortDoc
// returned: -1..-5 give VLX_E_PRINT_ABORT_ERROR..OUTOFMEMORY, anything else
// VLX_E_PRINT_END_PAGE.
HRESULT PrintResultFromAbortDoc(int abortResult);

// Copies the whole bitmap to (x, y) of the printer's page through the
// memory context (selected for the copy, then restored). 0.
HRESULT DrawBitmapToPrinter(HDC printer, HDC memory, HBITMAP bitmap, int x, int y);

// The index of the image encoder (platform/gdi/ImageEncoders.h) whose MIME
// type is exactly `mimeType`, with its class identifier in *clsid; -1 when
// there are no encoders, their list cannot be allocated, none matches, or
// an argument is null (*clsid is then untouched).
int GetImageEncoderClsid(const WCHAR* mimeType, CLSID* clsid);
