/*
 * Maps HANDLE values to reference-counted kernel objects and implements closing and waiting on
 * them. OpenHandle files an object under a fresh value, ReferenceHandle looks a value up and adds
 * a reference, and CloseHandle removes the entry and drops the table's reference. Waits first take
 * a reference on every handle, then sleep on the shared WaitLock and WaitCondition until the
 * objects are ready. They consume what the wait takes and release their references afterwards. The
 * table and the wait primitives are allocated once and never freed.
 */
#include "platform/win32/KernelObject.h"

#include <chrono>
#include <unordered_map>
#include <vector>

#include "platform/win32/Handle.h"
#include "platform/win32/OsError.h"
#include "platform/win32/Thread.h"
#include "platform/win32/ThreadState.h"

namespace win32_internal {

std::mutex& WaitLock() {
  static auto* lock = new std::mutex;
  return *lock;
}

std::condition_variable& WaitCondition() {
  static auto* cond = new std::condition_variable;
  return *cond;
}

namespace {
struct HandleTable {
  std::mutex lock;
  std::unordered_map<std::uintptr_t, KernelObject*> objects;
  // Values start here and advance by 4, so the first two handles are 0x1000 and 0x1004.
  std::uintptr_t next = 0x1000;
};

HandleTable& Table() {
  static auto* table = new HandleTable;
  return *table;
}
}  // namespace

HANDLE OpenHandle(KernelObject* obj) {
  HandleTable& t = Table();
  std::lock_guard<std::mutex> g(t.lock);
  std::uintptr_t value = t.next;
  t.next += 4;
  t.objects[value] = obj;
  return reinterpret_cast<HANDLE>(value);
}

KernelObject* ReferenceHandle(HANDLE h) {
  // The current-thread pseudo-handle is never in the table, so it is resolved before any lookup.
  if (h == GetCurrentThread()) {
    KernelObject* self = CurrentThreadObject();
    if (self) return self;
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HandleTable& t = Table();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(h));
  if (it == t.objects.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // The reference is added under the table lock, so a CloseHandle racing with this call cannot
  // delete the object between the find and the AddRef.
  it->second->AddRef();
  return it->second;
}

}  // namespace win32_internal

using namespace win32_internal;

BOOL CloseHandle(HANDLE h) {
  KernelObject* obj = nullptr;
  {
    HandleTable& t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(h));
    if (it == t.objects.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    obj = it->second;
    t.objects.erase(it);
  }
  // Released outside the lock because this may delete the object; waiters holding their own
  // references keep it alive until they finish.
  obj->Release();
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE h, DWORD ms) { return WaitForMultipleObjects(1, &h, FALSE, ms); }

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<KernelObject*> objs;
  objs.reserve(count);
  for (DWORD i = 0; i < count; ++i) {
    KernelObject* o = ReferenceHandle(handles[i]);
    // On a bad handle, the references already taken are dropped and the error set by
    // ReferenceHandle stands.
    if (!o) {
      for (KernelObject* k : objs) k->Release();
      return WAIT_FAILED;
    }
    objs.push_back(o);
  }
  SuspensionPoint();
  DWORD result = WAIT_TIMEOUT;
  {
    std::unique_lock<std::mutex> lock(WaitLock());
    // With waitAll, nothing is consumed until every object is signaled. Otherwise the lowest
    // signaled index wins: if handles 2 and 3 of 4 are both signaled, only 2 is consumed and
    // WAIT_OBJECT_0 + 2 is returned.
    auto ready = [&]() -> bool {
      if (waitAll) {
        for (KernelObject* o : objs)
          if (!o->IsSignaled()) return false;
        for (KernelObject* o : objs) o->Consume();
        result = WAIT_OBJECT_0;
        return true;
      }
      for (DWORD i = 0; i < count; ++i) {
        if (objs[i]->IsSignaled()) {
          objs[i]->Consume();
          result = WAIT_OBJECT_0 + i;
          return true;
        }
      }
      return false;
    };
    if (ms == INFINITE) {
      WaitCondition().wait(lock, ready);
    } else {
      // If the time runs out with the predicate still false, result keeps WAIT_TIMEOUT. With ms 0
      // the predicate is checked once.
      WaitCondition().wait_for(lock, std::chrono::milliseconds(ms), ready);
    }
  }
  for (KernelObject* o : objs) o->Release();
  SuspensionPoint();
  return result;
}
