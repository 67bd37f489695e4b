// The preview block of a project file: u32 width, u32 height, then
// width × height pixels of 4 bytes (blue, green, red, alpha), rows from the
// top, no padding. The program writes at most 150 pixels on the longer
// side; readers accept up to kOvpMaxPreviewSide, because the preview is read
// from files of unknown origin inside other programs (file managers).
#pragma once

#include <cstdint>
#include <vector>

#include "model/ovp/OvpHeader.h"
#include "model/ovp/OvpSource.h"
#include "platform/win32/ResultCodes.h"

constexpr std::uint32_t kOvpMaxPreviewSide = 4096;

struct OvpPreview {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // width × height × 4 bytes: B, G, R, A

  // The block's size in the file: 8 + 4 × width × height.
  std::uint64_t BlockSize() const { return 8 + std::uint64_t{width} * height * 4; }
};

// Reads the preview the header points to. NoPreview when flag bit 1 is
// clear; BadPreview when a side is 0 or above kOvpMaxPreviewSide, or the
// block does not lie whole inside the source (checked before anything is
// allocated); OutOfMemory when the pixels cannot be held.
OvpStatus ReadOvpPreview(const OvpSource& source, const OvpHeader& header, OvpPreview& preview);

// Appends the preview block's bytes to `out`. E_INVALIDARG (nothing
// appended) for a side of 0 or above kOvpMaxPreviewSide, or pixels whose
// count is not width × height × 4: the readers would refuse such a block.
HRESULT EncodeOvpPreviewBlock(const OvpPreview& preview, std::vector<std::uint8_t>& out);
