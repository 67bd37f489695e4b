/*
 * Runs print tasks one at a time on a single worker thread. AddTask stores a copy made by the
 * caller and sets the auto-reset m_wake event. Run peeks at the head under m_lock, executes it
 * with the lock released, then removes it and either deletes it or wraps it in an Error on
 * m_errors. Because the running task stays at index 0 until it finishes, counts, name tests and
 * device passes include it. The destructor sets m_stop and wakes the worker, which leaves at its
 * next loop test.
 */
#include "framework/VlxPrinterQueue.h"

#include <strings.h>

#include <new>

#include "platform/win32/Event.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Thread.h"
#include "platform/win32/Time.h"

VlxPrinterQueue::VlxPrinterQueue() {
  InitializeCriticalSection(&m_lock);
  // Auto-reset and initially clear: one SetEvent releases one wait, and a set that nobody consumed
  // carries over to the next wait.
  m_wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  // Without the event no worker starts, so m_thread stays null and AddTask returns E_FAIL.
  if (m_wake != nullptr)
    m_thread = CreateThread(nullptr, 0, &VlxPrinterQueue::ThreadProc, this, 0, &m_threadId);
}

VlxPrinterQueue::~VlxPrinterQueue() {
  if (m_thread != nullptr) {
    {
      CriticalSectionLock lock(m_lock);
      // Written under the lock Run reads it with, and before the event is set, so the woken worker
      // sees it.
      m_stop = true;
    }
    SetEvent(m_wake);
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
  }
  if (m_wake != nullptr) CloseHandle(m_wake);
  DeleteCriticalSection(&m_lock);
}

DWORD VlxPrinterQueue::ThreadProc(void* self) {
  static_cast<VlxPrinterQueue*>(self)->Run();
  return 0;
}

void VlxPrinterQueue::Run() {
  for (;;) {
    Task* task = nullptr;
    {
      CriticalSectionLock lock(m_lock);
      if (m_stop) return;
      // Only a peek: removal waits until Execute returns, so the running task stays visible to
      // GetTaskCount and IsTaskQueued.
      if (m_tasks.GetCount() > 0) task = m_tasks[0];
    }
    if (task == nullptr) {
      // The event stays set from an append made after the test above, so
      // the wait cannot miss it; the list is tested again after waking.
      WaitForSingleObject(m_wake, INFINITE);
      continue;
    }
    // Runs outside the lock, so AddTask and the queries are not blocked for the whole job.
    const HRESULT result = task->Execute();
    Error* error = nullptr;
    // FAILED means a negative result, so S_FALSE and other positive results count as success and
    // the copy is deleted.
    if (FAILED(result)) error = new (std::nothrow) Error(task, result);
    {
      CriticalSectionLock lock(m_lock);
      m_tasks.RemoveAt(0);
      if (error != nullptr) m_errors.Add(error);
    }
    // A failed task whose record could not be made is dropped with it.
    if (error == nullptr) delete task;
  }
}

HRESULT VlxPrinterQueue::AddTask(Task* task, VlxPrinter::Printer* printer) {
  if (m_thread == nullptr) return E_FAIL;
  if (task == nullptr) return E_POINTER;
  Task* copy = task->CreateQueuedCopy(printer);
  if (copy == nullptr) return E_OUTOFMEMORY;
  {
    CriticalSectionLock lock(m_lock);
    m_tasks.Add(copy);
  }
  SetEvent(m_wake);
  return S_OK;
}

int VlxPrinterQueue::GetTaskCount() {
  CriticalSectionLock lock(m_lock);
  return static_cast<int>(m_tasks.GetCount());
}

int VlxPrinterQueue::IsTaskQueued(const char* name) {
  if (name == nullptr) return 0;
  CriticalSectionLock lock(m_lock);
  for (std::uint32_t i = 0; i < m_tasks.GetCount(); ++i) {
    const char* queued = m_tasks[i]->GetName();
    if (queued != nullptr && strcasecmp(queued, name) == 0) return 1;
  }
  return 0;
}

int VlxPrinterQueue::HasErrors() {
  CriticalSectionLock lock(m_lock);
  return m_errors.GetCount() > 0 ? 1 : 0;
}

VlxPrinterQueue::Error* VlxPrinterQueue::PopError() {
  CriticalSectionLock lock(m_lock);
  if (m_errors.GetCount() == 0) return nullptr;
  return m_errors.RemoveAt(0);
}

HRESULT VlxPrinterQueue::WaitUntilEmpty() {
  while (GetTaskCount() != 0) Sleep(100);
  return S_OK;
}

HRESULT VlxPrinterQueue::OnLostDevice() {
  CriticalSectionLock lock(m_lock);
  for (std::uint32_t i = 0; i < m_tasks.GetCount(); ++i) m_tasks[i]->OnLostDevice();
  return S_OK;
}

HRESULT VlxPrinterQueue::OnResetDevice() {
  CriticalSectionLock lock(m_lock);
  for (std::uint32_t i = 0; i < m_tasks.GetCount(); ++i) m_tasks[i]->OnResetDevice();
  return S_OK;
}
