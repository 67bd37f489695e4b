/*
 * Reads one pattern from a pattern block into the document's growing pattern list and decodes its
 * channels to ARGB. PsdReadPattern bounds the record by its 4-aligned length and the block end,
 * grows the list, and calls ReadBody. ReadBody reads the header fields, an optional 256-entry
 * palette and the channel records, unpacking each written channel into one plane of a single
 * scratch buffer. It then hands those planes to PsdConvertPlanes. Scratch memory is freed on every
 * return, and a pattern that fails is zeroed and not counted, so the list only ever holds complete
 * patterns.
 */
#include "psd/PsdPattern.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "psd/PsdChannelData.h"
#include "psd/PsdPixelConvert.h"
#include "psd/PsdStatus.h"
#include "psd/PsdStream.h"

namespace {

// Planes reserved for a mode: its colour channels plus one alpha plane, e.g. 3 + 1 = 4 for RGB;
// every other mode gets a single plane.
int PlanesOfMode(int mode) {
  switch (mode) {
    case PsdColorMode::Grayscale:
    case PsdColorMode::Duotone:
      return 2;
    case PsdColorMode::Rgb:
    case PsdColorMode::Multichannel:
    case PsdColorMode::Lab:
      return 4;
    case PsdColorMode::Cmyk:
      return 5;
    default:
      return 1;
  }
}

// Accepts mode values 0 to 4 and 7 to 9; anything else makes ReadBody fail with BadColorMode.
bool KnownMode(uint32_t mode) { return mode <= 4 || (mode >= 7 && mode <= 9); }

// What one pattern needs while it is read; freed on every path.
struct PatternScratch {
  uint32_t* palette = nullptr;
  uint8_t* planes = nullptr;
  uint8_t* data = nullptr;
  ~PatternScratch() {
    free(palette);
    free(planes);
    free(data);
  }
};

int ReadBody(PsdDocument* doc, PsdPattern* pat, int64_t end) {
  PatternScratch scratch;
  uint32_t mode = PsdStreamReadU32(doc);
  if (!KnownMode(mode)) return PsdStatus::BadColorMode;
  pat->mode = static_cast<int32_t>(mode);
  pat->height = static_cast<int16_t>(PsdStreamReadU16(doc));
  pat->width = static_cast<int16_t>(PsdStreamReadU16(doc));
  uint32_t units = PsdStreamReadU32(doc);
  // Each name unit is 2 bytes; the whole name must fit before end, so a huge count fails before
  // any allocation.
  if (static_cast<int64_t>(units) * 2 > end - PsdStreamPosition(doc)) return PsdStatus::BadLength;
  if (units > 0) {
    pat->unicodeName = static_cast<uint16_t*>(malloc(static_cast<size_t>(units) * 2));
    if (!pat->unicodeName) return PsdStatus::OutOfMemory;
    pat->unicodeNameLength = static_cast<int32_t>(units);
    PsdStreamRead(doc, pat->unicodeName, static_cast<int64_t>(units) * 2);
  }
  int idLength = PsdStreamReadU8(doc);
  // idLength is at most 255, so the 256-byte identifier can hold it; this checks only that the
  // bytes lie within the pattern.
  if (idLength > end - PsdStreamPosition(doc)) return PsdStatus::BadLength;
  PsdStreamRead(doc, pat->identifier, idLength);
  if (mode == PsdColorMode::Indexed) {
    uint8_t rgb[768];
    if (PsdStreamRead(doc, rgb, 768) != 768) return PsdStatus::UnexpectedEnd;
    scratch.palette = static_cast<uint32_t*>(malloc(256 * 4));
    if (!scratch.palette) return PsdStatus::OutOfMemory;
    // Builds opaque ARGB from the 768 bytes taken as 256 RGB triples, e.g. bytes 10, 20, 30 give
    // 0xFF0A141E.
    for (int i = 0; i < 256; ++i)
      scratch.palette[i] = 0xFF000000u | rgb[3 * i] << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2];
  }
  pat->listVersion = static_cast<int32_t>(PsdStreamReadU32(doc));
  PsdStreamSkip(doc, 4);
  pat->top = static_cast<int16_t>(PsdStreamReadU32(doc));
  pat->left = static_cast<int16_t>(PsdStreamReadU32(doc));
  pat->bottom = static_cast<int16_t>(PsdStreamReadU32(doc));
  pat->right = static_cast<int16_t>(PsdStreamReadU32(doc));
  uint32_t channels = PsdStreamReadU32(doc);
  // The header reads above are unchecked one by one; a single position check afterwards catches
  // any overrun of end.
  if (PsdStreamPosition(doc) > end) return PsdStatus::UnexpectedEnd;

  // A non-positive width or height makes both dimensions zero, so no planes or argb get allocated.
  const int64_t width = pat->width > 0 && pat->height > 0 ? pat->width : 0;
  const int64_t height = width > 0 ? pat->height : 0;
  const int planeCount = PlanesOfMode(pat->mode);
  int depth = 0;  // the first written channel's
  int64_t plane = 0;
  int decoded = 0;
  // Stops when the channel count runs out or 12 or fewer bytes remain before end.
  for (uint32_t c = 0; c < channels && end - PsdStreamPosition(doc) > 12; ++c) {
    // Only the low byte of the written flag is kept; just the value 1 gets decoded.
    uint32_t written = PsdStreamReadU32(doc) & 0xFF;
    int64_t length = PsdStreamReadU32(doc);
    // A length under 23 cannot hold the 4-byte depth, the 18 skipped bytes and the compression
    // byte, so the loop moves on right after the length field.
    if (length < 23) continue;
    int64_t channelEnd = PsdStreamPosition(doc) + length;
    if (channelEnd > end) return PsdStatus::UnexpectedEnd;
    uint32_t channelDepth = PsdStreamReadU32(doc);
    PsdStreamSkip(doc, 18);
    int compression = PsdStreamReadU8(doc);
    int64_t dataLength = length - 23;
    if (written != 1) {
      PsdStreamSkipTo(doc, channelEnd);
      continue;
    }
    // The depth and plane size come from the first written channel and are reused for every later
    // one.
    if (depth == 0) {
      // Each pattern carries its own depth; the document's applies only
      // when the channel names none we know.
      depth = (channelDepth == 1 || channelDepth == 8 || channelDepth == 16) ? static_cast<int>(channelDepth)
                                                                              : doc->depth;
      plane = PsdPlaneLength(width, height, depth);
      if (plane > 0) {
        int64_t bytes = plane * planeCount;
        // The plane buffer is charged to the document's decode budget first; refusal is reported
        // as BadLength.
        if (!PsdTakeDecodeBudget(doc, bytes)) return PsdStatus::BadLength;
        scratch.planes = static_cast<uint8_t*>(calloc(1, static_cast<size_t>(bytes)));
        if (!scratch.planes) return PsdStatus::OutOfMemory;
      }
    }
    // Channels beyond what the mode reserves have nowhere to go.
    if (plane <= 0 || decoded >= planeCount) {
      PsdStreamSkipTo(doc, channelEnd);
      continue;
    }
    // The previous channel's compressed bytes are released first, so only one channel's data is
    // held at a time.
    free(scratch.data);
    scratch.data = nullptr;
    if (dataLength > 0) {
      scratch.data = static_cast<uint8_t*>(malloc(static_cast<size_t>(dataLength)));
      if (!scratch.data) return PsdStatus::OutOfMemory;
      if (PsdStreamRead(doc, scratch.data, dataLength) != dataLength) return PsdStatus::UnexpectedEnd;
    }
    // Decoded planes are packed in the order they appear: the n-th written channel fills plane n.
    uint8_t* target = scratch.planes + plane * decoded;
    switch (compression) {
      case 0:
        // Raw data copies at most one plane; a shorter payload leaves the rest of the plane zero
        // from calloc.
        memcpy(target, scratch.data, static_cast<size_t>(std::min(dataLength, plane)));
        break;
      case 1:
        // RLE is unpacked row by row, with the row size PsdRowBytes gives for this width and
        // depth.
        PsdUnpackBits(scratch.data, dataLength, height, target, PsdRowBytes(width, depth));
        break;
      case 2:
        if (PsdInflate(scratch.data, dataLength, target, plane) != PsdStatus::Ok) return PsdStatus::InflateError;
        break;
      case 3:
        if (PsdInflatePredicted(scratch.data, dataLength, target, plane, width, depth) != PsdStatus::Ok)
          return PsdStatus::InflateError;
        break;
      default:
        return PsdStatus::UnknownCompression;
    }
    ++decoded;
    PsdStreamSkipTo(doc, channelEnd);
  }
  // Counts only channels that were decoded, not the channels the header declared.
  pat->channelCount = decoded;

  const int64_t pixels = width * height;
  if (pixels > 0) {
    // The ARGB buffer is also charged to the decode budget, at 4 bytes per pixel.
    if (!PsdTakeDecodeBudget(doc, pixels * 4)) return PsdStatus::BadLength;
    pat->argb = static_cast<uint32_t*>(calloc(static_cast<size_t>(pixels), 4));
    if (!pat->argb) return PsdStatus::OutOfMemory;
  }
  if (scratch.planes && pat->argb) {
    // Slot indexes above the last plane clamp to it; for greyscale (two planes) colour slots 0 to
    // 3 map to planes 0, 1, 1, 1.
    auto planeAt = [&](int k) -> const uint8_t* { return scratch.planes + plane * std::min(k, planeCount - 1); };
    // Planes never written stay zero. Modes with fewer planes than four
    // colours never read the colour slots that map onto their last plane.
    PsdPlaneSet set{};
    for (int c = 0; c < 4; ++c) set.color[c] = planeAt(c);
    set.depth = depth;
    set.width = width;
    set.height = height;
    set.palette = scratch.palette;
    set.usableCount = 256;
    set.transparentIndex = -1;
    int alphaPlane = -1;
    switch (pat->mode) {
      case PsdColorMode::Grayscale:
      case PsdColorMode::Duotone:
        // Alpha applies only when the mode's full plane count was decoded; otherwise the last
        // plane is treated as colour or left unused.
        if (decoded == 2) alphaPlane = 1;
        break;
      case PsdColorMode::Rgb:
      case PsdColorMode::Lab:
        if (decoded == 4) alphaPlane = 3;
        break;
      case PsdColorMode::Cmyk:
        if (decoded == 5) alphaPlane = 4;
        break;
      case PsdColorMode::Multichannel:
        // Multichannel with other than 4 decoded planes drops the fourth colour slot.
        if (decoded != 4) set.color[3] = nullptr;
        break;
      default:
        break;
    }
    set.alpha = alphaPlane >= 0 ? planeAt(alphaPlane) : nullptr;
    // These two cases return Ok with argb still all zero from calloc, without converting.
    if (pat->mode == PsdColorMode::Bitmap && depth != 1) return PsdStatus::Ok;
    if (pat->mode == PsdColorMode::Indexed && !scratch.palette) return PsdStatus::Ok;
    PsdConvertPlanes(pat->mode, set, pat->argb, nullptr);
  }
  return PsdStatus::Ok;
}

void FreePattern(PsdPattern* pat) {
  free(pat->unicodeName);
  free(pat->argb);
  // Zeroing leaves the slot ready for reuse by the next pattern that is read.
  memset(pat, 0, sizeof *pat);
}

}  // namespace

int PsdReadPattern(PsdDocument* doc, int64_t blockEnd) {
  int64_t length = PsdStreamReadU32(doc);
  int64_t start = PsdStreamPosition(doc);
  // The record length is rounded up to a multiple of 4 and capped at blockEnd; a length of 10
  // gives an end of start + 12.
  int64_t end = std::min(start + ((length + 3) & ~int64_t{3}), blockEnd);
  // A record that claims more than the stream holds makes the rest of the block be skipped before
  // UnexpectedEnd is returned.
  if (end > start + PsdStreamRemaining(doc)) {
    PsdStreamSkipTo(doc, blockEnd);
    return PsdStatus::UnexpectedEnd;
  }
  int status = PsdStatus::Ok;
  // The first field must be 1; otherwise nothing is added, but the stream still moves to end
  // below.
  if (PsdStreamReadU32(doc) != 1) {
    status = PsdStatus::BadPattern;
  } else {
    if (doc->patternCount >= doc->patternCapacity) {
      // The list grows from 0 to 4 and then doubles, e.g. 4 to 8.
      int32_t capacity = std::max(4, doc->patternCapacity * 2);
      void* grown = realloc(doc->patterns, static_cast<size_t>(capacity) * sizeof(PsdPattern));
      if (!grown) {
        PsdStreamSkipTo(doc, end);
        return PsdStatus::OutOfMemory;
      }
      doc->patterns = static_cast<PsdPattern*>(grown);
      doc->patternCapacity = capacity;
    }
    PsdPattern* pat = &doc->patterns[doc->patternCount];
    // ReadBody may fail halfway through, so the slot starts zeroed and FreePattern can free
    // whatever it managed to allocate.
    memset(pat, 0, sizeof *pat);
    status = ReadBody(doc, pat, end);
    if (status == PsdStatus::Ok)
      ++doc->patternCount;
    else
      FreePattern(pat);
  }
  if (PsdStreamPosition(doc) > end) {
    // The pattern's fields ran past its own end: the block is broken.
    if (status == PsdStatus::Ok) status = PsdStatus::BadLength;
  }
  // The stream always ends at the pattern's end; a failing skip is reported only when nothing
  // failed before it.
  if (PsdStreamSkipTo(doc, end) != PsdStatus::Ok && status == PsdStatus::Ok) status = PsdStatus::UnexpectedEnd;
  return status;
}

void PsdFreePatterns(PsdDocument* doc) {
  // Only counted patterns are freed; a failed slot was already cleared by PsdReadPattern.
  for (int i = 0; i < doc->patternCount; ++i) FreePattern(&doc->patterns[i]);
  free(doc->patterns);
  doc->patterns = nullptr;
  doc->patternCount = 0;
  doc->patternCapacity = 0;
}
