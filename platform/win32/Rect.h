// The rectangle helpers of the Windows user library. Right and bottom edges
// are exclusive, as everywhere in Windows.
#pragma once

#include "platform/win32/BaseTypes.h"

// True when the point lies inside: left and top inclusive, right and
// bottom exclusive. False for a null rect.
BOOL PtInRect(const RECT* rect, POINT point);
// Each returns FALSE when rect is null.
BOOL SetRect(RECT* rect, int left, int top, int right, int bottom);
BOOL SetRectEmpty(RECT* rect);
BOOL OffsetRect(RECT* rect, int dx, int dy);
// Grows (negative values shrink) every side by dx / dy.
BOOL InflateRect(RECT* rect, int dx, int dy);
BOOL CopyRect(RECT* to, const RECT* from);
// True when the rect has no area (right <= left or bottom <= top); also
// for a null rect.
BOOL IsRectEmpty(const RECT* rect);
// The common part of a and b; an empty rect and FALSE when they do not
// overlap.
BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b);
