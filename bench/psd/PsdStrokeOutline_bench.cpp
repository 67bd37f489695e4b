// The stroke effect's outline of a checkerboard of single pixels, the shape
// with the most boundary a bitmap of its size can have: every pixel is a
// loop of four segments, and four segments meet at every inner corner.
// Measured: tracing and chaining the boundary alone, and the whole outline
// (tracing, chaining, stroking and rendering through libart).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "psd/PsdBitmap.h"
#include "psd/PsdBoundary.h"
#include "psd/PsdScanConvert.h"

namespace {

struct Checkerboard : PsdBitmap {
  explicit Checkerboard(int32_t size) : PsdBitmap{} {
    PsdBitmapCreate(this, size, size);
    for (int32_t y = 0; y < size; ++y)
      for (int32_t x = 0; x < size; ++x) pixels[int64_t(y) * size + x] = (x + y) % 2 ? 0xFF000000u : 0x00FFFFFFu;
  }
  ~Checkerboard() { PsdBitmapFree(this); }
};

void BM_ChainBoundary(benchmark::State& state) {
  Checkerboard board(int32_t(state.range(0)));
  int32_t count = 0;
  PsdBoundarySegment* segments = PsdFindBoundary(&board, 0, 0, board.width, board.height, &count);
  for (auto _ : state) {
    int32_t loops = 0;
    PsdBoundarySegment* sorted = PsdSortBoundary(segments, count, &loops);
    benchmark::DoNotOptimize(sorted);
    std::free(sorted);
  }
  state.counters["segments"] = count;
  std::free(segments);
}
BENCHMARK(BM_ChainBoundary)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_StrokeOutline(benchmark::State& state) {
  const int32_t size = int32_t(state.range(0)), width = 4;
  Checkerboard board(size);
  PsdBitmap target{};
  PsdBitmapCreate(&target, size, size);
  for (auto _ : state) {
    PsdBitmapFill(&target, 0x00FFFFFF);
    benchmark::DoNotOptimize(PsdStrokeOutline(&target, &board, width));
  }
  PsdBitmapFree(&target);
}
// libart's stroking and intersection of 2 million segments takes longer than
// a benchmark run can wait (over 15 minutes for 1024 x 1024), so the whole
// outline is measured at the smaller sizes.
BENCHMARK(BM_StrokeOutline)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
