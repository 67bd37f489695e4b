#include "framework/VlxArray.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/VlxBaseObject.h"

namespace {

TEST(VlxArray, AddInsertRemoveKeepOrderAndExactCount) {
  VlxArray<int> a;
  EXPECT_EQ(a.Add(10), 0u);
  EXPECT_EQ(a.Add(11), 1u);
  for (int v : {12, 13, 14}) a.Add(v);
  EXPECT_EQ(a.InsertAt(2, 99), 5u);
  ASSERT_EQ(a.GetCount(), 6u);
  const int expected[] = {10, 11, 99, 12, 13, 14};
  for (unsigned i = 0; i < 6; ++i) EXPECT_EQ(a[i], expected[i]);
  EXPECT_EQ(a.InsertAt(6, 7), 6u);  // index == count appends
  EXPECT_EQ(a[6], 7);
  EXPECT_EQ(a.RemoveAt(0), 10);
  EXPECT_EQ(a[0], 11);
  EXPECT_EQ(a.GetCount(), 6u);
}

TEST(VlxArray, RemovingTheLastElementFreesTheBlock) {
  VlxArray<int> a;
  a.Add(5);
  EXPECT_EQ(a.RemoveAt(0), 5);
  EXPECT_EQ(a.GetCount(), 0u);
  EXPECT_EQ(a.GetData(), nullptr);
}

TEST(VlxArray, RemoveTakesOnlyTheFirstMatchAndIgnoresAbsentValues) {
  int x = 0, y = 0, z = 0;
  VlxArray<int*> a;
  a.Add(&x);
  a.Add(&y);
  a.Add(&x);
  EXPECT_EQ(a.Remove(&x), &x);
  ASSERT_EQ(a.GetCount(), 2u);
  EXPECT_EQ(a[0], &y);
  EXPECT_EQ(a[1], &x);
  EXPECT_EQ(a.Remove(&z), &z);
  EXPECT_EQ(a.GetCount(), 2u);
}

TEST(VlxArray, AddOfAnElementOfItselfSurvivesTheReallocation) {
  VlxArray<std::string, false> a;
  a.Add("first");
  a.Add(a[0]);
  ASSERT_EQ(a.GetCount(), 2u);
  EXPECT_EQ(a[1], "first");
}

// Elements that own memory must be duplicated, not byte-copied.
struct Link {
  VlxArray<int, false> indexes;
  bool operator==(const Link& o) const { return &o == this; }
};

TEST(VlxArray, AssignmentModeCopiesInnerArrays) {
  VlxArray<Link, false> a;
  Link l;
  l.indexes.Add(1);
  l.indexes.Add(2);
  a.Add(l);
  VlxArray<Link, false> b;
  b = a;
  b[0].indexes.Add(3);
  EXPECT_EQ(a[0].indexes.GetCount(), 2u);
  EXPECT_EQ(b[0].indexes.GetCount(), 3u);
  b = b;  // self-assignment changes nothing
  EXPECT_EQ(b[0].indexes.GetCount(), 3u);
  b = VlxArray<Link, false>();
  EXPECT_EQ(b.GetCount(), 0u);
  EXPECT_EQ(b.GetData(), nullptr);
}

class Counted : public VlxBaseObject {
 public:
  explicit Counted(int* finals) : m_finals(finals) {}
  void OnFinalRelease() override { ++*m_finals; }

 private:
  int* m_finals;
};

TEST(VlxBaseObject, LastReleaseRunsTheHookOnceAndReturnsNull) {
  int finals = 0;
  auto* o = new Counted(&finals);
  o->AddRef();
  o->AddRef();
  EXPECT_EQ(o->Release(), o);
  EXPECT_EQ(o->GetRefCount(), 2u);
  EXPECT_EQ(o->Release(), o);
  EXPECT_EQ(finals, 0);
  EXPECT_EQ(o->Release(), nullptr);
  EXPECT_EQ(finals, 1);
}

}  // namespace
