/*
 * Sets the slider to a stored value pair and replays its changed event unrecorded; a null slider
 * is skipped.
 */
#include "ui/history/HistoryElementSlider.h"

#include "render/VlxGUICodes.h"
#include "render/VlxGUISlider.h"
#include "ui/GUI.h"

void HistoryElementSlider::Replay(ValuePair value) {
  if (!m_slider) return;
  m_gui->SetRecording(0);
  m_slider->SetValueInternal(value.x, value.y, false);
  m_gui->OnControlEvent(VLX_GUI_EVENT_SLIDER_VALUE_CHANGED, m_slider->id, m_slider);
  m_gui->SetRecording(1);
}
