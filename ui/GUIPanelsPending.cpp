// GUI operations that belong to the panels' behaviour: the event
// dispatcher, the printer list, the project refresh, the updates dialog,
// the layer panel and its drag and drop. The interface is built first;
// until their behaviour is, these keep the panels exactly as Init built
// them, so the application can already create, draw and free the GUI.
#include "render/VlxGUIStatic.h"
#include "ui/GUI.h"
#include "ui/GUIDialogNewDesign.h"

void GUI::OnControlEvent(std::uint32_t event, int controlId, VlxGUIControl* control) {
  if (OnLayerPanelEvent(event, controlId, control)) return;
}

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
