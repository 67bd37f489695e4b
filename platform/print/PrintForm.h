// The print dialog's settings form as zenity shows and answers it: labels
// that cannot break the form, and the answer ("paper|orientation|
// resolution|copies", an empty field keeping its setting) read back
// against the printer's capabilities.
#pragma once

#include <string>

#include "platform/print/CupsPrinter.h"

// zenity's form answer separates fields with '|': a label never holds one
// (nor a line feed).
std::string PrintFormLabel(std::string text);
std::string PrintFormResolutionLabel(int x, int y);

struct PrintFormChoice {
  const CupsMedia* media = nullptr;            // null: keep
  int orientation = 0;                         // 0 keep, else DMORIENT_PORTRAIT or DMORIENT_LANDSCAPE
  const CupsResolution* resolution = nullptr;  // null: keep
  int copies = 0;                              // 0 keep, else 1 to caps.copiesMax
};

// Reads the answer. False (and *choice unchanged) when it is not four
// fields, or names a paper, orientation or resolution the form did not
// offer. A copies field that is no number the printer can print keeps the
// copies. The pointers point into `caps`.
bool ParsePrintForm(const std::string& answer, const CupsCapabilities& caps, PrintFormChoice* choice);
