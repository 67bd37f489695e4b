/*
 * Reads and writes the preview block. The reader bounds each side by kOvpMaxPreviewSide, and
 * bounds the pixel size by what the source still holds, before it allocates. The encoder refuses
 * any block the reader would refuse, so each block it writes can be read back.
 */
#include "model/ovp/OvpPreview.h"

#include <new>

#include "model/ovp/OvpBytes.h"

namespace {
bool SideFits(std::uint32_t side) { return side >= 1 && side <= kOvpMaxPreviewSide; }
}  // namespace

OvpStatus ReadOvpPreview(const OvpSource& source, const OvpHeader& header, OvpPreview& preview) {
  preview = OvpPreview{};
  if (!header.HasPreview()) return OvpStatus::NoPreview;
  std::uint64_t at = header.previewOffset;
  std::uint32_t w = 0, h = 0;
  if (!OvpReadU32(source, at, w) || !OvpReadU32(source, at, h)) return OvpStatus::BadPreview;
  if (!SideFits(w) || !SideFits(h)) return OvpStatus::BadPreview;
  // Sides of at most 4096 keep this at most 64 MiB with no 64-bit overflow. Sides like 0xFFFFFFFF
  // were already refused above.
  const std::uint64_t bytes = std::uint64_t{w} * h * 4;
  // This is compared before resize, so a small file that claims a large preview fails without
  // allocating anything.
  if (bytes > source.Size() - at) return OvpStatus::BadPreview;
  OvpPreview p;
  try {
    p.pixels.resize(static_cast<std::size_t>(bytes));
  } catch (const std::bad_alloc&) {
    return OvpStatus::OutOfMemory;
  }
  if (!source.ReadAt(at, p.pixels.data(), p.pixels.size())) return OvpStatus::BadPreview;
  p.width = w;
  p.height = h;
  // preview is assigned only here, so on every failure it keeps the empty value set at entry.
  preview = std::move(p);
  return OvpStatus::Ok;
}

HRESULT EncodeOvpPreviewBlock(const OvpPreview& preview, std::vector<std::uint8_t>& out) {
  // All checks run before anything is appended, so out is untouched on E_INVALIDARG.
  if (!SideFits(preview.width) || !SideFits(preview.height) ||
      preview.pixels.size() != std::uint64_t{preview.width} * preview.height * 4)
    return E_INVALIDARG;
  OvpAppendU32(out, preview.width);
  OvpAppendU32(out, preview.height);
  out.insert(out.end(), preview.pixels.begin(), preview.pixels.end());
  return S_OK;
}
