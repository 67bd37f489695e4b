/*
 * Reads and writes the project file's plain header field by field. The flag bits decide whether
 * the u32 at 20 and the preview offset are present, and the size, the reader and the encoder all
 * follow them alike. ReadOvpHeader adds version checks on top of ReadOvpHeaderFields.
 */
#include "model/ovp/OvpHeader.h"

#include <cstring>

#include "model/ovp/OvpBytes.h"

std::uint32_t OvpHeaderSize(std::uint32_t flags) {
  // For example, flags 3 give 28, flags 2 or 1 give 24, and flags 0 give 20.
  return 20 + ((flags & kOvpFlagField20) ? 4 : 0) + ((flags & kOvpFlagPreview) ? 4 : 0);
}

OvpStatus ReadOvpHeaderFields(const OvpSource& source, OvpHeader& header) {
  // This reset means that on any failure the caller sees default fields, never a partly read
  // header.
  header = OvpHeader{};
  std::uint8_t magic[4];
  // Fewer than 4 bytes is BadHeader; 4 bytes other than the magic is NotProject.
  if (!source.ReadAt(0, magic, sizeof magic)) return OvpStatus::BadHeader;
  if (std::memcmp(magic, kOvpMagic, sizeof magic) != 0) return OvpStatus::NotProject;
  std::uint64_t at = 4;
  OvpHeader h;
  if (!OvpReadU32(source, at, h.version) || !OvpReadU32(source, at, h.numberBlocks) ||
      !OvpReadU32(source, at, h.flags) || !OvpReadU32(source, at, h.tableOffset))
    return OvpStatus::BadHeader;
  if ((h.flags & kOvpFlagField20) && !OvpReadU32(source, at, h.field20)) return OvpStatus::BadHeader;
  if (h.HasPreview() && !OvpReadU32(source, at, h.previewOffset)) return OvpStatus::BadHeader;
  // Fields go into the local h, and header is set only after every present field has been read.
  header = h;
  return OvpStatus::Ok;
}

OvpStatus ReadOvpHeader(const OvpSource& source, OvpHeader& header) {
  OvpHeader h;
  const OvpStatus status = ReadOvpHeaderFields(source, h);
  if (status != OvpStatus::Ok) return status;
  // Only files older than version 14 were written without the u32 at 20;
  // a newer one without it is not one of ours to draw.
  if (h.flags & kOvpFlagField20) {
    // For example, version 12 with 14 at 20 is refused, while version 12 with 13 is accepted.
    if (h.version < 13 && h.field20 > 13) return OvpStatus::BadHeader;
  } else if (h.version > 13) {
    // For example, version 14 or 25 with bit 0 clear is refused, while version 13 is accepted.
    return OvpStatus::BadHeader;
  }
  header = h;
  return OvpStatus::Ok;
}

std::vector<std::uint8_t> EncodeOvpHeader(const OvpHeader& header) {
  std::vector<std::uint8_t> out(kOvpMagic, kOvpMagic + 4);
  OvpAppendU32(out, header.version);
  OvpAppendU32(out, header.numberBlocks);
  OvpAppendU32(out, header.flags);
  OvpAppendU32(out, header.tableOffset);
  if (header.flags & kOvpFlagField20) OvpAppendU32(out, header.field20);
  if (header.HasPreview()) OvpAppendU32(out, header.previewOffset);
  return out;
}
