/*
 * Parses the layer and mask section of a PSD stream into the document's layer array, then walks
 * the global tagged blocks that follow it. PsdReadLayerAndMask bounds the section and calls
 * PsdReadLayerInfo. That reads every layer record (bounds, channel table, blend fields, mask,
 * blending ranges, Pascal name, additional blocks) before any channel data. It then decodes or
 * skips each layer's channels in record order and links layers to their folders. Additional blocks
 * go first to ReadSimpleBlock and otherwise to the reader registered for their key. Each reader
 * checks lengths against the end of its enclosing range, and each caller moves the stream forward
 * to that end, so the next record starts in step.
 */
#include "psd/PsdLayerInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/win32/CodePage.h"
#include "psd/PsdChannelData.h"
#include "psd/PsdLayerInfoDispatch.h"
#include "psd/PsdLayerKeys.h"
#include "psd/PsdPattern.h"
#include "psd/PsdStatus.h"
#include "psd/PsdStream.h"

namespace {

// Smallest layer record: bounds, channel count, blend signature and key,
// four bytes of opacity/clipping/flags/filler, extra length.
constexpr int64_t kMinLayerRecord = 16 + 2 + 4 + 4 + 4 + 4;

// Compares exactly four bytes, so key needs no terminator and name must supply at least four
// characters.
bool KeyIs(const char key[4], const char* name) { return memcmp(key, name, 4) == 0; }

// right - left as a width, or -1 when the difference does not fit.
bool Extent(int32_t low, int32_t high, int32_t* out) {
  // The difference is taken in 64 bits. For example, left -2147483648 and right 2147483647 give
  // 4294967295, which does not fit, so the function returns false and leaves *out untouched;
  // callers turn that into BadLength.
  int64_t d = static_cast<int64_t>(high) - low;
  if (d > INT32_MAX || d < INT32_MIN) return false;
  *out = static_cast<int32_t>(d);
  return true;
}

// Frees all four per-channel arrays, nulls them and zeroes the count, so a second call only frees
// null pointers.
void FreeBlendingRanges(PsdDocumentLayer::BlendingRanges& br) {
  free(br.channelSourceBlack);
  free(br.channelSourceWhite);
  free(br.channelDestBlack);
  free(br.channelDestWhite);
  br.channelSourceBlack = br.channelSourceWhite = br.channelDestBlack = br.channelDestWhite = nullptr;
  br.channelCount = 0;
}

// Reads the layer mask block of length bytes. With at least 18 bytes it takes the rectangle,
// default colour and flags (bit 0 relative, bit 1 disabled, bit 2 invert). With 36 or more it
// reads a second flags byte, colour and rectangle that overwrite the first. Example: after the
// first 18 bytes, flags 0x02, colour 9 and rectangle 10, 20, 13, 26 give disabled 1, invert 0,
// width 6 and height 3. Shorter blocks, including length 0, read nothing and keep the defaults.
int ReadMask(PsdDocument* doc, PsdDocumentLayer* layer, int64_t length) {
  // The end is fixed before any read, so the final skip lands on the block end whichever branch
  // ran.
  const int64_t end = PsdStreamPosition(doc) + length;
  PsdDocumentLayer::Mask& m = layer->mask;
  auto readRect = [&]() {
    m.top = static_cast<int32_t>(PsdStreamReadU32(doc));
    m.left = static_cast<int32_t>(PsdStreamReadU32(doc));
    m.bottom = static_cast<int32_t>(PsdStreamReadU32(doc));
    m.right = static_cast<int32_t>(PsdStreamReadU32(doc));
  };
  auto setFlags = [&](uint8_t flags) {
    m.relative = flags & 1;
    m.disabled = (flags >> 1) & 1;
    m.invert = (flags >> 2) & 1;
  };
  if (length >= 18) {
    readRect();
    m.defaultColor = PsdStreamReadU8(doc);
    setFlags(PsdStreamReadU8(doc));
    if (length >= 36) {
      // The "real" mask (vector and pixel mask together) wins.
      setFlags(PsdStreamReadU8(doc));
      m.defaultColor = PsdStreamReadU8(doc);
      readRect();
    }
    // Width and height come from whichever rectangle was read last; a difference that does not fit
    // in 32 bits fails the whole load.
    if (!Extent(m.left, m.right, &m.width) || !Extent(m.top, m.bottom, &m.height)) return PsdStatus::BadLength;
  }
  // Other lengths carry fields this reader does not keep.
  return PsdStreamSkipTo(doc, end);
}

// Reads four 16-bit composite values, then four values per channel. A length of 0 keeps the
// defaults, and under 16 bytes is refused. The channel count is (length - 8) / 8, so 40 bytes give
// 4 channels and 16 bytes give 1. Each channel's four values are stored together and are spread
// here into the four parallel arrays.
int ReadBlendingRanges(PsdDocument* doc, PsdDocumentLayer* layer, int64_t length) {
  if (length == 0) return PsdStatus::Ok;
  if (length < 16) return PsdStatus::BadBlendingRanges;
  const int64_t end = PsdStreamPosition(doc) + length;
  PsdDocumentLayer::BlendingRanges& br = layer->blendingRanges;
  br.sourceBlack = PsdStreamReadU16(doc);
  br.sourceWhite = PsdStreamReadU16(doc);
  br.destBlack = PsdStreamReadU16(doc);
  br.destWhite = PsdStreamReadU16(doc);
  int64_t count = (length - 8) / 8;
  br.channelSourceBlack = static_cast<uint16_t*>(calloc(static_cast<size_t>(count), 2));
  br.channelSourceWhite = static_cast<uint16_t*>(calloc(static_cast<size_t>(count), 2));
  br.channelDestBlack = static_cast<uint16_t*>(calloc(static_cast<size_t>(count), 2));
  br.channelDestWhite = static_cast<uint16_t*>(calloc(static_cast<size_t>(count), 2));
  // Any allocation failure frees all four arrays, so none is left half set and channelCount stays
  // 0.
  if (!br.channelSourceBlack || !br.channelSourceWhite || !br.channelDestBlack || !br.channelDestWhite) {
    FreeBlendingRanges(br);
    return PsdStatus::OutOfMemory;
  }
  br.channelCount = static_cast<int32_t>(count);
  for (int64_t i = 0; i < count; ++i) {
    br.channelSourceBlack[i] = PsdStreamReadU16(doc);
    br.channelSourceWhite[i] = PsdStreamReadU16(doc);
    br.channelDestBlack[i] = PsdStreamReadU16(doc);
    br.channelDestWhite[i] = PsdStreamReadU16(doc);
  }
  // Bytes beyond the last whole channel, such as a remainder under 8, are skipped.
  return PsdStreamSkipTo(doc, end);
}

// The "luni" name (big-endian units as stored) as UTF-8 for the callers
// that show or match names; Photoshop ends it with a NUL unit at times.
int SetUnicodeNameUtf8(PsdDocumentLayer* layer) {
  // unicodeName holds the bytes exactly as read from the file, so each unit is rebuilt from its
  // high and low byte whatever the host byte order.
  std::vector<WCHAR> units(static_cast<size_t>(layer->unicodeNameLength));
  const uint8_t* raw = reinterpret_cast<const uint8_t*>(layer->unicodeName);
  for (size_t i = 0; i < units.size(); ++i) units[i] = static_cast<WCHAR>(raw[2 * i] << 8 | raw[2 * i + 1]);
  while (!units.empty() && units.back() == 0) units.pop_back();
  // This first call only measures the UTF-8 byte count; n stays 0 when every unit was a NUL and
  // was trimmed.
  const int n = units.empty() ? 0
                              : WideCharToMultiByte(CP_UTF8, 0, units.data(), static_cast<int>(units.size()),
                                                    nullptr, 0, nullptr, nullptr);
  // One extra zeroed byte terminates the string, so even an all-NUL name gets an allocated,
  // terminated buffer instead of null.
  layer->unicodeNameUtf8 = static_cast<char*>(calloc(static_cast<size_t>(n) + 1, 1));
  if (!layer->unicodeNameUtf8) return PsdStatus::OutOfMemory;
  // The second call writes exactly n bytes into the buffer sized above.
  if (n > 0)
    WideCharToMultiByte(CP_UTF8, 0, units.data(), static_cast<int>(units.size()), layer->unicodeNameUtf8, n, nullptr,
                        nullptr);
  return PsdStatus::Ok;
}

// Blocks whose fields this reader keeps in the layer record itself.
int ReadSimpleBlock(PsdDocument* doc, PsdDocumentLayer* layer, const char key[4], int64_t length,
                    bool* handled) {
  *handled = true;
  // The block end is fixed before reading, so luni can measure how many 2-byte units really fit
  // after its count.
  const int64_t end = PsdStreamPosition(doc) + length;
  if (KeyIs(key, "luni")) {
    uint32_t units = PsdStreamReadU32(doc);
    int64_t avail = (end - PsdStreamPosition(doc)) / 2;
    // Example: a count of 0x40000000 in an 8-byte block leaves (8 - 4) / 2 = 2 units available, so
    // the block is refused before anything is allocated.
    if (static_cast<int64_t>(units) > avail) return PsdStatus::BadLength;
    // A repeated luni replaces the earlier name; the raw and UTF-8 copies are both dropped first
    // so neither is left stale or leaked.
    free(layer->unicodeName);
    layer->unicodeName = nullptr;
    layer->unicodeNameLength = 0;
    free(layer->unicodeNameUtf8);
    layer->unicodeNameUtf8 = nullptr;
    if (units > 0) {
      layer->unicodeName = static_cast<uint16_t*>(calloc(units, 2));
      if (!layer->unicodeName) return PsdStatus::OutOfMemory;
      PsdStreamRead(doc, layer->unicodeName, static_cast<int64_t>(units) * 2);
      layer->unicodeNameLength = static_cast<int32_t>(units);
      // The UTF-8 copy is built only after unicodeNameLength is set, because the conversion sizes
      // its buffer from that count.
      int status = SetUnicodeNameUtf8(layer);
      if (status != PsdStatus::Ok) return status;
    }
  } else if (KeyIs(key, "lnsr")) {
    layer->nameSourceId = PsdStreamReadU32(doc);
  } else if (KeyIs(key, "lyid")) {
    layer->layerId = PsdStreamReadU32(doc);
  } else if (KeyIs(key, "lyvr")) {
    layer->layerVersion = PsdStreamReadU32(doc);
  } else if (KeyIs(key, "lsct")) {
    layer->sectionType = static_cast<int32_t>(PsdStreamReadU32(doc));
    // Only the folder and section-end types change kind; other values keep the Normal kind set by
    // the defaults.
    if (layer->sectionType == PsdSectionType::OpenFolder || layer->sectionType == PsdSectionType::ClosedFolder)
      layer->kind = PsdLayerKind::Folder;
    else if (layer->sectionType == PsdSectionType::SectionEnd)
      layer->kind = PsdLayerKind::SectionEnd;
    // 12 bytes add the blend key; 16 bytes also a sub-type this reader
    // does not keep.
    if (length >= 12) {
      char signature[4];
      PsdStreamRead(doc, signature, 4);
      // A 12- or 16-byte block with a wrong blend signature fails the load instead of being
      // skipped.
      if (memcmp(signature, "8BIM", 4) != 0) return PsdStatus::BadSectionDividerSignature;
      layer->sectionBlendMode = PsdStreamReadBlendKey(doc);
    }
  } else if (KeyIs(key, "lspf")) {
    uint32_t flags = PsdStreamReadU32(doc);
    // Bits 0, 1 and 2 map to the three locks; a value of 5 sets the transparency and position
    // locks.
    layer->transparencyLock = flags & 1;
    layer->compositeLock = (flags >> 1) & 1;
    layer->positionLock = (flags >> 2) & 1;
  } else if (KeyIs(key, "lclr")) {
    uint8_t b[4] = {};
    PsdStreamRead(doc, b, 4);
    // The first three bytes become an opaque ARGB value, so 1, 2, 3 give 0xFF010203; the fourth
    // byte is ignored.
    layer->sheetColor = 0xFF000000u | static_cast<uint32_t>(b[0]) << 16 | static_cast<uint32_t>(b[1]) << 8 | b[2];
  } else if (KeyIs(key, "fxrp")) {
    PsdReadReferencePoint(doc, layer);
  } else if (KeyIs(key, "knko")) {
    layer->knockout = PsdStreamReadU8(doc) != 0;
  } else if (KeyIs(key, "tsly")) {
    layer->transparencyShapesLayer = PsdStreamReadU8(doc) != 0;
  } else if (KeyIs(key, "lmgm")) {
    layer->layerMaskAsGlobalMask = PsdStreamReadU8(doc) != 0;
  } else if (KeyIs(key, "vmgm")) {
    layer->vectorMaskAsGlobalMask = PsdStreamReadU8(doc) != 0;
  } else if (KeyIs(key, "clbl")) {
    layer->blendClippedElements = PsdStreamReadU8(doc) != 0;
  } else if (KeyIs(key, "infx")) {
    layer->blendInteriorElements = PsdStreamReadU8(doc) != 0;
  } else if (KeyIs(key, "iOpa")) {
    layer->fillOpacity = PsdStreamReadU8(doc);
  } else if (KeyIs(key, "brst")) {
    // This relies on ReadLayerRecord having already read the channel table. Each 4-byte id is
    // truncated to 16 bits, so 0xFFFFFFFF matches channel -1; ids with no matching channel are
    // ignored.
    int64_t count = length / 4;
    for (int64_t i = 0; i < count; ++i) {
      int16_t id = static_cast<int16_t>(PsdStreamReadU32(doc));
      for (int c = 0; c < layer->channelCount; ++c) {
        if (layer->channels[c].id == id) {
          layer->channels[c].restricted = 1;
          break;
        }
      }
    }
  } else {
    *handled = false;
  }
  // Staying inside the block is left to the caller, which skips to the block end after every
  // return.
  return PsdStatus::Ok;
}

// Walks the tagged blocks that fill the rest of a record's extra data. Fewer than 12 bytes, the
// size of a signature, key and length, ends the walk, and the caller skips any trailing bytes.
int ReadAdditionalBlocks(PsdDocument* doc, PsdDocumentLayer* layer, int64_t extraEnd) {
  while (extraEnd - PsdStreamPosition(doc) >= 12) {
    char signature[4], key[4];
    PsdStreamRead(doc, signature, 4);
    if (memcmp(signature, "8BIM", 4) != 0) return PsdStatus::BadAdditionalInfoSignature;
    if (PsdStreamRead(doc, key, 4) != 4) return PsdStatus::UnexpectedEnd;
    int64_t length = PsdStreamReadU32(doc);
    // Lengths are padded to even, so a stored 5 becomes 6, and the padded length must fit before
    // extraEnd.
    length += length & 1;
    const int64_t start = PsdStreamPosition(doc);
    if (length > extraEnd - start) return PsdStatus::BadLength;
    bool handled = false;
    int status = ReadSimpleBlock(doc, layer, key, length, &handled);
    if (!handled) {
      // Keys not kept in the record go to their registered reader; a key with no reader does
      // nothing here and is skipped below.
      PsdLayerInfoReader reader = PsdFindLayerInfoReader(key);
      if (reader) status = reader(doc, layer, length);
    }
    if (status != PsdStatus::Ok) return status;
    // Forward only: a parser that read past its block leaves the stream in
    // the next one, whose signature check then fails.
    if (PsdStreamSkipTo(doc, start + length) != PsdStatus::Ok) return PsdStatus::UnexpectedEnd;
  }
  return PsdStatus::Ok;
}

// Reads one layer record, with infoEnd bounding every length. Fields come in file order:
// rectangle, channel table of 6 bytes per channel, blend signature and key, opacity, clipping,
// flags, a filler byte, then the extra data. The extra data holds the mask, blending ranges, name
// and additional blocks.
int ReadLayerRecord(PsdDocument* doc, PsdDocumentLayer* layer, int64_t infoEnd) {
  // kMinLayerRecord is 34 bytes, the fixed part of a record with no channels.
  if (infoEnd - PsdStreamPosition(doc) < kMinLayerRecord) return PsdStatus::BadLength;
  layer->top = static_cast<int32_t>(PsdStreamReadU32(doc));
  layer->left = static_cast<int32_t>(PsdStreamReadU32(doc));
  layer->bottom = static_cast<int32_t>(PsdStreamReadU32(doc));
  layer->right = static_cast<int32_t>(PsdStreamReadU32(doc));
  if (!Extent(layer->left, layer->right, &layer->width) || !Extent(layer->top, layer->bottom, &layer->height))
    return PsdStatus::BadLength;
  int16_t channels = static_cast<int16_t>(PsdStreamReadU16(doc));
  // A negative count, or a channel table that at 6 bytes per entry would pass infoEnd, is refused
  // before allocating.
  if (channels < 0 || channels * int64_t{6} > infoEnd - PsdStreamPosition(doc)) return PsdStatus::BadLength;
  if (channels > 0) {
    layer->channels = static_cast<PsdChannelInfo*>(calloc(static_cast<size_t>(channels), sizeof(PsdChannelInfo)));
    if (!layer->channels) return PsdStatus::OutOfMemory;
    layer->channelCount = channels;
    for (int i = 0; i < channels; ++i) {
      layer->channels[i].id = static_cast<int16_t>(PsdStreamReadU16(doc));
      layer->channels[i].length = PsdStreamReadU32(doc);
    }
  }
  char signature[4] = {};
  PsdStreamRead(doc, signature, 4);
  if (memcmp(signature, "8BIM", 4) != 0) return PsdStatus::BadBlendSignature;
  layer->blendMode = PsdStreamReadBlendKey(doc);
  layer->opacity = PsdStreamReadU8(doc);
  layer->clipping = PsdStreamReadU8(doc);
  uint8_t flags = PsdStreamReadU8(doc);
  layer->transparencyProtected = flags & 1;
  // Bit 1 set means hidden, so it is inverted into visible.
  layer->visible = (flags & 2) ? 0 : 1;
  layer->obsolete = (flags >> 2) & 1;
  // Bit 4 counts only when bit 3 marks it as meaningful: flags 0x10 give 0, and flags 0x18 give 1.
  layer->pixelDataIrrelevant = (flags & 8) ? (flags >> 4) & 1 : 0;
  // Filler byte, read only to advance the stream.
  PsdStreamReadU8(doc);
  const int64_t extraLength = PsdStreamReadU32(doc);
  const int64_t extraEnd = PsdStreamPosition(doc) + extraLength;
  // The extra data must lie within the layer info; later lengths are checked against extraEnd.
  if (extraEnd > infoEnd) return PsdStatus::BadLength;

  int64_t maskLength = PsdStreamReadU32(doc);
  if (maskLength > extraEnd - PsdStreamPosition(doc)) return PsdStatus::BadLength;
  int status = ReadMask(doc, layer, maskLength);
  if (status != PsdStatus::Ok) return status;

  int64_t rangesLength = PsdStreamReadU32(doc);
  if (rangesLength > extraEnd - PsdStreamPosition(doc)) return PsdStatus::BadLength;
  status = ReadBlendingRanges(doc, layer, rangesLength);
  if (status != PsdStatus::Ok) return status;

  int nameLength = PsdStreamReadU8(doc);
  // The length byte and the name together fill a multiple of 4: a length of 1 reads 3 bytes, and a
  // length of 4 reads 7.
  int64_t nameBytes = nameLength / 4 * 4 + 3;  // name and padding to a multiple of 4
  if (nameBytes > extraEnd - PsdStreamPosition(doc)) return PsdStatus::BadLength;
  // Clearing first leaves zeros wherever the read does not reach.
  memset(layer->name, 0, sizeof layer->name);
  PsdStreamRead(doc, layer->name, nameBytes);
  // Terminating at nameLength drops the padding bytes from the name.
  layer->name[nameLength] = 0;

  status = ReadAdditionalBlocks(doc, layer, extraEnd);
  if (status != PsdStatus::Ok) return status;
  // Extra data the blocks did not consume is skipped so the next record starts in step.
  return PsdStreamSkipTo(doc, extraEnd);
}

// Gives each Normal layer the nearest folder record above it. Records run bottom to top, with a
// folder's section-end record below its children and the folder record above them, so the walk
// goes from the last index down. A folder sets the current parent, and a section end clears it to
// null. Only one level is tracked, so after an inner section end, layers get null until another
// folder is met. Folders and section ends get no parent.
void LinkParents(PsdDocument* doc) {
  PsdDocumentLayer* folder = nullptr;
  for (int i = doc->layerCount - 1; i >= 0; --i) {
    PsdDocumentLayer* layer = &doc->layers[i];
    if (layer->kind == PsdLayerKind::Folder)
      folder = layer;
    else if (layer->kind == PsdLayerKind::SectionEnd)
      folder = nullptr;
    else if (layer->kind == PsdLayerKind::Normal)
      layer->parent = folder;
  }
}

// Drops the scratch buffers used while decoding channel data and zeroes their capacities, so the
// next decode starts from empty buffers.
void ReleaseDecodeBuffers(PsdDocument* doc) {
  free(doc->decodeBuffer);
  doc->decodeBuffer = nullptr;
  doc->decodeCapacity = 0;
  free(doc->compressedBuffer);
  doc->compressedBuffer = nullptr;
  doc->compressedCapacity = 0;
}

// Reads a global block signature. Writers pad these blocks to four bytes
// without always counting the padding in the length, so up to three zero
// bytes before the signature are passed over.
bool ReadGlobalSignature(PsdDocument* doc, int64_t sectionEnd) {
  uint8_t window[4];
  if (PsdStreamRead(doc, window, 4) != 4) return false;
  // Example: two zero bytes followed by the signature match after two one-byte shifts. A shift
  // happens only while the first window byte is zero and at least 9 bytes remain before
  // sectionEnd, and there are at most three shifts.
  for (int pad = 0;; ++pad) {
    if (memcmp(window, "8BIM", 4) == 0) return true;
    if (pad == 3 || window[0] != 0 || sectionEnd - PsdStreamPosition(doc) < 9) return false;
    memmove(window, window + 1, 3);
    if (PsdStreamRead(doc, window + 3, 1) != 1) return false;
  }
}

}  // namespace

// Called on each calloc-zeroed layer before its record is read. Fields not set here stay zero, and
// the record and its blocks overwrite these values.
void PsdSetLayerDefaults(PsdDocumentLayer* layer) {
  layer->kind = PsdLayerKind::Normal;
  layer->blendMode = PsdBlendMode::Normal;
  layer->opacity = 255;
  layer->visible = 1;
  layer->mask.defaultColor = 255;
  layer->mask.disabled = 1;
  layer->blendingRanges.sourceBlack = 0;
  layer->blendingRanges.sourceWhite = 0xFFFF;
  layer->blendingRanges.destBlack = 0;
  layer->blendingRanges.destWhite = 0xFFFF;
  layer->fillOpacity = 255;
  layer->blendClippedElements = 1;
  layer->blendInteriorElements = 0;
  layer->knockout = 0;
  layer->transparencyShapesLayer = 1;
  layer->layerMaskAsGlobalMask = 0;
  layer->vectorMaskAsGlobalMask = 0;
  layer->sectionBlendMode = PsdBlendMode::PassThrough;
}

// Reads the length, the signed layer count, every record, then each layer's channel data in record
// order. Earlier layers are freed first, so a later Lr16 block replaces them. On failure, the
// layers read so far stay in doc->layers.
int PsdReadLayerInfo(PsdDocument* doc, int64_t sectionEnd) {
  // Read as signed 32 bits; a zero or negative length means no layers and leaves the stream just
  // after the length field.
  int64_t length = static_cast<int32_t>(PsdStreamReadU32(doc));
  if (length <= 0) return PsdStatus::Ok;
  length += length & 1;
  const int64_t start = PsdStreamPosition(doc);
  // Writers round the length up to even even when the pad byte is the last
  // byte of the section; tolerate that single byte.
  if (length > sectionEnd - start + 1) return PsdStatus::BadLength;
  const int64_t infoEnd = std::min(start + length, sectionEnd);

  // A negative count is taken as its magnitude, so -3 reads three layers.
  int count = static_cast<int16_t>(PsdStreamReadU16(doc));
  count = std::abs(count);
  // Each record needs at least 34 bytes, so 3000 layers need 102000 bytes; a count that cannot fit
  // is refused before allocating. After abs, -32768 becomes 32768, which the INT16_MAX test
  // refuses.
  if (count * kMinLayerRecord > infoEnd - PsdStreamPosition(doc) || count > INT16_MAX) return PsdStatus::BadLength;

  PsdFreeLayers(doc);
  if (count > 0) {
    doc->layers = static_cast<PsdDocumentLayer*>(calloc(static_cast<size_t>(count), sizeof(PsdDocumentLayer)));
    if (!doc->layers) return PsdStatus::OutOfMemory;
    doc->layerCount = static_cast<int16_t>(count);
  }
  for (int i = 0; i < count; ++i) {
    // Defaults are set just before each record, on the zeroed memory from calloc.
    PsdSetLayerDefaults(&doc->layers[i]);
    int status = ReadLayerRecord(doc, &doc->layers[i], infoEnd);
    if (status != PsdStatus::Ok) return status;
  }
  for (int i = 0; i < count; ++i) {
    PsdDocumentLayer* layer = &doc->layers[i];
    // Channel data lies inside the layer info; a recorded length that
    // leaves it is a broken file, not a reason to read on into what follows.
    int64_t total = 0;
    for (int c = 0; c < layer->channelCount; ++c) total += layer->channels[c].length;
    if (total > infoEnd - PsdStreamPosition(doc)) return PsdStatus::UnexpectedEnd;
    // The optional layerFilter hook decides, per layer index, whether channels are decoded or only
    // skipped; without a hook every layer is decoded.
    bool wanted = !doc->hooks.layerFilter || doc->hooks.layerFilter(doc, i) != 0;
    int status = wanted ? PsdReadChannelData(doc, layer) : PsdSkipChannelData(doc, layer);
    if (status != PsdStatus::Ok) return status;
  }
  // Padding after the channel data is skipped, and the status of that skip is not checked.
  PsdStreamSkipTo(doc, infoEnd);
  // Parents are linked only after every record is read, because a folder record lies above its
  // children.
  LinkParents(doc);
  return PsdStatus::Ok;
}

// At least 13 bytes are needed for the colour, opacity and kind; shorter blocks are skipped whole.
// The end is clamped to sectionEnd, and the function answers Ok whatever the skip returns.
int PsdReadGlobalLayerMask(PsdDocument* doc, int64_t sectionEnd) {
  int64_t length = PsdStreamReadU32(doc);
  if (length == 0) return PsdStatus::Ok;
  const int64_t end = std::min(PsdStreamPosition(doc) + length, sectionEnd);
  if (length >= 13) {
    doc->globalMask.overlayColor = PsdStreamReadColor(doc);
    doc->globalMask.opacity = static_cast<int16_t>(PsdStreamReadU16(doc));
    doc->globalMask.kind = PsdStreamReadU8(doc);
  }
  PsdStreamSkipTo(doc, end);
  return PsdStatus::Ok;
}

// The section length is signed: zero or negative means there is no section. Loads for the merged
// image or the thumbnail skip the section unread. After the layer info and global mask, the
// remaining tagged blocks are walked: Lr16 replaces the layers, pattern blocks add patterns, and
// other keys are skipped by their length.
int PsdReadLayerAndMask(PsdDocument* doc) {
  if (PsdStreamRemaining(doc) < 4) return PsdStatus::UnexpectedEnd;
  int64_t length = static_cast<int32_t>(PsdStreamReadU32(doc));
  if (length <= 0) return PsdStatus::Ok;
  if (length > PsdStreamRemaining(doc)) return PsdStatus::UnexpectedEnd;
  const int64_t end = PsdStreamPosition(doc) + length;
  if (doc->loadTag == PsdLoadTag::Merged || doc->loadTag == PsdLoadTag::Thumbnail)
    return PsdStreamSkipTo(doc, end);

  int status = PsdReadLayerInfo(doc, end);
  // Decode buffers are released whether or not the layer info succeeded.
  ReleaseDecodeBuffers(doc);
  if (status != PsdStatus::Ok) return status;
  // A failure in the global mask does not end the load.
  if (end - PsdStreamPosition(doc) >= 4) PsdReadGlobalLayerMask(doc, end);

  int result = PsdStatus::Ok;
  // Each block needs a signature, key and length, so 12 bytes or fewer ends the walk.
  while (end - PsdStreamPosition(doc) > 12) {
    if (!ReadGlobalSignature(doc, end)) break;
    char key[4];
    if (PsdStreamRead(doc, key, 4) != 4) break;
    if (KeyIs(key, "Lr16")) {
      // The 16-bit layers replace those read before.
      result = PsdReadLayerInfo(doc, end);
      ReleaseDecodeBuffers(doc);
      if (result == PsdStatus::OutOfMemory) return result;
      continue;
    }
    int64_t blockLength = PsdStreamReadU32(doc);
    // A block length beyond the section is clamped to the section end.
    const int64_t blockEnd = std::min(PsdStreamPosition(doc) + blockLength, end);
    if ((KeyIs(key, "Patt") || KeyIs(key, "Pat2") || KeyIs(key, "Pat3")) && blockLength >= 4) {
      // Patterns are read back to back while at least 4 bytes remain. A read that does not advance
      // the stream also stops the loop.
      while (blockEnd - PsdStreamPosition(doc) >= 4) {
        int64_t before = PsdStreamPosition(doc);
        result = PsdReadPattern(doc, blockEnd);
        // A truncated block cannot hold further patterns.
        if (result == PsdStatus::UnexpectedEnd || result == PsdStatus::OutOfMemory ||
            PsdStreamPosition(doc) <= before)
          break;
      }
    }
    PsdStreamSkipTo(doc, blockEnd);
  }
  // A failed final skip turns an Ok result into UnexpectedEnd; an earlier error status is kept as
  // it is.
  if (PsdStreamSkipTo(doc, end) != PsdStatus::Ok && result == PsdStatus::Ok) result = PsdStatus::UnexpectedEnd;
  return result;
}

// Frees the layer's owned buffers and resets every pointer and count, so a second call frees
// nothing twice. argb and cmykAlpha are freed only when their own flags are set, but their
// pointers are cleared either way. doc is not used.
void PsdFreeLayer(PsdDocument* doc, PsdDocumentLayer* layer) {
  (void)doc;
  if (!layer) return;
  free(layer->channels);
  layer->channels = nullptr;
  layer->channelCount = 0;
  FreeBlendingRanges(layer->blendingRanges);
  free(layer->mask.plane);
  layer->mask.plane = nullptr;
  if (layer->ownsArgb) free(layer->argb);
  layer->argb = nullptr;
  layer->ownsArgb = 0;
  if (layer->ownsCmykAlpha) free(layer->cmykAlpha);
  layer->cmykAlpha = nullptr;
  layer->ownsCmykAlpha = 0;
  // The loop is bounded by PsdMaxLayerInfos as well as by infoCount.
  for (int i = 0; i < layer->infoCount && i < PsdMaxLayerInfos; ++i)
    PsdFreeLayerInfoRecord(layer->infos[i].kind, layer->infos[i].record);
  layer->infoCount = 0;
  free(layer->unicodeName);
  layer->unicodeName = nullptr;
  layer->unicodeNameLength = 0;
  free(layer->unicodeNameUtf8);
  layer->unicodeNameUtf8 = nullptr;
}

// Frees each layer's contents, then the array itself; the compressed buffer is dropped too, while
// decodeBuffer is left to ReleaseDecodeBuffers.
void PsdFreeLayers(PsdDocument* doc) {
  for (int i = 0; i < doc->layerCount; ++i) PsdFreeLayer(doc, &doc->layers[i]);
  free(doc->layers);
  doc->layers = nullptr;
  doc->layerCount = 0;
  free(doc->compressedBuffer);
  doc->compressedBuffer = nullptr;
  doc->compressedCapacity = 0;
}
