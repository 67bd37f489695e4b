/*
 * Runs the update work on one worker thread, fed by a locked FIFO of tasks and woken by an
 * auto-reset event. The main thread configures the manager, starts the worker and queues tasks.
 * The worker takes each task, builds a fresh network exchange for it and reports through the
 * callback's status and result queue. Network code calls back into the manager on the worker
 * thread to hand over the version list, the countdown delay, progress and target paths. StopWorker
 * ends it all by raising the ending and cancel flags, queueing the end task and joining the
 * thread.
 */
#include "framework/VlxUpdateManager.h"

#include <cstdio>
#include <cstring>

#include "framework/VlxErrorLog.h"
#include "framework/VlxNetFeedback.h"
#include "framework/VlxStringTable.h"
#include "framework/XmlElementRef.h"
#include "platform/win32/Event.h"
#include "platform/win32/Thread.h"
#include "platform/win32/Time.h"

namespace {

// Truncates to size - 1 bytes plus the terminator; a null text gives an empty string.
void CopyText(char* out, std::size_t size, const char* text) { std::snprintf(out, size, "%s", text ? text : ""); }

}  // namespace

// Auto-reset and initially unsignalled: each SetEvent releases one wait, and a SetEvent with no
// waiter stays set until the next Nap, so a wake is not lost.
VlxUpdateManager::VlxUpdateManager() { m_wake = CreateEventA(nullptr, FALSE, FALSE, nullptr); }

VlxUpdateManager::~VlxUpdateManager() {
  StopWorker();
  if (m_wake) CloseHandle(m_wake);
}

// Order matters: m_ending makes Nap return at once and IsCancelled report 1, m_cancel aborts a
// running download, and the end task is queued behind any others; only then is the thread joined.
// With no thread it returns at once, so a second Shutdown does nothing.
void VlxUpdateManager::StopWorker() {
  if (!m_thread) return;
  m_ending = true;
  m_cancel = 1;
  PushTask(TaskParameters{kEndWorker, nullptr});
  WaitForSingleObject(m_thread, INFINITE);
  CloseHandle(m_thread);
  m_thread = nullptr;
}

HRESULT VlxUpdateManager::Shutdown() {
  StopWorker();
  return S_OK;
}

// Ids other than 1 and 2 are ignored; the pointers are stored, not owned.
void VlxUpdateManager::SetParam(int id, void* pointer) {
  if (id == kParamNetManager) m_net = static_cast<VlxNetManager*>(pointer);
  if (id == kParamFileManager) m_files = static_cast<VlxBaseFileManager*>(pointer);
}

HRESULT VlxUpdateManager::Init() { return m_net ? S_OK : E_FAIL; }

// Wakes the worker so that a change such as 2 to 1 queues the check without waiting out the
// 3-second nap.
void VlxUpdateManager::SetUpdateType(std::int32_t type) {
  m_updateType = type;
  if (m_wake) SetEvent(m_wake);
}

// The language is read here on the calling thread and copied under the lock, because RunTask reads
// m_language on the worker.
HRESULT VlxUpdateManager::StartThread() {
  if (!m_net || !m_app || m_thread || !m_wake) return E_FAIL;
  {
    char language[VlxStringTable::kTextSize] = {};
    if (const VlxStringTable* table = GetStringTable()) table->GetCurrentLanguageName(language);
    CriticalSectionLock lock(m_lock);
    CopyText(m_language, sizeof(m_language), language);
  }
  DWORD id = 0;
  // The worker gets this object, so it must live until the join in StopWorker.
  m_thread = CreateThread(nullptr, 0, &VlxUpdateManager::WorkerEntry, this, 0, &id);
  return m_thread ? S_OK : E_FAIL;
}

void VlxUpdateManager::PushTask(const TaskParameters& task) {
  {
    CriticalSectionLock lock(m_lock);
    // Only a download still waiting in the queue blocks a new one; a download the worker has
    // already taken does not.
    if (task.kind == kDownload) {
      for (const TaskParameters& t : m_tasks) {
        if (t.kind == kDownload) return;
      }
    }
    m_tasks.push_back(task);
  }
  if (m_wake) SetEvent(m_wake);
}

// Oldest task first; false on an empty queue.
bool VlxUpdateManager::TakeTask(TaskParameters* task) {
  CriticalSectionLock lock(m_lock);
  if (m_tasks.empty()) return false;
  *task = m_tasks.front();
  m_tasks.pop_front();
  return true;
}

const std::vector<VlxUpdateManager::VersionInfo>* VlxUpdateManager::GetVersions() const {
  // The acquire load pairs with the release store at the end of ParseVersionsInfo, so a non-null
  // result sees every record fully written.
  return m_versionsReady.load(std::memory_order_acquire) ? &m_versions : nullptr;
}

// Each call also posts result 4, so a caller polling every frame keeps adding to the result queue.
void VlxUpdateManager::GetDownloadState(char version[512], float* progress) {
  {
    CriticalSectionLock lock(m_lock);
    CopyText(version, 512, m_downloadingVersion);
  }
  *progress = m_progress;
  Post(VlxUpdateManagerCallback::kRedrawProgress);
}

void VlxUpdateManager::SetCancelDownload(std::int32_t flag) {
  // Example: flag 1 then 0 sets progress to 0; 0 while already 0 leaves it.
  const std::int32_t was = m_cancel.exchange(flag);
  if (was && !flag) m_progress = 0.0f;
}

void VlxUpdateManager::GetDownloadedFiles(char path[512], char version[512]) {
  CriticalSectionLock lock(m_lock);
  CopyText(path, 512, m_installerPath);
  if (version) CopyText(version, 512, m_downloadedVersion);
}

void VlxUpdateManager::GetDownloadedFiles(char path[512], char secondPath[512], char version[512]) {
  if (secondPath) secondPath[0] = '\0';
  GetDownloadedFiles(path, version);
}

void VlxUpdateManager::Post(std::int32_t kind) {
  if (m_app) m_app->PushResult(VlxUpdateManagerCallback::BackTaskParameters{kind});
}

void VlxUpdateManager::Nap(DWORD ms) {
  // Once ending there is no wait at all, so the loop reaches the end task without a 1- or 3-second
  // delay.
  if (!m_ending) WaitForSingleObject(m_wake, ms);
}

DWORD VlxUpdateManager::WorkerEntry(void* self) {
  static_cast<VlxUpdateManager*>(self)->Worker();
  return 0;
}

void VlxUpdateManager::Worker() {
  bool checkQueued = false;
  DWORD countdownStart = timeGetTime();
  for (;;) {
    // checkQueued makes the check happen once per run; while the type is 2 nothing is queued until
    // SetUpdateType changes it.
    if (!checkQueued && (m_updateType == 0 || m_updateType == 1)) {
      PushTask(TaskParameters{kCheckVersions, nullptr});
      checkQueued = true;
    }
    TaskParameters task;
    if (TakeTask(&task)) {
      if (task.kind == kEndWorker) return;
      // Only a check can start the countdown, timed from when its announcement status was set.
      const bool announced = task.kind == kCheckVersions;
      if (!RunTask(task)) return;  // status 2: no further task this run
      if (announced && m_app->GetStatus() == VlxUpdateManagerCallback::kAnnounced) countdownStart = timeGetTime();
    }
    if (m_ending) continue;  // run straight to the end task
    if (m_app->GetStatus() == VlxUpdateManagerCallback::kAnnounced) {
      // Example: countdown 2 s and 1.3 s since the announcement leave 0.7 s, stored and posted as
      // a countdown result; the counter difference is unsigned, so it survives the wrap.
      const float left = m_countdown - float(timeGetTime() - countdownStart) / 1000.0f;
      // When time is up, countdown and remaining drop to 0 and the first preferable record is
      // queued by its address in the version list, which no longer changes once published.
      if (left < 0.0f) {
        m_countdown = 0.0f;
        m_remaining = 0.0f;
        for (const VersionInfo& v : m_versions) {
          if (v.IsPreferableVersion) {
            PushTask(TaskParameters{kDownload, &v});
            break;
          }
        }
        // Skips the nap so that the download is taken at once.
        continue;
      }
      m_remaining = left;
      Post(VlxUpdateManagerCallback::kCountdown);
      Nap(1000);
    } else {
      // Outside a countdown the worker only sleeps; a new task or a type change wakes it early.
      Nap(m_updateType == 2 ? 3000 : 1000);
    }
  }
}

bool VlxUpdateManager::RunTask(const TaskParameters& task) {
  // Each task builds its own exchange from the callback's product info and the language copied at
  // start.
  char name[512] = {}, version[512] = {}, clientId[512] = {}, language[512] = {};
  m_app->GetProductInfo(name, version, clientId);
  {
    CriticalSectionLock lock(m_lock);
    CopyText(language, sizeof(language), m_language);
  }
  VlxNetFeedback feedback(m_net, m_files, name, version, language, clientId);

  if (task.kind == kCheckVersions) {
    m_app->SetStatus(VlxUpdateManagerCallback::kConnecting);
    // Versions are requested only after a connection succeeds; a failure sets status 2 and ends
    // the worker for the run.
    if (FAILED(feedback.ConnectToService()) || FAILED(feedback.GetVersionsInfo(this))) {
      VLX_LOG(4, "VlxUpdateManager: the versions check failed");
      m_app->SetStatus(VlxUpdateManagerCallback::kFailed);
      return false;
    }
    bool preferred = false;
    const std::vector<VersionInfo>* list = GetVersions();
    if (list) {
      for (const VersionInfo& v : *list) preferred = preferred || v.IsPreferableVersion != 0;
    }
    const int count = list ? int(list->size()) : 0;
    // Announces only when the service sent a delay (m_countdown starts at -1), the type is 0, a
    // preferable version exists and the callback agrees; the announcement result precedes the
    // status change.
    if (m_countdown >= 0.0f && m_updateType == 0 && preferred && m_app->ShouldAnnounceUpdate(count, 1)) {
      Post(VlxUpdateManagerCallback::kUpdateAnnounced);
      m_app->SetStatus(VlxUpdateManagerCallback::kAnnounced);
    } else {
      m_app->SetStatus(VlxUpdateManagerCallback::kIdle);
      Post(VlxUpdateManagerCallback::kVersionsChecked);
    }
    return true;
  }

  // A download without a version falls through and is dropped like an unknown task.
  if (task.kind == kDownload && task.version) {
    {
      CriticalSectionLock lock(m_lock);
      // Published under the lock for GetDownloadState on the main thread.
      CopyText(m_downloadingVersion, sizeof(m_downloadingVersion), task.version->VersionNumber);
    }
    m_app->SetStatus(VlxUpdateManagerCallback::kDownloading);
    HRESULT hr = feedback.ConnectToService();
    if (SUCCEEDED(hr)) hr = feedback.DownloadUpdate(task.version->VersionNumber, this);
    if (SUCCEEDED(hr)) {
      Post(VlxUpdateManagerCallback::kUpdateDownloaded);
      m_app->SetStatus(VlxUpdateManagerCallback::kDownloaded);
      return true;
    }
    // The abort comes through IsCancelled, from a user cancel or a stop. Clearing m_cancel lets
    // the next download run; status returns to idle and the worker goes on, taking the end task
    // when stopping.
    if (hr == E_ABORT) {
      if (m_cancel) m_progress = 0.0f;
      m_cancel = 0;
      m_app->SetStatus(VlxUpdateManagerCallback::kIdle);
      return true;
    }
    // Any other failure sets status 2 and ends the worker.
    VLX_LOG(4, "VlxUpdateManager: the download of %s failed (0x%08x)", task.version->VersionNumber, unsigned(hr));
    m_app->SetStatus(VlxUpdateManagerCallback::kFailed);
    return false;
  }
  return true;  // an unknown task is dropped
}

void VlxUpdateManager::ParseVersionsInfo(XmlElementRef& element) {
  // The list is published once; records keep their addresses for the run.
  if (m_versionsReady.load(std::memory_order_acquire)) return;
  // Each child becomes one record, in order; absent children leave the defaults: flags 0,
  // CanDirectUpdate 1, empty texts.
  for (int i = 0; i < element.GetChildCount(); ++i) {
    XmlElementRef item = element.GetChildAt(i);
    VersionInfo info;
    // Texts stay UTF-8: the program shows them as they came.
    CopyText(info.VersionNumber, sizeof(info.VersionNumber), item.GetChild("VersionNumber").GetTextUtf8());
    CopyText(info.ReleaseDate, sizeof(info.ReleaseDate), item.GetChild("ReleaseDate").GetTextUtf8());
    if (item.HasChild("IsCurrentVersion")) info.IsCurrentVersion = item.GetChild("IsCurrentVersion").GetInt();
    if (item.HasChild("IsPreferableVersion")) info.IsPreferableVersion = item.GetChild("IsPreferableVersion").GetInt();
    if (item.HasChild("CanDirectUpdate")) info.CanDirectUpdate = item.GetChild("CanDirectUpdate").GetInt();
    if (item.HasChild("CantDirectUpdateMessage")) {
      CopyText(info.CantDirectUpdateMessage, sizeof(info.CantDirectUpdateMessage),
               item.GetChild("CantDirectUpdateMessage").GetTextUtf8());
    }
    if (item.HasChild("ChangeDescriptions")) {
      XmlElementRef changes = item.GetChild("ChangeDescriptions");
      // A present but empty ChangeDescriptions gives an empty array, not null.
      info.changes = std::make_shared<VlxArray<VersionInfo::ChangeDescription>>();
      for (int j = 0; j < changes.GetChildCount(); ++j) {
        VersionInfo::ChangeDescription d;
        CopyText(d.text, sizeof(d.text), changes.GetChildAt(j).GetTextUtf8());
        info.changes->Add(d);
      }
    }
    m_versions.push_back(info);
  }
  m_versionsReady.store(1, std::memory_order_release);
}

// Stays -1 when the service sent no delay, which blocks the announcement in RunTask.
void VlxUpdateManager::OnAutoUpdateDelay(int seconds) { m_countdown = float(seconds); }

// The path argument is not used; GetDownloadedFiles reports the path recorded by GetTargetPath.
void VlxUpdateManager::OnDownloaded(const char*, const char* version) {
  CriticalSectionLock lock(m_lock);
  CopyText(m_downloadedVersion, sizeof(m_downloadedVersion), version);
}

void VlxUpdateManager::OnProgress(float fraction) { m_progress = fraction; }

// A stop of the program ends whatever exchange runs, not only a download.
int VlxUpdateManager::IsCancelled() { return m_cancel || m_ending ? 1 : 0; }

// A refusal by the callback makes this E_FAIL. Only kind 0 records its path for
// GetDownloadedFiles; the forced terminator keeps a full 512-byte answer a valid string.
HRESULT VlxUpdateManager::GetTargetPath(int kind, char path[512]) {
  if (!m_app || !m_app->GetUpdateFileName(path, kind)) return E_FAIL;
  path[511] = '\0';
  if (kind == 0) {
    CriticalSectionLock lock(m_lock);
    CopyText(m_installerPath, sizeof(m_installerPath), path);
  }
  return S_OK;
}
