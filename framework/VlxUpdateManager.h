// Checks the web service for program versions and downloads an update on a
// worker thread of its own, so that the main thread never waits for the
// network. The application learns what happens through its
// VlxUpdateManagerCallback: a status and a queue of results.
//
// Update types: 0 check at start and, when the service proposes it,
// download the preferred version after a countdown; 1 check at start, never
// download on its own; 2 no automatic check.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "framework/VlxArray.h"
#include "framework/VlxBaseManager.h"
#include "framework/VlxNetFeedbackCallback.h"
#include "framework/VlxUpdateManagerCallback.h"
#include "platform/win32/CriticalSection.h"
#include "platform/win32/Handle.h"
#include "platform/win32/ResultCodes.h"

class VlxNetManager;
class VlxBaseFileManager;

class VlxUpdateManager : public VlxBaseManager, public VlxNetFeedbackCallback {
 public:
  struct VersionInfo {
    struct ChangeDescription {
      char text[1024];
    };
    char VersionNumber[512] = {};
    char ReleaseDate[512] = {};
    std::int32_t IsCurrentVersion = 0;
    std::int32_t IsPreferableVersion = 0;
    std::int32_t CanDirectUpdate = 1;
    char CantDirectUpdateMessage[512] = {};
    // Null when the service sent no change list.
    std::shared_ptr<VlxArray<ChangeDescription>> changes;
  };
  struct TaskParameters {
    std::int32_t kind = 0;  // 1 check the versions, 3 download `version`, 15 end the worker
    const VersionInfo* version = nullptr;
  };
  enum TaskKind : std::int32_t { kCheckVersions = 1, kDownload = 3, kEndWorker = 15 };
  enum ParamId : int { kParamNetManager = 1, kParamFileManager = 2 };

  VlxUpdateManager();
  // Cancels the running exchange (a check or a download), asks the worker
  // to end and waits for it. A wait of the network is given up within
  // about 100 ms and every sleep of the worker ends at once, so this takes
  // well under a second whatever the server does.
  ~VlxUpdateManager() override;

  // The application's update-manager slot hands it its collaborators:
  // id 1 the net manager, id 2 the file manager (both borrowed).
  void SetParam(int id, void* pointer) override;
  // 0, or E_FAIL when no net manager is set.
  HRESULT Init() override;
  // Ends the worker and waits for it, so that nothing it borrows (the net
  // and file managers) is used after the application shuts them down.
  // Safe to call more than once.
  HRESULT Shutdown() override;
  // Set before StartThread.
  void SetCallback(VlxUpdateManagerCallback* callback) { m_app = callback; }
  void SetUpdateType(std::int32_t type);
  std::int32_t GetUpdateType() const { return m_updateType.load(); }
  // Starts the worker once. E_FAIL without net manager or callback, or when
  // no thread can be started. The language sent to the service is the
  // language table's current one at this moment (none: empty).
  HRESULT StartThread();

  // Queues a task. A download is dropped while another one is queued.
  void PushTask(const TaskParameters& task);
  // The same by kind and, for a download, the version to fetch.
  void PushTask(std::int32_t kind, const VersionInfo* version) { PushTask(TaskParameters{kind, version}); }
  // The version list once the service's answer has been read, else null.
  // It does not change afterwards and its records keep their addresses.
  const std::vector<VersionInfo>* GetVersions() const;
  // Copies the downloading version (512 bytes) and progress, and asks for
  // the progress to be redrawn (result 4).
  void GetDownloadState(char version[512], float* progress);
  // Nonzero asks a running download to stop; clearing a set flag resets the
  // progress to 0.
  void SetCancelDownload(std::int32_t flag);
  // The last installer path and (when asked) its version (512 bytes each).
  void GetDownloadedFiles(char path[512], char version[512]);
  // The same with a second path, which stays empty: a download is one
  // installer file. `version` may be null.
  void GetDownloadedFiles(char path[512], char secondPath[512], char version[512]);
  float GetRemaining() const { return m_remaining.load(); }

  // VlxNetFeedbackCallback, called on the worker thread.
  void ParseVersionsInfo(XmlElementRef& versions) override;
  void OnAutoUpdateDelay(int seconds) override;
  void OnDownloaded(const char* path, const char* version) override;
  void OnProgress(float fraction) override;
  int IsCancelled() override;
  HRESULT GetTargetPath(int kind, char path[512]) override;

 private:
  static DWORD WorkerEntry(void* self);
  void Worker();
  // Runs one task; false when the worker must end.
  bool RunTask(const TaskParameters& task);
  bool TakeTask(TaskParameters* task);
  // Waits up to `ms` unless woken (a new task or the end).
  void Nap(DWORD ms);
  void Post(std::int32_t kind);
  void StopWorker();

  VlxNetManager* m_net = nullptr;
  VlxBaseFileManager* m_files = nullptr;
  VlxUpdateManagerCallback* m_app = nullptr;
  HANDLE m_thread = nullptr;
  HANDLE m_wake = nullptr;

  // Written by the worker before the ready flag is set (release), read by
  // the main thread after it (acquire).
  std::vector<VersionInfo> m_versions;
  std::atomic<int> m_versionsReady{0};

  CRITICAL_SECTION m_lock;  // the task list and the texts below
  std::deque<TaskParameters> m_tasks;
  char m_language[512] = {};
  char m_downloadingVersion[512] = {};
  char m_installerPath[512] = {};
  char m_downloadedVersion[512] = {};

  std::atomic<std::int32_t> m_updateType{0};
  std::atomic<float> m_countdown{-1.0f};
  std::atomic<float> m_remaining{0.0f};
  std::atomic<float> m_progress{0.0f};
  std::atomic<std::int32_t> m_cancel{0};
  std::atomic<bool> m_ending{false};
};
