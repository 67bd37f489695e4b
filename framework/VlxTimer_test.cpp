/*
 * Tests the timer against a fake millisecond source installed for each test: steps and totals
 * across the counter's wrap, Restart's reset, and the single frame timer.
 */
#include "framework/VlxTimer.h"

#include <gtest/gtest.h>

#include "platform/win32/Time.h"

namespace {

DWORD g_now = 0;
DWORD FakeNow() { return g_now; }

class VlxTimerTest : public ::testing::Test {
 protected:
  // Each timer in these tests reads g_now; TearDown clears the fake so it does not outlive the
  // test.
  void SetUp() override { SetTimeSource(FakeNow); }
  void TearDown() override { SetTimeSource(nullptr); }
};

TEST_F(VlxTimerTest, TicksMeasureStepsAndAccumulateAcrossTheCounterWrap) {
  // Second case: 0xFFFFFFF8 + 16 wraps to 8, yet the unsigned difference 8 - 0xFFFFFFF8 is still
  // 16, so the step is 0.016 s; the third wraps to 0 with a step of 1 ms.
  struct Case {
    DWORD start;
    DWORD step;
  } cases[] = {{1000, 16}, {0xFFFFFFF8u, 16}, {0xFFFFFFFFu, 1}, {0, 0}};
  for (const Case& c : cases) {
    g_now = c.start;
    VlxTimer t;
    EXPECT_EQ(t.GetTime(), 0.0f);
    g_now = c.start + c.step;  // wraps for the second and third case
    EXPECT_EQ(t.Tick(), 0);
    EXPECT_FLOAT_EQ(t.GetElapsed(), c.step / 1000.0f) << c.start;
    g_now += 16;
    t.Tick();
    EXPECT_FLOAT_EQ(t.GetElapsed(), 0.016f);
    EXPECT_FLOAT_EQ(t.GetTime(), (c.step + 16) / 1000.0f) << c.start;
  }
}

TEST_F(VlxTimerTest, RestartReturnsTheStepAndClearsTheTotal) {
  g_now = 5000;
  VlxTimer t;
  g_now += 100;
  t.Tick();
  g_now += 250;
  // After 100 ms then 250 ms, Restart drops the earlier 0.1 s and keeps only its own 0.25 s step.
  EXPECT_FLOAT_EQ(t.Restart(), 0.25f);
  EXPECT_FLOAT_EQ(t.GetTime(), 0.25f);  // the restart's own tick only
  g_now += 50;
  t.Tick();
  EXPECT_FLOAT_EQ(t.GetTime(), 0.3f);
}

TEST_F(VlxTimerTest, FrameTimerIsOneProcessWideInstance) {
  VlxTimer& a = GetFrameTimer();
  EXPECT_EQ(&a, &GetFrameTimer());
  g_now = 77;
  EXPECT_EQ(VlxGetTimerMilliseconds(), 77u);
}

}  // namespace
