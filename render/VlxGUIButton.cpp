/*
 * Implements the push button's input and drawing. The keyboard and mouse handlers set `pressed`
 * and report a click through the owning dialog's SendEvent. Render shifts the face for the current
 * state, blends each element's colours toward that state and draws its sprite and caption.
 */
#include "render/VlxGUIButton.h"

#include "platform/win32/Input.h"
#include "platform/win32/Rect.h"
#include "render/VlxGUIDialog.h"
#include "render/VlxGUIManager.h"

VlxGUIButton::VlxGUIButton(VlxGUIDialog* owner) : VlxGUIControl(owner) { type = VLX_GUI_BUTTON; }

void VlxGUIButton::OnHotkey() {
  if (!dialog) return;
  // The click is sent whether or not the focus moved.
  if (dialog->keyboardInput) dialog->RequestFocus(this);
  dialog->SendEvent(VLX_GUI_EVENT_BUTTON_CLICKED, true, this);
}

bool VlxGUIButton::HandleKeyboard(UINT message, WPARAM wParam, LPARAM) {
  // Any other key returns false, leaving the message unconsumed.
  if (!enabled || !visible || wParam != VK_SPACE) return false;
  if (message == WM_KEYDOWN) {
    pressed = true;
    return true;
  }
  if (message == WM_KEYUP) {
    // A key-up with no matching key-down is swallowed but sends no click.
    if (pressed) {
      pressed = false;
      if (dialog) dialog->SendEvent(VLX_GUI_EVENT_BUTTON_CLICKED, true, this);
    }
    return true;
  }
  return false;
}

bool VlxGUIButton::HandleMouse(UINT message, POINT point, WPARAM, LPARAM) {
  if (!enabled || !visible) return false;
  if ((message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) && ContainsPoint(point)) {
    pressed = true;
    // Capturing makes the release arrive here even outside the window, so `pressed` is cleared.
    SetCapture(VlxGUIManager::GetWindow());
    if (!hasFocus && dialog) dialog->RequestFocus(this);
    return true;
  }
  if (message == WM_LBUTTONUP && pressed) {
    pressed = false;
    ReleaseCapture();
    if (dialog && !dialog->keyboardInput) dialog->ClearFocus();
    // A release outside the button ends the press without a click.
    if (ContainsPoint(point) && dialog) dialog->SendEvent(VLX_GUI_EVENT_BUTTON_CLICKED, true, this);
    return true;
  }
  return false;
}

void VlxGUIButton::Render(VlxBaseVideoManager*, float elapsedSeconds) {
  if (!dialog) return;
  const std::uint32_t state = VlxGUIControlState(*this, pressed);
  int dx = 0, dy = 0;
  if (shiftOnPress) {
    if (state == VLX_GUI_STATE_PRESSED) {
      dx = 1;
      dy = 2;
    } else if (state == VLX_GUI_STATE_MOUSEOVER) {
      dx = -1;
      dy = -2;
    }
  }
  RECT face = boundingBox;
  OffsetRect(&face, dx, dy);
  RECT text = face;
  OffsetRect(&text, textOffsetX, textOffsetY);
  // Rate 0 gives k = 1 for any positive elapsed time, so the pressed colour shows at once while
  // other states fade.
  const float rate = state == VLX_GUI_STATE_PRESSED ? 0.0f : 0.8f;
  for (std::uint32_t i = 0; i < 2; ++i) {
    VlxGUIElement* e = GetElement(i);
    // Drawing stops at the first missing element.
    if (!e) break;
    e->textureColor.Blend(state, elapsedSeconds, rate);
    e->fontColor.Blend(state, elapsedSeconds, rate);
    dialog->DrawSprite(e, &face);
    dialog->DrawText(caption, e, &text, false, -1);
  }
}
