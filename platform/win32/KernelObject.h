// Internal to the platform layer: the objects behind HANDLE values and the
// one lock and condition that every wait uses. A single process-wide
// condition keeps waits on several objects simple; waits are rare.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "platform/win32/BaseTypes.h"

namespace win32_internal {

class KernelObject {
 public:
  virtual ~KernelObject() = default;
  // Both are called with WaitLock() held.
  virtual bool IsSignaled() const = 0;
  // Takes what a successful wait takes (an auto-reset event's signal).
  virtual void Consume() {}

  void AddRef() { ++m_refs; }
  void Release() {
    if (--m_refs == 0) delete this;
  }

 private:
  std::atomic<int> m_refs{1};
};

// Never destroyed, so threads still waiting at process exit stay valid.
std::mutex& WaitLock();
std::condition_variable& WaitCondition();

// Gives obj (whose reference passes to the handle) a new handle value.
// Values are never reused, so a stale handle cannot reach a new object.
HANDLE OpenHandle(KernelObject* obj);
// The object of h with one more reference, or null (ERROR_INVALID_HANDLE
// set) when h is not open. Resolves the current-thread pseudo-handle.
KernelObject* ReferenceHandle(HANDLE h);

}  // namespace win32_internal
