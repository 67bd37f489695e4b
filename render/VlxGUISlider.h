// A value control: an integer value on one or two axes, picked by dragging
// its button, clicking its track, the keyboard or the mouse wheel. Every
// change reports 0x501 through the dialog; the value pair before the last
// change stays readable for undo steps. Elements: 0 the track (drawn over
// the bounding box), 1 the button.
#pragma once

#include "render/VlxGUIControl.h"

class VlxGUISlider : public VlxGUIControl {
 public:
  // Type 5, horizontal, value (50, 50) in 0..100 on both axes, button
  // sized automatically.
  explicit VlxGUISlider(VlxGUIDialog* dialog);
  ~VlxGUISlider() override = default;

  // Places the button centred on the point of the value (the middle of an
  // axis that is off). A range with minimum equal to maximum puts the
  // button at the start of that axis.
  void UpdateRects() override;
  // Draws the track and the button, also while hidden (they fade out).
  void Render(VlxBaseVideoManager* video, float elapsedSeconds) override;
  // The bounding box or the button (which may stick out of it).
  bool ContainsPoint(POINT point) override;
  bool CanHaveFocus() override { return visible && enabled; }
  // Home, End and the arrows move the value (user-triggered). WM_KEYDOWN
  // only, while enabled and visible.
  bool HandleKeyboard(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Dragging the button, clicks on the track, release and wheel.
  bool HandleMouse(UINT message, POINT point, WPARAM wParam, LPARAM lParam) override;

  // 1 horizontal, 2 vertical, 3 both; then UpdateRects.
  void SetAxes(int flags);
  // -1 for the automatic size of either side; then UpdateRects.
  void SetButtonSize(int buttonW, int buttonH);
  // The x axis's range; either output may be null.
  void GetRange(int* minimum, int* maximum) const;
  // Both axes get the range; the value is clamped into it (an event, not
  // user-triggered, when that changes it).
  void SetRange(int minimum, int maximum);
  // Remembers the current pair as the previous one, clamps the new pair
  // into the ranges and, when it differs, stores it, lays the button out
  // and reports 0x501 with the given flag.
  void SetValueInternal(int newX, int newY, bool userTriggered);
  // The value pair under a point in dialog coordinates (0 on an axis that
  // is off); not clamped.
  POINT ValueFromPoint(POINT point) const;
  bool IsPressed() const { return pressed; }

  int previousValueX = 50;
  int previousValueY = 50;
  int axes = 1;  // 1 horizontal, 2 vertical, 3 both
  int valueX = 50;
  int valueY = 50;
  int minimumX = 0;
  int minimumY = 0;
  int maximumX = 100;
  int maximumY = 100;
  POINT dragStart = {0, 0};
  int dragOffsetX = 0;
  int dragOffsetY = 0;
  int buttonOffsetX = 0;  // button centre from the bounding box's top-left corner
  int buttonOffsetY = 0;
  int buttonWidth = -1;  // -1 automatic
  int buttonHeight = -1;
  bool pressed = false;
  RECT buttonRect = {0, 0, 0, 0};
};
