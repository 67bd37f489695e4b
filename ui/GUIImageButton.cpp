/*
 * Mouse handling for a layer-panel thumbnail. A press inside arms the box, captures the mouse and
 * makes it the GUI's drag source. The matching release frees the capture and toggles the check
 * only if it still lands inside.
 */
#include "ui/GUIImageButton.h"

#include "platform/win32/Input.h"
#include "platform/win32/WindowMessages.h"
#include "render/VlxGUIDialog.h"
#include "render/VlxGUIManager.h"
#include "ui/GUI.h"

bool GUIImageButton::HandleMouse(UINT message, POINT point, WPARAM, LPARAM) {
  if (!enabled || !visible) return false;
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (!ContainsPoint(point)) return false;
      pressed = true;
      SetCapture(VlxGUIManager::GetWindow());
      if (!hasFocus && dialog) dialog->RequestFocus(this);
      if (m_gui) {
        m_gui->SetDragSource(this);
        m_gui->UpdateDropTarget(point);
      }
      return true;
    case WM_LBUTTONUP:
      if (!pressed) return false;
      pressed = false;
      ReleaseCapture();
      if (ContainsPoint(point)) SetCheckedInternal(!checked, true);
      return true;
    default:
      return false;
  }
}
