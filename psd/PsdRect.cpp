/*
 * Integer rectangle helpers with exclusive right and bottom edges: overlap, comparison, size,
 * moving, growing and shrinking, point tests, and the band between two rectangles that share three
 * edges. Every helper works through pointers and writes its result through an out parameter or the
 * rectangle itself.
 */
#include "psd/PsdRect.h"

#include <algorithm>

bool PsdRectIntersect(const PsdRect* a, const PsdRect* b, PsdRect* out) {
  // The result is built in a local before it is stored, so out may alias a or b.
  PsdRect r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
            std::min(a->bottom, b->bottom)};
  *out = r;
  return !PsdRectIsEmpty(out);
}

bool PsdRectEqual(const PsdRect* a, const PsdRect* b) {
  return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

void PsdRectSet(PsdRect* r, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  *r = PsdRect{left, top, right, bottom};
}

void PsdRectCopy(PsdRect* dst, const PsdRect* src) { *dst = *src; }

int32_t PsdRectWidth(const PsdRect* r) { return r->right - r->left; }

int32_t PsdRectHeight(const PsdRect* r) { return r->bottom - r->top; }

void PsdRectOffset(PsdRect* r, int32_t dx, int32_t dy) {
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
}

void PsdRectInflate(PsdRect* r, int32_t dx, int32_t dy) {
  const int32_t w = PsdRectWidth(r), h = PsdRectHeight(r);
  // The check runs in 64 bits so that -2 * dx cannot overflow. Width 10 with dx -8 gives 16 > 10,
  // so dx becomes -5 and the rectangle collapses to zero width at its centre.
  if (dx < 0 && -2 * int64_t(dx) > w) dx = -(w / 2);
  if (dy < 0 && -2 * int64_t(dy) > h) dy = -(h / 2);
  r->left -= dx;
  r->right += dx;
  r->top -= dy;
  r->bottom += dy;
}

bool PsdRectContains(const PsdRect* r, int32_t x, int32_t y) {
  return r->left <= x && x < r->right && r->top <= y && y < r->bottom;
}

bool PsdRectIsEmpty(const PsdRect* r) { return !(r->left < r->right && r->top < r->bottom); }

bool PsdRectDifference(const PsdRect* a, const PsdRect* b, PsdRect* out) {
  // With equal left and right edges and equal tops, the band runs between the two bottoms. Tops 0
  // with bottoms 10 and 4 give rows 4..10.
  if (a->left == b->left && a->right == b->right) {
    if (a->top == b->top) {
      PsdRectSet(out, a->left, std::min(a->bottom, b->bottom), a->right, std::max(a->bottom, b->bottom));
      return true;
    }
    if (a->bottom == b->bottom) {
      PsdRectSet(out, a->left, std::min(a->top, b->top), a->right, std::max(a->top, b->top));
      return true;
    }
    return false;
  }
  // This is the same test turned sideways: with equal tops and bottoms, the band lies between
  // whichever vertical edges differ.
  if (a->top == b->top && a->bottom == b->bottom) {
    if (a->left == b->left) {
      PsdRectSet(out, std::min(a->right, b->right), a->top, std::max(a->right, b->right), a->bottom);
      return true;
    }
    if (a->right == b->right) {
      PsdRectSet(out, std::min(a->left, b->left), a->top, std::max(a->left, b->left), a->bottom);
      return true;
    }
  }
  return false;
}
