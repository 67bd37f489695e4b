/*
 * Implements the check box on top of the button. The box square sits at the left of the bounding
 * box, with the caption to its right. A Space release or a mouse release inside calls ClickByUser.
 * The hot key toggles directly through SetCheckedInternal, which notifies the dialog.
 */
#include "render/VlxGUICheckBox.h"

#include "platform/win32/Input.h"
#include "platform/win32/Rect.h"
#include "render/VlxGUIDialog.h"
#include "render/VlxGUIManager.h"

VlxGUICheckBox::VlxGUICheckBox(VlxGUIDialog* owner) : VlxGUIButton(owner) { type = VLX_GUI_CHECKBOX; }

void VlxGUICheckBox::UpdateRects() {
  VlxGUIButton::UpdateRects();
  buttonRect = boundingBox;
  // With no box width set, the box is square: a 20-pixel-high control gets a 20-pixel-wide box.
  buttonRect.right = boxWidth > 0 ? buttonRect.left + boxWidth : buttonRect.left + (boundingBox.bottom - boundingBox.top);
  textRect = boundingBox;
  // The caption starts 1.25 box widths from the left, leaving a gap: a 20-wide box puts the text
  // at left + 25.
  textRect.left = boundingBox.left + static_cast<int>((buttonRect.right - boundingBox.left) * 1.25);
}

bool VlxGUICheckBox::ContainsPoint(POINT point) {
  // Either rect counts, so a box wider than the bounding box still takes clicks.
  return PtInRect(&boundingBox, point) || PtInRect(&buttonRect, point);
}

void VlxGUICheckBox::SetBoxWidth(int widthInPixels) {
  boxWidth = widthInPixels;
  // The rects are recomputed at once, so the new width applies without a layout pass.
  UpdateRects();
}

void VlxGUICheckBox::SetCheckedInternal(bool value, bool userTriggered) {
  checked = value;
  // `userTriggered` is passed through to the event unchanged.
  if (dialog) dialog->SendEvent(VLX_GUI_EVENT_CHECKBOX_CHANGED, userTriggered, this);
}

void VlxGUICheckBox::OnHotkey() {
  if (dialog && dialog->keyboardInput) dialog->RequestFocus(this);
  // The hot key toggles immediately, with no press and release.
  SetCheckedInternal(!checked, true);
}

bool VlxGUICheckBox::HandleKeyboard(UINT message, WPARAM wParam, LPARAM) {
  if (!enabled || !visible || wParam != VK_SPACE) return false;
  if (message == WM_KEYDOWN) {
    pressed = true;
    return true;
  }
  if (message == WM_KEYUP) {
    if (pressed) {
      pressed = false;
      ClickByUser();
    }
    return true;
  }
  return false;
}

bool VlxGUICheckBox::HandleMouse(UINT message, POINT point, WPARAM, LPARAM) {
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
    // Unlike the button, the release never clears the focus.
    if (ContainsPoint(point)) ClickByUser();
    return true;
  }
  return false;
}

void VlxGUICheckBox::RenderBox(float elapsedSeconds) {
  if (!dialog) return;
  const std::uint32_t state = VlxGUIControlState(*this, pressed);
  const float rate = state == VLX_GUI_STATE_PRESSED ? 0.0f : 0.8f;
  if (VlxGUIElement* box = GetElement(0)) {
    // Once checked, a box with hideBoxWhenChecked fades both its sprite and caption colours toward
    // hidden.
    const std::uint32_t boxState = hideBoxWhenChecked && checked ? VLX_GUI_STATE_HIDDEN : state;
    box->textureColor.Blend(boxState, elapsedSeconds, rate);
    box->fontColor.Blend(boxState, elapsedSeconds, rate);
    dialog->DrawSprite(box, &buttonRect);
    dialog->DrawText(caption, box, &textRect, false, -1);
  }
  if (VlxGUIElement* mark = GetElement(1)) {
    // The mark fades to hidden when unchecked. Only its texture colour is blended, because only
    // its sprite is drawn.
    mark->textureColor.Blend(checked ? state : VLX_GUI_STATE_HIDDEN, elapsedSeconds, rate);
    dialog->DrawSprite(mark, &buttonRect);
  }
}

// The box and mark are the whole drawing, so the video manager argument is unused.
void VlxGUICheckBox::Render(VlxBaseVideoManager*, float elapsedSeconds) { RenderBox(elapsedSeconds); }
