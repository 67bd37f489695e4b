// Throughput of the digest that checks every downloaded update. Compare
// with `openssl speed -evp md5` or `openssl dgst -md5` over the same bytes.
#include <benchmark/benchmark.h>

#include <vector>

#include "framework/VlxMd5.h"

namespace {

void BM_Md5OfBytes(benchmark::State& state) {
  const std::size_t size = std::size_t(state.range(0));
  std::vector<std::uint8_t> data(size);
  for (std::size_t i = 0; i < size; ++i) data[i] = std::uint8_t(i * 2654435761u >> 24);
  char hex[33];
  for (auto _ : state) {
    Md5OfBytes(data.data(), size, hex);
    benchmark::DoNotOptimize(hex);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}
BENCHMARK(BM_Md5OfBytes)->Arg(16 << 10)->Arg(256 << 20);

}  // namespace

BENCHMARK_MAIN();
