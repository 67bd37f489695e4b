// Fuzzes the image file reader with GIF and PSD files: the first input byte
// picks the extension (bit 0: .psd, else .gif), the group list (bit 1),
// merged-only reading (bit 2) and reading on demand (bit 3); every
// sub-layer and the merged image are then read as the loader would.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "model/SVImageFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static const std::string dir = [] {
    std::string d = "/tmp/orvalen-svimage-fuzz-" + std::to_string(getpid());
    mkdir(d.c_str(), 0700);
    return d;
  }();
  const std::string path = dir + ((data[0] & 1) ? "/in.psd" : "/in.gif");
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data + 1, 1, size - 1, f);
  std::fclose(f);
  SVImageFile file((data[0] & 8) ? 0 : 0xA00000, (data[0] >> 1) & 1, (data[0] >> 2) & 1);
  if (file.Open(path.c_str(), nullptr) == 0) {
    const std::uint32_t count = file.GetSublayerCount();
    const int bpp = file.GetPixelKind() == 2 ? 5 : 4;
    for (std::uint32_t s = 0; s < count && s < 64; ++s) {
      std::uint32_t w = 0, h = 0;
      std::int32_t x = 0, y = 0;
      file.GetSublayerBounds(s, &w, &h, &x, &y);
      file.GetSublayerName(s);
      file.GetSublayerLinkId(s);
      if (std::uint64_t{w} * h > (1u << 22)) continue;
      std::vector<std::uint8_t> pixels(std::size_t{w} * h * bpp + 1);
      file.ReadSublayer(s, pixels.data(), pixels.size() - 1);
      const RECT r{x, y, static_cast<LONG>(x + static_cast<std::int64_t>(w)), static_cast<LONG>(y + static_cast<std::int64_t>(h))};
      file.ReadRegion(static_cast<int>(s), &r, pixels.data(), 0);
    }
    const std::uint64_t whole = std::uint64_t{file.GetWidth()} * file.GetHeight();
    if (whole > 0 && whole <= (1u << 22)) {
      std::vector<std::uint8_t> merged(whole * bpp);
      file.ReadRegion(-1, nullptr, merged.data(), 0);
    }
  }
  std::remove(path.c_str());
  return 0;
}
