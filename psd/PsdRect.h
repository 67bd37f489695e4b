#pragma once
// Integer rectangles of the PSD renderers. Right and bottom are exclusive;
// a rectangle is empty when left >= right or top >= bottom.

#include <cstdint>

struct PsdRect {
  int32_t left, top, right, bottom;
};

// out := the overlap of a and b (out may be a or b); true when not empty.
bool PsdRectIntersect(const PsdRect* a, const PsdRect* b, PsdRect* out);
bool PsdRectEqual(const PsdRect* a, const PsdRect* b);
void PsdRectSet(PsdRect* r, int32_t left, int32_t top, int32_t right, int32_t bottom);
void PsdRectCopy(PsdRect* dst, const PsdRect* src);
int32_t PsdRectWidth(const PsdRect* r);
int32_t PsdRectHeight(const PsdRect* r);
void PsdRectOffset(PsdRect* r, int32_t dx, int32_t dy);
// Grows by dx on the left and right and dy at the top and bottom; a shrink by
// more than half the size collapses the rectangle onto its centre instead.
void PsdRectInflate(PsdRect* r, int32_t dx, int32_t dy);
bool PsdRectContains(const PsdRect* r, int32_t x, int32_t y);
bool PsdRectIsEmpty(const PsdRect* r);
// The band between two rectangles that share three edges; false when they
// do not.
bool PsdRectDifference(const PsdRect* a, const PsdRect* b, PsdRect* out);
