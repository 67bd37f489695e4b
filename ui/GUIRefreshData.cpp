// Every parameter field of every panel written from the project and the
// application: what the panels show after start, after a project was
// opened or started, and after the first files set the canvas.
#include <cstdio>

#include "convert/PitchTestRender.h"
#include "model/ConvertInfo.h"
#include "ui/GUI.h"
#include "ui/GUIApplication.h"
#include "ui/GUIControlAccess.h"
#include "ui/GUIDialogNewDesign.h"
#include "ui/GUIPanelMaps.h"
#include "ui/workarea/WorkPlace.h"

using namespace gui_controls;

void GUI::RefreshData() {
  ConvertInfo* model = m_application ? m_application->GetConvertInfo() : nullptr;
  if (!model || !parametersPanel) return;
  // Steps that fire events of their own (the lens choice) must not record:
  // they show the project, they do not change it.
  auto quietly = [this](auto&& step) {
    const int recording = m_recording;
    m_recording = 0;
    step();
    m_recording = recording;
  };
  char text[64];

  RefreshOutputSizeFields();
  RefreshStereoscopeFields(0);
  // The photo size: width 32 and height 33 show opposite items (100, 150).
  if (VlxGUIComboBox* width = Combo(parametersPanel, 32)) width->SetSelectedByIndex(model->HorizontalPhoto == 1 ? 1 : 0);
  if (VlxGUIComboBox* height = Combo(parametersPanel, 33))
    height->SetSelectedByIndex(model->HorizontalPhoto == 1 ? 0 : 1);
  SetChecked(parametersPanel, 41, model->LockWidth != 0);
  SetChecked(parametersPanel, 42, model->LockHeight != 0);
  for (int id : {34, 52}) SetEditText(parametersPanel, id, "720");
  if (const int radio = MapLenseOrientation(static_cast<int>(model->LenseOrientation))) CheckRadio(parametersPanel, radio);
  if (const int radio = MapDepthSetupType(static_cast<int>(m_application->GetDepthSetupType())))
    CheckRadio(imagesPanel, radio);

  quietly([this] {
    FillLensTypeCombo();
    RefreshLensSetupRadios();
  });
  if (const int radio = MapLenseSetupType(m_application->GetLenseSetupType())) CheckRadio(parametersPanel, radio);
  if (WorkPlace* work = m_application->GetGUIWorkPlace())
    if (const int radio = MapPreviewMode(work->GetPreviewMode())) CheckRadio(imagesPanel, radio);
  for (int id : {37, 38}) {
    SetEditText(parametersPanel, id, "5");
    Enable(parametersPanel, id, false);
  }
  PrintTrimmed(text, sizeof text, "%lf", model->ViewDistance);
  SetEditText(parametersPanel, 46, text);
  PrintTrimmed(text, sizeof text, "%lf", model->ViewAngle);
  SetEditText(parametersPanel, 47, text);
  quietly([this] { RefreshLensSetupFields(); });

  for (const OutputSaveRow& row : kSaveRows) SetChecked(outputPanels[row.panel], row.box, model->SaveFlags[row.flag] != 0);
  SetChecked(pitchTestPanel, 294, model->SaveFlags[0] != 0);
  for (const OutputPathRow& row : kPathRows) SetEditText(outputPanels[row.panel], row.edit, model->OutputFileNames[row.name]);
  SetEditText(pitchTestPanel, 295, model->OutputFileNames[0]);
  // Only the panels with a save box offer their path for editing while the
  // box asks to save.
  for (const OutputSaveRow& row : kSaveRows)
    Enable(outputPanels[row.panel], row.edit, model->SaveFlags[row.flag] != 0);
  Enable(pitchTestPanel, 295, model->SaveFlags[0] != 0);

  if (PitchTestRender* render = m_application->GetPitchTestRender()) {
    PrintTrimmed(text, sizeof text, "%f", render->pitchStep);
    SetEditText(pitchTestPanel, 288, text);
    std::snprintf(text, sizeof text, "%d", static_cast<int>(render->stripWidth));
    SetEditText(pitchTestPanel, 289, text);
    std::snprintf(text, sizeof text, "%d", static_cast<int>(render->stripInterval));
    SetEditText(pitchTestPanel, 290, text);
  }
  RefreshOutputTypeRadios();
  RefreshColourModeRadios();
}
