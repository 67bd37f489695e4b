// Opens arbitrary bytes as a TIFF and reads rectangles from it the way a
// print task does: the whole image (bounded), a rectangle reaching past
// every edge, in every pixel layout.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/VlxImageTiff.h"

namespace {

// The reader takes a path: the input goes into one memory file per process.
int MemoryFile() {
  static int fd = memfd_create("tiff-fuzz", 0);
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = MemoryFile();
  if (fd < 0 || ftruncate(fd, 0) != 0) return 0;
  if (size > 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
  const std::string path = "/proc/self/fd/" + std::to_string(fd);

  VlxImageTiff tiff;
  if (tiff.Open(path.c_str()) != S_OK) return 0;
  const LONG w = LONG(std::min<std::uint32_t>(tiff.GetWidth(), 64));
  const LONG h = LONG(std::min<std::uint32_t>(tiff.GetHeight(), 64));
  const RECT rects[] = {{0, 0, w, h}, {-2, -1, w + 3, h + 2}, {w - 1, h - 1, w + 1, h + 1}};
  std::vector<std::uint8_t> out;
  for (const RECT& r : rects) {
    const int width = r.right - r.left, height = r.bottom - r.top;
    const int pitch = width * 5;
    out.assign(std::size_t(pitch) * height, 0);
    for (int type = 0; type <= 5; ++type) tiff.ReadRect(out.data(), pitch, r, type);
  }
  // Rectangles beside the image read nothing.
  std::uint8_t one[8];
  tiff.ReadRect(one, 5, RECT{LONG(tiff.GetWidth()), 0, LONG(tiff.GetWidth()) + 1, 1}, 2);
  tiff.ReadRect(one, 5, RECT{-1, -1, 0, 0}, 2);
  return 0;
}
