// A 4000 x 3000 rectangle copied between image buffers: the step a
// generation repeats for every layer cache. Measured in pixels per second,
// beside a plain memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "appframe/TextureCache.h"

namespace {

constexpr int kW = 4000, kH = 3000;

std::unique_ptr<TextureCache> Make(int kind) {
  auto c = std::make_unique<TextureCache>(nullptr, "bench", kW, kH, 4096, 4096, FALSE, kind);
  if (FAILED(c->Allocate(FALSE))) return nullptr;
  BYTE* p = c->GetPixels();
  // Varied colours, so that no conversion takes a shortcut.
  for (std::uint64_t i = 0; i < c->GetPixelBytes(); ++i) p[i] = BYTE(i * 2654435761u >> 24);
  return c;
}

void Copy(benchmark::State& state, int fromKind, int toKind) {
  auto from = Make(fromKind), to = Make(toKind);
  if (!from || !to) {
    state.SkipWithError("no memory for the images");
    return;
  }
  const RECT all{0, 0, kW, kH};
  for (auto _ : state) {
    if (FAILED(to->CopyRectFrom(all, from.get(), POINT{0, 0}, FALSE))) state.SkipWithError("copy failed");
    benchmark::DoNotOptimize(to->GetPixels());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * kW * kH);
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(to->GetPixelBytes()));
}

void BM_RgbaToCmykAlpha(benchmark::State& state) { Copy(state, TextureCache::kRgba, TextureCache::kCmykAlpha); }
void BM_CmykAlphaToRgba(benchmark::State& state) { Copy(state, TextureCache::kCmykAlpha, TextureCache::kRgba); }
void BM_RgbaToRgba(benchmark::State& state) { Copy(state, TextureCache::kRgba, TextureCache::kRgba); }
void BM_CmykAlphaToCmykAlpha(benchmark::State& state) {
  Copy(state, TextureCache::kCmykAlpha, TextureCache::kCmykAlpha);
}

// memcpy of the destination's bytes: 4 (RGBA) or 5 (CMYK+alpha) a pixel.
void BM_Memcpy(benchmark::State& state) {
  const std::size_t bytes = std::size_t(kW) * kH * std::size_t(state.range(0));
  std::vector<BYTE> from(bytes, 0x5A), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * kW * kH);
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
}

BENCHMARK(BM_RgbaToCmykAlpha)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CmykAlphaToRgba)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RgbaToRgba)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CmykAlphaToCmykAlpha)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Arg(4)->Arg(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
