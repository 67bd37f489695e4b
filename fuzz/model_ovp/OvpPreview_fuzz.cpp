// Reads arbitrary bytes as a project file's plain header and preview, the
// way the thumbnail server reads files inside a file manager. What is read
// must lie inside the input and encode back to the very bytes it came from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "model/ovp/OvpHeader.h"
#include "model/ovp/OvpPreview.h"
#include "model/ovp/OvpSource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  OvpMemorySource source(data, size);
  OvpHeader header;
  if (ReadOvpHeader(source, header) != OvpStatus::Ok) return 0;
  const std::vector<std::uint8_t> encoded = EncodeOvpHeader(header);
  if (encoded.size() != OvpHeaderSize(header.flags) || encoded.size() > size ||
      std::memcmp(encoded.data(), data, encoded.size()) != 0)
    std::abort();

  OvpPreview preview;
  const OvpStatus status = ReadOvpPreview(source, header, preview);
  if (status != OvpStatus::Ok) {
    if (!preview.pixels.empty() || preview.width || preview.height) std::abort();
    return 0;
  }
  if (preview.width < 1 || preview.width > kOvpMaxPreviewSide || preview.height < 1 ||
      preview.height > kOvpMaxPreviewSide ||
      header.previewOffset + preview.BlockSize() > size)
    std::abort();
  std::vector<std::uint8_t> block;
  if (EncodeOvpPreviewBlock(preview, block) != S_OK ||
      std::memcmp(block.data(), data + header.previewOffset, block.size()) != 0)
    std::abort();
  return 0;
}
