// A large layer panel: a project of 25k, 50k or 100k layers (one group of
// that many layers, or that many groups of one layer each, every layer one
// surface) filled into the panel as after opening the project, then the
// GUI ended as at the program's end. Counters: fill_s for the panel's
// rebuild, end_s for the GUI's destruction (which removes every control of
// the panel). The time of a run is both together.
//
// With ORVALEN_BENCH_PROJECT_DIR set to a folder, each project is also saved
// there as layers-N.ovp or groups-N.ovp, for the real program
// (scripts/large-project-times.py).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchDevice.h"
#include "appframe/TextureCache.h"
#include "bench/ui/BenchGUIApplication.h"
#include "model/ConvertInfo.h"
#include "model/ModelTestSupport.h"
#include "model/ProjectFileHost.h"
#include "model/ProjectSave.h"
#include "ui/GUI.h"
#include "ui/GUIApplication.h"
#include "ui/MoveImageDialog.h"
#include "ui/ResizebleWindowManager.h"

namespace {

constexpr int kWidth = 1280, kHeight = 1024;

using BenchApplication = bench::GUIBenchApplication;

class SaveHost : public ProjectFileHost {
 public:
  void ShowMessage(const char*, const char* text) override { std::fprintf(stderr, "%s\n", text); }
  int GetIcmMode() override { return 0; }
  void SetIcmMode(int) override {}
  int GetLoadedVersion() override { return 0; }
  void SetLoadedVersion(int) override {}
  const LensesDatabase* GetLensesDatabase() override { return nullptr; }
};

// Saves a project of the same shape for the real program when a folder is
// given. The program refuses a surface without a picture, so each surface
// there shows a picture of 2 x 2 pixels of its own.
bool SaveForTheProgram(bool groups, int count) {
  const char* dir = std::getenv("ORVALEN_BENCH_PROJECT_DIR");
  if (!dir || !*dir) return true;
  ConvertInfo model(nullptr, nullptr);
  const std::vector<std::vector<int>> shape = groups ? std::vector<std::vector<int>>(count, std::vector<int>{1})
                                                     : std::vector<std::vector<int>>{std::vector<int>(count, 1)};
  int n = 0;
  for (ConvertInfo::Layer* layer : model_test::BuildTree(model, shape)) {
    ConvertInfo::Sublayer* picture = model_test::AddImage(model, 2, 2);
    picture->Pixels = std::make_unique<TextureCache>(nullptr, "bench", 2, 2, 2, 2, 0, TextureCache::kRgba);
    if (picture->Pixels->Allocate(1) != S_OK) return false;
    BYTE* p = picture->Pixels->GetPixels();
    for (std::uint64_t b = 0; b < picture->Pixels->GetPixelBytes(); ++b) p[b] = static_cast<BYTE>(b * 37 + n);
    layer->Surfaces->Next->Image = picture;
    ++n;
  }
  SaveHost host;
  const std::string path = std::string(dir) + (groups ? "/groups-" : "/layers-") + std::to_string(count) + ".ovp";
  return SaveProject(model, host, path.c_str(), 1) == S_OK;
}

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
    if (!SaveForTheProgram(groups, count)) return state.SkipWithError("the save failed");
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
