// Threads that can start suspended and be suspended and resumed.
#pragma once

#include "platform/win32/Handle.h"

using LPTHREAD_START_ROUTINE = DWORD (*)(void* parameter);

constexpr DWORD CREATE_SUSPENDED = 0x4;
constexpr DWORD STILL_ACTIVE = 259;
constexpr DWORD MAXIMUM_SUSPEND_COUNT = 127;

// Starts routine(parameter) on a new thread; with CREATE_SUSPENDED it
// waits until ResumeThread brings its suspend count to 0. Stores the id
// in *threadId when given. Null when no thread can be started
// (GetLastError tells why). The thread runs on after CloseHandle; its
// handle is signalled when routine returns.
HANDLE CreateThread(SECURITY_ATTRIBUTES* attributes, std::size_t stackSize, LPTHREAD_START_ROUTINE routine,
                    void* parameter, DWORD creationFlags, DWORD* threadId);

// Increments the suspend count and returns the previous one ((DWORD)-1 on
// failure). A thread that suspends itself stops at once; another thread
// stops at its next Sleep or wait (never inside a lock or the allocator).
// Only threads started by CreateThread can be suspended.
DWORD SuspendThread(HANDLE thread);
// Decrements the suspend count (when above 0) and returns the previous one;
// the thread continues when it reaches 0.
DWORD ResumeThread(HANDLE thread);

// STILL_ACTIVE while the thread runs, else routine's result.
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);

// A pseudo-handle meaning "the calling thread"; needs no CloseHandle.
HANDLE GetCurrentThread();
// A process-unique id of the calling thread (never 0).
DWORD GetCurrentThreadId();
DWORD GetThreadId(HANDLE thread);
