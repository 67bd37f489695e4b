/*
 * Tests VlxArray's ordering, counts and return values under Add, InsertAt, RemoveAt and Remove,
 * and checks that removing the last element frees the block. It also checks that the assignment
 * mode duplicates elements owning memory and how few blocks a large fill and drain takes. A seeded
 * random run compares both copy modes against std::vector. The last test checks VlxBaseObject's
 * reference count and its single final-release hook.
 */
#include "framework/VlxArray.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "framework/VlxBaseObject.h"

namespace {

TEST(VlxArray, AddInsertRemoveKeepOrderAndExactCount) {
  VlxArray<int> a;
  EXPECT_EQ(a.Add(10), 0u);
  EXPECT_EQ(a.Add(11), 1u);
  for (int v : {12, 13, 14}) a.Add(v);
  // InsertAt returns the count before the insertion (5 here), not the position 2, just as Add
  // returns the new element's index, which is also the count before.
  EXPECT_EQ(a.InsertAt(2, 99), 5u);
  ASSERT_EQ(a.GetCount(), 6u);
  const int expected[] = {10, 11, 99, 12, 13, 14};
  for (unsigned i = 0; i < 6; ++i) EXPECT_EQ(a[i], expected[i]);
  EXPECT_EQ(a.InsertAt(6, 7), 6u);  // index == count appends
  EXPECT_EQ(a[6], 7);
  // RemoveAt hands back the removed value; seven elements become six.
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
  // Only the first &x, at index 0, goes, so the later one moves from index 2 to 1; Remove returns
  // its argument.
  EXPECT_EQ(a.Remove(&x), &x);
  ASSERT_EQ(a.GetCount(), 2u);
  EXPECT_EQ(a[0], &y);
  EXPECT_EQ(a[1], &x);
  // &z is absent: it is still returned and the count is unchanged.
  EXPECT_EQ(a.Remove(&z), &z);
  EXPECT_EQ(a.GetCount(), 2u);
}

TEST(VlxArray, AddOfAnElementOfItselfSurvivesTheReallocation) {
  VlxArray<std::string, false> a;
  a.Add("first");
  // The argument refers into the array's own block; its value must arrive intact even when Add
  // moves the elements to a new block.
  a.Add(a[0]);
  ASSERT_EQ(a.GetCount(), 2u);
  EXPECT_EQ(a[1], "first");
}

// Elements that own memory must be duplicated, not byte-copied.
struct Link {
  VlxArray<int, false> indexes;
  // Compared by address, so two Links are equal only when they are the same object.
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
  // Growing b's inner array leaves a's at two entries only if assignment duplicated the inner
  // array rather than its bytes.
  b[0].indexes.Add(3);
  EXPECT_EQ(a[0].indexes.GetCount(), 2u);
  EXPECT_EQ(b[0].indexes.GetCount(), 3u);
  b = b;  // self-assignment changes nothing
  EXPECT_EQ(b[0].indexes.GetCount(), 3u);
  // Assigning an empty array drops the block, so the data pointer is null afterwards.
  b = VlxArray<Link, false>();
  EXPECT_EQ(b.GetCount(), 0u);
  EXPECT_EQ(b.GetData(), nullptr);
}

// A new block is always obtained while the old one is still held, so
// every reallocation shows as a new GetData(): this counts the blocks.
template <class Array>
class BlockCounter {
 public:
  // Starts from the current block, so only later changes count.
  explicit BlockCounter(const Array& a) : m_array(a), m_last(a.GetData()) {}
  void Look() {
    if (m_array.GetData() != m_last) ++blocks, m_last = m_array.GetData();
  }
  int blocks = 0;

 private:
  const Array& m_array;
  const void* m_last;
};

TEST(VlxArray, FillingAndEmptyingAHugeListAllocateOnlyAFewBlocks) {
  constexpr int kCount = 100000;
  VlxArray<int> a;
  BlockCounter<VlxArray<int>> counter(a);
  for (int i = 0; i < kCount; ++i) {
    ASSERT_EQ(a.Add(i), static_cast<std::uint32_t>(i));
    counter.Look();
  }
  // 100000 Adds in at most 40 blocks: the capacity must grow by far more than one element at a
  // time.
  EXPECT_LE(counter.blocks, 40);
  for (int i = 0; i < kCount; i += 997) ASSERT_EQ(a[static_cast<std::uint32_t>(i)], i);
  counter.blocks = 0;
  // Shrinking from the end is also counted; the last removal frees the block, as the null check
  // below shows.
  for (int i = kCount - 1; i >= 0; --i) {
    ASSERT_EQ(a.RemoveAt(a.GetCount() - 1), i);
    counter.Look();
  }
  EXPECT_LE(counter.blocks, 40);
  EXPECT_EQ(a.GetData(), nullptr);
}

// Random inserts, removals, searches and copies checked against
// std::vector, for byte-copied elements and for elements owning memory.
template <class T, bool bRawCopy, class Make>
void FollowAVector(Make make) {
  // Fixed seed, so every run makes the same sequence of changes.
  std::mt19937 random(61);
  VlxArray<T, bRawCopy> a;
  std::vector<T> model;
  for (int step = 0; step < 6000; ++step) {
    const std::uint32_t size = static_cast<std::uint32_t>(model.size());
    const int op = static_cast<int>(random() % 10);
    const T value = make(static_cast<int>(random() % 50));
    // An empty model forces an insert, since a removal needs an element.
    if (op < 4 || size == 0) {
      // op 0 appends (at == size); other insert ops pick any position 0..size.
      const std::uint32_t at = op == 0 ? size : static_cast<std::uint32_t>(random() % (size + 1));
      ASSERT_EQ(a.InsertAt(at, value), size);
      model.insert(model.begin() + at, value);
    } else if (op < 8) {
      // op 4 removes the last element, the others a random one in 0..size-1.
      const std::uint32_t at = op == 4 ? size - 1 : static_cast<std::uint32_t>(random() % size);
      ASSERT_EQ(a.RemoveAt(at), model[at]);
      model.erase(model.begin() + at);
    } else if (op == 8) {
      a.Remove(value);
      for (auto it = model.begin(); it != model.end(); ++it)
        if (*it == value) {
          model.erase(it);
          break;
        }
    } else {
      // Reached only with size > 0, so a[0] exists: copy out, clear, copy back, then add an
      // element of the array to itself.
      VlxArray<T, bRawCopy> copy;
      copy = a;
      a.Clear();
      a = copy;
      a.Add(a[0]);  // an element of the array itself, possibly into a new block
      model.push_back(model[0]);
    }
    ASSERT_EQ(a.GetCount(), model.size());
  }
  for (std::uint32_t i = 0; i < a.GetCount(); ++i) ASSERT_EQ(a[i], model[i]) << i;
}

TEST(VlxArray, RandomChangesMatchAVectorInBothCopyModes) {
  FollowAVector<int, true>([](int v) { return v; });
  // Each string is 40 repeated letters plus the number, long enough that every element keeps its
  // text in memory of its own.
  FollowAVector<std::string, false>([](int v) { return std::string(40, static_cast<char>('a' + v % 26)) + std::to_string(v); });
}

class Counted : public VlxBaseObject {
 public:
  explicit Counted(int* finals) : m_finals(finals) {}
  // Counts final releases in a caller-owned int that outlives the object.
  void OnFinalRelease() override { ++*m_finals; }

 private:
  int* m_finals;
};

TEST(VlxBaseObject, LastReleaseRunsTheHookOnceAndReturnsNull) {
  int finals = 0;
  auto* o = new Counted(&finals);
  o->AddRef();
  o->AddRef();
  // Two AddRefs make the count 3; each Release that leaves references returns the object itself.
  EXPECT_EQ(o->Release(), o);
  EXPECT_EQ(o->GetRefCount(), 2u);
  EXPECT_EQ(o->Release(), o);
  EXPECT_EQ(finals, 0);
  // The third Release drops the last reference: the hook runs once, the object is deleted and null
  // comes back.
  EXPECT_EQ(o->Release(), nullptr);
  EXPECT_EQ(finals, 1);
}

}  // namespace
