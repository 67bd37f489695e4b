// What the model's project files and image loading ask of the application:
// its dialogs and messages, the ICM mode and loaded version that a project
// carries, the lens database, texture limits and folders. Made on the
// stack around one call of the model; it holds nothing of its own.
#pragma once

#include "model/ImageLoadHost.h"
#include "model/ProjectFileHost.h"

class ConvertDXApp;

class ConvertDXAppModelHost : public ProjectFileHost, public ImageLoadHost {
 public:
  explicit ConvertDXAppModelHost(ConvertDXApp& app);

  // The GUI's processing dialog in its save (0) or load (1) form, drawn
  // at once with the progress at 0; hidden again. The work area is not
  // drawn while it stands.
  void ShowProcessingDialog(int loading) override;
  void HideProcessingDialog() override;
  void ShowProcessingProgress(float fraction) override;
  void ShowMessage(const char* title, const char* text) override;
  void GetMaxTextureSize(std::uint32_t* width, std::uint32_t* height) override;
  const char* GetTempFolder() override { return m_tempFolder; }

  int GetIcmMode() override;
  void SetIcmMode(int mode) override;
  int GetLoadedVersion() override;
  void SetLoadedVersion(int version) override;
  const LensesDatabase* GetLensesDatabase() override;
  // The work area's preview, copied; 0 without a work area or when it
  // could not be rendered.
  int RenderProjectPreview(OvpPreview* preview) override;

  const char* GetProjectFileName() override;
  int IsSetCanvasByFirstFile() override;
  VlxProgressIndicator& GetProcessingProgress() override;
  // The GUI's fields follow the model at once (nothing before the GUI
  // exists).
  void RefreshData() override;
  void RefreshOutputSizeFields() override;
  // The GUI's thumbnails of the image take its new texture before the
  // next frame draws them: the old one is freed already.
  void OnImageReloaded(ConvertInfo::Sublayer* image) override;
  int IsRecording() override;
  // Also pauses (0) and restores (1) the GUI's recording flag, which the
  // model reads.
  void SetRecording(int recording) override;

 private:
  ConvertDXApp& m_app;
  char m_tempFolder[4096] = {};
  int m_recording = 1;
  int m_guiRecording = 1;
};
