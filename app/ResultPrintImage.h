// The print panel's view of one result image: the GUI asks through its
// small GUIPrintImage interface, the answers come from the result list and
// its image. The application keeps one and points it at the image the
// panel selects.
#pragma once

#include "convert/ResultFile.h"
#include "ui/GUIPrintImage.h"

class ResultPrintImage : public GUIPrintImage {
 public:
  // Both may be null (nothing selected); `image` belongs to `list`.
  void Bind(ResultFile* list, ResultFile::Image* image) {
    m_list = list;
    m_image = image;
  }
  ResultFile::Image* GetImage() const { return m_image; }

  // Each needs a bound image.
  int GetDpiX() override;
  int GetDpiY() override;
  // Moves the list's shared page offset inside the printable area; 1 when
  // the image and its copies fit.
  int FitToPrinter(VlxPrinter::Printer* printer) override;
  int GetLensOrientation() override;
  int GetColorMode() override;
  int GetCopiesFit(VlxPrinter::Printer* printer, int across) override;
  int GetCopiesFitFromMargins(VlxPrinter::Printer* printer, int across) override;
  // The offset the list's images share (held by the model).
  VlxVector3* GetPageOffset() override;

 private:
  ResultFile* m_list = nullptr;
  ResultFile::Image* m_image = nullptr;
};
