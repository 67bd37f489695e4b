/*
 * Replays a depth-reference change: Apply finds the depth box whose radio belongs to the given
 * layer, checks that radio and sends its changed event through the GUI unrecorded.
 */
#include "ui/history/HistoryElementRadioGroupDepth.h"

#include "render/VlxGUICodes.h"
#include "ui/GUI.h"
#include "ui/GUILayerHolders.h"
#include "ui/GUIRadioButtonAutoDepth.h"

void HistoryElementRadioGroupDepth::Apply(ConvertInfo::Layer* reference) {
  GUIRadioButtonAutoDepth* radio = nullptr;
  for (std::uint32_t i = 0; i < m_gui->depthBoxes.GetCount(); ++i) {
    GUI::DepthEditBoxHolder* holder = m_gui->depthBoxes[i];
    if (holder->radio && holder->radio->GetLayer() == reference) radio = holder->radio;  // the last match counts
  }
  if (!radio) return;
  // Recording stays off across both the check and the dispatched event, then goes back to 1.
  m_gui->SetRecording(0);
  radio->SetCheckedInternal(true, true, false);
  m_gui->OnControlEvent(VLX_GUI_EVENT_RADIOBUTTON_CHANGED, radio->id, radio);
  m_gui->SetRecording(1);
}
