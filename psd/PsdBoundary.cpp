/*
 * Turns the filled pixels of an ARGB mask into outline segments along pixel edges and then chains
 * those segments into loops. PsdFindBoundarySegments walks the rows keeping three run lists:
 * previous, current and next. Each filled run of the current row is overlapped with the empty runs
 * of the rows above and below, and every overlap becomes a horizontal edge. The two ends of each
 * horizontal edge are paired per column into vertical edges. PsdSortBoundary then links segments
 * that share end points, finding the next one through SegmentEnds, and closes each loop with a
 * marker of -1 coordinates.
 */
#include "psd/PsdBoundary.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Segment arrays grow by this many entries; PsdSortBoundary grows its output by at least as many.
constexpr int32_t kSegmentBlock = 2048;

// A pixel counts as filled when its alpha, the top byte, reaches kPsdFilledAlpha. Callers keep x
// and y inside the bitmap.
bool Filled(const PsdBitmap* b, int32_t x, int32_t y) {
  return (b->pixels[int64_t(y) * b->width + x] >> 24) >= kPsdFilledAlpha;
}

// Closes a vertical run at column edge x, or opens one.
void PairVerticalEnd(PsdBoundaryBuilder* b, int32_t x, int32_t y, uint8_t open) {
  // pending[x] holds the y of the one unpaired end at column edge x, or -1. A second end closes a
  // vertical segment from that stored y to this y, with this end's open flag. Columns outside
  // 0..x2 have no slot and are dropped.
  if (x < 0 || x > b->x2) return;
  if (b->pending[x] == -1) {
    b->pending[x] = y;
  } else {
    PsdAddBoundarySegment(b, x, b->pending[x], x, y, open);
    b->pending[x] = -1;
  }
}

}  // namespace

// Any nonzero alpha widens the box, whereas edges use the kPsdFilledAlpha test. The box is
// half-open, with right and bottom one past the last such pixel. For a null bitmap or one whose
// alphas are all 0, it returns false and leaves the outputs untouched.
bool PsdMaskBounds(const PsdBitmap* bitmap, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2) {
  if (!bitmap || !bitmap->pixels) return false;
  int32_t left = bitmap->width, top = bitmap->height, right = -1, bottom = -1;
  for (int32_t y = 0; y < bitmap->height; ++y) {
    const uint32_t* row = bitmap->pixels + int64_t(y) * bitmap->width;
    for (int32_t x = 0; x < bitmap->width; ++x) {
      if (row[x] >> 24) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        // Rows are scanned downward, so the latest row with a match is the bottom.
        bottom = y;
      }
    }
  }
  if (right < 0) return false;
  *x1 = left, *y1 = top, *x2 = right + 1, *y2 = bottom + 1;
  return true;
}

PsdBoundaryBuilder* PsdNewBoundaryBuilder(int32_t x1, int32_t x2) {
  // calloc leaves segments null and every count and capacity at zero. The first
  // PsdAddBoundarySegment therefore allocates, and a builder with only part of its memory can
  // still be freed.
  auto* b = static_cast<PsdBoundaryBuilder*>(std::calloc(1, sizeof(PsdBoundaryBuilder)));
  if (!b) return nullptr;
  b->x2 = x2;
  // A run list holds a leading 0, at most one entry per column of the range, a closing right end
  // and kPsdRunEnd, so width + 3 is enough. Example: three columns filled, empty, filled give 0,
  // x, x+1, x+2, x+3, end, which is six entries.
  b->runCapacity = std::max(x2 - x1, 0) + 3;
  // pending needs a slot for every column edge 0..x2 inclusive.
  b->pending = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * (size_t(std::max(x2, 0)) + 1)));
  b->previousRuns = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * size_t(b->runCapacity)));
  b->currentRuns = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * size_t(b->runCapacity)));
  b->nextRuns = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * size_t(b->runCapacity)));
  if (!b->pending || !b->previousRuns || !b->currentRuns || !b->nextRuns) {
    PsdFreeBoundaryBuilder(b, true);
    return nullptr;
  }
  // -1 marks a column edge with no unpaired vertical end.
  std::fill_n(b->pending, std::max(x2, 0) + 1, -1);
  return b;
}

// With freeSegments false, the segment array outlives the builder and passes to the caller, who
// releases it with std::free. A null builder gives null.
PsdBoundarySegment* PsdFreeBoundaryBuilder(PsdBoundaryBuilder* builder, bool freeSegments) {
  if (!builder) return nullptr;
  PsdBoundarySegment* kept = freeSegments ? nullptr : builder->segments;
  if (freeSegments) std::free(builder->segments);
  std::free(builder->pending);
  std::free(builder->previousRuns);
  std::free(builder->currentRuns);
  std::free(builder->nextRuns);
  std::free(builder);
  return kept;
}

void PsdFindEmptyRuns(const PsdBitmap* bitmap, int32_t y, int32_t* list, int32_t* length, int32_t x1,
                      int32_t y1, int32_t x2, int32_t y2) {
  int32_t n = 0;
  // Entries alternate between run kinds. Entries 0 and 1 bound the first empty run, 1 and 2 the
  // first filled run, and so on, ending with an empty run up to kPsdRunEnd. A row outside y1..y2
  // or outside the bitmap yields just 0 and kPsdRunEnd, wholly empty.
  list[n++] = 0;
  if (y >= y1 && y < y2 && y >= 0 && y < bitmap->height) {
    bool filled = false;
    const int32_t from = std::max(x1, 0), to = std::min(x2, bitmap->width);
    for (int32_t x = from; x < to; ++x) {
      if (Filled(bitmap, x, y) != filled) {
        list[n++] = x;
        filled = !filled;
      }
    }
    // A run still filled at the right end of the range is closed there, so every filled run has
    // both bounds.
    if (filled) list[n++] = to;
  }
  list[n++] = kPsdRunEnd;
  *length = n;
}

// If realloc fails, the old array and count are kept, the segment is not added, and false is
// returned.
bool PsdAddBoundarySegment(PsdBoundaryBuilder* builder, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                           uint8_t open) {
  if (builder->segmentCount == builder->segmentCapacity) {
    const int32_t capacity = builder->segmentCapacity + kSegmentBlock;
    auto* grown = static_cast<PsdBoundarySegment*>(
        std::realloc(builder->segments, sizeof(PsdBoundarySegment) * size_t(capacity)));
    if (!grown) return false;
    builder->segments = grown;
    builder->segmentCapacity = capacity;
  }
  builder->segments[builder->segmentCount++] = PsdBoundarySegment{x1, y1, x2, y2, open, 0};
  return true;
}

// The left end pairs into a vertical edge with the opposite flag and the right end with this flag,
// before the horizontal edge itself is added.
void PsdMakeHorizontalSegment(PsdBoundaryBuilder* builder, int32_t xa, int32_t ya, int32_t xb, int32_t yb,
                              uint8_t top) {
  PairVerticalEnd(builder, xa, ya, uint8_t(!top));
  PairVerticalEnd(builder, xb, yb, top);
  PsdAddBoundarySegment(builder, xa, ya, xb, yb, top);
}

void PsdProcessHorizontalRun(PsdBoundaryBuilder* builder, int32_t xa, int32_t xb, int32_t y,
                             const int32_t* otherRuns, int32_t otherLength, uint8_t top) {
  // Steps over the other row's empty runs, which are the even-index pairs. Each overlap with the
  // filled run [xa, xb) becomes an edge along y whose open flag is top.
  for (int32_t i = 0; i + 1 < otherLength; i += 2) {
    const int32_t s = std::max(xa, otherRuns[i]), e = std::min(xb, otherRuns[i + 1]);
    if (s < e) PsdMakeHorizontalSegment(builder, s, y, e, y, top);
  }
}

PsdBoundaryBuilder* PsdFindBoundarySegments(const PsdBitmap* bitmap, int32_t x1, int32_t y1, int32_t x2,
                                            int32_t y2) {
  PsdBoundaryBuilder* b = PsdNewBoundaryBuilder(x1, x2);
  if (!b) return nullptr;
  // The row above y1 always reads as empty, so every top edge of the first row becomes a segment.
  PsdFindEmptyRuns(bitmap, y1 - 1, b->previousRuns, &b->previousLength, x1, y1, x2, y2);
  PsdFindEmptyRuns(bitmap, y1, b->currentRuns, &b->currentLength, x1, y1, x2, y2);
  // At step y the current list is row y - 1: its top edges lie at y - 1, checked against the row
  // above, and its bottom edges at y, checked against the row below. The last step reads row y2,
  // which is outside the range and so empty, yielding the last row's bottom edges.
  for (int32_t y = y1 + 1; y <= y2; ++y) {
    PsdFindEmptyRuns(bitmap, y, b->nextRuns, &b->nextLength, x1, y1, x2, y2);
    // Odd indices start filled runs. The final pair, ending at kPsdRunEnd, is an empty run and is
    // skipped.
    for (int32_t i = 1; i + 1 < b->currentLength - 1; i += 2) {
      const int32_t xa = b->currentRuns[i], xb = b->currentRuns[i + 1];
      PsdProcessHorizontalRun(b, xa, xb, y - 1, b->previousRuns, b->previousLength, 1);
      PsdProcessHorizontalRun(b, xa, xb, y, b->nextRuns, b->nextLength, 0);
    }
    // Rotate the three lists: previous <- current <- next.
    std::swap(b->previousRuns, b->currentRuns);
    std::swap(b->previousLength, b->currentLength);
    std::swap(b->currentRuns, b->nextRuns);
    std::swap(b->currentLength, b->nextLength);
  }
  return b;
}

PsdBoundarySegment* PsdFindBoundary(const PsdBitmap* bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                    int32_t* count) {
  // A builder that could not be made yields null and count 0. Otherwise the segments are kept and
  // handed to the caller.
  PsdBoundaryBuilder* b = PsdFindBoundarySegments(bitmap, x1, y1, x2, y2);
  *count = b ? b->segmentCount : 0;
  return PsdFreeBoundaryBuilder(b, false);
}

bool PsdFindMaskBoundary(const PsdBitmap* bitmap, PsdBoundarySegment** segments, int32_t* count,
                         PsdRect* box) {
  *segments = nullptr;
  *count = 0;
  // box receives the half-open bounds of the nonzero alphas. If there are none, the call returns
  // false with null segments and count 0.
  if (!PsdMaskBounds(bitmap, &box->left, &box->top, &box->right, &box->bottom)) return false;
  *segments = PsdFindBoundary(bitmap, box->left, box->top, box->right, box->bottom, count);
  return true;
}

// Searches linearly for the first unvisited segment with either end at (x, y), and answers -1 when
// there is none.
int32_t PsdFindSegmentAt(const PsdBoundarySegment* segments, int32_t count, int32_t x, int32_t y) {
  for (int32_t i = 0; i < count; ++i) {
    const PsdBoundarySegment& s = segments[i];
    if (!s.visited && ((s.x1 == x && s.y1 == y) || (s.x2 == x && s.y2 == y))) return i;
  }
  return -1;
}

namespace {

// Where the segments end, sorted by point and then by segment. Each end
// knows the head of its point's group, and each group keeps a cursor that
// only moves forward over visited segments, so that the first unvisited
// segment at the point where a loop stands is found without a search.
class SegmentEnds {
 public:
  // Each segment has two ends, so there are 2 x count entries. Each End records which of its
  // segment's ends it is, so headOf_ can be indexed by 2 x segment + which.
  bool Build(const PsdBoundarySegment* segments, int32_t count) {
    n_ = int64_t(count) * 2;
    ends_ = static_cast<End*>(std::malloc(sizeof(End) * size_t(n_ + 1)));
    cursor_ = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * size_t(n_ + 1)));
    headOf_ = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * size_t(n_ + 1)));
    if (!ends_ || !cursor_ || !headOf_) return false;
    for (int32_t i = 0; i < count; ++i) {
      ends_[2 * i] = End{segments[i].x1, segments[i].y1, i, 0};
      ends_[2 * i + 1] = End{segments[i].x2, segments[i].y2, i, 1};
    }
    std::sort(ends_, ends_ + n_, [](const End& a, const End& b) {
      return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.segment < b.segment;
    });
    // After sorting, equal points sit next to each other. head is the first index of the current
    // point's group. Every cursor starts at its own index, but only the heads' cursors are read.
    int32_t head = 0;
    for (int64_t i = 0; i < n_; ++i) {
      if (i == 0 || !SamePoint(ends_[i], ends_[head])) head = int32_t(i);
      cursor_[i] = int32_t(i);
      headOf_[2 * int64_t(ends_[i].segment) + ends_[i].which] = head;
    }
    return true;
  }
  ~SegmentEnds() {
    std::free(ends_);
    std::free(cursor_);
    std::free(headOf_);
  }

  // The first unvisited segment with an end where end `which` (0 the
  // first, 1 the second) of `segment` lies, or -1.
  int32_t FirstUnvisitedAt(const PsdBoundarySegment* segments, int32_t segment, int which) {
    const int32_t head = headOf_[2 * int64_t(segment) + which];
    // The search resumes at the group's cursor and skips visited ends. Storing the position
    // reached means each end is passed over at most once across all calls.
    int64_t i = cursor_[head];
    while (i < n_ && SamePoint(ends_[i], ends_[head]) && segments[ends_[i].segment].visited) ++i;
    cursor_[head] = int32_t(i);
    // The segment the loop stands on is already visited, so it is never the answer.
    return i < n_ && SamePoint(ends_[i], ends_[head]) ? ends_[i].segment : -1;
  }

 private:
  struct End {
    int32_t x, y, segment, which;
  };
  static bool SamePoint(const End& a, const End& b) { return a.x == b.x && a.y == b.y; }
  End* ends_ = nullptr;
  int32_t* cursor_ = nullptr;
  int32_t* headOf_ = nullptr;
  int64_t n_ = 0;
};

}  // namespace

// Returns the segments reordered into loops: each loop's segments run head to tail and are
// followed by a -1 marker, so the result holds count + *loopCount entries. Every input segment is
// left visited. The result is null with *loopCount 0 for count 0 or on any failed allocation;
// otherwise the caller frees it.
PsdBoundarySegment* PsdSortBoundary(PsdBoundarySegment* segments, int32_t count, int32_t* loopCount) {
  *loopCount = 0;
  SegmentEnds ends;
  // With no segments, Build is skipped and ends is never queried.
  if (count > 0 && !ends.Build(segments, count)) return nullptr;
  PsdBoundarySegment* out = nullptr;
  int32_t used = 0, capacity = 0;
  auto emit = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t open) {
    if (used == capacity) {
      // Every segment and a marker per loop: grow in large steps so that
      // copying stays linear.
      const int64_t grown64 = std::min<int64_t>(int64_t(capacity) + std::max(kSegmentBlock, capacity / 2), INT32_MAX);
      // Once capacity reaches INT32_MAX the step adds nothing, and emit fails instead of wrapping.
      // Steps from zero go 2048, 4096, 6144, then 9216 once half the capacity exceeds the block.
      if (grown64 <= capacity) return false;
      auto* grown = static_cast<PsdBoundarySegment*>(std::realloc(out, sizeof(PsdBoundarySegment) * size_t(grown64)));
      if (!grown) return false;
      out = grown;
      capacity = int32_t(grown64);
    }
    out[used++] = PsdBoundarySegment{x1, y1, x2, y2, open, 0};
    return true;
  };
  // visited doubles as the walk's mark, so flags left by PsdFindSegmentAt or an earlier sort are
  // cleared first.
  for (int32_t i = 0; i < count; ++i) segments[i].visited = 0;
  // Each segment still unvisited, in input order, starts a new loop and is emitted as stored. The
  // walk then continues from its second end.
  for (int32_t start = 0; start < count; ++start) {
    if (segments[start].visited) continue;
    PsdBoundarySegment& first = segments[start];
    first.visited = 1;
    if (!emit(first.x1, first.y1, first.x2, first.y2, first.open)) {
      std::free(out);
      *loopCount = 0;
      return nullptr;
    }
    int32_t x = first.x2, y = first.y2;
    int32_t at = start, atEnd = 1;  // the loop stands at this end of this segment
    for (int32_t i; (i = ends.FirstUnvisitedAt(segments, at, atEnd)) >= 0;) {
      PsdBoundarySegment& s = segments[i];
      s.visited = 1;
      // A segment reached at its first end is emitted as is, otherwise reversed, so consecutive
      // output segments share points. The walk then moves to the far end.
      const bool forward = s.x1 == x && s.y1 == y;
      const bool ok = forward ? emit(s.x1, s.y1, s.x2, s.y2, s.open) : emit(s.x2, s.y2, s.x1, s.y1, s.open);
      if (!ok) {
        std::free(out);
        *loopCount = 0;
        return nullptr;
      }
      x = forward ? s.x2 : s.x1;
      y = forward ? s.y2 : s.y1;
      at = i;
      atEnd = forward ? 1 : 0;
    }
    // The walk stops when no unvisited segment touches the current point. The marker then ends the
    // loop, whether or not the walk came back to its start.
    if (!emit(-1, -1, -1, -1, 0)) {
      std::free(out);
      *loopCount = 0;
      return nullptr;
    }
    ++*loopCount;
  }
  return out;
}
