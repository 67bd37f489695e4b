#include <gtest/gtest.h>

#include "framework/VlxArray.h"

namespace {

// Counts live instances, so the assignment mode's block handling shows:
// every block holds exactly count constructed elements and every freed
// block runs their destructors.
struct Tracked {
  static int live;
  int value = 0;
  Tracked() { ++live; }
  Tracked(const Tracked& o) : value(o.value) { ++live; }
  Tracked& operator=(const Tracked& o) = default;
  ~Tracked() { --live; }
  bool operator==(const Tracked& o) const { return value == o.value; }
};
int Tracked::live = 0;

Tracked Make(int v) {
  Tracked t;
  t.value = v;
  return t;
}

TEST(VlxArrayLifetime, AssignmentModeKeepsExactlyCountElementsAlive) {
  ASSERT_EQ(Tracked::live, 0);
  {
    VlxArray<Tracked, false> a;
    for (int i = 0; i < 5; ++i) a.Add(Make(i));
    EXPECT_EQ(Tracked::live, 5);
    a.InsertAt(0, Make(-1));
    EXPECT_EQ(Tracked::live, 6);
    Tracked removed = a.RemoveAt(3);
    EXPECT_EQ(removed.value, 2);
    EXPECT_EQ(Tracked::live, 6);  // five in the block and the copy
    a.Remove(Make(4));
    EXPECT_EQ(a.GetCount(), 4u);
    EXPECT_EQ(a[3].value, 3);
    VlxArray<Tracked, false> b;
    b = a;
    EXPECT_EQ(Tracked::live, 1 + 4 + 4);
    a.Clear();
    EXPECT_EQ(Tracked::live, 1 + 4);
    EXPECT_EQ(b[0].value, -1);
  }
  EXPECT_EQ(Tracked::live, 0);
}

TEST(VlxArrayLifetime, ClearingAPointerArrayLeavesThePointeesAlive) {
  Tracked* t = new Tracked;
  {
    VlxArray<Tracked*> a;
    a.Add(t);
    a.Add(t);
    a.Clear();
    EXPECT_EQ(a.GetCount(), 0u);
    a.Add(t);
  }
  EXPECT_EQ(Tracked::live, 1);
  delete t;
}

}  // namespace
