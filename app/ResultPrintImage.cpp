/*
 * Answers GUIPrintImage's questions from the bound image, turning the image's out-parameters into
 * return values.
 */
#include "app/ResultPrintImage.h"

int ResultPrintImage::GetDpiX() { return static_cast<int>(m_image->GetDpiX()); }
int ResultPrintImage::GetDpiY() { return static_cast<int>(m_image->GetDpiY()); }

int ResultPrintImage::FitToPrinter(VlxPrinter::Printer* printer) {
  int doesNotFit = 0;
  m_image->FitToPrinter(printer, &doesNotFit);
  // The flag is inverted here: doesNotFit left at 0 gives 1.
  return doesNotFit ? 0 : 1;
}

int ResultPrintImage::GetLensOrientation() { return m_image->GetLensOrientation(); }
int ResultPrintImage::GetColorMode() { return m_image->GetColorMode(); }

int ResultPrintImage::GetCopiesFit(VlxPrinter::Printer* printer, int across) {
  // Both counts start at 1, so one copy is the answer if nothing is written. across selects the x
  // count, otherwise the y count.
  int x = 1, y = 1;
  m_image->GetCopiesFit(printer, &x, &y);
  return across ? x : y;
}

int ResultPrintImage::GetCopiesFitFromMargins(VlxPrinter::Printer* printer, int across) {
  int x = 1, y = 1;
  m_image->GetCopiesFitFromMargins(printer, &x, &y);
  return across ? x : y;
}

// Gives null when no list is bound.
VlxVector3* ResultPrintImage::GetPageOffset() { return m_list ? m_list->GetPageOffsetPointer() : nullptr; }
