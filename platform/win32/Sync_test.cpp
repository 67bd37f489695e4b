/*
 * Checks the platform layer's thread, event, critical section and clock functions against Windows
 * behaviour. It covers suspend counts and exit codes, a thread parking itself, suspension of
 * another thread, auto- and manual-reset events with single and multiple waits, re-entrant mutual
 * exclusion, and the time and sleep seams. Worker functions receive a struct of atomics and event
 * handles through the thread parameter and report back through it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/win32/CriticalSection.h"
#include "platform/win32/Event.h"
#include "platform/win32/OsError.h"
#include "platform/win32/Thread.h"
#include "platform/win32/Time.h"

namespace {

// runs is atomic because worker threads increment it while the test reads it; started and proceed
// are created only by tests that need them.
struct Shared {
  std::atomic<int> runs{0};
  HANDLE started = nullptr;
  HANDLE proceed = nullptr;
};

// The return value 42 becomes the thread's exit code.
DWORD CountRun(void* p) {
  auto* s = static_cast<Shared*>(p);
  ++s->runs;
  return 42;
}

TEST(Thread, CreatedSuspendedRunsOnlyAfterResumeAndReportsItsExitCode) {
  Shared s;
  DWORD id = 0;
  HANDLE t = CreateThread(nullptr, 0, CountRun, &s, CREATE_SUSPENDED, &id);
  ASSERT_NE(t, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_EQ(GetThreadId(t), id);
  // Created suspended: the 50 ms wait times out, the body has not run, and the exit code reads
  // STILL_ACTIVE.
  EXPECT_EQ(WaitForSingleObject(t, 50), WAIT_TIMEOUT);
  EXPECT_EQ(s.runs.load(), 0);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  // Two suspensions need two resumes.
  EXPECT_EQ(SuspendThread(t), 1u);
  EXPECT_EQ(ResumeThread(t), 2u);
  EXPECT_EQ(WaitForSingleObject(t, 50), WAIT_TIMEOUT);
  EXPECT_EQ(ResumeThread(t), 1u);
  EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(s.runs.load(), 1);
  ASSERT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, 42u);
  EXPECT_EQ(ResumeThread(t), 0u);  // not suspended
  EXPECT_TRUE(CloseHandle(t));
  // A second close fails with ERROR_INVALID_HANDLE, and waiting on the closed handle returns
  // WAIT_FAILED.
  EXPECT_FALSE(CloseHandle(t));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_FAILED);
}

// A worker that suspends itself when out of work, the way a queue worker
// parks until new work resumes it.
struct Parking {
  std::atomic<int> rounds{0};
  std::atomic<bool> stop{false};
  HANDLE self = nullptr;
  HANDLE parked = nullptr;
};

// Signals parked before suspending itself through GetCurrentThread, so the test can see a round
// finish. The loop checks stop only after being resumed.
DWORD ParkingWorker(void* p) {
  auto* k = static_cast<Parking*>(p);
  while (!k->stop) {
    ++k->rounds;
    SetEvent(k->parked);
    SuspendThread(GetCurrentThread());
  }
  return 7;
}

TEST(Thread, SuspendsItselfUntilResumed) {
  Parking k;
  // Auto-reset, so each wait consumes one signal and the next wait sees only a later round.
  k.parked = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE t = CreateThread(nullptr, 0, ParkingWorker, &k, CREATE_SUSPENDED, nullptr);
  ASSERT_NE(t, nullptr);
  ResumeThread(t);
  ASSERT_EQ(WaitForSingleObject(k.parked, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(k.rounds.load(), 1);
  Sleep(30);
  EXPECT_EQ(k.rounds.load(), 1);  // still parked
  // The worker may not have reached its suspension yet: resume until it
  // reports the next round.
  while (WaitForSingleObject(k.parked, 10) != WAIT_OBJECT_0) ResumeThread(t);
  EXPECT_EQ(k.rounds.load(), 2);
  // Setting stop and then resuming until the thread ends lets the loop see the flag; the worker
  // then returns 7.
  k.stop = true;
  while (WaitForSingleObject(t, 10) != WAIT_OBJECT_0) ResumeThread(t);
  DWORD code = 0;
  GetExitCodeThread(t, &code);
  EXPECT_EQ(code, 7u);
  CloseHandle(t);
  CloseHandle(k.parked);
}

// Polls proceed with a zero timeout after each 1 ms sleep, so it returns only once proceed is set
// and it gets to run again.
DWORD SleepyWorker(void* p) {
  auto* s = static_cast<Shared*>(p);
  for (;;) {
    ++s->runs;
    SetEvent(s->started);
    Sleep(1);
    if (WaitForSingleObject(s->proceed, 0) == WAIT_OBJECT_0) return 0;
  }
}

TEST(Thread, AnotherThreadStopsAtItsNextSleep) {
  Shared s;
  s.started = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  s.proceed = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE t = CreateThread(nullptr, 0, SleepyWorker, &s, 0, nullptr);
  ASSERT_EQ(WaitForSingleObject(s.started, INFINITE), WAIT_OBJECT_0);
  // Returns the previous suspend count, 0. The worker stops at its next Sleep rather than at once,
  // so the 20 ms pause lets it get there.
  EXPECT_EQ(SuspendThread(t), 0u);
  Sleep(20);  // let it reach a suspension point
  int frozen = s.runs.load();
  Sleep(50);
  // Allows one more counted round after the snapshot, for a round already under way.
  EXPECT_LE(s.runs.load(), frozen + 1);
  SetEvent(s.proceed);
  // proceed is set, but the suspended worker cannot exit; one resume (returning 1) lets it see
  // proceed and return.
  EXPECT_EQ(WaitForSingleObject(t, 50), WAIT_TIMEOUT);
  EXPECT_EQ(ResumeThread(t), 1u);
  EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
  CloseHandle(t);
  CloseHandle(s.started);
  CloseHandle(s.proceed);
}

TEST(Event, AutoResetReleasesOneWaitManualResetStays) {
  // autoEv starts signalled, manual starts unsignalled.
  HANDLE autoEv = CreateEventA(nullptr, FALSE, TRUE, nullptr);
  HANDLE manual = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(autoEv, nullptr);
  ASSERT_NE(manual, nullptr);
  EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
  SetEvent(manual);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  ResetEvent(manual);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);

  HANDLE both[2] = {autoEv, manual};
  SetEvent(manual);
  // Wait-any returns WAIT_OBJECT_0 plus the index of the signalled handle, here 1. Wait-all needs
  // both and times out while autoEv is unsignalled.
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_TIMEOUT);
  SetEvent(autoEv);
  // Wait-all succeeds once both are set, and it resets the auto-reset event.
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_TIMEOUT);  // taken by the wait-all
  // A count of zero fails, and this layer returns null for a named event.
  EXPECT_EQ(WaitForMultipleObjects(0, both, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(CreateEventA(nullptr, FALSE, FALSE, "named"), nullptr);
  CloseHandle(autoEv);
  CloseHandle(manual);
  EXPECT_FALSE(SetEvent(autoEv));
}

struct Counter {
  CRITICAL_SECTION cs;
  long value = 0;
};

DWORD AddMany(void* p) {
  auto* c = static_cast<Counter*>(p);
  // The read and the write of value are separate statements, so without exclusion threads would
  // lose increments and fall short of 4 * 20000 = 80000.
  for (int i = 0; i < 20000; ++i) {
    EnterCriticalSection(&c->cs);
    EnterCriticalSection(&c->cs);  // re-entrant
    long v = c->value;
    c->value = v + 1;
    LeaveCriticalSection(&c->cs);
    LeaveCriticalSection(&c->cs);
  }
  return 0;
}

TEST(CriticalSection, IsReentrantAndExcludesOtherThreads) {
  Counter c;
  InitializeCriticalSection(&c.cs);
  HANDLE threads[4];
  for (HANDLE& t : threads) t = CreateThread(nullptr, 0, AddMany, &c, 0, nullptr);
  EXPECT_EQ(WaitForMultipleObjects(4, threads, TRUE, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(c.value, 80000);
  for (HANDLE t : threads) CloseHandle(t);
  {
    CriticalSectionLock hold(c.cs);
    // The explicit Leave balances only the TryEnter; the enclosing CriticalSectionLock still holds
    // the section.
    EXPECT_TRUE(TryEnterCriticalSection(&c.cs));  // the owner may enter again
    LeaveCriticalSection(&c.cs);
  }
  DeleteCriticalSection(&c.cs);
}

DWORD g_fakeNow = 0;
DWORD FakeClock() { return g_fakeNow; }
std::vector<DWORD> g_sleeps;
void RecordSleep(DWORD ms) { g_sleeps.push_back(ms); }

TEST(Time, SeamsReplaceTheClockAndSleep) {
  // 0xFFFFFFF0 + 0x20 overflows 32 bits to 0x10, and the seam hands back the wrapped value as is.
  g_fakeNow = 0xFFFFFFF0u;
  SetTimeSource(FakeClock);
  EXPECT_EQ(timeGetTime(), 0xFFFFFFF0u);
  g_fakeNow += 0x20;  // wraps
  EXPECT_EQ(timeGetTime(), 0x10u);
  // Null restores the real clock; unsigned subtraction keeps the elapsed time correct across a
  // wrap.
  SetTimeSource(nullptr);
  DWORD a = timeGetTime();
  Sleep(20);
  EXPECT_GE(timeGetTime() - a, 20u);
  SetSleepHook(RecordSleep);
  Sleep(50);
  SetSleepHook(nullptr);
  // Only the hooked Sleep(50) is recorded; the earlier Sleep(20) ran before the hook was set.
  ASSERT_EQ(g_sleeps.size(), 1u);
  EXPECT_EQ(g_sleeps[0], 50u);
  LARGE_INTEGER f, c1, c2;
  ASSERT_TRUE(QueryPerformanceFrequency(&f));
  ASSERT_TRUE(QueryPerformanceCounter(&c1));
  Sleep(2);
  ASSERT_TRUE(QueryPerformanceCounter(&c2));
  // f counts per second, so f / 1000 is one millisecond; a 2 ms sleep must advance the counter at
  // least that far.
  EXPECT_GE(c2.QuadPart - c1.QuadPart, f.QuadPart / 1000);
}

}  // namespace
