// Cursor files lie beside the program and can be replaced: any bytes must be
// refused or give an image whose buffers match its sizes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/win32/CursorFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly the input's size, so reads past it are caught.
  std::vector<std::uint8_t> block(data, data + size);
  win32_internal::CursorImage image;
  if (!win32_internal::ParseCursorFile(block.data(), block.size(), &image)) return 0;
  const std::size_t pixels = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
  if (image.width < 1 || image.height < 1 || image.width > 256 || image.height > 256) std::abort();
  if (image.hotX < 0 || image.hotX >= image.width || image.hotY < 0 || image.hotY >= image.height) std::abort();
  if (image.argb.size() != pixels) std::abort();
  if (image.monochrome && (image.data.size() != pixels / 8 || image.mask.size() != pixels / 8)) std::abort();
  return 0;
}
