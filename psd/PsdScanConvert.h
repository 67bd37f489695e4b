#pragma once
// Anti-aliased outlines through libart_lgpl: closed pixel-edge loops become
// a vector path, which is stroked with round joins and caps (or filled with
// the even-odd rule) and rendered as coverage into a bitmap's alpha.

#include <cstdint>

#include <libart_lgpl/art_point.h>
#include <libart_lgpl/art_svp.h>
#include <libart_lgpl/art_svp_render_aa.h>
#include <libart_lgpl/art_vpath.h>

#include "psd/PsdBitmap.h"
#include "psd/PsdBoundary.h"

struct PsdScanConvert {
  double xScale;  // x is multiplied by it while stroking
  uint8_t gotFirst;
  uint8_t closePending;
  double firstX, firstY;
  double previousX, previousY;
  uint8_t haveOpen;
  int32_t nodeCount;  // nodes in path, not counting the ART_END after them
  ArtVpath* path;
  ArtSVP* svp;        // sorted path: the stroke, or the filled outline
  PsdBitmap* target;
  int32_t spanX0, spanX1;
};

// A converter with x scale 1; null when memory runs out.
PsdScanConvert* PsdScanConvertNew();
void PsdScanConvertFree(PsdScanConvert* scan);

// Appends a polyline; equal successive points are left out, a closed one
// returns to its first point.
void PsdScanConvertAddPolyline(PsdScanConvert* scan, int32_t count, const ArtPoint* points, bool closed);
void PsdScanConvertClose(PsdScanConvert* scan);
// Strokes the path (round joins and caps, flatness 0.2) into the sorted path.
void PsdScanConvertStroke(PsdScanConvert* scan, double width);
// Without a stroke, fills the path with the even-odd rule.
void PsdScanConvertFinish(PsdScanConvert* scan);
// libart's span callback: overwrites row y of the target between the span
// ends with black at the coverage's alpha.
void PsdScanConvertSpan(void* scan, int y, int start, ArtSVPRenderAAStep* steps, int count);
void PsdScanConvertRender(PsdScanConvert* scan, PsdBitmap* bitmap, int32_t x0, int32_t y0, int32_t x1,
                          int32_t y1);

// Sorts the segments into loops, strokes them with the given width and
// renders the coverage into target around the box (x1, y1)-(x2, y2).
void PsdStrokeBoundary(PsdBitmap* target, int32_t width, PsdBoundarySegment* segments, int32_t count,
                       int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Draws an outline stroke of source's opaque shape into target's alpha;
// false (target untouched) when source has no opaque pixel or no boundary.
bool PsdStrokeOutline(PsdBitmap* target, const PsdBitmap* source, int32_t width);
