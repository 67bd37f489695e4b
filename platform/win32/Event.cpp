/*
 * Implements events as KernelObjects whose signalled flag is changed under the shared wait lock.
 * CreateEventA opens a handle to a new EventObject. SetEvent and ResetEvent go through
 * ChangeEvent, which looks up the handle, sets or clears the flag and, when setting, wakes every
 * waiter on the shared condition.
 */
#include "platform/win32/Event.h"

#include <new>

#include "platform/win32/KernelObject.h"
#include "platform/win32/OsError.h"

namespace {
using namespace win32_internal;

class EventObject : public KernelObject {
 public:
  EventObject(bool manualReset, bool signaled) : m_manualReset(manualReset), m_signaled(signaled) {}
  bool IsSignaled() const override { return m_signaled; }
  // Called after a wait succeeds: an auto-reset event gives up its signal, while a manual-reset
  // one keeps it.
  void Consume() override {
    if (!m_manualReset) m_signaled = false;
  }
  void Set(bool on) { m_signaled = on; }

 private:
  bool m_manualReset;
  bool m_signaled;
};

BOOL ChangeEvent(HANDLE h, bool on) {
  KernelObject* obj = ReferenceHandle(h);
  if (!obj) return FALSE;
  auto* ev = dynamic_cast<EventObject*>(obj);
  if (ev) {
    {
      std::lock_guard<std::mutex> g(WaitLock());
      ev->Set(on);
    }
    // Notified after the lock is released; a reset wakes no one, since it cannot make any waiter
    // ready.
    if (on) WaitCondition().notify_all();
  } else {
    SetLastError(ERROR_INVALID_HANDLE);
  }
  // Drops the reference that ReferenceHandle took, for events and other objects alike.
  obj->Release();
  return ev ? TRUE : FALSE;
}
}  // namespace

HANDLE CreateEventA(SECURITY_ATTRIBUTES*, BOOL manualReset, BOOL initialState, const char* name) {
  if (name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* ev = new (std::nothrow) EventObject(manualReset != FALSE, initialState != FALSE);
  if (!ev) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return OpenHandle(ev);
}

BOOL SetEvent(HANDLE event) { return ChangeEvent(event, true); }
BOOL ResetEvent(HANDLE event) { return ChangeEvent(event, false); }
