// What the GUI's panels ask of the application beyond its commands: the
// selected result image for the print panel and the work area's pitch-test
// renderer for the pitch-test panel and the colour editor.
#include "app/ConvertDXApp.h"
#include "ui/workarea/WorkPlace.h"

GUIPrintImage* ConvertDXApp::GetSelectedPrintImage() {
  ResultFile::Image* image = nullptr;
  ResultFile* list = GetSelectedResultFile(&image);
  m_selectedPrintImage.Bind(list, image);
  return image ? &m_selectedPrintImage : nullptr;
}

PitchTestRender* ConvertDXApp::GetPitchTestRender() {
  WorkPlace* workPlace = GetGUIWorkPlace();
  return workPlace ? workPlace->GetPitchTest() : nullptr;
}
