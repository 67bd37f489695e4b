// Throughput of the enciphered container, the cost every project save pays
// on its table and pixel data. Compare with `openssl speed -evp aes-128-ecb`.
#include <benchmark/benchmark.h>

#include <vector>

#include "framework/AesCipher.h"

namespace {

void BM_AesEncryptBuffer(benchmark::State& state) {
  const uint32_t size = uint32_t(state.range(0));
  std::vector<uint8_t> plain(size, 0x3C), out(AesContainerSize(size));
  uint32_t n = 0;
  for (auto _ : state) {
    AesEncryptBuffer(plain.data(), out.data(), size, &n);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * size);
}
BENCHMARK(BM_AesEncryptBuffer)->Arg(16 << 10)->Arg(8 << 20)->Arg(256 << 20);

void BM_AesDecryptBuffer(benchmark::State& state) {
  const uint32_t size = uint32_t(state.range(0));
  std::vector<uint8_t> plain(size, 0x3C), container(AesContainerSize(size)), out(size);
  uint32_t n = 0, plainLength = 0;
  AesEncryptBuffer(plain.data(), container.data(), size, &n);
  for (auto _ : state) {
    AesDecryptBuffer(container.data(), out.data(), n, &plainLength);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * size);
}
BENCHMARK(BM_AesDecryptBuffer)->Arg(16 << 10)->Arg(8 << 20)->Arg(256 << 20);

// The portable path alone (machines without AES instructions).
void BM_AesSoftwareBlocks(benchmark::State& state) {
  AesContext ctx;
  AesInitContext(&ctx, AesBuiltInKey());
  std::vector<uint8_t> data(64 << 10, 0x3C);
  for (auto _ : state) {
    for (size_t i = 0; i < data.size(); i += 16) AesEncryptBlock(&ctx, data.data() + i);
    benchmark::DoNotOptimize(data.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_AesSoftwareBlocks);

}  // namespace

BENCHMARK_MAIN();
