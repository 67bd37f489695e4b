#include "render/VlxGUIScrollBar.h"

#include <algorithm>

#include "platform/win32/Rect.h"

VlxGUIScrollBar::VlxGUIScrollBar(VlxGUIDialog* owner) : VlxGUIControl(owner) { type = VLX_GUI_SCROLLBAR; }

void VlxGUIScrollBar::UpdateRects() {
  VlxGUIControl::UpdateRects();
  const RECT& b = boundingBox;
  if (vertical) {
    const int side = b.right - b.left;
    SetRect(&firstArrowRect, b.left, b.top, b.right, b.top + side);
    SetRect(&secondArrowRect, b.left, b.bottom - side, b.right, b.bottom);
    SetRect(&trackRect, b.left, firstArrowRect.bottom, b.right, secondArrowRect.top);
    thumbRect.left = firstArrowRect.left;
    thumbRect.right = firstArrowRect.right;
  } else {
    const int side = b.bottom - b.top;
    SetRect(&firstArrowRect, b.left, b.top, b.left + side, b.bottom);
    SetRect(&secondArrowRect, b.right - side, b.top, b.right, b.bottom);
    SetRect(&trackRect, firstArrowRect.right, b.top, secondArrowRect.left, b.bottom);
    thumbRect.top = firstArrowRect.top;
    thumbRect.bottom = firstArrowRect.bottom;
  }
  UpdateThumbRect();
}

void VlxGUIScrollBar::SetTrackRange(int trackStart, int trackEnd) {
  start = trackStart;
  end = trackEnd;
  Cap();
  UpdateThumbRect();
}

void VlxGUIScrollBar::GetTrackRange(int* trackStart, int* trackEnd) const {
  if (trackStart) *trackStart = start;
  if (trackEnd) *trackEnd = end;
}

void VlxGUIScrollBar::Cap() {
  if (position < start || pageSize >= end - start) {
    position = start;
  } else if (position + pageSize > end) {
    position = end - pageSize;
  }
}

void VlxGUIScrollBar::Scroll(int delta) {
  position += delta;
  Cap();
  UpdateThumbRect();
}

void VlxGUIScrollBar::ShowItem(int index) {
  index = std::max(0, std::min(index, end - 1));
  if (index < position) {
    position = index;
  } else if (index >= position + pageSize) {
    position = index - pageSize + 1;
  }
  UpdateThumbRect();
}

void VlxGUIScrollBar::UpdateThumbRect() {
  const int range = end - start;
  const int nearEdge = vertical ? trackRect.top : trackRect.left;
  const int length = vertical ? trackRect.bottom - trackRect.top : trackRect.right - trackRect.left;
  int* thumbNear = vertical ? &thumbRect.top : &thumbRect.left;
  int* thumbFar = vertical ? &thumbRect.bottom : &thumbRect.right;
  if (pageSize < range) {
    thumbShown = true;
    // 64-bit products: a long range times a tall track must not overflow.
    const long long thumb = std::max<long long>(8, static_cast<long long>(pageSize) * length / range);
    const long long travel = static_cast<long long>(length) - thumb;
    const long long offset = static_cast<long long>(position - start) * travel / (range - pageSize);
    *thumbNear = nearEdge + static_cast<int>(offset);
    *thumbFar = *thumbNear + static_cast<int>(thumb);
  } else {
    thumbShown = false;
    *thumbFar = *thumbNear;
  }
}
