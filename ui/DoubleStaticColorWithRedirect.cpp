/*
 * Draws a colour bar that switches to its hover colour under the mouse and forwards left presses
 * to a target control. While a target is set but hidden, the bar is neither drawn nor hit-tested.
 */
#include "ui/DoubleStaticColorWithRedirect.h"

#include "platform/win32/WindowMessages.h"
#include "render/VlxGUIDialog.h"
#include "render/VlxGUIManager.h"

bool DoubleStaticColorWithRedirect::TargetHidden() const { return m_target && !m_target->GetVisible(); }

void DoubleStaticColorWithRedirect::Render(VlxBaseVideoManager* video, float elapsedSeconds) {
  if (TargetHidden()) return;
  int mx = -1, my = -1;
  if (dialog && dialog->manager) dialog->manager->GetMousePosition(&mx, &my);
  // Scrolling is not taken into account: highlights live in panels that
  // never scroll.
  const int left = x + (dialog ? dialog->x : 0), top = y + (dialog ? dialog->y : 0);
  // The range is half-open on both axes: a bar 20 wide at left 100 lights for x from 100 to 119.
  const bool inside = mx >= left && mx < left + width && my >= top && my < top + height;
  SetColor(colors[inside ? 1 : 0]);
  VlxGUIStaticColor::Render(video, elapsedSeconds);
}

bool DoubleStaticColorWithRedirect::ContainsPoint(POINT point) {
  if (TargetHidden()) return false;
  return VlxGUIControl::ContainsPoint(point);
}

bool DoubleStaticColorWithRedirect::HandleMouse(UINT message, POINT, WPARAM, LPARAM) {
  // Only a press reaches the target; other messages and a hidden target do nothing.
  if (message != WM_LBUTTONDOWN || !m_target || !m_target->GetVisible()) return false;
  switch (m_target->type) {
    case VLX_GUI_BUTTON:
    case VLX_GUI_CHECKBOX:
      if (m_target->GetEnabled()) m_target->OnHotkey();
      break;
    case VLX_GUI_EDITBOX:
      if (m_target->dialog) m_target->dialog->RequestFocus(m_target);
      break;
    default:
      break;
  }
  // False even after forwarding, which leaves the message to the dialog's other controls.
  return false;
}
