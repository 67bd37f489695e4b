// The program log over a long session: 40 projects opened one after the
// other, each logging 100,000 records as the project reader logs them (a
// scope, its record type and value, the scope's end) at the default file
// level 0, with the crash report's mirror switched on as the program does.
// The counters give the resident memory the log added and the size of the
// mirror file after the last open, and the time of one open's lines.
//
// Then the in-memory copy alone, with the program's budget and a mirror:
// lines of 65 KiB (the memory it holds, counted by its buffers' capacity
// and by the allocator, against the bound its header states), and one line
// repeated a million times (the time of a repeat, whose count the mirror
// follows).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "framework/VlxErrorLog.h"
#include "framework/VlxErrorLogMemory.h"

namespace {

constexpr int kOpens = 40;
constexpr int kRecords = 100000;

// Resident set of this process in MiB, from /proc/self/statm.
double ResidentMiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void OneOpen(int open) {
  VlxErrorLog::ErrorLogStack load("LoadProject");
  VLX_LOG(6, "FileName = /home/user/projects/session-%02d.ovp", open);
  for (int r = 0; r < kRecords; ++r) {
    VlxErrorLog::ErrorLogStack scope("ProcessRecord");
    VLX_LOG(6, "RecordType = %04x", static_cast<unsigned>(0x100 + r % 97));
    VLX_LOG(6, "dwValue = %d", r * 7 + open);
  }
}

void BM_FortyOpensOfAProjectOf100kRecords(benchmark::State& state) {
  char path[] = "/tmp/orvalen-log-bench-XXXXXX";
  const int mirror = mkstemp(path);
  if (mirror < 0) return state.SkipWithError("no mirror file");
  unlink(path);
  VlxErrorLog* log = VlxErrorLog::Instance();
  log->SetMemoryMirror(mirror);
  for (auto _ : state) {
    const double before = ResidentMiB();
    double openSeconds = 0;
    for (int open = 0; open < kOpens; ++open) {
      const auto start = std::chrono::steady_clock::now();
      OneOpen(open);
      openSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    struct stat st {};
    fstat(mirror, &st);
    state.counters["rss_added_MiB"] = ResidentMiB() - before;
    state.counters["mirror_MiB"] = double(st.st_size) / (1024.0 * 1024.0);
    state.counters["memory_copy_MiB"] = double(log->GetMemoryText().size()) / (1024.0 * 1024.0);
    state.counters["s_per_open"] = openSeconds / kOpens;
  }
  log->SetMemoryMirror(-1);
  close(mirror);
}
BENCHMARK(BM_FortyOpensOfAProjectOf100kRecords)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

// Bytes the allocator holds for the program, mapped blocks included.
double AllocatedMiB() {
  const struct mallinfo2 m = mallinfo2();
  return double(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

// A mirror file that is gone when closed.
int TemporaryMirror() {
  char path[] = "/tmp/orvalen-log-bench-XXXXXX";
  const int fd = mkstemp(path);
  if (fd >= 0) unlink(path);
  return fd;
}

double FileMiB(int fd) {
  struct stat st {};
  fstat(fd, &st);
  return double(st.st_size) / (1024.0 * 1024.0);
}

void BM_LinesOf65KiB(benchmark::State& state) {
  constexpr std::size_t kLine = 65u << 10;
  const int mirror = TemporaryMirror();
  if (mirror < 0) return state.SkipWithError("no mirror file");
  std::string line(kLine - 1, '.');
  line += '\n';
  for (auto _ : state) {
    const double before = AllocatedMiB();
    double held = 0, allocated = 0, mirrored = 0;
    const std::size_t lines = 3 * (VlxErrorLogMemory::kHeadBytes + VlxErrorLogMemory::kTailBytes) / kLine;
    const auto start = std::chrono::steady_clock::now();
    {
      VlxErrorLogMemory memory;
      memory.SetMirror(mirror);
      for (std::size_t i = 0; i < lines; ++i) {
        std::snprintf(line.data(), 16, "%015zu", i);
        memory.Append(line.data(), line.size());
        held = std::max(held, double(memory.GetHeldBytes()) / (1024.0 * 1024.0));
        allocated = std::max(allocated, AllocatedMiB() - before);
        mirrored = std::max(mirrored, FileMiB(mirror));
      }
    }
    state.counters["us_per_line"] = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / double(lines);
    state.counters["held_MiB"] = held;
    state.counters["allocated_MiB"] = allocated;
    state.counters["bound_MiB"] =
        double(VlxErrorLogMemory::kHeadBytes + VlxErrorLogMemory::kTailBytes + VlxErrorLogMemory::kTailBytes / 16) /
        (1024.0 * 1024.0);
    state.counters["mirror_MiB"] = mirrored;
  }
  close(mirror);
}
BENCHMARK(BM_LinesOf65KiB)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ALineRepeatedAMillionTimes(benchmark::State& state) {
  constexpr int kRepeats = 1000000;
  const int mirror = TemporaryMirror();
  if (mirror < 0) return state.SkipWithError("no mirror file");
  const std::string line = "RecordType = 0113\n";
  for (auto _ : state) {
    VlxErrorLogMemory memory;
    memory.SetMirror(mirror);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRepeats; ++i) memory.Append(line.data(), line.size());
    state.counters["ns_per_repeat"] =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / kRepeats;
  }
  close(mirror);
}
BENCHMARK(BM_ALineRepeatedAMillionTimes)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
