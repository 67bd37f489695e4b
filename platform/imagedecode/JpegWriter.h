// Writes B, G, R, A pixels as a JPEG file through GraphicsMagick (the
// alpha byte is ignored). The file name goes to the file system as it is:
// the JPEG is made in memory and written by us, so no part of the name is
// read as a format or an image number.
#pragma once

#include <cstdint>

#include "platform/win32/ResultCodes.h"

// width x height pixels, rows top-down without padding; quality 1 to 100.
// 0, E_OUTOFMEMORY, E_INVALIDARG for an empty image, or the file system's
// error (HResultFromErrno); E_FAIL when GraphicsMagick fails.
HRESULT WriteJpegFile(const char* path, std::uint32_t width, std::uint32_t height, const std::uint8_t* bgra,
                      unsigned quality);
