// Writing a thumbnail as a PNG file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/ResultCodes.h"

// Writes `bgra` (width × height pixels of blue, green, red, alpha, rows
// from the top) as an 8-bit RGBA PNG at `path`. The file is written under a
// private name in the same folder and renamed over `path` only when whole,
// so a failure leaves nothing new behind. E_INVALIDARG for a size that does
// not match the pixels; the system error as HResultFromErrno gives it
// (STG_E_MEDIUMFULL for a full disk) or E_FAIL when the
// file cannot be written.
HRESULT WritePngFile(const std::string& path, std::uint32_t width, std::uint32_t height,
                     const std::vector<std::uint8_t>& bgra);
