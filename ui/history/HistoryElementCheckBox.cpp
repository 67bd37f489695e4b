#include "ui/history/HistoryElementCheckBox.h"

#include "render/VlxGUICheckBox.h"
#include "render/VlxGUICodes.h"
#include "ui/GUI.h"

void HistoryElementCheckBoxBase::Replay(std::int32_t state) {
  VlxGUICheckBox* box = GetControl();
  if (!box) {
    RestoreWithoutControl(state);
    return;
  }
  // Set directly: SetCheckedInternal would report an event of its own.
  box->checked = state != 0;
  m_gui->SetRecording(0);
  m_gui->OnControlEvent(VLX_GUI_EVENT_CHECKBOX_CHANGED, box->id, box);
  m_gui->SetRecording(1);
}
