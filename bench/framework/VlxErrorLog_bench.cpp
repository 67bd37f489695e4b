// The program log over a long session: 40 projects opened one after the
// other, each logging 100,000 records as the project reader logs them (a
// scope, its record type and value, the scope's end) at the default file
// level 0, with the crash report's mirror switched on as the program does.
// The counters give the resident memory the log added and the size of the
// mirror file after the last open, and the time of one open's lines.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "framework/VlxErrorLog.h"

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

BENCHMARK_MAIN();
