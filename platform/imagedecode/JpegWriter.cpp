#include "platform/imagedecode/JpegWriter.h"

#include <magick/api.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/imagedecode/MagickSession.h"
#include "platform/win32/OsError.h"

HRESULT WriteJpegFile(const char* path, std::uint32_t width, std::uint32_t height, const std::uint8_t* bgra,
                      unsigned quality) {
  if (!path || !bgra || width == 0 || height == 0) return E_INVALIDARG;
  EnsureMagickReady();
  ExceptionInfo ex;
  GetExceptionInfo(&ex);
  HRESULT hr = E_FAIL;
  // 'P' skips the alpha byte: a JPEG has none.
  Image* image = ConstituteImage(width, height, "BGRP", CharPixel, bgra, &ex);
  ImageInfo* info = CloneImageInfo(nullptr);
  if (image && info) {
    std::strcpy(info->magick, "JPEG");
    std::strcpy(image->magick, "JPEG");
    info->quality = quality;
    size_t length = 0;
    void* blob = ImageToBlob(info, image, &length, &ex);
    if (blob && length > 0) {
      errno = 0;
      FILE* f = std::fopen(path, "wb");
      if (!f) {
        hr = HResultFromErrno(errno);
      } else {
        const bool written = std::fwrite(blob, 1, length, f) == length;
        const int writeErrno = errno;
        const bool closed = std::fclose(f) == 0;
        hr = written && closed ? S_OK : HResultFromErrno(writeErrno ? writeErrno : errno);
      }
    }
    MagickFree(blob);
  } else if (!image && ex.severity == ResourceLimitError) {
    hr = E_OUTOFMEMORY;
  }
  if (info) DestroyImageInfo(info);
  if (image) DestroyImage(image);
  DestroyExceptionInfo(&ex);
  return hr;
}
