// The application's side of the update manager: a status the worker sets
// and a queue of results the main thread empties once per frame. The
// application class derives from it and supplies its product information
// and the installer's file name.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>

#include "platform/win32/CriticalSection.h"

class VlxUpdateManagerCallback {
 public:
  // One posted result; the kinds keep these numbers.
  struct BackTaskParameters {
    std::int32_t kind = 0;
  };
  enum ResultKind : std::int32_t {
    kStatusChanged = 1,
    kCountdown = 3,
    kRedrawProgress = 4,
    kUpdateDownloaded = 5,
    kUpdateAnnounced = 6,
    kVersionsChecked = 7,
  };
  enum Status : std::int32_t {
    kNothingChecked = 0,
    kConnecting = 1,
    kFailed = 2,  // the worker has ended for the rest of the run
    kIdle = 3,
    kAnnounced = 4,  // an automatic download's countdown runs
    kDownloading = 6,
    kDownloaded = 7,
  };

  VlxUpdateManagerCallback() = default;
  virtual ~VlxUpdateManagerCallback() = default;
  VlxUpdateManagerCallback(const VlxUpdateManagerCallback&) = delete;
  VlxUpdateManagerCallback& operator=(const VlxUpdateManagerCallback&) = delete;

  // The file a download of `kind` (0: a program installer) goes to, in a
  // 512-byte buffer; 0 refuses the download.
  virtual int GetUpdateFileName(char path[512], int kind) = 0;
  // Program name, version and client identification (512 bytes each).
  virtual void GetProductInfo(char name[512], char version[512], char clientId[512]) = 0;
  // Nonzero lets the worker announce an automatic download.
  virtual int ShouldAnnounceUpdate(int /*versionCount*/, int /*hasPreferred*/) { return 1; }
  // A result came into an empty queue (on the pushing thread): the main
  // thread, which may sleep until input comes, must wake and take it. The
  // base does nothing.
  virtual void OnResultWaiting() {}
  // Stores the status and posts a result of kind 1 (any thread).
  virtual void SetStatus(std::int32_t status);

  std::int32_t GetStatus() const { return m_status.load(); }
  // Appends a result (any thread); into an empty queue, then calls
  // OnResultWaiting.
  void PushResult(const BackTaskParameters& result);
  // Takes the oldest result: 1, or 0 when there is none.
  int PopResult(BackTaskParameters* result);
  // 1 when a result waits to be taken (any thread).
  int HasResults();

 private:
  std::atomic<std::int32_t> m_status{0};
  CRITICAL_SECTION m_lock;
  std::deque<BackTaskParameters> m_results;
};
