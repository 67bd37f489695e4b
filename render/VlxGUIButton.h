// The push button: reacts to the left mouse button, to Space while focused
// and to its hot key, and reports a click (0x101) through its dialog.
// Elements: 0 the face, 1 the overlay; both draw the caption.
#pragma once

#include "render/VlxGUIControl.h"

class VlxGUIButton : public VlxGUIControl {
 public:
  explicit VlxGUIButton(VlxGUIDialog* dialog);
  ~VlxGUIButton() override = default;

  void Render(VlxBaseVideoManager* video, float elapsedSeconds) override;
  bool CanHaveFocus() override { return visible && enabled; }
  // Takes the focus when the dialog has keyboard input; click event.
  void OnHotkey() override;
  // Space down presses, Space up clicks. Only when enabled and visible.
  bool HandleKeyboard(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Press inside captures the mouse and takes the focus; the release clicks
  // when inside and, without keyboard input, gives the focus up.
  bool HandleMouse(UINT message, POINT point, WPARAM wParam, LPARAM lParam) override;

  void SetTextOffset(int offsetX, int offsetY) {
    textOffsetX = offsetX;
    textOffsetY = offsetY;
  }

  bool pressed = false;  // held down by the mouse or Space
  int textOffsetX = 0;
  int textOffsetY = 0;
  // Non-zero: the face moves by (1, 2) pressed and (-1, -2) under the mouse.
  int shiftOnPress = 1;
};
