/*
 * Walks the image-resource section block by block. Each block holds "8BIM", an id, a padded Pascal
 * name, a length and padded data. Blocks that the document's load tag wants and that Interpret
 * handles are read into a temporary buffer and decoded with PsdByteReader into document fields;
 * every other block is skipped to its padded end. The alpha-channel resources 1006, 1045 and 1053
 * share one array of records, created by whichever of them arrives first. PsdFreeImageResources
 * releases everything the decoders allocated.
 */
#include "psd/PsdImageResources.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "psd/PsdByteReader.h"
#include "psd/PsdColor.h"
#include "psd/PsdStatus.h"
#include "psd/PsdStream.h"

namespace {

// Merged loads read only alpha-channel information, thumbnail loads only the two thumbnail ids,
// and layer loads everything except thumbnails. Any other tag reads all blocks.
bool Wanted(int32_t tag, int id) {
  switch (tag) {
    case PsdLoadTag::Merged:
      return id == 1006 || id == 1045 || id == 1053;
    case PsdLoadTag::Thumbnail:
      return id == 1033 || id == 1036;
    case PsdLoadTag::Layers:
      return id != 1033 && id != 1036;
    default:
      return true;
  }
}

// These are exactly the ids Interpret decodes; any other block is skipped without being read.
bool Interpreted(int id) {
  switch (id) {
    case 1005: case 1006: case 1007: case 1008: case 1024: case 1026: case 1033: case 1034:
    case 1036: case 1037: case 1042: case 1045: case 1046: case 1047: case 1049: case 1053:
    case 1057:
      return true;
    default:
      return false;
  }
}

// A UTF-16 text (u32 unit count, units) copied as stored; the count is
// bounded by the bytes left in the block.
int ReadUnicode(PsdByteReader& r, int32_t* length, uint16_t** units) {
  uint32_t n = r.u32();
  // When the count itself cannot be read, the existing text is left as it was.
  if (r.overrun) return PsdStatus::Ok;
  uint64_t avail = static_cast<uint64_t>(r.remaining()) / 2;
  // Example: a count of 1000 with 10 bytes left becomes 5 units.
  if (n > avail) n = static_cast<uint32_t>(avail);
  free(*units);
  *units = nullptr;
  *length = 0;
  if (n == 0) return PsdStatus::Ok;
  *units = static_cast<uint16_t*>(malloc(static_cast<size_t>(n) * 2));
  if (!*units) return PsdStatus::OutOfMemory;
  r.bytes(*units, static_cast<int64_t>(n) * 2);
  *length = static_cast<int32_t>(n);
  return PsdStatus::Ok;
}

// The first alpha resource fixes how many records there are; they can never
// outnumber the document's channels.
int EnsureAlphaRecords(PsdDocument* doc, int64_t count) {
  // Records are created only once. Later alpha resources fill fields of the same records, and any
  // entries beyond their count are ignored.
  if (doc->alpha.records) return PsdStatus::Ok;
  count = std::min<int64_t>(count, doc->channelCount);
  count = std::min<int64_t>(count, 32767);
  doc->alpha.present = 1;
  if (count <= 0) return PsdStatus::Ok;
  doc->alpha.records = static_cast<PsdAlphaChannelInfo*>(
      calloc(static_cast<size_t>(count), sizeof(PsdAlphaChannelInfo)));
  if (!doc->alpha.records) return PsdStatus::OutOfMemory;
  doc->alpha.count = static_cast<int16_t>(count);
  // The alpha records are taken from the channel total, leaving the number of colour channels.
  doc->alpha.colorChannelCount = static_cast<int16_t>(doc->channelCount - count);
  return PsdStatus::Ok;
}

int ReadAlphaNames(PsdDocument* doc, const uint8_t* data, int64_t size) {
  int64_t count = 0;
  // Counts Pascal strings: a length byte followed by that many bytes. The last string may claim
  // more bytes than remain.
  for (int64_t pos = 0; pos < size; pos += 1 + data[pos]) ++count;
  int status = EnsureAlphaRecords(doc, count);
  if (status != PsdStatus::Ok) return status;
  int64_t pos = 0;
  for (int i = 0; i < doc->alpha.count && pos < size; ++i) {
    // The copy is clipped to the bytes left, but the position still advances by the stored length,
    // so the loop ends after a truncated string.
    int64_t n = std::min<int64_t>(data[pos], size - pos - 1);
    char* name = doc->alpha.records[i].name;
    memset(name, 0, sizeof doc->alpha.records[i].name);
    memcpy(name, data + pos + 1, static_cast<size_t>(n));
    pos += 1 + data[pos];
  }
  return PsdStatus::Ok;
}

int ReadAlphaUnicodeNames(PsdDocument* doc, const uint8_t* data, int64_t size) {
  int64_t count = 0;
  {
    PsdByteReader r(data, size);
    // The first pass counts only complete entries, so that the records can be sized before any
    // text is copied.
    while (r.remaining() >= 4) {
      int64_t bytes = static_cast<int64_t>(r.u32()) * 2;  // 64-bit: cannot wrap
      if (!r.has(bytes)) break;
      r.skip(bytes);
      ++count;
    }
  }
  int status = EnsureAlphaRecords(doc, count);
  if (status != PsdStatus::Ok) return status;
  PsdByteReader r(data, size);
  for (int i = 0; i < doc->alpha.count && i < count; ++i) {
    PsdAlphaChannelInfo& rec = doc->alpha.records[i];
    status = ReadUnicode(r, &rec.unicodeNameLength, &rec.unicodeName);
    if (status != PsdStatus::Ok) return status;
  }
  return PsdStatus::Ok;
}

int ReadAlphaIdentifiers(PsdDocument* doc, const uint8_t* data, int64_t size) {
  // One record per 4-byte identifier; a trailing partial identifier is ignored.
  int status = EnsureAlphaRecords(doc, size / 4);
  if (status != PsdStatus::Ok) return status;
  PsdByteReader r(data, size);
  for (int i = 0; i < doc->alpha.count && r.remaining() >= 4; ++i)
    doc->alpha.records[i].identifier = static_cast<int32_t>(r.u32());
  return PsdStatus::Ok;
}

int ReadThumbnail(PsdDocument* doc, const uint8_t* data, int64_t size) {
  // Shorter than its own header: the rest cannot be allocated.
  if (size < 28) return PsdStatus::OutOfMemory;
  PsdByteReader r(data, size);
  PsdDocument::Thumbnail& t = doc->thumbnail;
  // Six 32-bit fields and two 16-bit fields make up the 28-byte header; every byte after it is
  // copied as the image data.
  t.format = r.u32();
  t.width = r.u32();
  t.height = r.u32();
  t.widthBytes = r.u32();
  t.totalSize = r.u32();
  t.compressedSize = r.u32();
  t.bitsPerPixel = static_cast<int16_t>(r.u16());
  t.planes = static_cast<int16_t>(r.u16());
  free(t.data);
  t.data = nullptr;
  t.dataLength = 0;
  int64_t n = size - 28;
  if (n > 0) {
    t.data = static_cast<uint8_t*>(malloc(static_cast<size_t>(n)));
    if (!t.data) return PsdStatus::OutOfMemory;
    r.bytes(t.data, n);
    t.dataLength = static_cast<int32_t>(n);
  }
  t.present = 1;
  return PsdStatus::Ok;
}

int Interpret(PsdDocument* doc, int id, const uint8_t* data, int64_t size) {
  PsdByteReader r(data, size);
  switch (id) {
    case 1005: {
      PsdDocument::ResolutionInfo& res = doc->resolution;
      // The resolution is signed 16.16 fixed point.
      res.horizontal = static_cast<float>(static_cast<int32_t>(r.u32()) / 65536.0);
      res.horizontalUnit = static_cast<int16_t>(r.u16());
      res.widthUnit = static_cast<int16_t>(r.u16());
      res.vertical = static_cast<float>(static_cast<int32_t>(r.u32()) / 65536.0);
      res.verticalUnit = static_cast<int16_t>(r.u16());
      res.heightUnit = static_cast<int16_t>(r.u16());
      res.present = 1;
      return PsdStatus::Ok;
    }
    case 1006:
      return ReadAlphaNames(doc, data, size);
    case 1007: {
      uint16_t c[4];
      // A colour-space id followed by four 16-bit components, converted to ARGB by
      // PsdColorRecordToArgb.
      int space = static_cast<int16_t>(r.u16());
      for (uint16_t& v : c) v = r.u16();
      PsdColorRecordToArgb(&doc->display.color, space, c);
      doc->display.opacity = static_cast<int16_t>(r.u16());
      doc->display.kind = r.u8();
      doc->display.present = 1;
      return PsdStatus::Ok;
    }
    case 1008: {
      memset(doc->caption, 0, sizeof doc->caption);
      if (size > 0) {
        // The caption is a Pascal string clipped to the block's bytes.
        int64_t n = std::min<int64_t>(data[0], size - 1);
        memcpy(doc->caption, data + 1, static_cast<size_t>(n));
      }
      return PsdStatus::Ok;
    }
    case 1024:
      doc->targetLayer = static_cast<int16_t>(r.u16());
      return PsdStatus::Ok;
    case 1026: {
      // One 16-bit group id per two bytes; an odd trailing byte is ignored.
      int64_t n = size / 2;
      free(doc->groups.ids);
      doc->groups.ids = nullptr;
      doc->groups.count = 0;
      if (n > 0) {
        doc->groups.ids = static_cast<uint16_t*>(malloc(static_cast<size_t>(n) * 2));
        if (!doc->groups.ids) return PsdStatus::OutOfMemory;
        for (int64_t i = 0; i < n; ++i) doc->groups.ids[i] = r.u16();
        doc->groups.count = static_cast<int32_t>(n);
      }
      doc->groups.present = 1;
      return PsdStatus::Ok;
    }
    case 1033:
    case 1036:
      return ReadThumbnail(doc, data, size);
    case 1034:
      doc->copyrighted = r.u8();
      return PsdStatus::Ok;
    case 1037:
      doc->globalLightAngle = static_cast<int32_t>(r.u32());
      return PsdStatus::Ok;
    case 1042:
      doc->effectsVisible = r.u8();
      return PsdStatus::Ok;
    case 1045:
      return ReadAlphaUnicodeNames(doc, data, size);
    case 1046:
      doc->indexedColorCount = static_cast<int16_t>(r.u16());
      return PsdStatus::Ok;
    case 1047:
      doc->transparencyIndex = static_cast<int16_t>(r.u16());
      return PsdStatus::Ok;
    case 1049:
      doc->globalLightAltitude = static_cast<int32_t>(r.u32());
      return PsdStatus::Ok;
    case 1053:
      return ReadAlphaIdentifiers(doc, data, size);
    case 1057: {
      PsdDocument::VersionInfo& v = doc->versionInfo;
      // The layout is: a version, a flag byte, the writer and reader names as UTF-16 texts, then
      // the file version.
      v.version = r.u32();
      v.hasRealMergedData = r.u8();
      int status = ReadUnicode(r, &v.writerNameLength, &v.writerName);
      if (status == PsdStatus::Ok) status = ReadUnicode(r, &v.readerNameLength, &v.readerName);
      if (status != PsdStatus::Ok) return status;
      v.fileVersion = r.u32();
      v.present = 1;
      return PsdStatus::Ok;
    }
    default:
      return PsdStatus::Ok;
  }
}

}  // namespace

int PsdReadImageResources(PsdDocument* doc) {
  if (PsdStreamRemaining(doc) < 4) return PsdStatus::UnexpectedEnd;
  int32_t length = static_cast<int32_t>(PsdStreamReadU32(doc));
  if (length <= 0) return PsdStatus::Ok;
  if (length > PsdStreamRemaining(doc)) return PsdStatus::UnexpectedEnd;
  // These defaults apply whenever the section has content, so documents without blocks 1037 and
  // 1049 get 30.
  doc->globalLightAngle = 30;
  doc->globalLightAltitude = 30;
  const int64_t sectionEnd = PsdStreamPosition(doc) + length;
  int previousId = -1;
  while (sectionEnd - PsdStreamPosition(doc) >= 1) {
    char signature[4];
    if (PsdStreamRead(doc, signature, 4) != 4) return PsdStatus::UnexpectedEnd;
    if (memcmp(signature, "8BIM", 4) != 0) {
      // Some writers leave unsigned data after these blocks; give up on the
      // rest of the section but keep the document.
      if (previousId == 1058 || previousId == 1060 || previousId == 1069)
        return PsdStreamSkipTo(doc, sectionEnd);
      return PsdStatus::BadResourceSignature;
    }
    int id = PsdStreamReadU16(doc);
    int nameLength = PsdStreamReadU8(doc);
    // The name, including its length byte, is padded to an even size. Example: length 0 skips 1
    // byte, 3 skips 3, and 4 skips 5.
    PsdStreamSkip(doc, nameLength | 1);
    const int64_t rawLength = PsdStreamReadU32(doc);
    // The data is padded to an even size; for example a raw length of 5 occupies 6 bytes.
    int64_t dataLength = rawLength + (rawLength & 1);
    int64_t dataStart = PsdStreamPosition(doc);
    // A block header that runs past the section end means the lengths cannot be trusted.
    if (dataStart > sectionEnd) return PsdStatus::BadLength;
    if (dataLength > sectionEnd - dataStart) {
      // Tolerate a last block whose pad byte the writer left out of the
      // section length; anything longer is a broken file.
      if (dataLength - 1 > sectionEnd - dataStart || (dataLength & 1) != 0) return PsdStatus::BadLength;
      dataLength = sectionEnd - dataStart;
    }
    previousId = id;
    // Empty blocks are never decoded.
    if (dataLength >= 1 && Wanted(doc->loadTag, id) && Interpreted(id)) {
      uint8_t* data = static_cast<uint8_t*>(malloc(static_cast<size_t>(dataLength)));
      if (!data) return PsdStatus::OutOfMemory;
      if (PsdStreamRead(doc, data, dataLength) != dataLength) {
        free(data);
        return PsdStatus::UnexpectedEnd;
      }
      // The pad byte is not part of the resource's data.
      int status = Interpret(doc, id, data, std::min(rawLength, dataLength));
      free(data);
      if (status != PsdStatus::Ok) return status;
    }
    // Skipping to the padded end keeps the next block aligned, whether or not this one was read.
    if (PsdStreamSkipTo(doc, dataStart + dataLength) != PsdStatus::Ok) return PsdStatus::UnexpectedEnd;
  }
  return PsdStatus::Ok;
}

// Frees each record's plane and name before the array itself, and resets every pointer and count
// so the document can be reloaded or freed again.
void PsdFreeImageResources(PsdDocument* doc) {
  if (doc->alpha.records) {
    for (int i = 0; i < doc->alpha.count; ++i) {
      free(doc->alpha.records[i].plane);
      free(doc->alpha.records[i].unicodeName);
    }
    free(doc->alpha.records);
  }
  doc->alpha.records = nullptr;
  doc->alpha.count = 0;
  free(doc->groups.ids);
  doc->groups.ids = nullptr;
  doc->groups.count = 0;
  free(doc->thumbnail.data);
  doc->thumbnail.data = nullptr;
  free(doc->versionInfo.writerName);
  doc->versionInfo.writerName = nullptr;
  free(doc->versionInfo.readerName);
  doc->versionInfo.readerName = nullptr;
}
