/*
 * Replays a selection change from the layer panel: each element looks up its thumbnail holder by
 * layer or by surface, sets the button's checked flag to the stored state and dispatches a
 * button-click event with recording off.
 */
#include "ui/history/HistoryElementSelection.h"

#include "render/VlxGUICodes.h"
#include "ui/GUI.h"
#include "ui/GUIApplication.h"
#include "ui/GUIImageButton.h"
#include "ui/GUILayerHolders.h"

namespace {

// Sets the thumbnail without an event of its own, then replays its event
// unrecorded.
void Replay(GUI* gui, GUIImageButton* button, std::int32_t state) {
  button->checked = state != 0;
  gui->SetRecording(0);
  gui->OnControlEvent(VLX_GUI_EVENT_BUTTON_CLICKED, 0x8000, button);
  gui->SetRecording(1);
}

}  // namespace

void HistoryElementSelectionLayer::Apply(std::int32_t state) {
  GUI::ImageButtonsHolder* holder = m_gui->FindImageButton(nullptr, m_layer, nullptr);
  if (!holder || !holder->button) return;
  GUIApplication* app = m_gui->GetApplication();
  // Ctrl is pressed only around the replay and is set back to released afterwards, whatever its
  // state was before.
  if (m_withCtrl && app) app->SetCtrlPressed(1);
  Replay(m_gui, holder->button, state);
  if (m_withCtrl && app) app->SetCtrlPressed(0);
}

void HistoryElementSelectionSurface::Apply(std::int32_t state) {
  GUI::ImageButtonsHolder* holder = m_gui->FindImageButton(nullptr, nullptr, m_surface);
  if (!holder || !holder->button) return;
  Replay(m_gui, holder->button, state);
}
