// GUI operations that belong to the panels' behaviour: the event
// dispatcher, the printer list, the project refresh, the updates dialog,
// the layer panel and its drag and drop. The interface is built first;
// until their behaviour is, these keep the panels exactly as Init built
// them, so the application can already create, draw and free the GUI.
#include "framework/VlxTimer.h"
#include "render/VlxGUIStatic.h"
#include "ui/GUI.h"
#include "ui/GUIApplication.h"
#include "ui/GUIDialogNewDesign.h"

// Only the close command is served, so that the main window still closes;
// it does not ask about unsaved changes yet.
void GUI::OnControlEvent(std::uint32_t event, int controlId, VlxGUIControl*) {
  if (event == 0 && controlId == 31 && m_application) m_application->RequestQuit();
}

void GUI::UpdateDropTarget(POINT) {}

int GUI::EndDrag(POINT) {
  m_dragSource = nullptr;
  return 0;
}

void GUI::RefreshPrinterList() {}

void GUI::RefreshData() {}

void GUI::RefreshUpdatesDialog(int) {}

void GUI::RemovePrintType(std::int32_t) {}

void GUI::OnHeightMapSurfaceRemoved(ConvertInfo::Surface*) {}

void GUI::ClearLayerControls() {}

// The title is not shown: the box shows the text alone.
void GUI::ShowMessage(const char*, const char* text) {
  if (!messageBox) return;
  if (auto* s = static_cast<VlxGUIStatic*>(messageBox->GetControlOfType(299, VLX_GUI_STATIC))) s->SetText(text);
  messageBox->visible = true;
}

// --- what the application asks of the panels. Until the panels' own
// behaviour is built these leave every panel as Init built it: the GUI
// takes no message and no shortcut, reports no open window and keeps
// the lens print as the output type. Drawing is already real. ---

int GUI::MsgProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

int GUI::HandleShortcut(UINT, WPARAM, LPARAM, int, int, int) { return 0; }

int GUI::IsModalDialogOpen() { return 0; }

int GUI::IsMouseOverTopBar() { return 0; }

int GUI::IsProcessingDialogShown() { return 0; }

int GUI::IsPitchTestWindowOpen() { return 0; }

void GUI::SelectPreviewOff() {}

void GUI::OnImagesReloaded() {}

HRESULT GUI::OnFrameRender() { return DrawDialogs(GetFrameTimer().GetElapsed()); }

void GUI::ShowInformation(const char*, float, int) {}

void GUI::RefreshUpdateVersionsList() {}

void GUI::OnGenerationStarted() {}

void GUI::OnGenerationFinished() {}

void GUI::SetGenerationProgress(float) {}

void GUI::SetProcessingProgress(float) {}

void GUI::ResetLayersPanel() {}

void GUI::RebuildAfterNewProject() {}

void GUI::RebuildAfterProjectLoad() {}

void GUI::AddPrintType(std::int32_t) {}

std::uint32_t GUI::GetGenerationType() { return 0; }

int GUI::GetPitchDecimals() { return 0; }
