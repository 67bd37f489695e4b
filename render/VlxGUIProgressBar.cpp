/*
 * Keeps an integer value clamped into [minimum, maximum] and sets barRect to that value's share of
 * the bounding box's width. SetValue re-runs UpdateRects only when the clamped value differs.
 * Render draws the background over the whole box, then the bar over barRect, each with the same
 * percentage label.
 */
#include "render/VlxGUIProgressBar.h"

#include <cstdio>

#include "platform/win32/Rect.h"
#include "render/VlxGUIDialog.h"

VlxGUIProgressBar::VlxGUIProgressBar(VlxGUIDialog* owner) : VlxGUIControl(owner) { type = VLX_GUI_PROGRESSBAR; }

int VlxGUIProgressBar::Clamp(int v) const {
  // The value is raised to the minimum before it is lowered to the maximum, so with minimum 10 and
  // maximum 5 every value ends as 5.
  if (v < minimum) v = minimum;
  if (v > maximum) v = maximum;
  return v;
}

void VlxGUIProgressBar::SetValue(int newValue) {
  const int v = Clamp(newValue);
  if (v == value) return;
  value = v;
  UpdateRects();
}

void VlxGUIProgressBar::SetRange(int newMinimum, int newMaximum) {
  minimum = newMinimum;
  maximum = newMaximum;
  // Re-clamps the old value into the new range.
  SetValue(value);
}

void VlxGUIProgressBar::UpdateRects() {
  VlxGUIControl::UpdateRects();
  barRect = boundingBox;
  // An empty range has no fraction to show: the bar stays empty rather
  // than dividing by zero.
  if (maximum == minimum) {
    barRect.right = barRect.left;
    return;
  }
  // Example: a box from 10 to 110 with range 0..100 and value 25 gives fraction 0.25 and a right
  // edge of 35.
  const float fraction = static_cast<float>(value - minimum) / static_cast<float>(maximum - minimum);
  barRect.right = static_cast<int>(static_cast<float>(boundingBox.right - boundingBox.left) * fraction +
                                   static_cast<float>(boundingBox.left));
}

void VlxGUIProgressBar::Render(VlxBaseVideoManager*, float elapsedSeconds) {
  if (!dialog) return;
  char label[32];
  std::snprintf(label, sizeof label, "%d %%", value);
  RECT labelRect = boundingBox;
  OffsetRect(&labelRect, textOffsetX, textOffsetY);
  if (VlxGUIElement* back = GetElement(0)) {
    back->textureColor.Blend(VLX_GUI_STATE_NORMAL, elapsedSeconds, 0.8f);
    back->fontColor.Blend(VLX_GUI_STATE_NORMAL, elapsedSeconds, 0.8f);
    dialog->DrawSprite(back, &boundingBox);
    dialog->DrawText(label, back, &labelRect, false, -1);
  }
  if (VlxGUIElement* bar = GetElement(1)) {
    bar->textureColor.Blend(VLX_GUI_STATE_NORMAL, elapsedSeconds, 0.8f);
    bar->fontColor.Blend(VLX_GUI_STATE_NORMAL, elapsedSeconds, 0.8f);
    // The bar's label sits one pixel down and right of the background's, and is skipped for a
    // value of 0.
    OffsetRect(&labelRect, 1, 1);
    dialog->DrawSprite(bar, &barRect);
    if (value != 0) dialog->DrawText(label, bar, &labelRect, false, -1);
  }
}
