// One frame of the whole GUI at 1280 x 1024: the panel managers stepped
// and every dialog drawn and presented, with the parameters panel open and
// then with the colour editor (the heaviest modal dialog) over it. The
// assets are the enciphered ones the build put beside the program.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "framework/AesCipher.h"
#include "model/ConvertInfo.h"
#include "platform/win32/Window.h"
#include "render/VlxTexture.h"
#include "render/VlxVideoManagerDirectGraphics.h"
#include "ui/GUI.h"
#include "ui/GUIApplication.h"
#include "ui/GUIDialogNewDesign.h"
#include "ui/MoveImageDialog.h"
#include "ui/ResizebleWindowManager.h"

namespace {

constexpr int kWidth = 1280, kHeight = 1024;

LRESULT BenchWindowProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

// <build>/bin/<name>, deciphered; the benchmarks live in <build>/benchmarks.
std::string ReadAsset(const char* name) {
  const auto path = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin" / name;
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> box((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (box.size() < kAesContainerHeader) return {};
  std::vector<std::uint8_t> plain(box.size() - kAesContainerHeader);
  std::uint32_t length = 0;
  if (AesDecryptBuffer(box.data(), plain.data(), static_cast<std::uint32_t>(box.size()), &length) != S_OK) return {};
  return std::string(plain.begin(), plain.begin() + length);
}

class BenchApplication : public GUIApplication {
 public:
  explicit BenchApplication(VlxBaseVideoManager* video) : m_video(video), m_model(nullptr, video) {}
  int CreateEffect(const char* file, _VlxEffect** out, int) override {
    const std::string text = ReadAsset(file);
    if (text.empty()) return 0;
    m_video->CreateEffectFromBuffer(text.c_str(), out, static_cast<int>(text.size()));
    return 1;
  }
  int LoadEncryptedTexture(const char* file, _VlxTexture** out) override {
    const std::string bytes = ReadAsset(file);
    *out = nullptr;
    return !bytes.empty() &&
           m_video->CreateTextureFromFileInMemoryEx(bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0, 0, 1,
                                                    0, VLX_FMT_A8R8G8B8, out) == 0;
  }
  ConvertInfo* GetConvertInfo() override { return &m_model; }
  int GetUseSeparateDPI() override { return 0; }
  int GetAnagliphType() override { return 0; }
  void RequestQuit() override {}

 private:
  VlxBaseVideoManager* m_video;
  ConvertInfo m_model;
};

void Frame(benchmark::State& state, bool colourEditor) {
  AesSetKey(AesBuiltInKey());
  WNDCLASSA wc{};
  wc.lpfnWndProc = &BenchWindowProc;
  wc.lpszClassName = "OrvalenGuiBench";
  RegisterClassA(&wc);
  HWND window = CreateWindowA("OrvalenGuiBench", "Orvalen GUI bench", WS_OVERLAPPEDWINDOW, 0, 0, kWidth, kHeight,
                              nullptr, nullptr, nullptr, nullptr);
  auto* video = new VlxVideoManagerDirectGraphics;
  const std::uint32_t w = kWidth, h = kHeight, bb = VLX_FMT_A8R8G8B8, depth = VLX_FMT_D24S8;
  video->SetParam(VLX_VIDEO_HEAD0_WINDOW, window);
  video->SetParam(VLX_VIDEO_WIDTH, &w);
  video->SetParam(VLX_VIDEO_HEIGHT, &h);
  video->SetParam(VLX_VIDEO_BACKBUFFER_FORMAT, &bb);
  video->SetParam(VLX_VIDEO_DEPTH_FORMAT, &depth);
  if (!window || video->Init() != 0 || video->CreateDevice() != 0) {
    state.SkipWithError("no window or device");
    video->Release();
    return;
  }
  {
    BenchApplication app(video);
    GUI gui(&app, video, window);
    if (gui.Init() != 0) {
      state.SkipWithError("GUI::Init failed (are the assets built?)");
    } else {
      gui.colourEditor->visible = colourEditor;
      for (auto _ : state) {
        gui.GetMainPanelManager()->Update(0.016f);
        gui.GetOutputPanelManager()->Update(0.016f);
        video->Clear(VLX_CLEAR_TARGET | VLX_CLEAR_ZBUFFER, 0xFF6A6E74, 1.0f, 0);
        video->BeginScene();
        gui.DrawDialogs(0.016f);
        video->EndScene();
        video->Present();
      }
      state.SetItemsProcessed(state.iterations());
    }
  }
  video->Shutdown();
  video->Release();
  DestroyWindow(window);
}

void BM_GUIFrameParametersPanel(benchmark::State& state) { Frame(state, false); }
void BM_GUIFrameWithColourEditor(benchmark::State& state) { Frame(state, true); }
BENCHMARK(BM_GUIFrameParametersPanel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GUIFrameWithColourEditor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
