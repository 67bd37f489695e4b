// What the spooler, the print dialog and the printer device context learn
// from a CUPS destination. Internal to the platform layer; the calls go to
// the server over this thread's own connection, so the main thread and the
// print worker may both use them.
#pragma once

#include <string>
#include <vector>

#include "platform/print/DevMode.h"

struct CupsMedia {
  std::string name;   // PWG name, the value of the "media" option
  std::string label;  // for people ("A4")
  int width = 0;      // hundredths of a millimetre
  int length = 0;
  int left = 0, top = 0, right = 0, bottom = 0;  // margins, hundredths of a millimetre
};

struct CupsResolution {
  int x = 0;
  int y = 0;
};

struct CupsPrinterInfo {
  std::string name;
  std::string uri;           // printer-uri-supported
  std::string makeAndModel;  // printer-make-and-model
  std::string info;          // printer-info
  std::string location;      // printer-location
  bool isDefault = false;
  bool paused = false;
  int jobs = 0;
};

struct CupsCapabilities {
  std::vector<CupsMedia> media;  // the default first
  std::vector<CupsResolution> resolutions;  // the default first
  bool landscapeDefault = false;
  int copiesDefault = 1;
  int copiesMax = kMaxPrinterCopies;
};

// Makes this thread's requests fail instead of asking for a password on
// the terminal when a server wants one (the print worker has no terminal
// and must not block). Called by every function here and by the job submitter.
void RefuseCupsPasswordPrompts();

// The printers of the server in its order, instances left out. False with a
// Win32 error in `error` when the server cannot be asked.
bool ListCupsPrinters(std::vector<CupsPrinterInfo>* printers, DWORD* error);

// The printer of exactly that name with its capabilities. False with
// ERROR_INVALID_PRINTER_NAME when there is none, or another error.
bool QueryCupsPrinter(const std::string& name, CupsPrinterInfo* printer, CupsCapabilities* caps,
                      DWORD* error);

// The printer's default settings record (kDevModeBlockSize bytes at `block`).
void FillDefaultDevMode(const CupsPrinterInfo& printer, const CupsCapabilities& caps,
                        DEVMODEA* block);

// Puts media `m` (its name, sizes and margins) into a settings record.
void ApplyMedia(const CupsMedia& m, DEVMODEA* block);

// The media of `caps` with that name, or null.
const CupsMedia* FindMedia(const CupsCapabilities& caps, const char* name);
