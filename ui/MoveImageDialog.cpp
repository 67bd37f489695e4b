/*
 * Routes the mouse input of a dialog whose thumbnail is being dragged to the GUI's drop-target and
 * drop handling, in content coordinates: the window point minus the dialog origin plus the scroll
 * offsets. AutoScroll, given the frame's elapsed time, steps each scroll bar towards a stored drag
 * point lying outside the visible part and shifts that point by the same step.
 */
#include "ui/MoveImageDialog.h"

#include <algorithm>

#include "platform/win32/WindowMessages.h"
#include "ui/GUI.h"
#include "ui/GUIImageButton.h"
#include "framework/VlxFrameRequests.h"

bool MoveImageDialog::IsDraggingHere() const {
  const GUIImageButton* source = m_gui ? m_gui->GetDragSource() : nullptr;
  return source && source->dialog == this;
}

int MoveImageDialog::MsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!visible) return 0;
  if (IsDraggingHere() && (message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN || message == WM_LBUTTONUP)) {
    // Example: a mouse at window x 150 over a dialog at x 100 that is scrolled by 30 gives content
    // x 80.
    const POINT p{GET_X_LPARAM(lParam) - x + GetHorizontalScroll(), GET_Y_LPARAM(lParam) - y + GetVerticalScroll()};
    if (message == WM_MOUSEMOVE) {
      m_gui->UpdateDropTarget(p);
      return 1;
    }
    // A release that EndDrag does not take falls through to the base dialog, so the pressed
    // control still sees its button-up.
    if (message == WM_LBUTTONUP && m_gui->EndDrag(p)) return 1;
  }
  return VlxGUIDialog::MsgProc(window, message, wParam, lParam) ? 1 : 0;
}

namespace {

// Moves the scroll position of one axis towards the drag coordinate.
void ScrollAxis(VlxGUIScrollBar* bar, int* point, int extent, int step) {
  if (!bar) return;
  int start = 0, end = 0;
  bar->GetTrackRange(&start, &end);
  const int s = bar->position;
  if (*point - s < 0) {
    bar->position = std::max(s - step, 0);
    *point -= step;
  } else if (*point - s > extent) {
    // The upper limit keeps the last page in view: with a track end of 500 and a page of 200, the
    // position stops at 300.
    bar->position = std::min(s + step, std::max(end - bar->GetPageSize(), 0));
    *point += step;
  } else {
    return;
  }
  bar->Cap();
  bar->UpdateThumbRect();
}

}  // namespace

void MoveImageDialog::AutoScroll(float elapsedSeconds) {
  if (!IsDraggingHere()) return;
  // Holding a dragged image at the edge scrolls on without input.
  VlxRequestFrame();
  // Example: at 60 frames a second, 0.0167 s gives 3 pixels; below 0.005 s truncation gives 0, and
  // the max raises it to 1.
  const int step = std::max(static_cast<int>(200.0f * elapsedSeconds), 1);
  ScrollAxis(horizontalScrollBar, &dragX, width, step);
  ScrollAxis(verticalScrollBar, &dragY, height, step);
}
