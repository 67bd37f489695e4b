/*
 * Turns a validated settings record into CUPS job options and submits one PDF file with
 * cupsPrintFile2. A failed submission is mapped from cupsLastError to a Win32 last error, and 0 is
 * returned.
 */
#include "platform/print/PrintJob.h"

#include <cups/cups.h>

#include <cstdio>
#include <string>

#include "platform/print/CupsPrinter.h"
#include "platform/print/Spooler.h"
#include "platform/win32/OsError.h"

int SubmitPdfJob(const char* printerName, const char* title, const char* pdfPath,
                 const DEVMODEA* settings) {
  if (printerName == nullptr || pdfPath == nullptr || settings == nullptr ||
      !IsValidDevMode(settings, kDevModeBlockSize)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  RefuseCupsPasswordPrompts();
  cups_option_t* options = nullptr;
  int n = 0;
  char number[32];
  // One 32-byte buffer serves both numbers, since each option's value is added before the buffer
  // is reused; the resolution is formatted from x 600 and y 600 as "600x600dpi".
  std::snprintf(number, sizeof number, "%d", settings->dmCopies);
  // cupsAddOption returns the new option count, which must be threaded into every later call and
  // into cupsFreeOptions.
  n = cupsAddOption("copies", number, n, &options);
  n = cupsAddOption("media", DevModeExtra(settings)->media, n, &options);
  std::snprintf(number, sizeof number, "%dx%ddpi", settings->dmPrintQuality,
                settings->dmYResolution);
  n = cupsAddOption("printer-resolution", number, n, &options);
  // Our pages already have the paper's size and the device's layout; any
  // fitting by the filters would move what was placed to the device unit.
  n = cupsAddOption("print-scaling", "none", n, &options);
  // Both options are set so that neither way of asking the filters to fit the page is left on.
  n = cupsAddOption("fit-to-page", "false", n, &options);
  int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, printerName, pdfPath,
                           title && *title ? title : "Orvalen", n, options);
  cupsFreeOptions(n, options);
  if (job <= 0) {
    ipp_status_t s = cupsLastError();
    // Not found maps to an invalid printer name, not accepting jobs to an invalid printer state,
    // and any other failure to server unavailable.
    SetLastError(s == IPP_STATUS_ERROR_NOT_FOUND ? ERROR_INVALID_PRINTER_NAME
                 : s == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS ? ERROR_INVALID_PRINTER_STATE
                                                             : RPC_S_SERVER_UNAVAILABLE);
    return 0;
  }
  return job;
}
