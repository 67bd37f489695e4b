// Writes B, G, R, A pixels as a JPEG file through GraphicsMagick (the
// alpha byte is ignored). The file name goes to the file system as it is:
// the JPEG is made in memory and written by us, so no part of the name is
// read as a format or an image number.
#pragma once

#include <cstdint>

#include "platform/win32/ResultCodes.h"

// width x height pixels, rows top-down without padding; quality 1 to 100.
// The file is created as CreateNewFile does: the name must be free (a
// private name, such as a staged result's), and nothing already there is
// followed or opened. Its bytes are synced to the disk before the call
// returns. 0, E_OUTOFMEMORY, E_INVALIDARG for an empty image, or the file
// system's error (HResultFromErrno: STG_E_MEDIUMFULL on a full disk);
// E_FAIL when GraphicsMagick fails.
HRESULT WriteJpegFile(const char* path, std::uint32_t width, std::uint32_t height, const std::uint8_t* bgra,
                      unsigned quality);
