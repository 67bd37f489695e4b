#include "ui/history/HistoryElementComboBox.h"

#include "render/VlxGUICodes.h"
#include "render/VlxGUIComboBox.h"
#include "render/VlxGUIDialog.h"
#include "ui/GUI.h"

void HistoryElementComboBox::Replay(std::int32_t index) {
  if (!m_combo) return;
  m_gui->SetRecording(0);
  // Not user-triggered: the dialog keeps that event from the dispatcher, so
  // the replay below is the one event the handler gets.
  m_combo->SetSelectedByIndex(index);
  m_gui->OnControlEvent(VLX_GUI_EVENT_COMBOBOX_SELECTION_CHANGED, m_combo->id, m_combo);
  m_gui->SetRecording(1);
}
