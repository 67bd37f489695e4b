// orvalen-gui-sample <out.png>: a dialog with every kind of control of the
// GUI toolkit, drawn with a sample skin into a real window, presented, and
// saved as a PNG for people to look at.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/AesCipher.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowMessages.h"
#include "render/VlxVideoManagerDirectGraphics.h"
#include "tools/common/ScreenCapture.h"
#include "tools/gui-sample/SampleDialog.h"

namespace {

// The window, StartVideo, ReadBackBuffer and WritePng all get this same size, so the pixels
// written to the PNG are the 640 x 480 the device was started with.
constexpr int kWidth = 640, kHeight = 480;

// Every message is left to the default handling; the sample has no input of its own.
LRESULT SampleWindowProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: orvalen-gui-sample <out.png>\n");
    return 2;
  }
  // The key is set before the effect file is read, because ReadSampleEffect can only decipher it
  // with the key in place.
  AesSetKey(AesBuiltInKey());
  WNDCLASSA wc{};
  wc.lpfnWndProc = &SampleWindowProc;
  wc.lpszClassName = "OrvalenGuiSample";
  RegisterClassA(&wc);
  HWND window = CreateWindowA("OrvalenGuiSample", "Orvalen GUI sample", WS_OVERLAPPEDWINDOW, 0, 0, kWidth, kHeight,
                              nullptr, nullptr, nullptr, nullptr);
  if (!window) {
    std::fprintf(stderr, "no window\n");
    return 1;
  }
  ShowWindow(window, SW_SHOW);

  VlxVideoManagerDirectGraphics* video = StartVideo(window, kWidth, kHeight);
  if (!video) {
    std::fprintf(stderr, "no Direct3D device\n");
    return 1;
  }
  IDirect3DDevice9* device = video->GetDevice();
  // Stays at failure unless WritePng succeeds.
  int status = 1;
  {
    // Declared inside the block so that its destructor runs Close before video->Shutdown, while
    // the device still exists.
    SampleDialog sample;
    const std::string effectPath =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "Effects/GUI.fx").string();
    if (!sample.Open(video, window, ReadSampleEffect(effectPath))) {
      std::fprintf(stderr, "cannot load Effects/GUI.fx beside the program\n");
      return 1;
    }
    std::vector<std::uint32_t> pixels;
    // Forty frames of 0.05 s each hand the dialog 2 s of elapsed time; only frame 39, the last, is
    // captured.
    for (int frame = 0; frame < 40; ++frame) {
      MSG msg{};
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
      // Both target and depth buffer are cleared before every frame.
      video->Clear(VLX_CLEAR_TARGET | VLX_CLEAR_ZBUFFER, 0xFF404850, 1.0f, 0);
      video->BeginScene();
      sample.Dialog().OnRender(0.05f);
      video->EndScene();
      // Read between EndScene and Present, while the back buffer still holds the frame just drawn.
      if (frame == 39) pixels = ReadBackBuffer(device, kWidth, kHeight);
      video->Present();
    }
    status = WritePng(argv[1], pixels, kWidth, kHeight) ? 0 : 1;
    if (status) std::fprintf(stderr, "cannot write %s\n", argv[1]);
  }
  // Shutdown comes before Release, and the window is destroyed only after the device is gone.
  video->Shutdown();
  video->Release();
  DestroyWindow(window);
  return status;
}
