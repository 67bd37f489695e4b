// One frame of the GUI toolkit at 1280 x 1024: the sample dialog (one
// control of every kind, drawn with the sample skin and the program's GUI
// effect) drawn and presented; beside it the clear and the present alone,
// the floor under the toolkit's own cost at this size. CPU is the whole
// process's (the driver rasterises on threads of its own), after one frame
// outside the timing.
#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <SDL2/SDL.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "bench/BenchDevice.h"
#include "platform/win32/SdlWindow.h"
#include "render/VlxVideoManagerDirectGraphics.h"
#include "tools/gui-sample/SampleDialog.h"

namespace {

constexpr int kWidth = 1280, kHeight = 1024;

void Frame(benchmark::State& state, bool drawDialog, std::uint32_t backBufferFormat = VLX_FMT_A8R8G8B8) {
  bench::Window window(kWidth, kHeight);
  bench::Video device(kWidth, kHeight, window.Get(), backBufferFormat);
  VlxVideoManagerDirectGraphics* video = device.Get();
  if (!window.Get() || !video) return state.SkipWithError("no window or device");
  SampleDialog sample;
  if (!sample.Open(video, window.Get(), bench::ReadAsset("Effects/GUI.fx")))
    return state.SkipWithError("cannot load Effects/GUI.fx (are the assets built?)");
  auto frame = [&] {
    video->Clear(VLX_CLEAR_TARGET | VLX_CLEAR_ZBUFFER, 0xFF404850, 1.0f, 0);
    video->BeginScene();
    if (drawDialog) sample.Dialog().OnRender(0.016f);
    video->EndScene();
    video->Present();
  };
  // The first frame compiles shaders and uploads textures: not timed.
  frame();
  for (auto _ : state) frame();
  state.SetItemsProcessed(state.iterations());
}

// The floor of the floor: a bare OpenGL context on its own window, cleared
// and swapped, never bound to another drawable, as fast as it goes or (with
// the argument 1) a refresh apart as the device's presents are, which
// costs the driver's threads a wake-up a frame. The empty frame above
// should cost little more.
void BM_GlClearAndSwapOnOneWindow(benchmark::State& state) {
  const bool paced = state.range(0) != 0;
  bench::Window window(kWidth, kHeight);
  SDL_Window* sdl = window.Get() ? GetSdlWindow(window.Get()) : nullptr;
  if (!sdl) return state.SkipWithError("no window");
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GLContext context = SDL_GL_CreateContext(sdl);
  if (!context) return state.SkipWithError("no GL context");
  SDL_GL_SetSwapInterval(0);
  auto frame = [&] {
    glClearColor(0.25f, 0.28f, 0.31f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_SwapWindow(sdl);
  };
  frame();
  const auto period = std::chrono::nanoseconds(1000000000 / 60);
  auto due = std::chrono::steady_clock::now();
  for (auto _ : state) {
    frame();
    if (paced) std::this_thread::sleep_until(due += period);
  }
  state.SetItemsProcessed(state.iterations());
  SDL_GL_MakeCurrent(sdl, nullptr);
  SDL_GL_DeleteContext(context);
}

void BM_EmptyFrame(benchmark::State& state) { Frame(state, false); }
// The program's own back buffer has no alpha.
void BM_EmptyFrameX8(benchmark::State& state) { Frame(state, false, VLX_FMT_X8R8G8B8); }
void BM_SampleDialogFrame(benchmark::State& state) { Frame(state, true); }
BENCHMARK(BM_GlClearAndSwapOnOneWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_EmptyFrameX8)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_SampleDialogFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
