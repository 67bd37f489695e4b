// The multimedia timer, tick counts, the high-resolution counter and Sleep.
#pragma once

#include "platform/win32/BaseTypes.h"

// Milliseconds since an arbitrary start, wrapping at 2^32 like the
// multimedia timer; callers take unsigned differences.
DWORD timeGetTime();
DWORD GetTickCount();
// Accepted for code written against the multimedia timer; the steady clock
// already has millisecond resolution. Both return 0 (TIMERR_NOERROR).
UINT timeBeginPeriod(UINT periodMs);
UINT timeEndPeriod(UINT periodMs);

union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
};
// Nanosecond counter; the frequency is 10^9. Both always succeed.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);

// Suspends the calling thread for at least ms milliseconds; 0 yields.
// A thread that another thread asked to suspend stops here (see Thread.h).
void Sleep(DWORD ms);

// Test seams. A time source replaces the clock behind timeGetTime and
// GetTickCount; a sleep hook receives every Sleep instead of sleeping.
// Null restores the real one. Each returns the previous value.
using TimeSourceFn = DWORD (*)();
using SleepHookFn = void (*)(DWORD ms);
TimeSourceFn SetTimeSource(TimeSourceFn source);
SleepHookFn SetSleepHook(SleepHookFn hook);
