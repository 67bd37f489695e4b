// Making the parts the application owns: the work area, the engine and
// the GUI, each on the application's video manager.
#include <new>
#include <vector>

#include "app/ConvertDXApp.h"
#include "app/ConvertDXAppEngine.h"
#include "app/ConvertDXAppWorkPlaceHost.h"
#include "render/VlxBaseVideoManager.h"
#include "render/VlxTexture.h"
#include "ui/GUI.h"
#include "ui/workarea/WorkPlace.h"

// Gives null without a video manager or model, or when an allocation fails. The host is made on
// the first call and kept by the application, so each later work area is handed that same host.
AppWorkPlace* ConvertDXApp::CreateWorkPlace() {
  VlxBaseVideoManager* video = GetVideoManager();
  if (!video || !m_model) return nullptr;
  if (!m_workPlaceHost) m_workPlaceHost.reset(new (std::nothrow) ConvertDXAppWorkPlaceHost(*this));
  if (!m_workPlaceHost) return nullptr;
  return new (std::nothrow) WorkPlace(m_workPlaceHost.get(), video);
}

// Gives null until both the video manager and the model exist, or when the allocation fails.
AppEngine* ConvertDXApp::CreateEngine() {
  VlxBaseVideoManager* video = GetVideoManager();
  if (!video || !m_model) return nullptr;
  return new (std::nothrow) ConvertDXAppEngine(*this, video);
}

// The GUI is given the application's main window as well as its video manager.
AppGUI* ConvertDXApp::CreateGUI() {
  VlxBaseVideoManager* video = GetVideoManager();
  if (!video || !m_model) return nullptr;
  return new (std::nothrow) GUI(this, video, m_mainWindow);
}

// Returns 1 with the texture in *out, otherwise 0 with *out null, whether the read, the decipher
// or the texture creation failed.
int ConvertDXApp::LoadEncryptedTexture(const char* file, _VlxTexture** out) {
  *out = nullptr;
  VlxBaseVideoManager* video = GetVideoManager();
  std::vector<std::uint8_t> plain;
  if (!video || !ReadEncipheredFile(file, &plain)) return 0;
  // Format 0: the file's own.
  if (FAILED(video->CreateTextureFromFileInMemoryEx(plain.data(), static_cast<std::uint32_t>(plain.size()), 0, 0, 1,
                                                    0, 0, out)) ||
      !*out) {
    *out = nullptr;
    return 0;
  }
  return 1;
}

// Null when there is no work area or it is not a WorkPlace.
WorkPlace* ConvertDXApp::GetGUIWorkPlace() { return dynamic_cast<WorkPlace*>(m_workPlace); }
