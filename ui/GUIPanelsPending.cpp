// GUI operations that belong to the panels' behaviour: the event
// dispatcher, the printer list, the project refresh, the updates dialog,
// the layer panel and its drag and drop. The interface is built first;
// until their behaviour is, these keep the panels exactly as Init built
// them, so the application can already create, draw and free the GUI.
#include "framework/VlxTimer.h"
#include "render/VlxGUICheckBox.h"
#include "render/VlxGUIStatic.h"
#include "ui/ResizebleWindowManager.h"
#include "ui/GUI.h"
#include "ui/GUIApplication.h"
#include "ui/GUIDialogNewDesign.h"

void GUI::RefreshPrinterList() {}

void GUI::RefreshData() {}

void GUI::RefreshUpdatesDialog(int) {}

void GUI::RemovePrintType(std::int32_t) {}

void GUI::OnHeightMapSurfaceRemoved(ConvertInfo::Surface*) {}


// The title is not shown: the box shows the text alone.
void GUI::ShowMessage(const char*, const char* text) {
  if (!messageBox) return;
  if (auto* s = static_cast<VlxGUIStatic*>(messageBox->GetControlOfType(299, VLX_GUI_STATIC))) s->SetText(text);
  messageBox->visible = true;
}

// --- what the application and the engine ask of the panels. The
// questions read the panels as they stand; the operations that change
// panels leave them as Init built them until the panels' behaviour is
// built: the GUI takes no message and no shortcut yet. Drawing is real. ---

int GUI::HandleShortcut(UINT, WPARAM, LPARAM, int, int, int) { return 0; }

int GUI::IsModalDialogOpen() {
  for (VlxGUIDialog* d : {static_cast<VlxGUIDialog*>(messageBox), static_cast<VlxGUIDialog*>(preferencesDialog),
                          static_cast<VlxGUIDialog*>(lensDatabaseDialog), static_cast<VlxGUIDialog*>(lensEditDialog),
                          static_cast<VlxGUIDialog*>(saveChangesDialog), static_cast<VlxGUIDialog*>(updatesDialog)})
    if (d && d->visible) return 1;
  return 0;
}

int GUI::IsMouseOverTopBar() { return 0; }

int GUI::IsProcessingDialogShown() { return processingDialog && processingDialog->visible ? 1 : 0; }

int GUI::IsPitchTestWindowOpen() {
  auto* box = parametersPanel ? static_cast<VlxGUICheckBox*>(parametersPanel->GetControlOfType(40, VLX_GUI_CHECKBOX))
                              : nullptr;
  return box && box->GetChecked() ? 1 : 0;
}

void GUI::OnImagesReloaded() {}

void GUI::ShowInformation(const char*, float, int) {}

void GUI::RefreshUpdateVersionsList() {}

void GUI::OnGenerationStarted() {}

void GUI::OnGenerationFinished() {}

void GUI::SetGenerationProgress(float) {}

void GUI::SetProcessingProgress(float) {}

void GUI::AddPrintType(std::int32_t) {}

std::uint32_t GUI::GetGenerationType() {
  // The output panels in their order, and the output type each stands for.
  static constexpr std::uint32_t kTypes[7] = {0, 1, 2, 6, 3, 4, 5};
  if (!m_outputPanels) return 0;
  for (int i = 0; i < 7; ++i)
    if (outputPanels[i] && m_outputPanels->IsOpen(outputPanels[i])) return kTypes[i];
  return 0;
}

int GUI::GetPitchDecimals() { return 0; }
