// The anchor of the engine benchmarks: a whole page computed pixel by pixel
// with the plain CPU formula the engine's tests check against.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bench/ProcessCpu.h"
#include "convert/EngineReferenceTestSupport.h"

namespace bench {

// Times `page` computed whole into an RGB buffer once per iteration,
// reporting the whole process's CPU beside the wall time.
inline void TimeReferencePage(benchmark::State& state, const engine_reference::Page& page) {
  std::vector<std::uint8_t> pixels(std::size_t(page.width) * page.height * 3);
  ProcessCpuCounter cpu(state);
  for (auto _ : state) {
    for (int y = 0; y < page.height; ++y)
      for (int x = 0; x < page.width; ++x) {
        bool uncertain = false;
        const engine_reference::Colour c = page.Expected(x, y, 0.0, 0.0, &uncertain);
        std::uint8_t* p = pixels.data() + (std::size_t(y) * page.width + x) * 3;
        p[0] = std::uint8_t(c.r);
        p[1] = std::uint8_t(c.g);
        p[2] = std::uint8_t(c.b);
      }
    benchmark::DoNotOptimize(pixels.data());
  }
}

}  // namespace bench
