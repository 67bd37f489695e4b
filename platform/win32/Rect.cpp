/*
 * Rectangle helpers that check their pointers before touching them. None of them normalises a
 * rectangle, so a left greater than its right is kept as given and simply counts as empty.
 */
#include "platform/win32/Rect.h"

#include <algorithm>

BOOL PtInRect(const RECT* rect, POINT point) {
  if (!rect) return FALSE;
  return point.x >= rect->left && point.x < rect->right && point.y >= rect->top && point.y < rect->bottom;
}

BOOL SetRect(RECT* rect, int left, int top, int right, int bottom) {
  if (!rect) return FALSE;
  *rect = {left, top, right, bottom};
  return TRUE;
}

BOOL SetRectEmpty(RECT* rect) { return SetRect(rect, 0, 0, 0, 0); }

BOOL OffsetRect(RECT* rect, int dx, int dy) {
  if (!rect) return FALSE;
  rect->left += dx;
  rect->right += dx;
  rect->top += dy;
  rect->bottom += dy;
  return TRUE;
}

BOOL InflateRect(RECT* rect, int dx, int dy) {
  if (!rect) return FALSE;
  // Left and top move outward by subtracting. For example, InflateRect on {11,0,13,2} with -1, 1
  // gives {12,-1,12,3}, which is empty.
  rect->left -= dx;
  rect->right += dx;
  rect->top -= dy;
  rect->bottom += dy;
  return TRUE;
}

BOOL CopyRect(RECT* to, const RECT* from) {
  if (!to || !from) return FALSE;
  *to = *from;
  return TRUE;
}

BOOL IsRectEmpty(const RECT* rect) { return !rect || rect->right <= rect->left || rect->bottom <= rect->top; }

BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b) {
  if (!out || !a || !b) return FALSE;
  // The overlap takes the larger of the near edges and the smaller of the far ones. For example,
  // {0,0,10,10} and {5,-5,20,6} give {5,0,10,6}, while rectangles that only touch at x = 10 give
  // left = right = 10, which is empty.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    // On no overlap, out is cleared rather than left as it was.
    SetRectEmpty(out);
    return FALSE;
  }
  *out = r;
  return TRUE;
}
