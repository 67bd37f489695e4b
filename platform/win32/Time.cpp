/*
 * Reads the steady clock for millisecond ticks and a nanosecond counter, unless a test has swapped
 * in a time source or a sleep hook through the atomics below.
 */
#include "platform/win32/Time.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/win32/ThreadState.h"

namespace {
std::atomic<TimeSourceFn> g_timeSource{nullptr};
std::atomic<SleepHookFn> g_sleepHook{nullptr};

DWORD SteadyMilliseconds() {
  using namespace std::chrono;
  auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  // Goes through uint64 so that the count wraps modulo 2^32; for example, 4294967396 ms reads as
  // 100.
  return static_cast<DWORD>(static_cast<std::uint64_t>(ms));
}
}  // namespace

DWORD timeGetTime() {
  TimeSourceFn source = g_timeSource.load();
  return source ? source() : SteadyMilliseconds();
}

DWORD GetTickCount() { return timeGetTime(); }

UINT timeBeginPeriod(UINT) { return 0; }
UINT timeEndPeriod(UINT) { return 0; }

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  if (!count) return FALSE;
  using namespace std::chrono;
  count->QuadPart = duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (!frequency) return FALSE;
  frequency->QuadPart = 1000000000;
  return TRUE;
}

void Sleep(DWORD ms) {
  // Suspension is checked both before and after the sleep; when a hook is set, only before.
  win32_internal::SuspensionPoint();
  if (SleepHookFn hook = g_sleepHook.load()) {
    hook(ms);
    return;
  }
  if (ms == 0) {
    std::this_thread::yield();
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  win32_internal::SuspensionPoint();
}

TimeSourceFn SetTimeSource(TimeSourceFn source) { return g_timeSource.exchange(source); }
SleepHookFn SetSleepHook(SleepHookFn hook) { return g_sleepHook.exchange(hook); }
