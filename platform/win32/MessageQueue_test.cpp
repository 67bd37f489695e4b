// A thread that sleeps until its queue gets something: what wakes it, and
// that nothing else does. Wake-ups are counted (QueueWaitTurns), never
// timed: the producers pause before they act only so that the sleeper is
// asleep by then, and a sleeper that was not is still woken at most once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "platform/win32/SdlWindow.h"
#include "platform/win32/Thread.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowTable.h"

namespace {

using namespace std::chrono_literals;
using win32_internal::QueueWaitTurns;

constexpr UINT kDoubled = WM_USER + 1;

LRESULT QueueWakeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kDoubled) return static_cast<LRESULT>(wParam * 2);
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Takes every queued message (sent ones run on the way); their numbers.
std::vector<UINT> TakeQueued() {
  std::vector<UINT> taken;
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    taken.push_back(m.message);
    DispatchMessageA(&m);
  }
  return taken;
}

class QueueWake : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc{};
      wc.lpfnWndProc = QueueWakeProc;
      wc.lpszClassName = "QueueWakeClass";
      ASSERT_NE(RegisterClassA(&wc), 0);
      registered = true;
    }
    // The window makes this thread the user-interface thread, which
    // sleeps in SDL.
    window = CreateWindowExA(0, "QueueWakeClass", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 64, 64, nullptr,
                             nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    TakeQueued();
  }
  void TearDown() override {
    DestroyWindow(window);
    TakeQueued();
  }
  HWND window = nullptr;
};

struct Producer {
  const char* what;
  // On another thread, while the user-interface thread sleeps.
  std::function<void(HWND window, DWORD sleeper, std::atomic<LRESULT>* answer)> act;
  UINT found;  // the message the sleeper then finds queued, 0 none
  LRESULT answer;
};

const Producer kProducers[] = {
    {"a post to its window", [](HWND w, DWORD, std::atomic<LRESULT>*) { PostMessageA(w, WM_USER + 3, 0, 0); },
     WM_USER + 3, 0},
    {"a post to the thread",
     [](HWND, DWORD sleeper, std::atomic<LRESULT>*) { PostThreadMessageA(sleeper, WM_USER + 4, 0, 0); },
     WM_USER + 4, 0},
    {"a message sent to its window",
     [](HWND w, DWORD, std::atomic<LRESULT>* answer) { *answer = SendMessageA(w, kDoubled, 21, 0); }, 0, 42},
};

TEST_F(QueueWake, TheUserInterfaceThreadWakesOnceForWhatAnotherThreadQueues) {
  const DWORD self = GetCurrentThreadId();
  for (const Producer& p : kProducers) {
    SCOPED_TRACE(p.what);
    std::atomic<LRESULT> answer{0};
    const unsigned long before = QueueWaitTurns();
    std::thread other([&] {
      std::this_thread::sleep_for(200ms);
      p.act(window, self, &answer);
    });
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0);
    const unsigned long turns = QueueWaitTurns() - before;
    const std::vector<UINT> taken = TakeQueued();  // a sent message runs here
    other.join();
    EXPECT_LE(turns, 1u) << "woken by something else than the producer";
    EXPECT_EQ(taken, p.found ? std::vector<UINT>{p.found} : std::vector<UINT>{});
    EXPECT_EQ(answer.load(), p.answer);
  }
}

TEST_F(QueueWake, GetMessageSleepsUntilAnotherThreadPosts) {
  const DWORD self = GetCurrentThreadId();
  const unsigned long before = QueueWaitTurns();
  std::thread other([self] {
    std::this_thread::sleep_for(200ms);
    PostThreadMessageA(self, WM_USER + 5, 9, 0);
  });
  MSG m{};
  EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), TRUE);
  other.join();
  EXPECT_EQ(m.message, WM_USER + 5);
  EXPECT_EQ(m.wParam, 9u);
  EXPECT_LE(QueueWaitTurns() - before, 1u);
}

TEST_F(QueueWake, WithNothingQueuedTheSleepLastsItsWholeTimeAtOneGo) {
  const unsigned long before = QueueWaitTurns();
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 300, QS_ALLINPUT), WAIT_TIMEOUT);
  EXPECT_EQ(QueueWaitTurns() - before, 1u);
}

TEST_F(QueueWake, AQuitPostedByTheThreadItselfEndsTheSleepBeforeItBegins) {
  PostQuitMessage(3);
  const unsigned long before = QueueWaitTurns();
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0);
  EXPECT_EQ(QueueWaitTurns() - before, 0u);
  MSG m{};
  ASSERT_EQ(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE), TRUE);
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 3u);
}

// A thread without windows sleeps on its queue alone.
TEST_F(QueueWake, AnotherThreadWakesOnceForAPostToIt) {
  std::atomic<DWORD> sleeper{0};
  unsigned long turns = 0;
  DWORD result = 0;
  UINT found = 0;
  std::thread worker([&] {
    MSG m{};
    PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
    const unsigned long before = QueueWaitTurns();
    sleeper = GetCurrentThreadId();
    result = MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
    turns = QueueWaitTurns() - before;
    if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) found = m.message;
  });
  while (sleeper == 0) std::this_thread::sleep_for(10ms);
  std::this_thread::sleep_for(200ms);
  PostThreadMessageA(sleeper, WM_USER + 6, 0, 0);
  worker.join();
  EXPECT_EQ(result, WAIT_OBJECT_0);
  EXPECT_LE(turns, 1u);
  EXPECT_EQ(found, WM_USER + 6);
}

// A drag of the window's frame ends when no move or resize came for a
// while: the sleeping thread wakes to close the run, with no input.
TEST_F(QueueWake, TheEndOfADragOfTheFrameWakesTheSleeper) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = SDL_GetWindowID(GetSdlWindow(window));
  e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
  e.window.data1 = 80;
  e.window.data2 = 70;
  SDL_PushEvent(&e);
  EXPECT_EQ(TakeQueued(), (std::vector<UINT>{WM_ENTERSIZEMOVE, WM_SIZE}));
  // The bound only ends a run that would otherwise sleep for good.
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 60000, QS_ALLINPUT), WAIT_OBJECT_0);
  EXPECT_EQ(TakeQueued(), std::vector<UINT>{WM_EXITSIZEMOVE});
}

}  // namespace
