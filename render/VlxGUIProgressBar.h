// A bar with a percentage label ("%d %%" of the value). Never takes the
// focus or sends events. Elements: 0 the background (and the label's first
// drawing), 1 the bar (and the label's second drawing).
#pragma once

#include "render/VlxGUIControl.h"

class VlxGUIProgressBar : public VlxGUIControl {
 public:
  explicit VlxGUIProgressBar(VlxGUIDialog* dialog);
  ~VlxGUIProgressBar() override = default;

  // The base box; barRect covers (value - minimum) / (maximum - minimum)
  // of its width (nothing for an empty range).
  void UpdateRects() override;
  // Drawn in the normal state whether visible or not.
  void Render(VlxBaseVideoManager* video, float elapsedSeconds) override;

  // Clamps into [minimum, maximum] (first up, then down); a new value is
  // stored and laid out.
  void SetValue(int newValue);
  // Stores the range, then clamps the value as SetValue does.
  void SetRange(int newMinimum, int newMaximum);
  void SetTextOffset(int offsetX, int offsetY) {
    textOffsetX = offsetX;
    textOffsetY = offsetY;
  }
  int GetValue() const { return value; }

  int textOffsetX = 0;
  int textOffsetY = 0;
  RECT barRect = {0, 0, 0, 0};
  int value = 0;
  int minimum = 0;
  int maximum = 100;

 private:
  int Clamp(int v) const;
};
