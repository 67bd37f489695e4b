#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "framework/VlxArray.h"

namespace {

// Counts live instances, so the assignment mode's block handling shows:
// a block holds exactly count constructed elements and every freed block
// runs their destructors. A copy can be made to fail as one that owns
// memory does when memory runs out: copiesLeft copies succeed, then
// std::bad_alloc (-1: never).
struct Tracked {
  static int live;
  static int copiesLeft;
  int value = 0;
  Tracked() { ++live; }
  Tracked(const Tracked& o) : value(o.value) {
    Spend();
    ++live;
  }
  Tracked& operator=(const Tracked& o) {
    Spend();
    value = o.value;
    return *this;
  }
  ~Tracked() { --live; }
  bool operator==(const Tracked& o) const { return value == o.value; }
  static void Spend() {
    if (copiesLeft == 0) throw std::bad_alloc();
    if (copiesLeft > 0) --copiesLeft;
  }
};
int Tracked::live = 0;
int Tracked::copiesLeft = -1;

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

// Every change that needs a copy it cannot make, whether the block is full
// or has room, fails as a whole: the array keeps its block, count and
// values, and no element is left alive or destroyed twice.
TEST(VlxArrayLifetime, AChangeWhoseCopyFailsLeavesTheArrayAsItWas) {
  using Array = VlxArray<Tracked, false>;
  const Tracked value = Make(99);
  Array three;
  for (int i = 0; i < 3; ++i) three.Add(Make(100 + i));
  const std::vector<std::pair<std::string, std::function<void(Array&)>>> changes = {
      {"Add", [&](Array& a) { a.Add(value); }},
      {"InsertAt front", [&](Array& a) { a.InsertAt(0, value); }},
      {"InsertAt middle", [&](Array& a) { a.InsertAt(a.GetCount() / 2, value); }},
      {"Add own element", [&](Array& a) { a.Add(a[0]); }},
      {"RemoveAt middle", [&](Array& a) { a.RemoveAt(a.GetCount() / 2); }},
      {"assignment", [&](Array& a) { a = three; }},
  };
  int failures = 0;
  for (const auto& [name, change] : changes) {
    for (int size = 1; size <= 18; ++size) {
      for (int copies = 0;; ++copies) {
        SCOPED_TRACE(name + " on " + std::to_string(size) + " elements after " + std::to_string(copies) + " copies");
        Array a;
        for (int i = 0; i < size; ++i) a.Add(Make(i));
        const Tracked* block = a.GetData();
        const int live = Tracked::live;
        Tracked::copiesLeft = copies;
        bool failed = false;
        try {
          change(a);
        } catch (const std::bad_alloc&) {
          failed = true;
        }
        Tracked::copiesLeft = -1;
        if (!failed) break;
        ++failures;
        EXPECT_EQ(Tracked::live, live);
        EXPECT_EQ(a.GetData(), block);
        ASSERT_EQ(a.GetCount(), static_cast<std::uint32_t>(size));
        for (int i = 0; i < size; ++i) EXPECT_EQ(a[static_cast<std::uint32_t>(i)].value, i);
      }
    }
  }
  EXPECT_GT(failures, 100);
}

}  // namespace
