// Print jobs run one after another on one worker thread, so that the main
// thread keeps drawing while a sheet prints. Failed jobs come back to the
// main thread as error records.
#pragma once

#include "framework/VlxArray.h"
#include "framework/VlxPrinter.h"
#include "platform/win32/CriticalSection.h"
#include "platform/win32/ResultCodes.h"

class VlxPrinterQueue {
 public:
  // A print job. The queue runs the copy made by CreateQueuedCopy.
  class Task {
   public:
    virtual ~Task() = default;
    // The job's name; IsTaskQueued compares it without regard to case.
    virtual const char* GetName() = 0;
    // The whole job, on the worker thread; a negative result marks it failed.
    virtual HRESULT Execute() = 0;
    // A new heap object that does this job on `printer`; the queue owns it.
    virtual Task* CreateQueuedCopy(VlxPrinter::Printer* printer) = 0;
    // The Direct3D device was lost or reset (main thread). Results unused.
    virtual HRESULT OnLostDevice() { return S_OK; }
    virtual HRESULT OnResetDevice() { return S_OK; }
  };

  // A failed job: the queued copy (owned by the record) and what Execute returned.
  class Error {
   public:
    Error(Task* task, HRESULT result) : m_task(task), m_result(result) {}
    Task* GetTask() { return m_task; }
    HRESULT GetResult() const { return m_result; }
    // Deletes the task (nothing when already done).
    void ReleaseTask() {
      delete m_task;
      m_task = nullptr;
    }

   private:
    Task* m_task;
    HRESULT m_result;
  };

  // Starts the worker, which waits for the first task. Check IsRunning:
  // when no thread could be started, AddTask refuses tasks.
  VlxPrinterQueue();
  // Stops the worker after the task it runs, if any. Call WaitUntilEmpty
  // first: tasks still queued and error records not popped are not freed.
  ~VlxPrinterQueue();
  VlxPrinterQueue(const VlxPrinterQueue&) = delete;
  VlxPrinterQueue& operator=(const VlxPrinterQueue&) = delete;

  bool IsRunning() const { return m_thread != nullptr; }

  // Queues task->CreateQueuedCopy(printer) (made on the caller's thread,
  // outside the lock) and wakes the worker. The caller keeps `task`.
  // 0; E_OUTOFMEMORY when no copy was made; E_FAIL without a worker.
  HRESULT AddTask(Task* task, VlxPrinter::Printer* printer);

  // Queued tasks, the running one included.
  int GetTaskCount();
  // 1 when a queued task (the running one included) has that name,
  // compared without regard to case; else 0.
  int IsTaskQueued(const char* name);

  int HasErrors();
  // The oldest error record, now the caller's (delete it), or null when none.
  Error* PopError();

  // Returns once no task is queued, testing every 100 ms. 0.
  HRESULT WaitUntilEmpty();

  // Passes the device loss and reset to every queued task, in queue order. 0.
  HRESULT OnLostDevice();
  HRESULT OnResetDevice();

 private:
  static DWORD ThreadProc(void* self);
  void Run();

  HANDLE m_thread = nullptr;
  DWORD m_threadId = 0;
  HANDLE m_wake = nullptr;  // auto-reset: set after each append and by the stop request
  bool m_stop = false;
  VlxArray<Task*> m_tasks;
  VlxArray<Error*> m_errors;
  CRITICAL_SECTION m_lock;
};
