/*
 * Checks the dialog's radio of the id without its own events, then fires the radio event for the
 * id, with a null control when no dialog or radio matches; recording is off meanwhile.
 */
#include "ui/history/HistoryElementRadioGroup.h"

#include "render/VlxGUICodes.h"
#include "render/VlxGUIDialog.h"
#include "render/VlxGUIRadioButton.h"
#include "ui/GUI.h"

void HistoryElementRadioGroup::Replay(std::int32_t id) {
  m_gui->SetRecording(0);
  VlxGUIRadioButton* radio =
      m_dialog ? static_cast<VlxGUIRadioButton*>(m_dialog->GetControlOfType(id, VLX_GUI_RADIOBUTTON)) : nullptr;
  // Not user-triggered: the dialog keeps these events from the dispatcher.
  if (radio) radio->SetCheckedInternal(true, true, false);
  m_gui->OnControlEvent(VLX_GUI_EVENT_RADIOBUTTON_CHANGED, id, radio);
  m_gui->SetRecording(1);
}
