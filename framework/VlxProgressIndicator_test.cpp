/*
 * Checks three things through a Recorder callback: how the indicator combines nested weights, when
 * it reports, and how it behaves after unbalanced pops have emptied its stack.
 */
#include "framework/VlxProgressIndicator.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Keeps every fraction passed to OnProgress, in order.
struct Recorder : VlxProgressCallback {
  std::vector<float> seen;
  void OnProgress(float f) override { seen.push_back(f); }
};

TEST(VlxProgressIndicator, NestedWeightsCombineIntoOneFraction) {
  Recorder r;
  {
    VlxProgressIndicator p(&r);
    ASSERT_EQ(r.seen.size(), 1u);
    EXPECT_EQ(r.seen[0], 0.0f);
    p.Push(0.5f);
    EXPECT_EQ(r.seen.size(), 1u);  // pushing reports nothing
    p.SetProgress(0.4f);
    EXPECT_FLOAT_EQ(p.GetProgress(), 0.2f);
    p.Pop();
    EXPECT_FLOAT_EQ(p.GetProgress(), 0.5f);
    p.Push(0.25f);
    p.SetProgress(1.0f);
    EXPECT_FLOAT_EQ(p.GetProgress(), 0.75f);
    // Two levels deep: half of a fifth of the remaining quarter.
    p.Pop();
    p.Push(0.25f);
    p.Push(0.2f);
    p.SetProgress(0.5f);
    // The root already holds 0.75. Half of the 0.2 level inside the 0.25 level adds 0.025, giving
    // 0.775.
    EXPECT_FLOAT_EQ(p.GetProgress(), 0.75f + 0.25f * 0.2f * 0.5f);
    p.Pop();
    p.Pop();
    // Popping the 0.2 level adds 0.2 to the 0.25 level and drops its own 0.5. Popping that level
    // adds 0.25 to the root: 0.75 + 0.25 = 1.
    EXPECT_FLOAT_EQ(p.GetProgress(), 1.0f);
    EXPECT_EQ(p.GetDepth(), 1u);
    ASSERT_FALSE(r.seen.empty());
    EXPECT_FLOAT_EQ(r.seen.back(), 1.0f);
  }
  EXPECT_FLOAT_EQ(r.seen.back(), 1.0f);  // destroying pops the root silently
}

TEST(VlxProgressIndicator, APoppedLevelCountsAsFinishedWhateverItsDone) {
  VlxProgressIndicator p;
  p.SetProgress(0.1f);
  EXPECT_FLOAT_EQ(p.GetProgress(), 0.1f);  // the root alone reports its done
  p.Push(0.3f);
  p.SetProgress(0.3f);
  p.Pop();
  // The result is 0.1 + 0.3: the whole weight 0.3 is added, and the level's own done is dropped.
  EXPECT_FLOAT_EQ(p.GetProgress(), 0.4f);
}

TEST(VlxProgressIndicator, UnbalancedPopsLeaveAnEmptyStackThatIsSafeToUse) {
  Recorder r;
  VlxProgressIndicator p(&r);
  p.Pop();  // the root
  EXPECT_EQ(p.GetDepth(), 0u);
  EXPECT_EQ(p.GetProgress(), 0.0f);
  p.Pop();
  p.SetProgress(0.5f);
  // Pop and SetProgress with no level report nothing, so only the constructor's report is
  // recorded.
  EXPECT_EQ(r.seen.size(), 1u);
  p.Push(1.0f);
  p.SetProgress(0.5f);
  EXPECT_FLOAT_EQ(p.GetProgress(), 0.5f);
}

}  // namespace
