/*
 * Turns polylines into a libart vector path, makes a sorted path from it by stroking or by
 * even-odd filling, and writes the anti-aliased coverage into a bitmap's alpha. A PsdScanConvert
 * owns its malloc'd node array and its sorted path: polylines go in through AddPolyline, then
 * Stroke, or Render through Finish, builds the sorted path, and the span callback writes each row.
 * PsdStrokeOutline drives the chain from a bitmap, turning its boundary loops into closed
 * polylines that are stroked.
 */
#include "psd/PsdScanConvert.h"

#include <algorithm>
#include <cstdlib>

#include <libart_lgpl/art_misc.h>
#include <libart_lgpl/art_svp_intersect.h>
#include <libart_lgpl/art_svp_vpath.h>
#include <libart_lgpl/art_svp_vpath_stroke.h>

namespace {

// On failure the old array and nodeCount stay as they were, and the caller drops its nodes.
bool Grow(PsdScanConvert* scan, int32_t extraNodes) {
  // One more for the ART_END that always follows the last node.
  const size_t nodes = size_t(scan->nodeCount) + size_t(extraNodes) + 1;
  auto* grown = static_cast<ArtVpath*>(std::realloc(scan->path, sizeof(ArtVpath) * nodes));
  if (!grown) return false;
  scan->path = grown;
  return true;
}

// No bounds check: a Grow covering this node must come first. previousX/Y feed the duplicate-point
// and closing checks.
void Append(PsdScanConvert* scan, ArtPathcode code, double x, double y) {
  scan->path[scan->nodeCount++] = ArtVpath{code, x, y};
  scan->previousX = x;
  scan->previousY = y;
}

// Uses the spare slot each Grow reserves; later Appends overwrite it, so each edit ends with a
// Terminate.
void Terminate(PsdScanConvert* scan) { scan->path[scan->nodeCount] = ArtVpath{ART_END, 0, 0}; }

void ScaleX(PsdScanConvert* scan, double factor) {
  for (int32_t i = 0; i < scan->nodeCount; ++i) scan->path[i].x *= factor;
}

void FillSpan(PsdScanConvert* scan, uint32_t* row, int32_t from, int32_t to, int value) {
  // Clamps to the span given to the renderer and to the row, so no write leaves the target row.
  from = std::max({from, scan->spanX0, 0});
  to = std::min({to, scan->spanX1, scan->target->width});
  // Bits 16..23 of the coverage value become alpha with black colour: 0x7F0000 gives 0x7F000000.
  // Negative values count as 0.
  const uint32_t pixel = (uint32_t(std::max(value, 0)) << 8) & 0xFF000000u;
  for (int32_t x = from; x < to; ++x) row[x] = pixel;
}

}  // namespace

PsdScanConvert* PsdScanConvertNew() {
  auto* scan = static_cast<PsdScanConvert*>(std::calloc(1, sizeof(PsdScanConvert)));
  if (scan) scan->xScale = 1.0;
  return scan;
}

void PsdScanConvertFree(PsdScanConvert* scan) {
  if (!scan) return;
  std::free(scan->path);
  if (scan->svp) art_svp_free(scan->svp);
  std::free(scan);
}

void PsdScanConvertAddPolyline(PsdScanConvert* scan, int32_t count, const ArtPoint* points, bool closed) {
  if (count < 1) return;
  if (scan->closePending) PsdScanConvertClose(scan);
  if (!closed) scan->haveOpen = 1;
  // Room for count nodes, a closing line and a spare; if this fails the polyline is dropped.
  if (!Grow(scan, count + 2)) return;
  Append(scan, closed ? ART_MOVETO : ART_MOVETO_OPEN, points[0].x, points[0].y);
  scan->firstX = points[0].x;
  scan->firstY = points[0].y;
  for (int32_t i = 1; i < count; ++i) {
    // Example: closed {2,2},{6,2},{6,6},{6,6},{2,6} gives a moveto, three linetos with the second
    // (6,6) skipped, and a closing lineto to (2,2): 5 nodes.
    if (points[i].x == scan->previousX && points[i].y == scan->previousY) continue;
    Append(scan, ART_LINETO, points[i].x, points[i].y);
  }
  if (closed && (scan->previousX != scan->firstX || scan->previousY != scan->firstY))
    Append(scan, ART_LINETO, scan->firstX, scan->firstY);
  Terminate(scan);
  scan->gotFirst = 0;
}

void PsdScanConvertClose(PsdScanConvert* scan) {
  if (scan->closePending && (scan->previousX != scan->firstX || scan->previousY != scan->firstY) &&
      Grow(scan, 1)) {
    Append(scan, ART_LINETO, scan->firstX, scan->firstY);
    Terminate(scan);
  }
  scan->closePending = 0;
}

void PsdScanConvertStroke(PsdScanConvert* scan, double width) {
  PsdScanConvertClose(scan);
  if (!scan->path) return;
  // With xScale s, x is multiplied by s before stroking and divided back afterwards in the path
  // and in each segment's points and box, so the pen reaches width/2 vertically but width/(2s)
  // horizontally.
  if (scan->xScale != 1.0) ScaleX(scan, scan->xScale);
  // Once svp is set, Finish no longer fills, so a stroked path is never also filled.
  if (scan->svp) art_svp_free(scan->svp);
  scan->svp = art_svp_vpath_stroke(scan->path, ART_PATH_STROKE_JOIN_ROUND, ART_PATH_STROKE_CAP_ROUND, width,
                                   4.0, 0.2);
  if (scan->xScale != 1.0) {
    ScaleX(scan, 1.0 / scan->xScale);
    for (int i = 0; scan->svp && i < scan->svp->n_segs; ++i) {
      ArtSVPSeg& seg = scan->svp->segs[i];
      seg.bbox.x0 /= scan->xScale;
      seg.bbox.x1 /= scan->xScale;
      for (int k = 0; k < seg.n_points; ++k) seg.points[k].x /= scan->xScale;
    }
  }
}

void PsdScanConvertFinish(PsdScanConvert* scan) {
  if (!scan->path || scan->svp) return;
  PsdScanConvertClose(scan);
  // Open polylines are filled as closed ones by relabelling their starts.
  if (scan->haveOpen) {
    for (int32_t i = 0; i < scan->nodeCount; ++i)
      if (scan->path[i].code == ART_MOVETO_OPEN) scan->path[i].code = ART_MOVETO;
  }
  ArtSVP* raw = art_svp_from_vpath(scan->path);
  // The intersector resolves crossings and the writer keeps regions by the even-odd rule; the raw
  // path is freed once the result is reaped.
  ArtSvpWriter* writer = art_svp_writer_rewind_new(ART_WIND_RULE_ODDEVEN);
  art_svp_intersector(raw, writer);
  scan->svp = art_svp_writer_rewind_reap(writer);
  art_svp_free(raw);
}

void PsdScanConvertSpan(void* data, int y, int start, ArtSVPRenderAAStep* steps, int count) {
  auto* scan = static_cast<PsdScanConvert*>(data);
  if (!scan->target || y < 0 || y >= scan->target->height) return;
  // 64-bit offset, so y * width cannot overflow int.
  uint32_t* row = scan->target->pixels + int64_t(y) * scan->target->width;
  if (count == 0) {
    FillSpan(scan, row, scan->spanX0, scan->spanX1, start);
    return;
  }
  // The run from spanX0 to the first step uses start as is; each step's delta then holds from its
  // x to the next step's, clamped at 0, and the last one carries to spanX1.
  int v = start;
  FillSpan(scan, row, scan->spanX0, steps[0].x, v);
  for (int k = 0; k + 1 < count; ++k) {
    v = std::max(v + steps[k].delta, 0);
    FillSpan(scan, row, steps[k].x, steps[k + 1].x, v);
  }
  FillSpan(scan, row, steps[count - 1].x, scan->spanX1, std::max(v + steps[count - 1].delta, 0));
}

void PsdScanConvertRender(PsdScanConvert* scan, PsdBitmap* bitmap, int32_t x0, int32_t y0, int32_t x1,
                          int32_t y1) {
  PsdScanConvertFinish(scan);
  if (!scan->svp || x0 >= x1 || y0 >= y1) return;
  scan->target = bitmap;
  scan->spanX0 = x0;
  scan->spanX1 = x1;
  art_svp_render_aa(scan->svp, x0, y0, x1, y1, PsdScanConvertSpan, scan);
}

void PsdStrokeBoundary(PsdBitmap* target, int32_t width, PsdBoundarySegment* segments, int32_t count,
                       int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  int32_t loops = 0;
  PsdBoundarySegment* sorted = PsdSortBoundary(segments, count, &loops);
  PsdScanConvert* scan = loops > 0 ? PsdScanConvertNew() : nullptr;
  // Room for count + 4 points; the n < count + 3 cap keeps the closing write in bounds. If either
  // allocation fails nothing is drawn.
  auto* points = scan ? static_cast<ArtPoint*>(std::malloc(sizeof(ArtPoint) * (size_t(count) + 4))) : nullptr;
  if (points) {
    // Each loop: its first start point, the start of every entry, and the
    // first point again to close it.
    int32_t at = 0;
    for (int32_t loop = 0; loop < loops; ++loop) {
      int32_t n = 0;
      const PsdBoundarySegment& first = sorted[at];
      // The first entry repeats this start; AddPolyline drops the duplicate.
      points[n++] = ArtPoint{double(first.x1), double(first.y1)};
      for (; sorted[at].x1 != -1 && n < count + 3; ++at)
        points[n++] = ArtPoint{double(sorted[at].x1), double(sorted[at].y1)};
      ++at;  // the marker
      points[n++] = ArtPoint{double(first.x1), double(first.y1)};
      PsdScanConvertAddPolyline(scan, n, points, true);
    }
    PsdScanConvertStroke(scan, width);
    PsdScanConvertFinish(scan);
    // The shape's bounds grown by the full width and clipped to target, which covers the width/2
    // the stroke reaches past the edge.
    const int32_t rx0 = std::max(0, x1 - width), rx1 = std::min(target->width, x2 + width);
    const int32_t ry0 = std::max(0, y1 - width), ry1 = std::min(target->height, y2 + width);
    if (scan->svp && rx0 < rx1 && ry0 < ry1) {
      scan->target = target;
      scan->spanX0 = rx0;
      scan->spanX1 = rx1;
      art_svp_render_aa(scan->svp, rx0, ry0, rx1, ry1, PsdScanConvertSpan, scan);
    }
  }
  std::free(points);
  std::free(sorted);
  PsdScanConvertFree(scan);
}

bool PsdStrokeOutline(PsdBitmap* target, const PsdBitmap* source, int32_t width) {
  if (!target || !target->pixels) return false;
  int32_t x1, y1, x2, y2;
  if (!PsdMaskBounds(source, &x1, &y1, &x2, &y2)) return false;
  PsdBoundaryBuilder* builder = PsdFindBoundarySegments(source, x1, y1, x2, y2);
  if (!builder) return false;
  const int32_t count = builder->segmentCount;
  PsdBoundarySegment* segments = PsdFreeBoundaryBuilder(builder, false);
  // Bounds can exist without segments, as when every pixel is too faint to count as filled; target
  // then stays untouched.
  if (count == 0) {
    std::free(segments);
    return false;
  }
  PsdStrokeBoundary(target, width, segments, count, x1, y1, x2, y2);
  std::free(segments);
  return true;
}
