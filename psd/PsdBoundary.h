#pragma once
// Tracing the boundary of a bitmap's opaque area into pixel-edge segments
// and chaining them into closed loops, for the stroke effect's outline.
//
// A pixel is filled when its alpha is 25 or more. Rows are described by run
// lists: increasing x positions from 0 to kPsdRunEnd, whose pairs (0,1),
// (2,3), ... are the empty runs and (1,2), (3,4), ... the filled runs.

#include <cstdint>

#include "psd/PsdBitmap.h"

constexpr int32_t kPsdRunEnd = 0x7FFFFFFF;
constexpr uint32_t kPsdFilledAlpha = 25;

struct PsdBoundarySegment {
  int32_t x1, y1, x2, y2;  // pixel-corner coordinates
  uint8_t open;            // which side of the segment the filled area lies on
  uint8_t visited;         // used while sorting
};

struct PsdBoundaryBuilder {
  PsdBoundarySegment* segments;
  int32_t segmentCount;
  int32_t segmentCapacity;  // grows by 2048 segments
  int32_t* pending;         // x2 + 1 column edges; -1 or the y of a pending vertical end
  int32_t* previousRuns;
  int32_t* currentRuns;
  int32_t* nextRuns;
  int32_t previousLength, currentLength, nextLength;
  int32_t runCapacity;      // x2 - x1 + 3 entries per list
  int32_t x2;
};

// Bounding box of the pixels whose alpha is not 0 (x2, y2 exclusive);
// false when there is none.
bool PsdMaskBounds(const PsdBitmap* bitmap, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2);

// A builder with every pending entry cleared and empty run lists; null when
// memory runs out.
PsdBoundaryBuilder* PsdNewBoundaryBuilder(int32_t x1, int32_t x2);
// Frees the builder; the segment array too unless freeSegments is false, in
// which case it is returned and becomes the caller's (free()).
PsdBoundarySegment* PsdFreeBoundaryBuilder(PsdBoundaryBuilder* builder, bool freeSegments);

// Run list of row y inside the box (x1, y1)-(x2, y2); rows outside it are
// one empty run. list must hold x2 - x1 + 3 entries.
void PsdFindEmptyRuns(const PsdBitmap* bitmap, int32_t y, int32_t* list, int32_t* length, int32_t x1,
                      int32_t y1, int32_t x2, int32_t y2);
// Appends a segment; false when memory runs out.
bool PsdAddBoundarySegment(PsdBoundaryBuilder* builder, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                           uint8_t open);
void PsdMakeHorizontalSegment(PsdBoundaryBuilder* builder, int32_t xa, int32_t ya, int32_t xb, int32_t yb,
                              uint8_t top);
void PsdProcessHorizontalRun(PsdBoundaryBuilder* builder, int32_t xa, int32_t xb, int32_t y,
                             const int32_t* otherRuns, int32_t otherLength, uint8_t top);

// The segments of the filled area inside the box; null when memory runs out.
PsdBoundaryBuilder* PsdFindBoundarySegments(const PsdBitmap* bitmap, int32_t x1, int32_t y1, int32_t x2,
                                            int32_t y2);
// The segments of the box alone (caller frees), count in *count.
PsdBoundarySegment* PsdFindBoundary(const PsdBitmap* bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                    int32_t* count);
// Bounds and segments in one call; false when the bitmap has no opaque pixel.
bool PsdFindMaskBoundary(const PsdBitmap* bitmap, PsdBoundarySegment** segments, int32_t* count,
                         PsdRect* box);

// Index of the first unvisited segment with an end at (x, y), or -1.
int32_t PsdFindSegmentAt(const PsdBoundarySegment* segments, int32_t count, int32_t x, int32_t y);
// Chains the segments into loops: each loop's segments in order (reversed
// where needed so that each starts where the last ended), then a marker
// entry of -1 coordinates. Each next segment is the first unvisited one (in
// array order) with an end where the loop stands, as PsdFindSegmentAt finds
// it, but looked up in an index of the ends: O(n log n) for n segments.
// Caller frees the result; null when out of memory.
PsdBoundarySegment* PsdSortBoundary(PsdBoundarySegment* segments, int32_t count, int32_t* loopCount);
