/*
 * A slider whose button moves along a horizontal axis, a vertical axis or both (`axes` bits 1 and
 * 2), each axis with its own value and range. Keys, clicks, drags and the wheel all go through
 * SetValueInternal, which clamps, re-lays the button through UpdateRects and sends a changed event
 * only when a value moves. A press sets `pressed` and the drag offsets that later mouse moves use
 * until the release.
 */
#include "render/VlxGUISlider.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/win32/Input.h"
#include "platform/win32/Rect.h"
#include "platform/win32/WindowMessages.h"
#include "render/VlxGUIDialog.h"
#include "render/VlxGUIManager.h"

namespace {

// The integer part of a single-precision value, saturated: a value far
// outside the int range (or not a number) must not reach an int cast.
int TruncateToInt(float value) {
  // Checked before the cast because converting NaN or a float outside the int range to int is
  // undefined behaviour in C++.
  if (std::isnan(value)) return 0;
  if (value >= 2147483520.0f) return std::numeric_limits<int>::max();
  if (value <= -2147483648.0f) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

// Where on an axis of `length` pixels the value lies: its share of the
// range. A range without extent puts it at the start.
int OffsetOnAxis(int length, int value, int minimum, int maximum) {
  // Example: length 200, value 25 in 0..100 gives 200 × 25 / 100 = 50.
  if (maximum == minimum) return 0;
  return TruncateToInt(static_cast<float>(length) * static_cast<float>(value - minimum) /
                       static_cast<float>(maximum - minimum));
}

// The value under a pixel `along` the axis of `length` pixels; the
// minimum on an axis without length.
int ValueOnAxis(int length, int along, int minimum, int maximum) {
  if (length == 0) return minimum;
  // The added 0.5 rounds to the nearest value before truncation: length 100, range 0..10, along 34
  // gives 3.4 + 0.5 → 3, and along 36 gives 3.6 + 0.5 → 4.
  return TruncateToInt(static_cast<float>(maximum - minimum) / static_cast<float>(length) *
                           static_cast<float>(along) +
                       (static_cast<float>(minimum) + 0.5f));
}

}  // namespace

VlxGUISlider::VlxGUISlider(VlxGUIDialog* owner) : VlxGUIControl(owner) { type = VLX_GUI_SLIDER; }

void VlxGUISlider::UpdateRects() {
  VlxGUIControl::UpdateRects();
  const RECT& b = boundingBox;
  const bool horizontal = (axes & 1) != 0;
  const bool vertical = (axes & 2) != 0;
  // A negative size is derived from the control: on a horizontal-only slider both sides are the
  // height, and on a vertical-only one both are the width.
  int w = buttonWidth >= 0 ? buttonWidth : (vertical ? width : height);
  int h = buttonHeight >= 0 ? buttonHeight : (horizontal ? height : width);
  if (axes == 3) {
    // Both axes: the sizes as they are set, whatever they are.
    w = buttonWidth;
    h = buttonHeight;
  }
  SetRect(&buttonRect, b.left, b.top, b.left + w, b.top + h);
  OffsetRect(&buttonRect, -(w / 2), -(h / 2));
  // Example: a horizontal slider of width 200 and height 20, with range 0..100 and value 25, gets
  // offsets 50 and 10, so its 20×20 button spans left+40..left+60.
  buttonOffsetX = horizontal ? OffsetOnAxis(width, valueX, minimumX, maximumX) : width / 2;
  buttonOffsetY = vertical ? OffsetOnAxis(height, valueY, minimumY, maximumY) : height / 2;
  OffsetRect(&buttonRect, buttonOffsetX, buttonOffsetY);
}

void VlxGUISlider::Render(VlxBaseVideoManager*, float elapsedSeconds) {
  std::uint32_t state = VLX_GUI_STATE_NORMAL;
  float rate = 0.8f;
  if (!visible) {
    state = VLX_GUI_STATE_HIDDEN;
  } else if (!enabled) {
    state = VLX_GUI_STATE_DISABLED;
  } else if (pressed) {
    state = VLX_GUI_STATE_PRESSED;
    rate = 0.0f;
  } else if (mouseOver) {
    state = VLX_GUI_STATE_MOUSEOVER;
  } else if (hasFocus) {
    state = VLX_GUI_STATE_FOCUS;
  }
  if (!dialog) return;
  if (VlxGUIElement* track = GetElement(0)) {
    track->textureColor.Blend(state, elapsedSeconds, rate);
    dialog->DrawSprite(track, &boundingBox);
  }
  if (VlxGUIElement* button = GetElement(1)) {
    button->textureColor.Blend(state, elapsedSeconds, rate);
    dialog->DrawSprite(button, &buttonRect);
  }
}

bool VlxGUISlider::ContainsPoint(POINT point) {
  // At an axis's ends the button overhangs the box by half its size, so it is hit-tested as well.
  return PtInRect(&boundingBox, point) || PtInRect(&buttonRect, point);
}

bool VlxGUISlider::HandleKeyboard(UINT message, WPARAM wParam, LPARAM) {
  if (!enabled || !visible || message != WM_KEYDOWN) return false;
  switch (wParam) {
    case VK_HOME:
      // Home and End set both axes at once. Steps past a range end are clamped away and send
      // nothing, yet the key is still reported as used.
      SetValueInternal(minimumX, minimumY, true);
      return true;
    case VK_END:
      SetValueInternal(maximumX, maximumY, true);
      return true;
    case VK_LEFT:
      SetValueInternal(valueX - 1, valueY, true);
      return true;
    case VK_RIGHT:
      SetValueInternal(valueX + 1, valueY, true);
      return true;
    case VK_UP:
      SetValueInternal(valueX, valueY - 1, true);
      return true;
    case VK_DOWN:
      SetValueInternal(valueX, valueY + 1, true);
      return true;
    default:
      return false;
  }
}

bool VlxGUISlider::HandleMouse(UINT message, POINT point, WPARAM wParam, LPARAM) {
  if (!enabled || !visible) return false;
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (PtInRect(&buttonRect, point)) {
        pressed = true;
        SetCapture(VlxGUIManager::GetWindow());
        dragStart = point;
        // Later moves pass x plus the button's offset at the press plus the pointer's travel since
        // then, so grabbing the button off centre does not make the value jump.
        dragOffsetX = buttonOffsetX - dragStart.x;
        dragOffsetY = buttonOffsetY - dragStart.y;
        if (!hasFocus && dialog) dialog->RequestFocus(this);
        return true;
      }
      if (!PtInRect(&boundingBox, point)) return false;
      dragStart = point;
      pressed = true;
      // With these offsets a later move passes the pointer itself, so a drag begun on the track
      // follows the pointer directly.
      dragOffsetX = -x;
      dragOffsetY = -y;
      if (axes == 3) {
        const POINT v = ValueFromPoint(point);
        SetValueInternal(v.x, v.y, true);
        return true;
      }
      if (!hasFocus && dialog) dialog->RequestFocus(this);
      {
        // One unit towards the click on each axis, the hidden one too.
        bool stepped = false;
        const int centreX = x + buttonOffsetX;
        const int centreY = y + buttonOffsetY;
        if (point.x > centreX) {
          SetValueInternal(valueX + 1, valueY, true);
          stepped = true;
        } else if (point.x < centreX) {
          SetValueInternal(valueX - 1, valueY, true);
          stepped = true;
        }
        if (point.y > centreY) {
          SetValueInternal(valueX, valueY + 1, true);
          stepped = true;
        } else if (point.y < centreY) {
          SetValueInternal(valueX, valueY - 1, true);
          stepped = true;
        }
        return stepped;
      }
    case WM_MOUSEMOVE:
      if (!pressed) return false;
      {
        const POINT v = ValueFromPoint({point.x + dragOffsetX + x, point.y + dragOffsetY + y});
        SetValueInternal(v.x, v.y, true);
      }
      return true;
    case WM_LBUTTONUP:
      if (!pressed) return false;
      pressed = false;
      ReleaseCapture();
      // The release sends one more user-triggered changed event, whether or not the value moved.
      if (dialog) dialog->SendEvent(VLX_GUI_EVENT_SLIDER_VALUE_CHANGED, true, this);
      return true;
    case WM_MOUSEWHEEL:
      // One notch up (+120, WHEEL_DELTA) lowers the value by 1, and integer division drops partial
      // notches. Only horizontal-only sliders react, but the wheel is always reported as used.
      if (axes == 1) SetValueInternal(valueX + GET_WHEEL_DELTA_WPARAM(wParam) / -WHEEL_DELTA, valueY, true);
      return true;
    default:
      return false;
  }
}

void VlxGUISlider::SetAxes(int flags) {
  axes = flags;
  UpdateRects();
}

void VlxGUISlider::SetButtonSize(int buttonW, int buttonH) {
  buttonWidth = buttonW;
  buttonHeight = buttonH;
  UpdateRects();
}

void VlxGUISlider::GetRange(int* minimum, int* maximum) const {
  if (minimum) *minimum = minimumX;
  if (maximum) *maximum = maximumX;
}

void VlxGUISlider::SetRange(int minimum, int maximum) {
  minimumX = minimumY = minimum;
  maximumX = maximumY = maximum;
  // Re-clamps the current values into the new range and sends a non-user-triggered event only if
  // they move.
  SetValueInternal(valueX, valueY, false);
}

void VlxGUISlider::SetValueInternal(int newX, int newY, bool userTriggered) {
  // The previous values are overwritten even when nothing changes, so after a no-op call they
  // equal the current ones.
  previousValueX = valueX;
  previousValueY = valueY;
  newX = std::min(maximumX, std::max(minimumX, newX));
  newY = std::min(maximumY, std::max(minimumY, newY));
  if (newX == valueX && newY == valueY) return;
  valueX = newX;
  valueY = newY;
  UpdateRects();
  if (dialog) dialog->SendEvent(VLX_GUI_EVENT_SLIDER_VALUE_CHANGED, userTriggered, this);
}

POINT VlxGUISlider::ValueFromPoint(POINT point) const {
  POINT v{0, 0};
  if (axes & 1) v.x = ValueOnAxis(width, point.x - boundingBox.left, minimumX, maximumX);
  // An axis not in `axes` stays 0. SetValueInternal then clamps it into that axis's range, so a
  // drag can move the hidden axis's value.
  if (axes & 2) v.y = ValueOnAxis(height, point.y - boundingBox.top, minimumY, maximumY);
  return v;
}
