// The control-event dispatcher: the stages every event passes, in order.
// An id is handled by the stage that names it; the others pass it on.
#include "framework/VlxErrorLog.h"
#include "model/ConvertInfo.h"
#include "model/ConvertInfoHost.h"
#include "model/History.h"
#include "render/VlxGUICheckBox.h"
#include "ui/GUI.h"
#include "ui/GUIApplication.h"
#include "ui/GUIDialogNewDesign.h"
#include "ui/HistoryElementCheckBox.h"

History* GUI::GetHistory() const {
  ConvertInfo* model = m_application ? m_application->GetConvertInfo() : nullptr;
  return model && model->Application ? model->Application->GetHistory() : nullptr;
}

void GUI::OnControlEvent(std::uint32_t event, int id, VlxGUIControl* control) {
  VLX_LOG(4, "ControlID: 0x%x, GuiEvent: 0x%x, ", static_cast<unsigned>(id), static_cast<unsigned>(event));
  ConvertInfo* model = m_application ? m_application->GetConvertInfo() : nullptr;
  if (!model || !parametersPanel) return;
  History* history = GetHistory();

  // The layer panel's controls carry their kind in a bit of the id.
  if (OnLayerPanelEvent(event, id, control)) return;
  switch (id) {
    case 41:
    case 42: {
      auto* box = static_cast<VlxGUICheckBox*>(parametersPanel->GetControlOfType(id, VLX_GUI_CHECKBOX));
      if (!box) break;
      std::uint32_t& lock = id == 41 ? model->LockWidth : model->LockHeight;
      if (m_recording && history)
        history->AddElement(std::make_unique<HistoryElementCheckBox>(this, static_cast<std::int32_t>(lock),
                                                                     box->checked ? 1 : 0, box),
                            0);
      lock = box->checked ? 1 : 0;
      break;
    }
    default:
      break;
  }
  (void)event;
  (void)control;
}
