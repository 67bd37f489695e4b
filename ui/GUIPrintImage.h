// What the print panel asks of the selected result image: the application
// answers with the image of the selected result list that the panel's
// slider points at (a ResultFile::Image behind it).
#pragma once

#include "framework/VlxPrinter.h"
#include "framework/VlxVector3.h"

class GUIPrintImage {
 public:
  virtual ~GUIPrintImage() = default;
  virtual int GetDpiX() = 0;
  virtual int GetDpiY() = 0;
  // Fits the image to the printer's page; 1 when it fits.
  virtual int FitToPrinter(VlxPrinter::Printer* printer) = 0;
  // 1 vario, 2 stereo.
  virtual int GetLensOrientation() = 0;
  // 2 CMYK.
  virtual int GetColorMode() = 0;
  // Copies that fit on the printer's sheet, from the page offset or from
  // the printable edge; across when `across`, else down.
  virtual int GetCopiesFit(VlxPrinter::Printer* printer, int across) = 0;
  virtual int GetCopiesFitFromMargins(VlxPrinter::Printer* printer, int across) = 0;
  // The page offset its list shares, for undo steps that store it back.
  virtual VlxVector3* GetPageOffset() = 0;
};
