// Writing one lens print (4251 x 2834 RGB, the size a generation writes most)
// as a TIFF in strips of 512 rows, band by band as the conversion engine
// does, beside libtiff writing the same pixels in the same layout. Our
// writer syncs the file before renaming it over the target; libtiff is
// measured both as it is and with the same sync, so the figures compare
// like with like.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/VlxImageTiff.h"

namespace {

// Bands and strips are kRows tall, so the 2834 rows split into five full strips of 512 rows and a
// last one of 2834 - 2560 = 274 rows.
constexpr std::uint32_t kWidth = 4251, kHeight = 2834, kRows = 512;

const std::vector<std::uint8_t>& Pixels() {
  // The buffer is built once on first use and shared by every case here, so all writers get the
  // same 4251 * 2834 * 3 = 36,142,002 bytes. Each byte is the top 8 bits of the next step of a
  // 32-bit linear congruential sequence started at 1.
  static const std::vector<std::uint8_t> px = [] {
    std::vector<std::uint8_t> v(std::size_t(kWidth) * kHeight * 3);
    std::uint32_t s = 1;
    for (auto& b : v) b = std::uint8_t((s = s * 1664525u + 1013904223u) >> 24);
    return v;
  }();
  return px;
}

std::string OutputPath(const char* name) {
  // An unset or empty TMPDIR falls back to /tmp.
  const char* base = std::getenv("TMPDIR");
  return std::string(base && *base ? base : "/tmp") + "/" + name;
}

// Each iteration builds a fresh writer. The loop stops at the first failed call. Each band starts
// at row top of the packed buffer, with a stride of 4251 * 3 = 12,753 bytes. The last band's
// bottom is clamped, so it covers rows 2560 to 2834.
void BM_VlxImageTiffWrite(benchmark::State& state) {
  const auto& px = Pixels();
  const std::string path = OutputPath("orvalen-bench.tif");
  for (auto _ : state) {
    VlxImageTiff tiff;
    HRESULT hr = tiff.Create(path.c_str(), kWidth, kHeight, kRows, 720, 720, "bench", 1, 1);
    for (std::uint32_t top = 0; top < kHeight && SUCCEEDED(hr); top += kRows) {
      const std::uint32_t bottom = std::min(kHeight, top + kRows);
      hr = tiff.WriteRect(&px[std::size_t(top) * kWidth * 3], int(kWidth * 3),
                          RECT{0, LONG(top), LONG(kWidth), LONG(bottom)});
    }
    // Close runs only when every band was written.
    if (SUCCEEDED(hr)) hr = tiff.Close();
    if (FAILED(hr)) state.SkipWithError("write failed");
  }
  // Every iteration writes the same path, and the file is removed once, after timing ends.
  std::remove(path.c_str());
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(px.size()));
}
BENCHMARK(BM_VlxImageTiffWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void LibtiffWrite(benchmark::State& state, bool sync) {
  const auto& px = Pixels();
  const std::string path = OutputPath("libtiff-bench.tif");
  for (auto _ : state) {
    // Mode "wl" opens the file for writing with little-endian byte order.
    TIFF* tif = TIFFOpen(path.c_str(), "wl");
    if (!tif) {
      state.SkipWithError("TIFFOpen failed");
      break;
    }
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kRows);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 720.0);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 720.0);
    TIFFSetField(tif, TIFFTAG_SOFTWARE, "bench");
    bool ok = true;
    // Strips are numbered by row band, matching ROWSPERSTRIP. The size passed is the band's real
    // row count, which is 274 for strip 5.
    for (std::uint32_t strip = 0; strip * kRows < kHeight && ok; ++strip) {
      const std::uint32_t rows = std::min(kRows, kHeight - strip * kRows);
      ok = TIFFWriteEncodedStrip(tif, strip,
                                 const_cast<std::uint8_t*>(&px[std::size_t(strip) * kRows * kWidth * 3]),
                                 tmsize_t(rows) * kWidth * 3) >= 0;
    }
    // The handle is closed even after a failed strip, before the sync and the skip.
    TIFFClose(tif);
    if (sync) {
      // The sync reopens the closed file read-only and runs inside the timed loop. If the open
      // fails, the sync is skipped without an error.
      const int fd = open(path.c_str(), O_RDONLY);
      if (fd >= 0) {
        fsync(fd);
        close(fd);
      }
    }
    if (!ok) state.SkipWithError("TIFFWriteEncodedStrip failed");
  }
  std::remove(path.c_str());
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(px.size()));
}
void BM_LibtiffWrite(benchmark::State& state) { LibtiffWrite(state, false); }
void BM_LibtiffWriteAndSync(benchmark::State& state) { LibtiffWrite(state, true); }
BENCHMARK(BM_LibtiffWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibtiffWriteAndSync)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
BENCHMARK_MAIN();
