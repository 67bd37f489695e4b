/*
 * Encodes BGRA pixels with libpng's simplified API into a temporary beside the target. It renames
 * the temporary into place only after flush, fsync and close all succeed.
 */
#include "thumbnail/tool/PngFile.h"

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/win32/OsError.h"

HRESULT WritePngFile(const std::string& path, std::uint32_t width, std::uint32_t height,
                     const std::vector<std::uint8_t>& bgra) {
  // The width limit keeps the row stride, width × 4, within png_int_32.
  if (width == 0 || height == 0 || bgra.size() != std::uint64_t{width} * height * 4 ||
      width > 0x7FFFFFFF / 4)
    return E_INVALIDARG;
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return HResultFromErrno(errno);
  FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    const int error = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    return HResultFromErrno(error);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_BGRA;
  // errno is cleared first, so an encode failure that sets no errno is reported as EIO rather than
  // a stale code.
  errno = 0;
  const bool encoded = png_image_write_to_stdio(&image, file, 0, bgra.data(),
                                                static_cast<png_int_32>(width * 4), nullptr) != 0;
  png_image_free(&image);
  int error = encoded ? 0 : (errno ? errno : EIO);
  if (error == 0 && std::fflush(file) != 0) error = errno;
  if (error == 0 && ::fsync(fileno(file)) != 0) error = errno;
  if (std::fclose(file) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  // Any failure removes the temporary; an existing file at path is untouched.
  if (error != 0) {
    ::unlink(temp.c_str());
    return HResultFromErrno(error);
  }
  return S_OK;
}
