// A large layer panel: a project of 25k, 50k or 100k layers (one group of
// that many layers, or that many groups of one layer each, every layer one
// surface) filled into the panel as after opening the project, then the
// GUI ended as at the program's end. Counters: fill_s for the panel's
// rebuild, end_s for the GUI's destruction (which removes every control of
// the panel). The time of a run is both together.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchDevice.h"
#include "model/ConvertInfo.h"
#include "model/ModelTestSupport.h"
#include "ui/GUI.h"
#include "ui/GUIApplication.h"
#include "ui/MoveImageDialog.h"
#include "ui/ResizebleWindowManager.h"

namespace {

constexpr int kWidth = 1280, kHeight = 1024;

class BenchApplication : public GUIApplication {
 public:
  explicit BenchApplication(VlxBaseVideoManager* video) : m_video(video), m_model(nullptr, video) {}
  int CreateEffect(const char* file, _VlxEffect** out, int) override {
    bench::CreateAssetEffect(m_video, file, out);
    return *out ? 1 : 0;
  }
  int LoadEncryptedTexture(const char* file, _VlxTexture** out) override {
    const std::string bytes = bench::ReadAsset(file);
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

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void FillAndEnd(benchmark::State& state, bool groups) {
  const int count = static_cast<int>(state.range(0));
  bench::Window window(kWidth, kHeight);
  bench::Video device(kWidth, kHeight, window.Get());
  VlxVideoManagerDirectGraphics* video = device.Get();
  if (!window.Get() || !video) return state.SkipWithError("no window or device");
  double fill = 0, end = 0;
  for (auto _ : state) {
    state.PauseTiming();
    BenchApplication app(video);
    const std::vector<std::vector<int>> shape =
        groups ? std::vector<std::vector<int>>(count, std::vector<int>{1})
               : std::vector<std::vector<int>>{std::vector<int>(count, 1)};
    model_test::BuildTree(*app.GetConvertInfo(), shape);
    auto gui = std::make_unique<GUI>(&app, video, window.Get());
    if (gui->Init() != 0) return state.SkipWithError("GUI::Init failed (are the assets built?)");
    gui->GetMainPanelManager()->Toggle(gui->imagesPanel, 1);
    gui->GetMainPanelManager()->Update(-1.0f);
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    gui->RebuildAfterProjectLoad();
    fill += SecondsSince(start);
    start = std::chrono::steady_clock::now();
    gui.reset();
    end += SecondsSince(start);
  }
  const double runs = state.iterations() ? double(state.iterations()) : 1.0;
  state.counters["fill_s"] = fill / runs;
  state.counters["end_s"] = end / runs;
}

void BM_LayerPanelOfLayers(benchmark::State& state) { FillAndEnd(state, false); }
void BM_LayerPanelOfGroups(benchmark::State& state) { FillAndEnd(state, true); }
BENCHMARK(BM_LayerPanelOfLayers)->Arg(25000)->Arg(50000)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_LayerPanelOfGroups)->Arg(25000)->Arg(50000)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
