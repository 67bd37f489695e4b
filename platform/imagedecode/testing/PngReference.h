// Test helper: reads a PNG reference picture (ImageMagick's own export)
// with libpng as 8-bit B, G, R, A rows, to compare decoded pixels with.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

struct PngReference {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> bgra;
};

inline bool ReadPngReference(const std::string& path, PngReference* out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_BGRA;
  out->width = image.width;
  out->height = image.height;
  out->bgra.resize(PNG_IMAGE_SIZE(image));
  const bool ok = png_image_finish_read(&image, nullptr, out->bgra.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

inline std::string ImageFixture(const char* name) {
  const char* dir = std::getenv("ORVALEN_FIXTURES");
  return std::string(dir ? dir : "tests/fixtures") + "/images/" + name;
}
