// Where a version-25 writer puts the plain parts: the header, the table
// block right after it, the preview block right after the table, and the
// pixel data area at the first 16384-byte block boundary strictly past
// them all.
#pragma once

#include <cstdint>

#include "model/ovp/OvpHeader.h"
#include "platform/win32/ResultCodes.h"

constexpr std::uint64_t kOvpBlockSize = 16384;

struct OvpLayout {
  std::uint32_t headerSize = 0;     // 24 without preview, 28 with
  std::uint32_t tableOffset = 0;    // the table block: u32 E, u32 R, E bytes
  std::uint32_t previewOffset = 0;  // 0 when there is no preview
  std::uint32_t numberBlocks = 0;
  std::uint64_t pixelDataOffset = 0;  // numberBlocks × 16384
};

// The layout for an enciphered table container of `tableContainerBytes`
// (E: its u32 plain length and its 16-byte blocks) and a preview block of
// `previewBlockBytes` (0 for none). E_INVALIDARG when the preview offset or
// NumberBlocks would not fit their u32 fields.
HRESULT ComputeOvpLayout(std::uint64_t tableContainerBytes, std::uint64_t previewBlockBytes,
                         OvpLayout& layout);

// The header we write for that layout: version 25, flags 1 (3 with a
// preview), 16 at offset 20.
OvpHeader MakeOvpHeader(const OvpLayout& layout);
