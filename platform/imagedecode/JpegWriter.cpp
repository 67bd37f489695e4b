/*
 * Encodes a BGRA buffer as JPEG with GraphicsMagick at the given quality into an in-memory blob.
 * It then creates the file through CreateNewFile and writes the blob there. Writes are retried
 * until done, then synced and closed.
 */
#include "platform/imagedecode/JpegWriter.h"

#include <magick/api.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "platform/imagedecode/MagickSession.h"
#include "platform/win32/FileReplace.h"
#include "platform/win32/NewFile.h"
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
    // The format is set on both the info and the image so that ImageToBlob encodes JPEG.
    std::strcpy(info->magick, "JPEG");
    std::strcpy(image->magick, "JPEG");
    info->quality = quality;
    size_t length = 0;
    void* blob = ImageToBlob(info, image, &length, &ex);
    if (blob && length > 0) {
      int fd = -1;
      hr = CreateNewFile(path, &fd);
      if (SUCCEEDED(hr)) {
        const char* bytes = static_cast<const char*>(blob);
        std::size_t done = 0;
        // write may store only part of the blob; EINTR retries, and a zero-byte write counts as a
        // full disk.
        while (done < length && SUCCEEDED(hr)) {
          const ssize_t n = ::write(fd, bytes + done, length - done);
          if (n > 0) done += std::size_t(n);
          else if (n < 0 && errno != EINTR) hr = HResultFromErrno(errno);
          else if (n == 0) hr = HResultFromErrno(ENOSPC);
        }
        const HRESULT closed = SyncAndClose(fd);
        // The close result counts only when all writes succeeded, so the first error is returned.
        if (SUCCEEDED(hr)) hr = closed;
      }
    }
    // The blob is freed whether or not it was written.
    MagickFree(blob);
  } else if (!image && ex.severity == ResourceLimitError) {
    // Only a resource-limit failure to build the image maps to out-of-memory; other failures stay
    // E_FAIL.
    hr = E_OUTOFMEMORY;
  }
  if (info) DestroyImageInfo(info);
  if (image) DestroyImage(image);
  DestroyExceptionInfo(&ex);
  return hr;
}
