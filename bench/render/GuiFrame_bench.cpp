// One frame of the GUI toolkit at 1280 x 1024: the sample dialog (one
// control of every kind, drawn with the sample skin and the program's GUI
// effect) drawn and presented; beside it the clear and the present alone,
// the floor under the toolkit's own cost at this size.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/BenchDevice.h"
#include "render/VlxVideoManagerDirectGraphics.h"
#include "tools/gui-sample/SampleDialog.h"

namespace {

constexpr int kWidth = 1280, kHeight = 1024;

void Frame(benchmark::State& state, bool drawDialog) {
  bench::Window window(kWidth, kHeight);
  bench::Video device(kWidth, kHeight, window.Get());
  VlxVideoManagerDirectGraphics* video = device.Get();
  if (!window.Get() || !video) return state.SkipWithError("no window or device");
  SampleDialog sample;
  if (!sample.Open(video, window.Get(), bench::ReadAsset("Effects/GUI.fx")))
    return state.SkipWithError("cannot load Effects/GUI.fx (are the assets built?)");
  for (auto _ : state) {
    video->Clear(VLX_CLEAR_TARGET | VLX_CLEAR_ZBUFFER, 0xFF404850, 1.0f, 0);
    video->BeginScene();
    if (drawDialog) sample.Dialog().OnRender(0.016f);
    video->EndScene();
    video->Present();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_EmptyFrame(benchmark::State& state) { Frame(state, false); }
void BM_SampleDialogFrame(benchmark::State& state) { Frame(state, true); }
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SampleDialogFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
