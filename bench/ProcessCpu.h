// CPU time of the whole process (every thread, user and system), for
// benchmarks whose work runs on threads other than the calling one, such
// as the software rasteriser's: Google Benchmark's own CPU time is the
// calling thread's alone.
#pragma once

#include <sys/resource.h>

#include <benchmark/benchmark.h>

namespace bench {

// Seconds of CPU the process has used so far.
inline double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Puts the process's CPU seconds per iteration, spent between its making
// and its end, into the counter "process_cpu_s" of `state`. Made after the
// set-up and ended after the loop, it measures only the iterations.
class ProcessCpuCounter {
 public:
  explicit ProcessCpuCounter(benchmark::State& state) : m_state(state), m_start(ProcessCpuSeconds()) {}
  ~ProcessCpuCounter() {
    const double iterations = m_state.iterations() ? double(m_state.iterations()) : 1.0;
    m_state.counters["process_cpu_s"] = (ProcessCpuSeconds() - m_start) / iterations;
  }
  ProcessCpuCounter(const ProcessCpuCounter&) = delete;
  ProcessCpuCounter& operator=(const ProcessCpuCounter&) = delete;

 private:
  benchmark::State& m_state;
  double m_start;
};

}  // namespace bench
