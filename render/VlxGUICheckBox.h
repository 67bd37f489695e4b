// A check box: a button whose click toggles its checked state and reports
// 0x401. Elements: 0 the box (and the caption's font), 1 the check mark.
#pragma once

#include "render/VlxGUIButton.h"

class VlxGUICheckBox : public VlxGUIButton {
 public:
  explicit VlxGUICheckBox(VlxGUIDialog* dialog);
  ~VlxGUICheckBox() override = default;

  // The box is a square of the control's height at its left (or boxWidth
  // wide when positive); the caption starts 1.25 box widths from the left.
  void UpdateRects() override;
  // Inside the bounding box or the box.
  bool ContainsPoint(POINT point) override;
  void Render(VlxBaseVideoManager* video, float elapsedSeconds) override;
  // Takes the focus when the dialog has keyboard input; toggles.
  void OnHotkey() override;
  // Space up toggles (user-triggered).
  bool HandleKeyboard(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The release inside toggles; the focus stays.
  bool HandleMouse(UINT message, POINT point, WPARAM wParam, LPARAM lParam) override;
  // Stores the state and sends 0x401, whether or not the state changed.
  virtual void SetCheckedInternal(bool value, bool userTriggered);
  // What a space key or a click released inside does: toggles
  // (user-triggered). Radio buttons check themselves in their group instead.
  virtual void ClickByUser() { SetCheckedInternal(!checked, true); }

  void SetBoxWidth(int widthInPixels);
  void SetHideBoxWhenChecked(int flag) { hideBoxWhenChecked = flag; }
  bool GetChecked() const { return checked; }

  bool checked = false;
  RECT buttonRect = {0, 0, 0, 0};  // the box
  RECT textRect = {0, 0, 0, 0};    // the caption
  int hideBoxWhenChecked = 0;  // non-zero: a checked box shows the mark only
  int boxWidth = -1;           // -1: as wide as the control is high

 protected:
  // Draws the box and the mark.
  void RenderBox(float elapsedSeconds);
};
