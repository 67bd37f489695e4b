/*
 * Parses the fixed 26-byte PSD header and the colour-mode section that follows it, storing
 * dimensions, depth, mode and any palette in the document. Multi-byte fields are big-endian, read
 * through Be16 and Be32. The colour-mode data stores a palette as three planes, every red byte
 * first, then every green, then every blue. PsdReadColorModeData converts these to opaque ARGB
 * entries, and PsdFreeColorModeData releases them.
 */
#include "psd/PsdHeader.h"

#include <cstdlib>
#include <cstring>

#include "psd/PsdStatus.h"
#include "psd/PsdStream.h"

namespace {

uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t Be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// Larger than any document the format allows; keeps every size computed
// from the header far away from overflow.
constexpr uint32_t kMaxDimension = 300000;

}  // namespace

int PsdReadHeader(PsdDocument* doc) {
  uint8_t h[26];
  // The header layout is: signature at offset 0, version at 4, six bytes skipped, channels at 12,
  // height at 14, width at 18, depth at 22, mode at 24.
  if (PsdStreamRead(doc, h, 26) != 26) return PsdStatus::UnexpectedEnd;
  if (memcmp(h, "8BPS", 4) != 0) return PsdStatus::BadFileSignature;
  if (Be16(h + 4) != 1) return PsdStatus::BadFileVersion;
  doc->channelCount = Be16(h + 12);
  // All channels count as colour channels until an alpha resource creates records and subtracts
  // their number.
  doc->alpha.colorChannelCount = static_cast<int16_t>(doc->channelCount);
  uint32_t height = Be32(h + 14), width = Be32(h + 18);
  doc->depth = Be16(h + 22);
  if (doc->depth != 1 && doc->depth != 8 && doc->depth != 16) return PsdStatus::BadDepth;
  int mode = Be16(h + 24);
  doc->colorMode = mode;
  // Modes 0..9 are accepted except 5 and 6. The value comes from a 16-bit read, so it is never
  // negative.
  if (mode > 9 || mode == 5 || mode == 6) return PsdStatus::BadColorMode;
  // The limit keeps any product of width, height and channel bytes far from overflow.
  if (width > kMaxDimension || height > kMaxDimension) return PsdStatus::InvalidState;
  doc->width = static_cast<int32_t>(width);
  doc->height = static_cast<int32_t>(height);
  return PsdStatus::Ok;
}

int PsdReadColorModeData(PsdDocument* doc) {
  // Every section starts with its length: a file that ends before it is cut.
  if (PsdStreamRemaining(doc) < 4) return PsdStatus::UnexpectedEnd;
  int32_t length = static_cast<int32_t>(PsdStreamReadU32(doc));
  doc->indexedColorCount = 0;
  doc->transparencyIndex = -1;
  // A length of zero, or one whose top bit is set so that it reads negative, means there is no
  // palette.
  if (length <= 0) return PsdStatus::Ok;
  if (length > PsdStreamRemaining(doc)) return PsdStatus::UnexpectedEnd;
  int64_t end = PsdStreamPosition(doc) + length;
  // Each entry takes one byte in each of the three planes; for example a length of 768 gives 256
  // entries. Leftover bytes are passed over by the skip to `end`.
  int32_t count = length / 3;
  if (count > 0) {
    uint32_t* palette = static_cast<uint32_t*>(malloc(static_cast<size_t>(count) * 4));
    uint8_t* planar = static_cast<uint8_t*>(malloc(static_cast<size_t>(count) * 3));
    if (!palette || !planar) {
      free(palette);
      free(planar);
      return PsdStatus::OutOfMemory;
    }
    if (PsdStreamRead(doc, planar, 3 * static_cast<int64_t>(count)) != 3 * static_cast<int64_t>(count)) {
      free(palette);
      free(planar);
      return PsdStatus::UnexpectedEnd;
    }
    for (int32_t i = 0; i < count; ++i)
      palette[i] = 0xFF000000u | static_cast<uint32_t>(planar[i]) << 16 |
                   static_cast<uint32_t>(planar[count + i]) << 8 | planar[2 * count + i];
    free(planar);
    // A palette from an earlier read is released before being replaced.
    free(doc->palette);
    doc->palette = palette;
    doc->paletteCount = count;
    // The entry count is capped to fit int16_t, while paletteCount keeps the full count.
    doc->indexedColorCount = static_cast<int16_t>(count > 32767 ? 32767 : count);
  }
  return PsdStreamSkipTo(doc, end);
}

void PsdFreeColorModeData(PsdDocument* doc) {
  free(doc->palette);
  doc->palette = nullptr;
  doc->paletteCount = 0;
}
