#include "framework/VlxFrameRequests.h"

#include <gtest/gtest.h>

namespace {

// Requests hold for one frame: taking them clears them, the earliest time
// wins, and a time already past is due at once.
TEST(VlxFrameRequests, TakingGivesTheFramesAskedForSinceTheLastTake) {
  VlxTakeFrameRequests(0.0);
  VlxFrameRequests none = VlxTakeFrameRequests(1.0);
  EXPECT_FALSE(none.now);
  EXPECT_EQ(none.after, std::numeric_limits<double>::infinity());

  VlxRequestFrameAt(12.5);
  VlxRequestFrameAt(10.5);
  VlxRequestFrameAt(11.0);
  EXPECT_FALSE(VlxIsFrameRequested());
  VlxFrameRequests timed = VlxTakeFrameRequests(10.0);
  EXPECT_FALSE(timed.now);
  EXPECT_DOUBLE_EQ(timed.after, 0.5);

  VlxRequestFrame();
  VlxRequestFrameAt(3.0);
  EXPECT_TRUE(VlxIsFrameRequested());
  VlxFrameRequests both = VlxTakeFrameRequests(4.0);
  EXPECT_TRUE(both.now);
  EXPECT_EQ(both.after, 0.0);
  EXPECT_FALSE(VlxIsFrameRequested());
  EXPECT_FALSE(VlxTakeFrameRequests(5.0).now);
}

}  // namespace
