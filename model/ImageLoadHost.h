// What loading, adding and reloading image files ask of the application and
// the GUI above the model. The application implements it (forwarding the
// GUI's calls to its GUI); the model reaches neither directly. Main thread.
#pragma once

#include <cstdint>

#include "framework/VlxProgressIndicator.h"
#include "model/ConvertInfo.h"

class ImageLoadHost {
 public:
  virtual ~ImageLoadHost() = default;

  // ---- the application's side ----
  // The largest texture of layer images (use 1).
  virtual void GetMaxTextureSize(std::uint32_t* width, std::uint32_t* height) = 0;
  // The private temporary folder that the in-memory images are named after.
  virtual const char* GetTempFolder() = 0;
  // The path of the open project, "" when it has none.
  virtual const char* GetProjectFileName() = 0;
  // Nonzero when the first file added to an empty project sets the photo's
  // orientation ([Preferences] SetCanvasByFirstFile).
  virtual int IsSetCanvasByFirstFile() = 0;
  // The processing progress (nested weighted ranges) and its display.
  virtual VlxProgressIndicator& GetProcessingProgress() = 0;
  virtual void ShowProcessingProgress(float fraction) = 0;

  // ---- the GUI's side ----
  // The processing dialog in its load form (loading 1).
  virtual void ShowProcessingDialog(int loading) = 0;
  virtual void HideProcessingDialog() = 0;
  // A user-level message; the title may go unshown.
  virtual void ShowMessage(const char* title, const char* text) = 0;
  // Writes every parameter field from the project again.
  virtual void RefreshData() = 0;
  virtual void RefreshOutputSizeFields() = 0;
  // The image's pixels were replaced: thumbnails showing it are redrawn.
  virtual void OnImageReloaded(ConvertInfo::Sublayer* image) = 0;
  // The recording flag of user edits (see ConvertInfoGUI::IsRecording).
  virtual int IsRecording() = 0;
  virtual void SetRecording(int recording) = 0;
};

// Shows the processing dialog in its load form and the progress at 0 for
// its lifetime, so that no return path leaves the dialog on screen.
class LoadingDialogShown {
 public:
  explicit LoadingDialogShown(ImageLoadHost& host) : m_host(&host) {
    host.ShowProcessingDialog(1);
    VlxProgressIndicator& progress = host.GetProcessingProgress();
    progress.SetProgress(0.0f);
    host.ShowProcessingProgress(progress.GetProgress());
  }
  ~LoadingDialogShown() { Hide(); }
  LoadingDialogShown(const LoadingDialogShown&) = delete;
  LoadingDialogShown& operator=(const LoadingDialogShown&) = delete;
  // Hides the dialog now; later calls and the destructor do nothing.
  void Hide() {
    if (m_host) m_host->HideProcessingDialog();
    m_host = nullptr;
  }

 private:
  ImageLoadHost* m_host;
};

// A sub-range of the processing progress covering `weight` of the current
// one; closed (counted as finished) and shown when it goes, on every path.
class ProgressRange {
 public:
  ProgressRange(ImageLoadHost& host, float weight) : m_host(host) { host.GetProcessingProgress().Push(weight); }
  ~ProgressRange() {
    VlxProgressIndicator& progress = m_host.GetProcessingProgress();
    progress.Pop();
    m_host.ShowProcessingProgress(progress.GetProgress());
  }
  ProgressRange(const ProgressRange&) = delete;
  ProgressRange& operator=(const ProgressRange&) = delete;

 private:
  ImageLoadHost& m_host;
};

// Switches the recording of user edits off for its lifetime and back on.
class RecordingPaused {
 public:
  explicit RecordingPaused(ImageLoadHost& host) : m_host(host) { host.SetRecording(0); }
  ~RecordingPaused() { m_host.SetRecording(1); }
  RecordingPaused(const RecordingPaused&) = delete;
  RecordingPaused& operator=(const RecordingPaused&) = delete;

 private:
  ImageLoadHost& m_host;
};
