#include "framework/VlxUpdateManagerCallback.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// The main thread of an application that sleeps until something comes.
class SleepingMainThread : public VlxUpdateManagerCallback {
 public:
  int GetUpdateFileName(char[512], int) override { return 0; }
  void GetProductInfo(char[512], char[512], char[512]) override {}
  void OnResultWaiting() override { ++wakes; }
  std::vector<std::int32_t> TakeAll() {
    std::vector<std::int32_t> kinds;
    BackTaskParameters r;
    while (PopResult(&r)) kinds.push_back(r.kind);
    return kinds;
  }
  std::atomic<int> wakes{0};
};

// A result into an empty queue wakes the main thread; more results before
// it came add nothing, since it takes the queue empty.
TEST(UpdateManagerCallback, AResultIntoAnEmptyQueueWakesTheMainThreadOnce) {
  SleepingMainThread app;
  std::thread worker([&] {
    app.SetStatus(VlxUpdateManagerCallback::kAnnounced);
    app.PushResult({VlxUpdateManagerCallback::kCountdown});
    app.PushResult({VlxUpdateManagerCallback::kCountdown});
  });
  worker.join();
  EXPECT_EQ(app.wakes.load(), 1);
  EXPECT_EQ(app.TakeAll(), (std::vector<std::int32_t>{VlxUpdateManagerCallback::kStatusChanged,
                                                      VlxUpdateManagerCallback::kCountdown,
                                                      VlxUpdateManagerCallback::kCountdown}));
  app.PushResult({VlxUpdateManagerCallback::kCountdown});
  EXPECT_EQ(app.wakes.load(), 2) << "the next result after the queue was emptied";
  app.TakeAll();
  EXPECT_EQ(app.wakes.load(), 2) << "taking results wakes nobody";
}

}  // namespace
