// The program's entry point (what WinMain is on Windows): starts the
// application skeleton, opens the main window, pumps messages and runs
// frames until the window is closed. The exit code is the loop's, or the
// start-up failure's.
#include "framework/app/VlxApplicationWINAPI.h"
#include "platform/win32/Time.h"
#include "render/VlxVideoManagerDirectGraphics.h"

namespace {

class OrvalenApplication : public VlxApplicationWINAPI {
 public:
  OrvalenApplication() : VlxApplicationWINAPI("Orvalen", nullptr) {
    m_x = 64;
    m_y = 64;
    m_width = 1024;
    m_height = 768;
    m_backBufferFormat = 1;  // A8R8G8B8
    m_depthFormat = 19;      // D24X8
  }

  // Clears every head; the skeleton presents. Without a video manager no
  // Present paces the frames, so yield instead of spinning.
  HRESULT OnFrameRender() override {
    VlxBaseVideoManager* video = GetVideoManager();
    if (!video) {
      Sleep(10);
      return 0;
    }
    for (int head = 0; head < video->GetHeadCount(0); ++head) {
      video->SetCurrentHead(std::uint32_t(head));
      if (FAILED(video->BeginScene())) continue;
      video->Clear(kClearTarget, kBackground, 1.0f, 0);
      video->EndScene();
    }
    video->SetCurrentHead(0);
    return 0;
  }

 private:
  static constexpr std::uint32_t kClearTarget = 1;
  static constexpr std::uint32_t kBackground = 0xFF2B3340;
};

}  // namespace

int main() {
  OrvalenApplication app;
  auto* video = new VlxVideoManagerDirectGraphics();
  app.SetVideoManager(video);  // the application keeps its own reference
  video->Release();
  HRESULT hr = app.Create();
  if (FAILED(hr)) return hr;
  return app.Run();
}
