/*
 * Runs thread routines on detached std::threads and gives each one a kernel-object handle that
 * waiters see as signalled once the routine returns. Each ThreadObject is shared by its handle and
 * by its running thread, which holds one reference and drops it as its last act. The suspend
 * count, exit code and finished flag are read and written under WaitLock, and changes that can
 * release a waiter are announced on WaitCondition. A suspended thread waits there until its count
 * is 0, either before its routine starts or at a SuspensionPoint, which Sleep and the wait
 * functions call.
 */
#include "platform/win32/Thread.h"

#include "platform/win32/ExceptionFilter.h"

#include <atomic>
#include <new>
#include <system_error>
#include <thread>

#include "platform/win32/KernelObject.h"
#include "platform/win32/OsError.h"
#include "platform/win32/ThreadState.h"

namespace {
using namespace win32_internal;

// Shared by CreateThread's threads and by the ids GetCurrentThreadId hands to other threads, so
// two threads never get the same id; it starts at 1 so that 0 can mean unassigned.
std::atomic<DWORD> g_nextThreadId{1};
thread_local DWORD t_threadId = 0;

class ThreadObject;
// Set only while Run executes on this thread; null on threads that CreateThread did not start.
thread_local ThreadObject* t_self = nullptr;

// Guarded by WaitLock().
class ThreadObject : public KernelObject {
 public:
  ThreadObject(LPTHREAD_START_ROUTINE routine, void* parameter, DWORD suspendCount)
      : m_routine(routine), m_parameter(parameter), m_suspendCount(suspendCount), m_id(g_nextThreadId++) {}

  bool IsSignaled() const override { return m_finished; }

  void Run() {
    t_threadId = m_id;
    t_self = this;
    // A fault on this thread is reported even when its stack is exhausted.
    InstallThreadSignalStack();
    // A CREATE_SUSPENDED thread stops here before its routine runs; a ResumeThread that takes the
    // count from 1 to 0 releases it.
    WaitWhileSuspended();
    DWORD code = m_routine(m_parameter);
    {
      std::lock_guard<std::mutex> g(WaitLock());
      m_exitCode = code;
      m_finished = true;
    }
    WaitCondition().notify_all();
    // Cleared before the release because the release may free the object.
    t_self = nullptr;
    Release();  // the running thread's own reference
  }

  void WaitWhileSuspended() {
    std::unique_lock<std::mutex> lock(WaitLock());
    WaitCondition().wait(lock, [this] { return m_suspendCount == 0; });
  }

  LPTHREAD_START_ROUTINE m_routine;
  void* m_parameter;
  DWORD m_suspendCount;
  DWORD m_id;
  DWORD m_exitCode = STILL_ACTIVE;
  bool m_finished = false;
};

ThreadObject* ReferenceThread(HANDLE h) {
  KernelObject* obj = ReferenceHandle(h);
  if (!obj) return nullptr;
  auto* t = dynamic_cast<ThreadObject*>(obj);
  if (!t) {
    obj->Release();
    SetLastError(ERROR_INVALID_HANDLE);
  }
  return t;
}
}  // namespace

namespace win32_internal {
KernelObject* CurrentThreadObject() {
  if (t_self) t_self->AddRef();
  return t_self;
}

void SuspensionPoint() {
  if (t_self) t_self->WaitWhileSuspended();
}
}  // namespace win32_internal

HANDLE CreateThread(SECURITY_ATTRIBUTES*, std::size_t, LPTHREAD_START_ROUTINE routine, void* parameter,
                    DWORD creationFlags, DWORD* threadId) {
  if (!routine) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* t = new (std::nothrow) ThreadObject(routine, parameter, (creationFlags & CREATE_SUSPENDED) ? 1 : 0);
  if (!t) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  t->AddRef();  // for the running thread
  HANDLE h = OpenHandle(t);
  try {
    std::thread([t] { t->Run(); }).detach();  // Run installs the signal stack
  } catch (const std::system_error&) {
    // The thread never started, so the reference taken for it is dropped here before the handle is
    // closed.
    t->Release();
    CloseHandle(h);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (threadId) *threadId = t->m_id;
  return h;
}

DWORD SuspendThread(HANDLE thread) {
  ThreadObject* t = ReferenceThread(thread);
  if (!t) return static_cast<DWORD>(-1);
  DWORD previous;
  {
    std::lock_guard<std::mutex> g(WaitLock());
    previous = t->m_suspendCount;
    // A finished thread's count is left unchanged, but the call still returns the previous count.
    if (previous < MAXIMUM_SUSPEND_COUNT && !t->m_finished) ++t->m_suspendCount;
  }
  bool self = t == t_self;
  t->Release();
  if (previous >= MAXIMUM_SUSPEND_COUNT) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return static_cast<DWORD>(-1);
  }
  // Called after the lock is released, because WaitWhileSuspended takes the same non-recursive
  // mutex.
  if (self) SuspensionPoint();
  return previous;
}

DWORD ResumeThread(HANDLE thread) {
  ThreadObject* t = ReferenceThread(thread);
  if (!t) return static_cast<DWORD>(-1);
  DWORD previous;
  {
    std::lock_guard<std::mutex> g(WaitLock());
    previous = t->m_suspendCount;
    if (previous > 0) --t->m_suspendCount;
  }
  // The condition is shared, so every waiter wakes and rechecks its own predicate.
  WaitCondition().notify_all();
  t->Release();
  return previous;
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode) {
  if (!exitCode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ThreadObject* t = ReferenceThread(thread);
  if (!t) return FALSE;
  {
    std::lock_guard<std::mutex> g(WaitLock());
    *exitCode = t->m_exitCode;
  }
  t->Release();
  return TRUE;
}

HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-2)); }

DWORD GetCurrentThreadId() {
  // Threads that CreateThread did not start get an id lazily, on their first call.
  if (t_threadId == 0) t_threadId = g_nextThreadId++;
  return t_threadId;
}

DWORD GetThreadId(HANDLE thread) {
  ThreadObject* t = ReferenceThread(thread);
  if (!t) return 0;
  DWORD id = t->m_id;
  t->Release();
  return id;
}
