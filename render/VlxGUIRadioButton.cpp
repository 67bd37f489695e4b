#include "render/VlxGUIRadioButton.h"

#include "platform/win32/Input.h"
#include "render/VlxGUIDialog.h"
#include "render/VlxGUIManager.h"

VlxGUIRadioButton::VlxGUIRadioButton(VlxGUIDialog* owner) : VlxGUICheckBox(owner) { type = VLX_GUI_RADIOBUTTON; }

void VlxGUIRadioButton::SetCheckedInternal(bool value, bool clearGroup, bool userTriggered) {
  if (value && clearGroup && dialog) dialog->ClearRadioButtonGroup(group);
  checked = value;
  if (dialog) dialog->SendEvent(VLX_GUI_EVENT_RADIOBUTTON_CHANGED, userTriggered, this);
}

void VlxGUIRadioButton::CheckByUser() {
  if (dialog) dialog->ClearRadioButtonGroup(group);
  checked = !checked;  // unchecked by the clearing: this checks it
  if (dialog) dialog->SendEvent(VLX_GUI_EVENT_RADIOBUTTON_CHANGED, true, this);
}

void VlxGUIRadioButton::OnHotkey() {
  if (dialog && dialog->keyboardInput) dialog->RequestFocus(this);
  SetCheckedInternal(true, true, true);
}

bool VlxGUIRadioButton::HandleKeyboard(UINT message, WPARAM wParam, LPARAM) {
  if (!enabled || !visible || wParam != VK_SPACE) return false;
  if (message == WM_KEYDOWN) {
    pressed = true;
    return true;
  }
  if (message == WM_KEYUP) {
    if (pressed) {
      pressed = false;
      CheckByUser();
    }
    return true;
  }
  return false;
}

bool VlxGUIRadioButton::HandleMouse(UINT message, POINT point, WPARAM, LPARAM) {
  if (!enabled || !visible) return false;
  if ((message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) && ContainsPoint(point)) {
    pressed = true;
    SetCapture(VlxGUIManager::GetWindow());
    if (!hasFocus && dialog) dialog->RequestFocus(this);
    return true;
  }
  if (message == WM_LBUTTONUP && pressed) {
    pressed = false;
    ReleaseCapture();
    if (ContainsPoint(point)) CheckByUser();
    return true;
  }
  return false;
}
