// The program's entry point (what WinMain is on Windows): starts the
// application skeleton, opens the main window, pumps messages and runs
// frames until the window is closed. The exit code is the loop's, or the
// start-up failure's.
#include "framework/VlxApplicationWINAPI.h"
#include "platform/win32/Time.h"

namespace {

class OrvalenApplication : public VlxApplicationWINAPI {
 public:
  OrvalenApplication() : VlxApplicationWINAPI("Orvalen", nullptr) {
    m_x = 64;
    m_y = 64;
    m_width = 1024;
    m_height = 768;
  }

  // Without a video manager no Present paces the frames; yield instead of
  // spinning.
  HRESULT OnFrameRender() override {
    if (!GetVideoManager()) Sleep(10);
    return 0;
  }
};

}  // namespace

int main() {
  OrvalenApplication app;
  HRESULT hr = app.Create();
  if (FAILED(hr)) return hr;
  return app.Run();
}
