// A scroll bar over a range of lines: two arrow buttons, a track and a
// thumb whose length shows the page. Embedded in list and combo boxes, and
// every dialog has two built-in ones. It sends no events: its owners read
// `position` (and write `position` and `pageSize` directly, then call Cap
// and UpdateThumbRect).
#pragma once

#include "render/VlxGUIControl.h"

class VlxGUIScrollBar : public VlxGUIControl {
 public:
  // Type 9, vertical, thumb shown, position 0, page 1, track 0..1.
  explicit VlxGUIScrollBar(VlxGUIDialog* dialog);
  ~VlxGUIScrollBar() override = default;

  // Arrows are squares at both ends, the track lies between them; then
  // UpdateThumbRect.
  void UpdateRects() override;
  // Repeats a held arrow (after 0.33 s, then every 0.05 s while the
  // pointer stays on it), then draws track, arrows and thumb; disabled
  // look while nothing can scroll.
  void Render(VlxBaseVideoManager* video, float elapsedSeconds) override;
  // Ends a drag when another window takes the mouse capture; never uses
  // the message.
  bool MsgProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // A scroll bar takes no keys.
  bool HandleKeyboard(UINT, WPARAM, LPARAM) override { return false; }
  // Arrows step by one, the track beside the thumb pages by page - 1, the
  // thumb is dragged (the position follows it to the nearest unit; a track
  // with no room for the thumb to move leaves the position alone). The
  // button's release ends all of it and gives the mouse capture up.
  bool HandleMouse(UINT message, POINT point, WPARAM wParam, LPARAM lParam) override;

  // Stores the range, clamps the position as Cap does, UpdateThumbRect.
  void SetTrackRange(int trackStart, int trackEnd);
  // Either output may be null.
  void GetTrackRange(int* trackStart, int* trackEnd) const;
  int GetPageSize() const { return pageSize; }
  // position := start when below start or when the page holds the whole
  // range; else end - page when position + page passes the end.
  void Cap();
  // position += delta, Cap, UpdateThumbRect.
  void Scroll(int delta);
  // Scrolls the least amount that shows item `index` (clamped to
  // 0..end - 1), then UpdateThumbRect.
  void ShowItem(int index);
  // Thumb length max(8, page * L / range) over a track of length L, placed
  // by the position; collapsed and not shown when the page holds the range.
  void UpdateThumbRect();

  int vertical = 1;  // 1 vertical, 0 horizontal
  bool thumbShown = true;
  bool dragging = false;
  RECT firstArrowRect = {0, 0, 0, 0};   // up or left
  RECT secondArrowRect = {0, 0, 0, 0};  // down or right
  RECT trackRect = {0, 0, 0, 0};
  RECT thumbRect = {0, 0, 0, 0};
  int position = 0;  // first visible unit
  int pageSize = 1;  // visible units
  int start = 0;
  int end = 1;
  POINT lastMouse = {0, 0};
  // 0 none, 1 first arrow pressed, 2 second arrow pressed, 3 first arrow
  // repeating, 4 second arrow repeating.
  int arrowState = 0;
  double arrowTime = 0.0;  // frame-timer seconds of the last arrow step
};
