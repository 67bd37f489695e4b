#include "render/VlxGUIScrollBar.h"

#include <algorithm>

#include "framework/VlxTimer.h"
#include "platform/win32/Input.h"
#include "platform/win32/Rect.h"
#include "platform/win32/WindowMessages.h"
#include "render/VlxGUIDialog.h"
#include "render/VlxGUIManager.h"
#include "framework/VlxFrameRequests.h"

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

namespace {

// Where the pointer grabbed the thumb, from the thumb's top-left corner.
// One for the process: only one thumb can be dragged at a time.
POINT g_thumbGrab = {0, 0};

constexpr double kRepeatDelay = 0.33;     // seconds held before the arrow repeats
constexpr double kRepeatInterval = 0.05;  // seconds between repeated steps

double Now() { return GetFrameTimer().GetTime(); }

}  // namespace

void VlxGUIScrollBar::Render(VlxBaseVideoManager*, float elapsedSeconds) {
  if (!visible) return;
  if (arrowState != 0) {
    // A held arrow repeats without input.
    VlxRequestFrame();
    const double now = Now();
    if (PtInRect(&firstArrowRect, lastMouse)) {
      if (arrowState == 1 && now - arrowTime > kRepeatDelay) {
        Scroll(-1);
        arrowState = 3;
        arrowTime = now;
      } else if (arrowState == 3 && now - arrowTime > kRepeatInterval) {
        Scroll(-1);
        arrowTime = now;
      }
    } else if (PtInRect(&secondArrowRect, lastMouse)) {
      if (arrowState == 2 && now - arrowTime > kRepeatDelay) {
        Scroll(1);
        arrowState = 4;
        arrowTime = now;
      } else if (arrowState == 4 && now - arrowTime > kRepeatInterval) {
        Scroll(1);
        arrowTime = now;
      }
    }
  }
  std::uint32_t state = VLX_GUI_STATE_NORMAL;
  if (!enabled || !thumbShown) {
    state = VLX_GUI_STATE_DISABLED;
  } else if (mouseOver) {
    state = VLX_GUI_STATE_MOUSEOVER;
  } else if (hasFocus) {
    state = VLX_GUI_STATE_FOCUS;
  }
  if (!dialog) return;
  const std::uint32_t first = vertical ? 0 : 4;
  const RECT* rects[4] = {&trackRect, &firstArrowRect, &secondArrowRect, &thumbRect};
  for (std::uint32_t i = 0; i < 4; ++i) {
    VlxGUIElement* element = GetElement(first + i);
    if (!element) continue;
    element->textureColor.Blend(state, elapsedSeconds, 0.8f);
    dialog->DrawSprite(element, rects[i]);
  }
}

bool VlxGUIScrollBar::MsgProc(UINT message, WPARAM, LPARAM lParam) {
  // Another window took the mouse: the drag is over.
  if (message == WM_CAPTURECHANGED && reinterpret_cast<HWND>(lParam) != VlxGUIManager::GetWindow()) dragging = false;
  return false;
}

bool VlxGUIScrollBar::HandleMouse(UINT message, POINT point, WPARAM, LPARAM) {
  lastMouse = point;
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (PtInRect(&firstArrowRect, point)) {
        SetCapture(VlxGUIManager::GetWindow());
        if (position > start) --position;
        arrowState = 1;
        UpdateThumbRect();
        arrowTime = Now();
        return true;
      }
      if (PtInRect(&secondArrowRect, point)) {
        SetCapture(VlxGUIManager::GetWindow());
        if (position + pageSize < end) ++position;
        arrowState = 2;
        UpdateThumbRect();
        arrowTime = Now();
        return true;
      }
      if (PtInRect(&thumbRect, point)) {
        SetCapture(VlxGUIManager::GetWindow());
        dragging = true;
        g_thumbGrab.x = point.x - thumbRect.left;
        g_thumbGrab.y = point.y - thumbRect.top;
        return true;
      }
      // A click on the track beside the thumb pages by one page less one
      // unit, so that one line of the old page stays in view.
      const int across = vertical ? point.x : point.y;
      const int along = vertical ? point.y : point.x;
      const int acrossLow = vertical ? thumbRect.left : thumbRect.top;
      const int acrossHigh = vertical ? thumbRect.right : thumbRect.bottom;
      if (across < acrossLow || across >= acrossHigh) return false;
      SetCapture(VlxGUIManager::GetWindow());
      const int trackNear = vertical ? trackRect.top : trackRect.left;
      const int trackFar = vertical ? trackRect.bottom : trackRect.right;
      const int thumbNear = vertical ? thumbRect.top : thumbRect.left;
      const int thumbFar = vertical ? thumbRect.bottom : thumbRect.right;
      if (trackNear <= along && along < thumbNear) {
        Scroll(1 - pageSize);
        return true;
      }
      if (thumbFar <= along && along < trackFar) {
        Scroll(pageSize - 1);
        return true;
      }
      return false;
    }
    case WM_MOUSEMOVE: {
      if (!dragging) return false;
      LONG* thumbNear = vertical ? &thumbRect.top : &thumbRect.left;
      LONG* thumbFar = vertical ? &thumbRect.bottom : &thumbRect.right;
      const int trackNear = vertical ? trackRect.top : trackRect.left;
      const int trackFar = vertical ? trackRect.bottom : trackRect.right;
      const int thumbLength = *thumbFar - *thumbNear;
      int newNear = vertical ? point.y - g_thumbGrab.y : point.x - g_thumbGrab.x;
      // Back inside the track: the far end first, so that a thumb longer
      // than the track stays at the track's start.
      if (newNear + thumbLength > trackFar) newNear = trackFar - thumbLength;
      if (newNear < trackNear) newNear = trackNear;
      *thumbNear = newNear;
      *thumbFar = newNear + thumbLength;
      // travel: pixels the thumb can move; units: positions it can take.
      // Either is zero (or less) on a track no longer than the thumb or a
      // page that holds the range: the position then cannot follow the
      // thumb and stays where it is (at the start when nothing scrolls).
      const long long travel = static_cast<long long>(trackFar - trackNear) - thumbLength;
      const long long units = static_cast<long long>(end) - pageSize - start;
      if (units <= 0) {
        position = start;
      } else if (travel > 0) {
        position = start + static_cast<int>((newNear - trackNear + travel / (2 * units)) * units / travel);
      }
      return true;
    }
    case WM_LBUTTONUP:
      dragging = false;
      ReleaseCapture();
      UpdateThumbRect();
      arrowState = 0;
      return false;
    default:
      return false;
  }
}
