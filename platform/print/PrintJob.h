// Hands a finished PDF document to CUPS as one job. The printer device
// context calls it at EndDoc.
#pragma once

#include "platform/print/DevMode.h"

// Sends the PDF file at `pdfPath` to the printer named in `settings` (a
// valid record), titled `title`, with the record's media, resolution and
// copies; the pages are printed at their own size (no scaling). Returns the
// CUPS job id (> 0), or 0 with the last error set (ERROR_INVALID_PRINTER_NAME,
// RPC_S_SERVER_UNAVAILABLE, ...). The file is read before the call returns;
// the caller removes it.
int SubmitPdfJob(const char* printerName, const char* title, const char* pdfPath,
                 const DEVMODEA* settings);
