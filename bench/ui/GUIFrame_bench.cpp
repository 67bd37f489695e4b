// One frame of the whole GUI at 1280 x 1024: the panel managers stepped
// and every dialog drawn and presented, with the parameters panel open and
// then with the colour editor (the heaviest modal dialog) over it. The
// assets are the enciphered ones the build put beside the program.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/BenchDevice.h"
#include "bench/ui/BenchGUIApplication.h"
#include "model/ConvertInfo.h"
#include "render/VlxTexture.h"
#include "render/VlxVideoManagerDirectGraphics.h"
#include "ui/GUI.h"
#include "ui/GUIApplication.h"
#include "ui/GUIDialogNewDesign.h"
#include "ui/MoveImageDialog.h"
#include "ui/ResizebleWindowManager.h"

namespace {

constexpr int kWidth = 1280, kHeight = 1024;

using BenchApplication = bench::GUIBenchApplication;

// drawGui false: the clear and the present alone, the floor under the GUI's
// own cost at this size. CPU is the whole process's (the driver rasterises
// on threads of its own), after one frame outside the timing.
void Frame(benchmark::State& state, bool colourEditor, bool drawGui = true) {
  bench::Window window(kWidth, kHeight);
  bench::Video device(kWidth, kHeight, window.Get());
  VlxVideoManagerDirectGraphics* video = device.Get();
  if (!window.Get() || !video) return state.SkipWithError("no window or device");
  {
    BenchApplication app(video);
    GUI gui(&app, video, window.Get());
    if (gui.Init() != 0) {
      state.SkipWithError("GUI::Init failed (are the assets built?)");
    } else {
      gui.colourEditor->visible = colourEditor;
      auto frame = [&] {
        gui.GetMainPanelManager()->Update(0.016f);
        gui.GetOutputPanelManager()->Update(0.016f);
        video->Clear(VLX_CLEAR_TARGET | VLX_CLEAR_ZBUFFER, 0xFF6A6E74, 1.0f, 0);
        video->BeginScene();
        if (drawGui) gui.DrawDialogs(0.016f);
        video->EndScene();
        video->Present();
      };
      // The first frame compiles shaders and uploads textures: not timed.
      frame();
      for (auto _ : state) frame();
      state.SetItemsProcessed(state.iterations());
    }
  }
}

void BM_EmptyFrame(benchmark::State& state) { Frame(state, false, false); }
void BM_GUIFrameParametersPanel(benchmark::State& state) { Frame(state, false); }
void BM_GUIFrameWithColourEditor(benchmark::State& state) { Frame(state, true); }
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_GUIFrameParametersPanel)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_GUIFrameWithColourEditor)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
