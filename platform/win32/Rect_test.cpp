/*
 * Pins down the inclusive left and top edges and the exclusive right and bottom edges of PtInRect,
 * and runs IntersectRect, OffsetRect and InflateRect through small numeric cases.
 */
#include "platform/win32/Rect.h"

#include <gtest/gtest.h>

TEST(Rect, PointTestsTreatRightAndBottomAsOutside) {
  const RECT r{10, 20, 30, 40};
  struct Case {
    POINT p;
    BOOL inside;
  } cases[] = {{{10, 20}, TRUE}, {{29, 39}, TRUE}, {{30, 25}, FALSE}, {{15, 40}, FALSE}, {{9, 25}, FALSE},
               {{15, 19}, FALSE}};
  for (const Case& c : cases) EXPECT_EQ(PtInRect(&r, c.p), c.inside) << c.p.x << "," << c.p.y;
  EXPECT_FALSE(PtInRect(nullptr, {0, 0}));
}

TEST(Rect, IntersectionOffsetAndInflate) {
  const RECT a{0, 0, 10, 10}, b{5, -5, 20, 6}, c{10, 0, 20, 10};
  RECT out{1, 2, 3, 4};
  ASSERT_TRUE(IntersectRect(&out, &a, &b));
  EXPECT_EQ(out.left, 5);
  EXPECT_EQ(out.top, 0);
  EXPECT_EQ(out.right, 10);
  EXPECT_EQ(out.bottom, 6);
  // Touching edges do not overlap.
  EXPECT_FALSE(IntersectRect(&out, &a, &c));
  EXPECT_TRUE(IsRectEmpty(&out));
  RECT r{1, 2, 3, 4};
  OffsetRect(&r, 10, -2);
  InflateRect(&r, -1, 1);
  EXPECT_EQ(r.left, 12);
  EXPECT_EQ(r.top, -1);
  EXPECT_EQ(r.right, 12);
  EXPECT_EQ(r.bottom, 3);
  EXPECT_TRUE(IsRectEmpty(&r));
}
