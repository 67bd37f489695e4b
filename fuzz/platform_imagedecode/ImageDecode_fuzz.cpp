// Fuzzes the safe decode path of textures and pictures: the header reader
// and the glue around GraphicsMagick (limits, conversion to 8-bit pixels).
// The first input byte picks the options: bit 0 allows TGA, bit 1 keeps
// CMYK, bit 2 takes the first image only, bit 3 the texture limits.
#include <cstdint>
#include <cstddef>

#include "platform/imagedecode/ImageDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  ImageDecodeOptions options;
  options.allowTga = data[0] & 1;
  options.keepCmyk = data[0] & 2;
  options.firstImageOnly = data[0] & 4;
  // Small limits keep each run quick; the checks are the same.
  options.limits = (data[0] & 8) ? ImageDecodeLimits{512, 512, 1 << 16, 1 << 20} : ImageDecodeLimits{2048, 2048, 1 << 20, 1 << 22};
  ImageHeader header;
  ReadImageHeader(data + 1, size - 1, options.allowTga, &header);
  DecodedImageList list;
  if (SUCCEEDED(DecodeImage(data + 1, size - 1, options, &list))) {
    for (const DecodedImage& image : list.images) {
      const std::size_t bpp = image.cmyk ? 5 : 4;
      if (image.pixels.size() != std::size_t{image.width} * image.height * bpp) __builtin_trap();
    }
  }
  return 0;
}
