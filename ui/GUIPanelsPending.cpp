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

void GUI::UpdateDropTarget(POINT) {}

int GUI::EndDrag(POINT) {
  m_dragSource = nullptr;
  return 0;
}

void GUI::RefreshData() {}

void GUI::OnHeightMapSurfaceRemoved(ConvertInfo::Surface*) {}

void GUI::ClearLayerControls() {}

void GUI::OnLayerPanelEvent(std::uint32_t, int, VlxGUIControl*) {}

void GUI::DeleteThumbnailItem(GUIImageButton*) {}

// --- what the application and the engine ask of the panels. The
// questions read the panels as they stand; the operations that change
// panels leave them as Init built them until the panels' behaviour is
// built: the GUI takes no message and no shortcut yet. Drawing is real. ---

int GUI::MsgProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

int GUI::HandleShortcut(UINT, WPARAM, LPARAM, int, int, int) { return 0; }

int GUI::IsMouseOverTopBar() { return 0; }

int GUI::IsProcessingDialogShown() { return processingDialog && processingDialog->visible ? 1 : 0; }

void GUI::SelectPreviewOff() {}

void GUI::OnImagesReloaded() {}

HRESULT GUI::OnFrameRender() { return DrawDialogs(GetFrameTimer().GetElapsed()); }

void GUI::OnGenerationStarted() {}

void GUI::OnGenerationFinished() {}

void GUI::SetGenerationProgress(float) {}

void GUI::SetProcessingProgress(float) {}

void GUI::ResetLayersPanel() {}

void GUI::RebuildAfterNewProject() {}

void GUI::RebuildAfterProjectLoad() {}

void GUI::AddPrintType(std::int32_t) {}

void GUI::RecordSelectionCleared() {}

void GUI::ClearThumbnailSelection() {}

void GUI::RefreshSelectedLayerParams() {}

void GUI::RebuildLayersPanel() {}

void GUI::RefreshDepthBoxes(ConvertInfo::Layer*) {}

void GUI::CheckSurfacesTypes() {}

void GUI::OnPhotoSizeChanged() {}
