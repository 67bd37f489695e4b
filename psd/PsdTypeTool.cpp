/*
 * Parses the legacy type tool block into a PsdTypeToolInfo that is attached to the layer before
 * any field is read. Fields are read in stream order: six transform doubles, a counted font list,
 * counted style runs, seven fixed fields, counted lines, then colour and the anti-alias flag. Each
 * count is checked against the bytes left before its zeroed array is allocated. An error return
 * leaves the partly filled record on the layer, and PsdFreeTypeTool releases it with the arrays it
 * holds.
 */
#include "psd/PsdTypeTool.h"

#include <cstdlib>
#include <cstring>

#include "psd/PsdDescriptor.h"
#include "psd/PsdLayerSetting.h"
#include "psd/PsdStatus.h"
#include "psd/PsdStream.h"

namespace {

// out is zeroed first, so a name of n bytes (at most 255) always ends in a zero byte, and an empty
// name leaves all 256 bytes zero.
int ReadPascal(PsdDocument* doc, int64_t end, char out[256]) {
  if (int s = PsdNeedBytes(doc, end, 1)) return s;
  uint8_t n = PsdStreamReadU8(doc);
  if (int s = PsdNeedBytes(doc, end, n)) return s;
  memset(out, 0, 256);
  if (n && PsdStreamRead(doc, out, n) != n) return PsdStatus::BadLength;
  return PsdStatus::Ok;
}

// A count that must not be negative and whose records must fit.
int ReadCount(PsdDocument* doc, int64_t end, int64_t minRecordBytes, int16_t* count) {
  if (int s = PsdNeedBytes(doc, end, 2)) return s;
  int16_t n = int16_t(PsdStreamReadU16(doc));
  // The product is taken in 64 bits, so 32767 records times any minimum size cannot overflow;
  // 30000 fonts need at least 450000 bytes and are refused in a small block.
  if (n < 0 || int64_t(n) * minRecordBytes > PsdBytesLeft(doc, end)) return PsdStatus::BadLength;
  *count = n;
  return PsdStatus::Ok;
}

// Reads a 6-byte head (mark, type), three Pascal names, then a 6-byte tail (script, axis count)
// and the axis values.
int ReadFont(PsdDocument* doc, int64_t end, PsdTypeFont* font) {
  if (int s = PsdNeedBytes(doc, end, 6)) return s;
  font->mark = int16_t(PsdStreamReadU16(doc));
  font->fontType = PsdStreamReadU32(doc);
  if (int s = ReadPascal(doc, end, font->name)) return s;
  if (int s = ReadPascal(doc, end, font->familyName)) return s;
  if (int s = ReadPascal(doc, end, font->styleName)) return s;
  if (int s = PsdNeedBytes(doc, end, 6)) return s;
  font->script = int16_t(PsdStreamReadU16(doc));
  int32_t axes = int32_t(PsdStreamReadU32(doc));
  // 0x7FFFFFFF axes need about 8 GB in 64-bit arithmetic, so such a count is refused before
  // calloc.
  if (axes < 0 || int64_t(axes) * 4 > PsdBytesLeft(doc, end)) return PsdStatus::BadLength;
  if (axes > 0) {
    font->axisValues = static_cast<int32_t*>(calloc(size_t(axes), sizeof(int32_t)));
    if (!font->axisValues) return PsdStatus::OutOfMemory;
    // axisCount is set only after the allocation succeeded, so a font always has either a null
    // pointer or that many values.
    font->axisCount = axes;
    for (int32_t i = 0; i < axes; ++i) font->axisValues[i] = int32_t(PsdStreamReadU32(doc));
  }
  return PsdStatus::Ok;
}

// A zero count still allocates one element, so the array pointer is never null on success; calloc
// zeroes the records, so fonts not yet read keep null axisValues for PsdFreeTypeTool.
template <typename T>
int Allocate(int16_t count, T** out) {
  *out = static_cast<T*>(calloc(count > 0 ? size_t(count) : 1, sizeof(T)));
  return *out ? PsdStatus::Ok : PsdStatus::OutOfMemory;
}

}  // namespace

int PsdReadTypeTool(PsdDocument* doc, PsdDocumentLayer* layer, int64_t blockLength) {
  int64_t end = PsdBlockEnd(doc, blockLength);
  PsdTypeToolInfo* r;
  // The record is attached before reading, so every later error return leaves it owned by the
  // layer.
  if (int s = PsdNewLayerSetting(layer, PsdLayerInfoKind::TypeTool, -1, &r)) return s;
  if (int s = PsdNeedBytes(doc, end, 48)) return s;
  // The 48 bytes checked above are these six doubles.
  for (double& v : r->transform) v = PsdStreamReadDouble(doc);

  // A font takes at least 15 bytes: mark, type, three empty names, script, axis count.
  int16_t fonts;
  if (int s = ReadCount(doc, end, 15, &fonts)) return s;
  if (int s = Allocate(fonts, &r->fonts)) return s;
  r->fontCount = fonts;
  for (int i = 0; i < fonts; ++i)
    if (int s = ReadFont(doc, end, &r->fonts[i])) return s;

  int16_t styles;
  if (int s = ReadCount(doc, end, 25, &styles)) return s;
  if (int s = Allocate(styles, &r->styles)) return s;
  r->styleCount = styles;
  for (int i = 0; i < styles; ++i) {
    PsdTypeStyle* st = &r->styles[i];
    st->mark = int16_t(PsdStreamReadU16(doc));
    st->faceMark = int16_t(PsdStreamReadU16(doc));
    st->size = int32_t(PsdStreamReadU32(doc));
    st->tracking = int32_t(PsdStreamReadU32(doc));
    st->kerning = int32_t(PsdStreamReadU32(doc));
    st->leading = int32_t(PsdStreamReadU32(doc));
    st->baseShift = int32_t(PsdStreamReadU32(doc));
    st->autoKern = PsdStreamReadU8(doc);
    // The byte between autoKern and rotate is read and discarded.
    PsdStreamReadU8(doc);
    st->rotate = PsdStreamReadU8(doc);
  }

  // 26 bytes: the 16-bit type and six 32-bit fields.
  if (int s = PsdNeedBytes(doc, end, 26)) return s;
  r->type = int16_t(PsdStreamReadU16(doc));
  r->scalingFactor = int32_t(PsdStreamReadU32(doc));
  r->characterCount = int32_t(PsdStreamReadU32(doc));
  r->horizontalPlacement = int32_t(PsdStreamReadU32(doc));
  r->verticalPlacement = int32_t(PsdStreamReadU32(doc));
  r->selectionStart = int32_t(PsdStreamReadU32(doc));
  r->selectionEnd = int32_t(PsdStreamReadU32(doc));

  int16_t lines;
  // A line is 12 bytes, a 32-bit count and four 16-bit fields, so the count check covers every
  // line read below.
  if (int s = ReadCount(doc, end, 12, &lines)) return s;
  if (int s = Allocate(lines, &r->lines)) return s;
  r->lineCount = lines;
  for (int i = 0; i < lines; ++i) {
    PsdTypeLine* line = &r->lines[i];
    line->characterCount = PsdStreamReadU32(doc);
    line->orientation = int16_t(PsdStreamReadU16(doc));
    line->alignment = int16_t(PsdStreamReadU16(doc));
    line->character = int16_t(PsdStreamReadU16(doc));
    line->style = int16_t(PsdStreamReadU16(doc));
  }

  // 11 bytes: the colour record and the one-byte anti-alias flag.
  if (int s = PsdNeedBytes(doc, end, 11)) return s;
  r->color = PsdStreamReadColor(doc);
  r->antiAlias = PsdStreamReadBool(doc);
  return PsdStatus::Ok;
}

// A null record is ignored; fontCount only grows after the fonts array exists, and unread fonts
// hold null axis values, so a partly read record frees cleanly.
void PsdFreeTypeTool(PsdTypeToolInfo* r) {
  if (!r) return;
  if (r->fonts)
    for (int i = 0; i < r->fontCount; ++i) free(r->fonts[i].axisValues);
  free(r->fonts);
  free(r->styles);
  free(r->lines);
  free(r);
}
