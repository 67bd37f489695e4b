/*
 * Fires the check-box event for the id with no control, once when the dialog has a button of that
 * id and again after toggling a check box of that id; recording is off meanwhile.
 */
#include "ui/history/HistoryElementMainOpenedDialog.h"

#include "render/VlxGUICheckBox.h"
#include "render/VlxGUICodes.h"
#include "render/VlxGUIDialog.h"
#include "ui/GUI.h"

void HistoryElementMainOpenedDialog::Replay(std::int32_t id) {
  m_gui->SetRecording(0);
  if (m_dialog) {
    if (m_dialog->GetControlOfType(id, VLX_GUI_BUTTON)) m_gui->OnControlEvent(VLX_GUI_EVENT_CHECKBOX_CHANGED, id, nullptr);
    if (auto* box = static_cast<VlxGUICheckBox*>(m_dialog->GetControlOfType(id, VLX_GUI_CHECKBOX))) {
      box->checked = !box->checked;
      m_gui->OnControlEvent(VLX_GUI_EVENT_CHECKBOX_CHANGED, id, nullptr);
    }
  }
  m_gui->SetRecording(1);
}
