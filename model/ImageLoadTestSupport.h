// Doubles for the tests of loading, adding and reloading image files: a
// host that records what the model asks of the application and the GUI, a
// video manager whose textures live in memory (and can be made to fail),
// and a project over both.
#pragma once

#include <string>
#include <vector>

#include "appframe/TextureCache.h"
#include "model/AddFilesTarget.h"
#include "model/ConvertDXFileToOpen.h"
#include "model/ImageLoadHost.h"
#include "model/ModelTestSupport.h"
#include "render/VlxVideoManagerSoftwareNullRender.h"

// Records every call; the recording flag is the GUI double's, so the model
// sees what the host switches.
class TestImageHost : public ImageLoadHost {
 public:
  explicit TestImageHost(RecordingGUI& gui) : m_gui(gui) {}

  void GetMaxTextureSize(std::uint32_t* width, std::uint32_t* height) override {
    *width = maxTexture;
    *height = maxTexture;
  }
  const char* GetTempFolder() override { return tempFolder.c_str(); }
  const char* GetProjectFileName() override { return projectFileName.c_str(); }
  int IsSetCanvasByFirstFile() override { return setCanvasByFirstFile; }
  VlxProgressIndicator& GetProcessingProgress() override { return progress; }
  void ShowProcessingProgress(float fraction) override { shownProgress.push_back(fraction); }
  void ShowProcessingDialog(int loading) override {
    dialogLoading = loading;
    ++dialogOpen;
  }
  void HideProcessingDialog() override { --dialogOpen; }
  void ShowMessage(const char* title, const char* text) override {
    messages.push_back(text);
    titles.push_back(title);
    dialogOpenAtMessage.push_back(dialogOpen);
  }
  void RefreshData() override { ++refreshData; }
  void RefreshOutputSizeFields() override { ++refreshOutputSizes; }
  void OnImageReloaded(ConvertInfo::Sublayer* image) override { reloaded.push_back(image); }
  int IsRecording() override { return m_gui.recording; }
  void SetRecording(int recording) override {
    m_gui.recording = recording;
    recordingSwitches.push_back(recording);
  }

  std::uint32_t maxTexture = 4096;
  std::string tempFolder = "/tmp/orvalen-test";
  std::string projectFileName;
  int setCanvasByFirstFile = 0;
  VlxProgressIndicator progress;
  std::vector<float> shownProgress;
  int dialogOpen = 0;
  int dialogLoading = -1;
  std::vector<std::string> messages;
  std::vector<std::string> titles;
  std::vector<int> dialogOpenAtMessage;
  int refreshData = 0;
  int refreshOutputSizes = 0;
  std::vector<ConvertInfo::Sublayer*> reloaded;
  std::vector<int> recordingSwitches;

 private:
  RecordingGUI& m_gui;
};

// Textures are TestTextures of the size asked for; with failTextures set
// every texture fails with E_OUTOFMEMORY (as a full video memory does).
class TextureVideo : public VlxVideoManagerSoftwareNullRender {
 public:
  HRESULT CreateTextureFromFileInMemoryEx(const void*, std::uint32_t, std::uint32_t width, std::uint32_t height,
                                          std::uint32_t, std::uint32_t, std::uint32_t, _VlxTexture** out) override {
    *out = nullptr;
    if (failTextures) return E_OUTOFMEMORY;
    ++made;
    *out = new TestTexture(width, height);
    return 0;
  }
  bool failTextures = false;
  int made = 0;
};

// The pixel bytes a sub-layer holds.
inline std::vector<std::uint8_t> PixelsOf(const ConvertInfo::Sublayer* s) {
  const std::uint8_t* p = s->Pixels->GetPixels();
  return std::vector<std::uint8_t>(p, p + s->Pixels->GetPixelBytes());
}

// A project with a GUI, history, video manager and host.
struct ImageProject {
  TestApplication app;
  TextureVideo video;
  ConvertInfo info{&app, &video};
  History& history = app.history;
  RecordingGUI& gui = app.guiDouble;
  TestImageHost host{app.guiDouble};

  ImageProject() { info.SetGUI(&app.guiDouble); }
  ~ImageProject() { app.history.Clear(); }

  static std::vector<ConvertDXFileToOpen> Files(const std::vector<std::string>& paths) {
    std::vector<ConvertDXFileToOpen> files;
    for (const std::string& p : paths) files.push_back({p});
    return files;
  }
  // The image files of the project, front first.
  std::vector<ConvertInfo::ImageFile*> ImageFiles() const { return model_test::ListOf(info.ImageFiles); }
};
