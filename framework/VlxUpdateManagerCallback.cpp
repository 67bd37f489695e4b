/*
 * Holds the update status and a locked FIFO of results shared by the worker and the main thread;
 * SetStatus and PushResult run on any thread, and only a push into an empty queue calls
 * OnResultWaiting.
 */
#include "framework/VlxUpdateManagerCallback.h"

// The status is stored before its result is queued.
void VlxUpdateManagerCallback::SetStatus(std::int32_t status) {
  m_status.store(status);
  PushResult(BackTaskParameters{kStatusChanged});
}

void VlxUpdateManagerCallback::PushResult(const BackTaskParameters& result) {
  bool first;
  {
    CriticalSectionLock lock(m_lock);
    first = m_results.empty();
    m_results.push_back(result);
  }
  // While the queue holds results, frames keep coming until it is empty.
  if (first) OnResultWaiting();
}

int VlxUpdateManagerCallback::HasResults() {
  CriticalSectionLock lock(m_lock);
  return m_results.empty() ? 0 : 1;
}

int VlxUpdateManagerCallback::PopResult(BackTaskParameters* result) {
  CriticalSectionLock lock(m_lock);
  if (m_results.empty()) return 0;
  *result = m_results.front();
  m_results.pop_front();
  return 1;
}
