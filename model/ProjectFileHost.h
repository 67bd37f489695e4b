// What the project save and load need from the application above the
// model: its processing dialog and progress, the message box, the values
// the application keeps itself (ICM mode, version of the project last
// loaded or saved), the lens database and the project preview. The
// application implements it; the defaults do nothing, for hosts without
// those parts.
#pragma once

#include <cstdint>

class LensesDatabase;
struct OvpPreview;

class ProjectFileHost {
 public:
  virtual ~ProjectFileHost() = default;

  // The processing dialog in its save (loading 0) or load (1) form.
  virtual void ShowProcessingDialog(int loading) { (void)loading; }
  virtual void HideProcessingDialog() {}
  // The processing progress (0..1) shown; pumps the window.
  virtual void ShowProcessingProgress(float fraction) { (void)fraction; }
  // A user-level message with the error caption.
  virtual void ShowMessage(const char* title, const char* text) = 0;

  virtual int GetIcmMode() = 0;
  virtual void SetIcmMode(int mode) = 0;
  // The file version of the project last loaded or saved, 0 for none.
  virtual int GetLoadedVersion() = 0;
  virtual void SetLoadedVersion(int version) = 0;
  // The lens database lens names are looked up in; null for none.
  virtual const LensesDatabase* GetLensesDatabase() = 0;

  // Renders the project preview (longer side at most 150): 1 and *preview
  // filled, or 0 for none.
  virtual int RenderProjectPreview(OvpPreview* preview) {
    (void)preview;
    return 0;
  }
  // The largest texture of layer images (use 1).
  virtual void GetMaxTextureSize(std::uint32_t* width, std::uint32_t* height) {
    *width = 4096;
    *height = 4096;
  }
  // The folder the layer images' cache names start with.
  virtual const char* GetTempFolder() { return ""; }
};

// Shows the processing dialog for its lifetime, so that no return path
// leaves it on screen.
class ProcessingDialogScope {
 public:
  ProcessingDialogScope(ProjectFileHost& host, int loading) : m_host(host) {
    m_host.ShowProcessingDialog(loading);
    m_host.ShowProcessingProgress(0.0f);
  }
  ~ProcessingDialogScope() { m_host.HideProcessingDialog(); }
  ProcessingDialogScope(const ProcessingDialogScope&) = delete;
  ProcessingDialogScope& operator=(const ProcessingDialogScope&) = delete;

 private:
  ProjectFileHost& m_host;
};
