// Bitmap resources lie beside the program and can be replaced: any bytes
// must be refused or give a bitmap whose size its pixels match.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/gdi/ImageResource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly the input's size, so reads past it are caught.
  std::vector<std::uint8_t> block(data, data + size);
  HBITMAP bitmap = CreateBitmapFromBmpFile(block.data(), block.size());
  if (!bitmap) return 0;
  BITMAP b{};
  if (GetObjectA(bitmap, sizeof b, &b) != static_cast<int>(sizeof b) || b.bmWidth < 1 || b.bmHeight < 1 ||
      b.bmBitsPixel != 32 || !b.bmBits)
    std::abort();
  if (!DeleteObject(bitmap)) std::abort();
  return 0;
}
