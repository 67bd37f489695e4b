/*
 * Checks boundary extraction, loop sorting, outline stroking and even-odd filling on small
 * hand-made bitmaps, and compares the indexed boundary sort with a linear-search reference on a
 * large random image. A sorted result is a chain of segments per loop, each starting where the
 * previous ended, followed by a marker entry whose x1 is -1.
 */
#include "psd/PsdScanConvert.h"

#include <gtest/gtest.h>

#include "psd/PsdTestBitmap.h"

#include <cstdlib>
#include <set>
#include <tuple>
#include <vector>

namespace {

using Bmp = PsdTestBitmap;

TEST(PsdBoundary, SinglePixelGivesOneLoopOfFourUnitSegments) {
  Bmp b(10, 10, 0);
  b.at(5, 5) = 0xFF000000;
  int32_t x1, y1, x2, y2;
  ASSERT_TRUE(PsdMaskBounds(&b, &x1, &y1, &x2, &y2));
  // The far bound is exclusive: the pixel at (5, 5) gives (5, 5)-(6, 6).
  EXPECT_EQ(std::tie(x1, y1, x2, y2), std::make_tuple(5, 5, 6, 6));
  int32_t count = 0;
  PsdBoundarySegment* segs = PsdFindBoundary(&b, x1, y1, x2, y2, &count);
  ASSERT_EQ(count, 4);
  std::set<std::tuple<int, int, int, int>> edges;
  for (int i = 0; i < count; ++i) {
    const auto& s = segs[i];
    EXPECT_EQ(std::abs(s.x2 - s.x1) + std::abs(s.y2 - s.y1), 1);
    edges.insert({std::min(s.x1, s.x2), std::min(s.y1, s.y2), std::max(s.x1, s.x2), std::max(s.y1, s.y2)});
  }
  EXPECT_EQ(edges, (std::set<std::tuple<int, int, int, int>>{{5, 5, 6, 5}, {5, 6, 6, 6}, {5, 5, 5, 6}, {6, 5, 6, 6}}));
  int32_t loops = 0;
  PsdBoundarySegment* sorted = PsdSortBoundary(segs, count, &loops);
  EXPECT_EQ(loops, 1);
  // Chained: each entry starts where the previous ended, and the loop closes.
  for (int i = 1; i < 4; ++i) {
    EXPECT_EQ(sorted[i].x1, sorted[i - 1].x2);
    EXPECT_EQ(sorted[i].y1, sorted[i - 1].y2);
  }
  EXPECT_EQ(sorted[3].x2, sorted[0].x1);
  EXPECT_EQ(sorted[3].y2, sorted[0].y1);
  // The entry after the only loop is its marker.
  EXPECT_EQ(sorted[4].x1, -1);
  std::free(sorted);
  std::free(segs);
}

TEST(PsdBoundary, FaintPixelsCountForBoundsButNotAsFilled) {
  Bmp b(8, 8, 0);
  // Alpha 10 counts for PsdMaskBounds but not for PsdFindBoundary, so there are no segments and
  // PsdStrokeOutline answers false with the target untouched.
  b.at(2, 3) = 10u << 24;
  int32_t x1, y1, x2, y2, count = -1;
  ASSERT_TRUE(PsdMaskBounds(&b, &x1, &y1, &x2, &y2));
  PsdBoundarySegment* segs = PsdFindBoundary(&b, x1, y1, x2, y2, &count);
  EXPECT_EQ(count, 0);
  std::free(segs);
  Bmp target(8, 8, 0x12345678);
  EXPECT_FALSE(PsdStrokeOutline(&target, &b, 2));
  EXPECT_EQ(target.at(0, 0), 0x12345678u);
}

TEST(PsdBoundary, TwoSeparateShapesAndAOnePixelWideLineGiveOneLoopEach) {
  Bmp b(12, 12, 0);
  for (int y = 1; y < 9; ++y) b.at(2, y) = 0xFF000000;  // one pixel wide
  for (int y = 3; y < 6; ++y)
    for (int x = 6; x < 10; ++x) b.at(x, y) = 0xFF000000;
  int32_t count = 0;
  PsdBoundarySegment* segs = PsdFindBoundary(&b, 0, 0, 12, 12, &count);
  int32_t loops = 0;
  PsdBoundarySegment* sorted = PsdSortBoundary(segs, count, &loops);
  // The one-pixel-wide line forms a single loop, like the rectangle.
  EXPECT_EQ(loops, 2);
  // The total length of the boundary is both perimeters: 2 * (1 + 8) + 2 * (4 + 3).
  int length = 0;
  for (int i = 0; i < count; ++i) length += std::abs(segs[i].x2 - segs[i].x1) + std::abs(segs[i].y2 - segs[i].y1);
  EXPECT_EQ(length, 18 + 14);
  std::free(sorted);
  std::free(segs);
}

TEST(PsdStrokeOutline, CoversBothSidesOfTheEdgeWithRoundCorners) {
  Bmp source(20, 20, 0);
  for (int y = 5; y < 15; ++y)
    for (int x = 5; x < 15; ++x) source.at(x, y) = 0xFF00FF00;
  Bmp target(20, 20, 0);
  ASSERT_TRUE(PsdStrokeOutline(&target, &source, 4));
  // Width 4 straddles the edge at x = 5: pixels 3 and 4 outside, 5 and 6 inside.
  EXPECT_EQ(target.alpha(3, 10), 255u);
  EXPECT_EQ(target.alpha(4, 10), 255u);
  EXPECT_EQ(target.alpha(5, 10), 255u);
  EXPECT_EQ(target.alpha(6, 10), 255u);
  EXPECT_EQ(target.alpha(1, 10), 0u);
  EXPECT_EQ(target.alpha(10, 10), 0u);  // the middle stays clear
  EXPECT_EQ(target.at(4, 10) & 0xFFFFFF, 0u);  // black
  // Round joins: the outer corner pixel is only partly covered.
  EXPECT_GT(target.alpha(3, 3), 0u);
  EXPECT_LT(target.alpha(3, 3), 255u);
}

TEST(PsdScanConvert, FillsAClosedPolylineWithTheEvenOddRule) {
  PsdScanConvert* scan = PsdScanConvertNew();
  const ArtPoint square[] = {{2, 2}, {6, 2}, {6, 6}, {6, 6}, {2, 6}};
  PsdScanConvertAddPolyline(scan, 5, square, true);
  EXPECT_EQ(scan->nodeCount, 5);  // the repeated point left out, the closing line added
  EXPECT_EQ(scan->path[scan->nodeCount].code, ART_END);
  Bmp target(8, 8, 0x00FFFFFF);
  PsdScanConvertRender(scan, &target, 0, 0, 8, 8);
  EXPECT_EQ(target.alpha(3, 3), 255u);
  EXPECT_EQ(target.alpha(1, 1), 0u);
  EXPECT_EQ(target.at(1, 1), 0u);  // the span overwrites the whole row part
  PsdScanConvertFree(scan);
}

}  // namespace

namespace {

// The chaining rule spelled out with the linear search: the indexed sort
// must give exactly this order.
std::vector<PsdBoundarySegment> SortByLinearSearch(PsdBoundarySegment* segs, int32_t count, int32_t* loops) {
  std::vector<PsdBoundarySegment> out;
  *loops = 0;
  // All flags are cleared first, so the result does not depend on what the indexed sort left in
  // them.
  for (int32_t i = 0; i < count; ++i) segs[i].visited = 0;
  for (int32_t start = 0; start < count; ++start) {
    if (segs[start].visited) continue;
    segs[start].visited = 1;
    out.push_back(segs[start]);
    int32_t x = segs[start].x2, y = segs[start].y2;
    // From the chain's end, follows the segment PsdFindSegmentAt reports there until it answers
    // negative, then closes the loop with a marker.
    for (int32_t i; (i = PsdFindSegmentAt(segs, count, x, y)) >= 0;) {
      PsdBoundarySegment s = segs[i];
      segs[i].visited = 1;
      const bool forward = s.x1 == x && s.y1 == y;
      // A segment found by its end is reversed, so each entry runs from the previous entry's end.
      if (!forward) std::swap(s.x1, s.x2), std::swap(s.y1, s.y2);
      out.push_back(s);
      x = s.x2, y = s.y2;
    }
    out.push_back(PsdBoundarySegment{-1, -1, -1, -1, 0, 0});
    ++*loops;
  }
  return out;
}

TEST(PsdBoundary, IndexedSortChainsLikeTheLinearSearch) {
  // Random blobs and a checkerboard corner, where four segments meet at a
  // point and the choice among them matters.
  Bmp b(61, 47, 0);
  // A fixed seed and linear congruential step give the same image on every run, with roughly one
  // pixel in three set.
  uint32_t state = 12345;
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x) {
      state = state * 1103515245u + 12345u;
      const bool blob = (state >> 16) % 3 == 0;
      // On the checkerboard, diagonal neighbours touch only at corners, where four segments meet.
      const bool checker = x < 12 && y < 12 && (x + y) % 2 == 0;
      if (blob || checker) b.at(x, y) = 0xFF000000;
    }
  int32_t count = 0;
  PsdBoundarySegment* segs = PsdFindBoundary(&b, 0, 0, b.width, b.height, &count);
  // Guards that the image gives enough segments for the comparison to mean something.
  ASSERT_GT(count, 1000);
  int32_t loops = 0, expectedLoops = 0;
  PsdBoundarySegment* sorted = PsdSortBoundary(segs, count, &loops);
  ASSERT_NE(sorted, nullptr);
  const std::vector<PsdBoundarySegment> expected = SortByLinearSearch(segs, count, &expectedLoops);
  ASSERT_EQ(loops, expectedLoops);
  // expected includes the markers, so loop boundaries are compared too, along with the open flag.
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(std::tie(sorted[i].x1, sorted[i].y1, sorted[i].x2, sorted[i].y2, sorted[i].open),
              std::tie(expected[i].x1, expected[i].y1, expected[i].x2, expected[i].y2, expected[i].open))
        << "entry " << i;
  }
  std::free(sorted);
  std::free(segs);
}

}  // namespace
