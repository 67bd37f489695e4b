/*
 * Works out where a written project file puts its header, table block, preview block and pixel
 * area, and builds the matching header. ComputeOvpLayout refuses sizes that its u32 fields cannot
 * hold. MakeOvpHeader sets the preview flag only from a non-zero previewOffset, so it expects a
 * layout that ComputeOvpLayout filled.
 */
#include "model/ovp/OvpLayout.h"

HRESULT ComputeOvpLayout(std::uint64_t tableContainerBytes, std::uint64_t previewBlockBytes,
                         OvpLayout& layout) {
  // The layout is reset first, so after E_INVALIDARG the caller sees zeros rather than stale
  // values.
  layout = OvpLayout{};
  const std::uint32_t flags = kOvpFlagField20 | (previewBlockBytes ? kOvpFlagPreview : 0);
  const std::uint64_t header = OvpHeaderSize(flags);
  constexpr std::uint64_t kU32 = 0xFFFFFFFFull;
  if (tableContainerBytes > kU32 || previewBlockBytes > kU32) return E_INVALIDARG;
  // The 8 is the table block's u32 E and u32 R. For example, header 28 with a 2052-byte table puts
  // the preview at 2088.
  const std::uint64_t previewAt = header + 8 + tableContainerBytes;
  if (previewBlockBytes && previewAt > kU32) return E_INVALIDARG;
  // Strictly more blocks than the plain parts fill: a total of exactly
  // 16384 bytes gives 2.
  const std::uint64_t blocks = ((previewAt + previewBlockBytes) >> 14) + 1;
  if (blocks > kU32) return E_INVALIDARG;
  layout.headerSize = static_cast<std::uint32_t>(header);
  layout.tableOffset = static_cast<std::uint32_t>(header);
  layout.previewOffset = previewBlockBytes ? static_cast<std::uint32_t>(previewAt) : 0;
  layout.numberBlocks = static_cast<std::uint32_t>(blocks);
  // This stays u64 because blocks may reach 2^32 − 1, and that times 16384 needs more than 32
  // bits.
  layout.pixelDataOffset = blocks * kOvpBlockSize;
  return S_OK;
}

OvpHeader MakeOvpHeader(const OvpLayout& layout) {
  OvpHeader h;
  h.version = kOvpVersion;
  h.numberBlocks = layout.numberBlocks;
  h.flags = kOvpFlagField20 | (layout.previewOffset ? kOvpFlagPreview : 0);
  h.tableOffset = layout.tableOffset;
  h.field20 = kOvpField20Value;
  h.previewOffset = layout.previewOffset;
  return h;
}
