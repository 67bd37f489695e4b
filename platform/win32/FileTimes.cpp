/*
 * Converts POSIX times to Windows file times by moving the epoch to 1601 and counting 100 ns
 * ticks. It also reads a path's times with statx, and compares file times and breaks them down.
 */
#include "platform/win32/FileTimes.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>

namespace {

// Seconds between 1601-01-01 and 1970-01-01.
constexpr std::int64_t kEpochDifference = 11644473600;

// Joins the two 32-bit halves into one tick count.
std::uint64_t Ticks(const FILETIME& t) { return (std::uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime; }

}  // namespace

FILETIME FileTimeFromTimespec(const struct timespec& time) {
  const std::int64_t seconds = static_cast<std::int64_t>(time.tv_sec) + kEpochDifference;
  if (seconds < 0) return FILETIME{0, 0};
  // Example: 1000000000 s and 123456789 ns give (1000000000 + 11644473600) × 10000000 + 1234567 =
  // 126444736001234567 ticks; the last two nanosecond digits are dropped.
  const std::uint64_t ticks = static_cast<std::uint64_t>(seconds) * 10000000u + static_cast<std::uint64_t>(time.tv_nsec) / 100u;
  return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

HRESULT GetFileTimes(const char* path, FILETIME* creation, FILETIME* lastWrite) {
  if (!path) return E_FAIL;
  struct statx st {};
  // Flags 0 follow a symbolic link. The birth time is used only where stx_mask says the file
  // system filled it in. The outputs are written only after statx succeeds.
  if (statx(AT_FDCWD, path, 0, STATX_MTIME | STATX_CTIME | STATX_BTIME, &st) != 0) return E_FAIL;
  auto toTimespec = [](const struct statx_timestamp& t) {
    struct timespec ts {};
    ts.tv_sec = t.tv_sec;
    ts.tv_nsec = t.tv_nsec;
    return ts;
  };
  if (creation)
    *creation = FileTimeFromTimespec(toTimespec((st.stx_mask & STATX_BTIME) ? st.stx_btime : st.stx_ctime));
  if (lastWrite) *lastWrite = FileTimeFromTimespec(toTimespec(st.stx_mtime));
  return S_OK;
}

LONG CompareFileTime(const FILETIME* a, const FILETIME* b) {
  const std::uint64_t x = Ticks(*a), y = Ticks(*b);
  return x < y ? -1 : x > y ? 1 : 0;
}

struct tm FileTimeToLocalTm(const FILETIME& time) {
  struct tm out {};
  // The division drops the fraction of a second before the epoch is moved back to 1970.
  const std::int64_t seconds = static_cast<std::int64_t>(Ticks(time) / 10000000u) - kEpochDifference;
  const std::time_t t = static_cast<std::time_t>(seconds);
  if (!localtime_r(&t, &out)) out = {};
  return out;
}
