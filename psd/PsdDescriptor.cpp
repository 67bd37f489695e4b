/*
 * Reads and skips the typed, keyed items of descriptor trees from the document stream, always
 * bounded by an absolute end position. The skip functions recurse through descriptors, lists and
 * items with a shared depth counter, so any item whose type is known can be stepped over. The
 * typed readers read a value only when the item's type fits; otherwise they skip it and leave the
 * output untouched. The structured readers (colour, gradient, pattern, offset, contour) walk a
 * descriptor body, take the keys they know and skip the rest. Contour points are collected into
 * fixed arrays and turned into a 256-entry lookup table by spline segments drawn with forward
 * differences.
 */
#include "psd/PsdDescriptor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "psd/PsdColor.h"
#include "psd/PsdStatus.h"
#include "psd/PsdStream.h"

namespace {

// Smallest encodings, used to refuse counts that cannot fit in what is left:
// an item is at least a key (length field and one byte), a type and one byte
// of value; a list element a type and one byte.
constexpr int64_t kMinItemBytes = 10;
constexpr int64_t kMinListElementBytes = 5;
// Capacity of the contour point arrays; points read beyond it are consumed but not kept.
constexpr int kMaxContourPoints = 256;

// Declared ahead because descriptors, lists and items skip one another recursively.
int SkipDescriptorAt(PsdDocument* doc, int64_t end, int depth);
int SkipItemAt(PsdDocument* doc, int64_t end, uint32_t type, int depth);

// Checks that four bytes remain before `end` before reading them, so a short block gives BadLength
// rather than reading past it.
int ReadU32(PsdDocument* doc, int64_t end, uint32_t* value) {
  if (int s = PsdNeedBytes(doc, end, 4)) return s;
  *value = PsdStreamReadU32(doc);
  return PsdStatus::Ok;
}

// Skips an id without keeping it; a stored length of 0 means a four-character key, so 4 bytes are
// skipped in that case.
int SkipId(PsdDocument* doc, int64_t end) {
  uint32_t length;
  if (int s = ReadU32(doc, end, &length)) return s;
  return PsdSkipBytes(doc, end, length == 0 ? 4 : int64_t(length));
}

// Skips a "VlLs" body. Each element carries its own type code, and nested elements are skipped one
// depth level deeper, sharing the depth counter with descriptors.
int SkipListAt(PsdDocument* doc, int64_t end, int depth) {
  // The depth check comes before any read, so a deeply nested list stops with BadDescriptor
  // instead of recursing further.
  if (depth > PsdDescriptorMaxDepth) return PsdStatus::BadDescriptor;
  uint32_t count;
  if (int s = ReadU32(doc, end, &count)) return s;
  // Each element needs at least five bytes, so 50 bytes left allow at most 10 elements; a larger
  // count is refused before looping.
  if (int64_t(count) > PsdBytesLeft(doc, end) / kMinListElementBytes) return PsdStatus::BadLength;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t type;
    if (int s = ReadU32(doc, end, &type)) return s;
    if (int s = SkipItemAt(doc, end, type, depth + 1)) return s;
  }
  return PsdStatus::Ok;
}

// Skips a descriptor body: its header through PsdBeginDescriptor, then for each item a key, a type
// and the value skipped by that type.
int SkipDescriptorAt(PsdDocument* doc, int64_t end, int depth) {
  if (depth > PsdDescriptorMaxDepth) return PsdStatus::BadDescriptor;
  uint32_t count;
  if (int s = PsdBeginDescriptor(doc, end, nullptr, &count)) return s;
  for (uint32_t i = 0; i < count; ++i) {
    if (int s = SkipId(doc, end)) return s;
    uint32_t type;
    if (int s = ReadU32(doc, end, &type)) return s;
    if (int s = SkipItemAt(doc, end, type, depth + 1)) return s;
  }
  return PsdStatus::Ok;
}

// Skips a u32 length and that many raw bytes; used for "alis" and "tdta" values.
int SkipLengthPrefixed(PsdDocument* doc, int64_t end) {
  uint32_t length;
  if (int s = ReadU32(doc, end, &length)) return s;
  return PsdSkipBytes(doc, end, length);
}

// Dispatches on the item type to skip its value. Descriptors and lists recurse with the caller's
// depth; fixed-size numbers skip their byte widths.
int SkipItemAt(PsdDocument* doc, int64_t end, uint32_t type, int depth) {
  switch (type) {
    case PsdFourCc("Objc"):
    case PsdFourCc("GlbO"):
      return SkipDescriptorAt(doc, end, depth);
    case PsdFourCc("VlLs"):
      return SkipListAt(doc, end, depth);
    case PsdFourCc("TEXT"):
      return PsdSkipUnicodeString(doc, end);
    case PsdFourCc("doub"):
    case PsdFourCc("comp"):
      return PsdSkipBytes(doc, end, 8);
    case PsdFourCc("UntF"):
      return PsdSkipBytes(doc, end, 12);
    case PsdFourCc("long"):
      return PsdSkipBytes(doc, end, 4);
    case PsdFourCc("bool"):
      return PsdSkipBytes(doc, end, 1);
    case PsdFourCc("enum"):
      return PsdSkipEnumerated(doc, end);
    case PsdFourCc("type"):
    case PsdFourCc("GlbC"):
      return PsdSkipClass(doc, end);
    case PsdFourCc("alis"):
    case PsdFourCc("tdta"):
      return SkipLengthPrefixed(doc, end);
    case PsdFourCc("obj "):
      return PsdSkipReference(doc, end);
    case PsdFourCc("UnFl"): {  // unit, count, doubles
      uint32_t count;
      if (int s = PsdSkipBytes(doc, end, 4)) return s;
      if (int s = ReadU32(doc, end, &count)) return s;
      // The count is widened to 64 bits before multiplying by 8, so a large count cannot wrap and
      // PsdSkipBytes refuses it as too long.
      return PsdSkipBytes(doc, end, int64_t(count) * 8);
    }
    default:
      // Its size is unknown: nothing after it can be found.
      return PsdStatus::BadDescriptor;
  }
}

bool KeyOneOf(const PsdDescriptorKey* key, const char* a, const char* b) {
  return PsdKeyIs(key, a) || PsdKeyIs(key, b);
}

// Truncates toward zero, then clamps to 0..255: 300.7 gives 255 and -3 gives 0.
uint8_t ClampLevel(double v) {
  int32_t i = PsdDoubleToInt(v);
  return uint8_t(i < 0 ? 0 : i > 255 ? 255 : i);
}

// Scales v out of `full` to 0..65535 with rounding; 50 of 100 gives 32767.5 + 0.5 = 32768.
uint16_t ScaleToU16(double v, double full) {
  double x = v / full * 65535.0 + 0.5;
  // Written as !(x > 0) so that NaN also gives 0, as well as zero and negative values.
  if (!(x > 0)) return 0;
  if (x > 65535) return 65535;
  return uint16_t(x);
}

}  // namespace

// Compares the key's length and bytes with `name`; a null key or a negative length never matches.
// "H   " matches only a key of length 4 with the same four bytes.
bool PsdKeyIs(const PsdDescriptorKey* key, const char* name) {
  size_t n = strlen(name);
  return key && key->length >= 0 && size_t(key->length) == n && memcmp(key->text, name, n) == 0;
}

// Accepts null. Pointers and counts are reset after freeing, so a second call or a later reader
// that frees the old arrays does not free them twice.
void PsdFreeGradient(PsdGradient* gradient) {
  if (!gradient) return;
  free(gradient->name);
  free(gradient->colorStops);
  free(gradient->opacityStops);
  gradient->name = nullptr;
  gradient->nameLength = 0;
  gradient->colorStops = nullptr;
  gradient->colorStopCount = 0;
  gradient->opacityStops = nullptr;
  gradient->opacityStopCount = 0;
}

void PsdFreePatternRef(PsdPatternRef* pattern) {
  if (!pattern) return;
  free(pattern->name);
  pattern->name = nullptr;
  pattern->nameLength = 0;
}

// Clamps the block to the bytes left in the file, so a length larger than the file ends the block
// at end of file.
int64_t PsdBlockEnd(PsdDocument* doc, int64_t length) {
  int64_t position = PsdStreamPosition(doc);
  int64_t fileLeft = PsdStreamRemaining(doc);
  if (length < 0) length = 0;
  return position + (length < fileLeft ? length : fileLeft);
}

int64_t PsdBytesLeft(PsdDocument* doc, int64_t end) { return end - PsdStreamPosition(doc); }

// Negative counts are refused as well as counts larger than what is left before `end`.
int PsdNeedBytes(PsdDocument* doc, int64_t end, int64_t n) {
  return n >= 0 && n <= PsdBytesLeft(doc, end) ? PsdStatus::Ok : PsdStatus::BadLength;
}

// A zero count calls no stream skip; a skip that moves fewer bytes than asked is reported as
// BadLength.
int PsdSkipBytes(PsdDocument* doc, int64_t end, int64_t n) {
  if (int s = PsdNeedBytes(doc, end, n)) return s;
  if (n > 0 && PsdStreamSkip(doc, n) != n) return PsdStatus::BadLength;
  return PsdStatus::Ok;
}

// The clamps come before the cast because converting a double outside the int32 range to int32 is
// undefined; 2147483647.0 and -2147483648.0 are exact in a double.
int32_t PsdDoubleToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return int32_t(value);
}

uint8_t PsdPercentToOpacity(double percent) {
  // percent * 255 / 100 rather than percent * 2.55: 2.55 is not exact in
  // binary and 50 % would round down to 127.
  int32_t v = PsdDoubleToInt(percent * 255.0 / 100.0 + 0.5);
  // For example 50 gives 127.5 + 0.5 = 128, and values above 100 clamp to 255.
  return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Reads the id into a key; at most 255 bytes are kept so text[255] can hold the terminator, and
// the rest is skipped.
int PsdReadDescriptorId(PsdDocument* doc, int64_t end, PsdDescriptorKey* key) {
  uint32_t length;
  if (int s = ReadU32(doc, end, &length)) return s;
  // A length of 300 stores 300 bytes: 255 are kept and the remaining 45 are skipped at the end.
  int64_t stored = length == 0 ? 4 : int64_t(length);
  if (int s = PsdNeedBytes(doc, end, stored)) return s;
  int64_t kept = stored < 255 ? stored : 255;
  if (PsdStreamRead(doc, key->text, kept) != kept) return PsdStatus::BadLength;
  key->text[kept] = 0;
  key->length = int32_t(kept);
  // isText tells four-character keys (length field 0) apart from text ids of length 4.
  key->isText = length != 0;
  return PsdSkipBytes(doc, end, stored - kept);
}

int PsdSkipUnicodeString(PsdDocument* doc, int64_t end) {
  uint32_t count;
  if (int s = ReadU32(doc, end, &count)) return s;
  return PsdSkipBytes(doc, end, int64_t(count) * 2);
}

// Copies `count` UTF-16 units into a new buffer. The caller owns the result, and it replaces
// *units only on success.
int PsdReadUnicodeString(PsdDocument* doc, int64_t end, int32_t* length, uint16_t** units) {
  uint32_t count;
  if (int s = ReadU32(doc, end, &count)) return s;
  // Computed in 64 bits so that a count near 2^32 cannot wrap before the bounds check.
  int64_t bytes = int64_t(count) * 2;
  if (int s = PsdNeedBytes(doc, end, bytes)) return s;
  // One unit more than needed, zeroed by calloc, so the copy is always zero-terminated.
  uint16_t* copy = static_cast<uint16_t*>(calloc(size_t(count) + 1, 2));
  if (!copy) return PsdStatus::OutOfMemory;
  if (PsdStreamRead(doc, copy, bytes) != bytes) {
    free(copy);
    return PsdStatus::BadLength;
  }
  // The old buffer is freed only after the new read succeeded, so on failure the caller keeps its
  // previous string.
  free(*units);
  *units = copy;
  *length = int32_t(count);
  return PsdStatus::Ok;
}

// Reads the descriptor head and leaves the stream at the first item; the caller must then read
// exactly *itemCount items.
int PsdBeginDescriptor(PsdDocument* doc, int64_t end, PsdDescriptorKey* classId,
                       uint32_t* itemCount) {
  if (int s = PsdSkipUnicodeString(doc, end)) return s;
  PsdDescriptorKey scratch;
  // Without a class id to keep, a local scratch key is used so the id is still consumed.
  if (int s = PsdReadDescriptorId(doc, end, classId ? classId : &scratch)) return s;
  uint32_t count;
  if (int s = ReadU32(doc, end, &count)) return s;
  // Each item needs at least ten bytes, so 100 bytes left allow up to 10 items; a larger count is
  // refused before any loop.
  if (int64_t(count) > PsdBytesLeft(doc, end) / kMinItemBytes) return PsdStatus::BadLength;
  *itemCount = count;
  return PsdStatus::Ok;
}

int PsdReadItemHeader(PsdDocument* doc, int64_t end, PsdDescriptorKey* key, uint32_t* type) {
  if (int s = PsdReadDescriptorId(doc, end, key)) return s;
  return ReadU32(doc, end, type);
}

// The public skip functions begin their nesting depth at 0.
int PsdSkipDescriptor(PsdDocument* doc, int64_t end) { return SkipDescriptorAt(doc, end, 0); }

int PsdSkipDescriptorList(PsdDocument* doc, int64_t end) { return SkipListAt(doc, end, 0); }

int PsdSkipDescriptorItem(PsdDocument* doc, int64_t end, uint32_t type) {
  return SkipItemAt(doc, end, type, 0);
}

// Skips a reference: a count, then for each part a kind code followed by fields that depend on the
// kind.
int PsdSkipReference(PsdDocument* doc, int64_t end) {
  uint32_t count;
  if (int s = ReadU32(doc, end, &count)) return s;
  // Each part has at least its four-byte kind code, which bounds the count by the bytes left.
  if (int64_t(count) > PsdBytesLeft(doc, end) / 4) return PsdStatus::BadLength;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t kind;
    if (int s = ReadU32(doc, end, &kind)) return s;
    // In the chains below, each step runs only when the one before returned 0, so s holds the
    // first failing status.
    int s = PsdStatus::Ok;
    switch (kind) {
      case PsdFourCc("prop"):
        if (!(s = PsdSkipUnicodeString(doc, end)) && !(s = SkipId(doc, end))) s = SkipId(doc, end);
        break;
      case PsdFourCc("Clss"):
        if (!(s = PsdSkipUnicodeString(doc, end))) s = SkipId(doc, end);
        break;
      case PsdFourCc("Enmr"):
        if (!(s = PsdSkipUnicodeString(doc, end)) && !(s = SkipId(doc, end)) &&
            !(s = SkipId(doc, end)))
          s = SkipId(doc, end);
        break;
      case PsdFourCc("rele"):
        if (!(s = PsdSkipUnicodeString(doc, end)) && !(s = SkipId(doc, end)))
          s = PsdSkipBytes(doc, end, 4);
        break;
      case PsdFourCc("Idnt"):
      case PsdFourCc("indx"):
        s = PsdSkipBytes(doc, end, 4);
        break;
      case PsdFourCc("name"):
        s = PsdSkipUnicodeString(doc, end);
        break;
      // A kind not in this list consumes nothing beyond its four-byte code.
      default:
        break;
    }
    if (s) return s;
  }
  return PsdStatus::Ok;
}

int PsdSkipEnumerated(PsdDocument* doc, int64_t end) {
  if (int s = SkipId(doc, end)) return s;
  return SkipId(doc, end);
}

int PsdSkipClass(PsdDocument* doc, int64_t end) {
  if (int s = PsdSkipUnicodeString(doc, end)) return s;
  return SkipId(doc, end);
}

// Any nonzero stored byte reads as 1; types other than "bool" are skipped and *value is left
// unchanged.
int PsdReadBoolItem(PsdDocument* doc, int64_t end, uint32_t type, uint8_t* value) {
  if (type != PsdFourCc("bool")) return PsdSkipDescriptorItem(doc, end, type);
  if (int s = PsdNeedBytes(doc, end, 1)) return s;
  *value = PsdStreamReadBool(doc) ? 1 : 0;
  return PsdStatus::Ok;
}

// Each numeric type checks its full byte width before reading, so a value is never partly read.
int PsdReadNumberItem(PsdDocument* doc, int64_t end, uint32_t type, double* value) {
  switch (type) {
    case PsdFourCc("UntF"):
      if (int s = PsdNeedBytes(doc, end, 12)) return s;
      PsdStreamReadU32(doc);  // unit: the value is used as stored
      *value = PsdStreamReadDouble(doc);
      return PsdStatus::Ok;
    case PsdFourCc("doub"):
      if (int s = PsdNeedBytes(doc, end, 8)) return s;
      *value = PsdStreamReadDouble(doc);
      return PsdStatus::Ok;
    // The u32 is reinterpreted as signed, so 0xFFFFFFFF gives -1.
    case PsdFourCc("long"):
      if (int s = PsdNeedBytes(doc, end, 4)) return s;
      *value = int32_t(PsdStreamReadU32(doc));
      return PsdStatus::Ok;
    case PsdFourCc("comp"): {
      if (int s = PsdNeedBytes(doc, end, 8)) return s;
      // Two u32 halves form a signed 64-bit integer, high word first.
      uint64_t high = PsdStreamReadU32(doc);
      uint64_t low = PsdStreamReadU32(doc);
      *value = double(int64_t(high << 32 | low));
      return PsdStatus::Ok;
    }
    default:
      return PsdSkipDescriptorItem(doc, end, type);
  }
}

// The types PsdReadNumberItem actually reads; other types are only skipped by it, while it still
// returns Ok.
static bool IsNumber(uint32_t type) {
  return type == PsdFourCc("UntF") || type == PsdFourCc("doub") || type == PsdFourCc("long") ||
         type == PsdFourCc("comp");
}

int PsdReadIntItem(PsdDocument* doc, int64_t end, uint32_t type, int32_t* value) {
  double v = 0;
  if (int s = PsdReadNumberItem(doc, end, type, &v)) return s;
  // Without the IsNumber check, a skipped item would overwrite *value with the 0 that v started
  // with.
  if (IsNumber(type)) *value = PsdDoubleToInt(v);
  return PsdStatus::Ok;
}

int PsdReadOpacityItem(PsdDocument* doc, int64_t end, uint32_t type, uint8_t* value) {
  double v = 0;
  if (int s = PsdReadNumberItem(doc, end, type, &v)) return s;
  // A percentage becomes 0..255 only when the item was numeric; otherwise *value keeps its old
  // value.
  if (IsNumber(type)) *value = PsdPercentToOpacity(v);
  return PsdStatus::Ok;
}

int PsdReadEnumItem(PsdDocument* doc, int64_t end, uint32_t type, PsdDescriptorKey* value) {
  // Cleared first, so a caller that compares the value after a skipped or failed read sees an
  // empty key rather than stale text.
  value->length = 0;
  value->text[0] = 0;
  value->isText = 0;
  if (type != PsdFourCc("enum")) return PsdSkipDescriptorItem(doc, end, type);
  // The enumeration's type id is skipped; only the value id is kept.
  if (int s = SkipId(doc, end)) return s;
  return PsdReadDescriptorId(doc, end, value);
}

int PsdReadTextItem(PsdDocument* doc, int64_t end, uint32_t type, int32_t* length,
                    uint16_t** units) {
  if (type != PsdFourCc("TEXT")) return PsdSkipDescriptorItem(doc, end, type);
  return PsdReadUnicodeString(doc, end, length, units);
}

// Looks the value up in a table that mixes four-character codes and longer text values; the first
// match wins and anything unknown is Normal.
int32_t PsdBlendModeFromEnum(const PsdDescriptorKey* value) {
  static const struct {
    const char* name;
    int32_t mode;
  } kModes[] = {
      {"Dslv", PsdBlendMode::Dissolve},         {"Drkn", PsdBlendMode::Darken},
      {"Mltp", PsdBlendMode::Multiply},         {"CBrn", PsdBlendMode::ColorBurn},
      {"linearBurn", PsdBlendMode::LinearBurn}, {"Lghn", PsdBlendMode::Lighten},
      {"Scrn", PsdBlendMode::Screen},           {"CDdg", PsdBlendMode::ColorDodge},
      {"linearDodge", PsdBlendMode::LinearDodge}, {"Ovrl", PsdBlendMode::Overlay},
      {"SftL", PsdBlendMode::SoftLight},        {"HrdL", PsdBlendMode::HardLight},
      {"vividLight", PsdBlendMode::VividLight}, {"linearLight", PsdBlendMode::LinearLight},
      {"pinLight", PsdBlendMode::PinLight},     {"hardMix", PsdBlendMode::HardMix},
      {"Dfrn", PsdBlendMode::Difference},       {"Xclu", PsdBlendMode::Exclusion},
      {"H   ", PsdBlendMode::Hue},              {"Strt", PsdBlendMode::Saturation},
      {"Clr ", PsdBlendMode::Color},            {"Lmns", PsdBlendMode::Luminosity},
  };
  for (const auto& m : kModes)
    if (PsdKeyIs(value, m.name)) return m.mode;
  return PsdBlendMode::Normal;
}

int32_t PsdTechniqueFromEnum(const PsdDescriptorKey* value) {
  if (PsdKeyIs(value, "PrBL")) return 1;
  if (PsdKeyIs(value, "Slmt")) return 2;
  return 0;
}

int32_t PsdGradientTypeFromEnum(const PsdDescriptorKey* value) {
  if (PsdKeyIs(value, "Rdl ")) return 1;
  if (PsdKeyIs(value, "Angl")) return 2;
  if (PsdKeyIs(value, "Rflc")) return 3;
  if (PsdKeyIs(value, "Dmnd")) return 4;
  return 0;
}

int PsdReadBlendModeEnum(PsdDocument* doc, int64_t end, uint32_t type, int32_t* mode) {
  PsdDescriptorKey value;
  if (int s = PsdReadEnumItem(doc, end, type, &value)) return s;
  // Maps only when the item really was an enum; otherwise *mode keeps its previous value, because
  // the empty key would map to Normal.
  if (type == PsdFourCc("enum")) *mode = PsdBlendModeFromEnum(&value);
  return PsdStatus::Ok;
}

int PsdReadTechniqueEnum(PsdDocument* doc, int64_t end, uint32_t type, int32_t* technique) {
  PsdDescriptorKey value;
  if (int s = PsdReadEnumItem(doc, end, type, &value)) return s;
  if (type == PsdFourCc("enum")) *technique = PsdTechniqueFromEnum(&value);
  return PsdStatus::Ok;
}

int PsdReadGradientType(PsdDocument* doc, int64_t end, uint32_t type, int32_t* gradientType) {
  PsdDescriptorKey value;
  if (int s = PsdReadEnumItem(doc, end, type, &value)) return s;
  if (type == PsdFourCc("enum")) *gradientType = PsdGradientTypeFromEnum(&value);
  return PsdStatus::Ok;
}

// Both "Objc" and "GlbO" values have a descriptor body.
static bool IsObject(uint32_t type) {
  return type == PsdFourCc("Objc") || type == PsdFourCc("GlbO");
}

// Gathers numeric components by key into per-space slots, then builds the colour from the class
// id. The class checks come first; RGB keys apply only when the class is none of HSB, CMYK, Lab or
// grey.
int PsdReadColorDescriptor(PsdDocument* doc, int64_t end, uint32_t type, uint32_t* color) {
  if (!IsObject(type)) return PsdSkipDescriptorItem(doc, end, type);
  PsdDescriptorKey classId;
  uint32_t count;
  if (int s = PsdBeginDescriptor(doc, end, &classId, &count)) return s;
  // Components by key; NaN marks "not given".
  double rgb[3] = {NAN, NAN, NAN}, rgbFloat[3] = {NAN, NAN, NAN};
  // These spaces default to 0 for missing keys; only the RGB sets use NaN to detect whether any
  // key was given.
  double hsb[3] = {0, 0, 0}, cmyk[4] = {0, 0, 0, 0}, lab[3] = {0, 0, 0}, grey = 0;
  for (uint32_t i = 0; i < count; ++i) {
    PsdDescriptorKey key;
    uint32_t itemType;
    if (int s = PsdReadItemHeader(doc, end, &key, &itemType)) return s;
    // Keys that match no slot are skipped by their type; a repeated key overwrites the earlier
    // value.
    double* slot = nullptr;
    if (KeyOneOf(&key, "Rd  ", "Red ")) slot = &rgb[0];
    else if (PsdKeyIs(&key, "Grn ")) slot = &rgb[1];
    else if (PsdKeyIs(&key, "Bl  ")) slot = &rgb[2];
    else if (PsdKeyIs(&key, "redFloat")) slot = &rgbFloat[0];
    else if (PsdKeyIs(&key, "greenFloat")) slot = &rgbFloat[1];
    else if (PsdKeyIs(&key, "blueFloat")) slot = &rgbFloat[2];
    else if (PsdKeyIs(&key, "H   ")) slot = &hsb[0];
    else if (PsdKeyIs(&key, "Strt")) slot = &hsb[1];
    else if (PsdKeyIs(&key, "Brgh")) slot = &hsb[2];
    else if (PsdKeyIs(&key, "Cyn ")) slot = &cmyk[0];
    else if (PsdKeyIs(&key, "Mgnt")) slot = &cmyk[1];
    else if (PsdKeyIs(&key, "Ylw ")) slot = &cmyk[2];
    else if (PsdKeyIs(&key, "Blck")) slot = &cmyk[3];
    else if (PsdKeyIs(&key, "Lmnc")) slot = &lab[0];
    else if (PsdKeyIs(&key, "A   ")) slot = &lab[1];
    else if (PsdKeyIs(&key, "B   ")) slot = &lab[2];
    else if (PsdKeyIs(&key, "Gry ")) slot = &grey;
    int s = slot ? PsdReadNumberItem(doc, end, itemType, slot)
                 : PsdSkipDescriptorItem(doc, end, itemType);
    if (s) return s;
  }
  // Opaque black, kept when the class is unknown and no RGB keys are present.
  uint32_t result = 0xFF000000;
  uint16_t record[4] = {0, 0, 0, 0};
  if (PsdKeyIs(&classId, "HSBC")) {
    // Hue is wrapped into 0..360 before scaling: -30 gives 330.
    double hue = std::fmod(hsb[0], 360.0);
    if (hue < 0) hue += 360.0;
    // std::min keeps a hue just below 360 from scaling past 65535.
    record[0] = uint16_t(std::min(65535.0, hue / 360.0 * 65536.0));
    record[1] = ScaleToU16(hsb[1], 100.0);
    record[2] = ScaleToU16(hsb[2], 100.0);
    PsdColorRecordToArgb(&result, PsdColorSpace::Hsb, record);
  } else if (PsdKeyIs(&classId, "CMYC")) {
    // The record stores 65535 minus the scaled percentage: 100 % cyan gives 0 and 0 % gives 65535.
    for (int c = 0; c < 4; ++c) record[c] = uint16_t(65535 - ScaleToU16(cmyk[c], 100.0));
    PsdColorRecordToArgb(&result, PsdColorSpace::Cmyk, record);
  } else if (PsdKeyIs(&classId, "LbCl")) {
    // L is clamped to 0..100 and a, b to -128..127 before scaling by 100.
    double l = lab[0] < 0 ? 0 : lab[0] > 100 ? 100 : lab[0];
    double a = lab[1] < -128 ? -128 : lab[1] > 127 ? 127 : lab[1];
    double b = lab[2] < -128 ? -128 : lab[2] > 127 ? 127 : lab[2];
    record[0] = uint16_t(PsdDoubleToInt(l * 100));
    // Negative values go through int16 to keep their two's complement form: a = -20 gives -2000,
    // stored as 63536.
    record[1] = uint16_t(int16_t(PsdDoubleToInt(a * 100)));
    record[2] = uint16_t(int16_t(PsdDoubleToInt(b * 100)));
    PsdColorRecordToArgb(&result, PsdColorSpace::Lab, record);
  } else if (PsdKeyIs(&classId, "Grsc")) {
    double g = grey < 0 ? 0 : grey > 100 ? 100 : grey;  // percent of black
    // Grey 50 gives 5000.5, truncated to 5000.
    record[0] = uint16_t(PsdDoubleToInt(g * 100 + 0.5));
    PsdColorRecordToArgb(&result, 8, record);
  } else if (!std::isnan(rgb[0]) || !std::isnan(rgb[1]) || !std::isnan(rgb[2])) {
    // Each component truncated to its low byte, as the values 0..255 are stored.
    int c[3];
    for (int k = 0; k < 3; ++k) c[k] = std::isnan(rgb[k]) ? 0 : PsdDoubleToInt(rgb[k]);
    result = PsdRgbToArgb(c[0], c[1], c[2]);
  } else if (!std::isnan(rgbFloat[0]) || !std::isnan(rgbFloat[1]) || !std::isnan(rgbFloat[2])) {
    uint8_t c[3];
    // Float components are 0..1: 0.5 gives 128, and out-of-range values clamp to 0 or 255. A
    // missing component is 0.
    for (int k = 0; k < 3; ++k) c[k] = std::isnan(rgbFloat[k]) ? 0 : ClampLevel(rgbFloat[k] * 255.0 + 0.5);
    result = PsdArgb(255, c[0], c[1], c[2]);
  }
  *color = result;
  return PsdStatus::Ok;
}

namespace {

// One element of a gradient's "Clrs" list.
int ReadColorStop(PsdDocument* doc, int64_t end, PsdGradientColorStop* stop) {
  // Reads one stop object's items into *stop; keys not listed are skipped, and fields of keys that
  // are absent keep their values.
  return PsdForEachItem(doc, end, [&](const PsdDescriptorKey& key, uint32_t type) {
    if (PsdKeyIs(&key, "Clr ")) return PsdReadColorDescriptor(doc, end, type, &stop->color);
    if (PsdKeyIs(&key, "Type")) {
      PsdDescriptorKey value;
      int s = PsdReadEnumItem(doc, end, type, &value);
      // Any other enum value, or a non-enum item, leaves stop->kind as it was.
      if (PsdKeyIs(&value, "BckC")) stop->kind = 1;
      else if (PsdKeyIs(&value, "FrgC")) stop->kind = 0;
      else if (PsdKeyIs(&value, "UsrS")) stop->kind = 2;
      return s;
    }
    if (PsdKeyIs(&key, "Lctn")) return PsdReadIntItem(doc, end, type, &stop->location);
    if (PsdKeyIs(&key, "Mdpn")) return PsdReadIntItem(doc, end, type, &stop->midpoint);
    return PsdSkipDescriptorItem(doc, end, type);
  });
}

// One element of a gradient's "Trns" list.
int ReadOpacityStop(PsdDocument* doc, int64_t end, PsdGradientOpacityStop* stop) {
  // Reads one transparency stop; keys that are absent leave their fields untouched.
  return PsdForEachItem(doc, end, [&](const PsdDescriptorKey& key, uint32_t type) {
    if (PsdKeyIs(&key, "Opct")) {
      // Starting from the current opacity means a non-numeric item leaves it unchanged after the
      // clamp to the int16 range.
      int32_t v = stop->opacity;
      int s = PsdReadIntItem(doc, end, type, &v);
      stop->opacity = int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
      return s;
    }
    if (PsdKeyIs(&key, "Lctn")) return PsdReadIntItem(doc, end, type, &stop->location);
    if (PsdKeyIs(&key, "Mdpn")) return PsdReadIntItem(doc, end, type, &stop->midpoint);
    return PsdSkipDescriptorItem(doc, end, type);
  });
}

// A "VlLs" of stop objects into a fresh zeroed array; elements that are not
// objects are skipped and not counted.
template <typename Stop, typename ReadStop>
int ReadStopList(PsdDocument* doc, int64_t end, uint32_t type, Stop** stops, int32_t* stopCount,
                 ReadStop readStop) {
  // Reads a list of stop objects into a new array that replaces *stops. If reading fails partway,
  // the gradient still owns the array, and *stopCount counts only complete stops.
  if (type != PsdFourCc("VlLs")) return PsdSkipDescriptorItem(doc, end, type);
  uint32_t count;
  if (int s = ReadU32(doc, end, &count)) return s;
  // Bounds the element count by the bytes left before anything is allocated.
  if (int64_t(count) > PsdBytesLeft(doc, end) / kMinListElementBytes) return PsdStatus::BadLength;
  // At least one element is allocated, so an empty list still yields a non-null array with a count
  // of 0.
  Stop* array = static_cast<Stop*>(calloc(count ? count : 1, sizeof(Stop)));
  if (!array) return PsdStatus::OutOfMemory;
  free(*stops);
  *stops = array;
  *stopCount = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t elementType;
    if (int s = ReadU32(doc, end, &elementType)) return s;
    // Non-object elements are consumed but take no slot, so *stopCount can be smaller than the
    // list count.
    if (!IsObject(elementType)) {
      if (int s = PsdSkipDescriptorItem(doc, end, elementType)) return s;
      continue;
    }
    if (int s = readStop(doc, end, &array[*stopCount])) return s;
    ++*stopCount;
  }
  return PsdStatus::Ok;
}

}  // namespace

// Fills the gradient from the keys it knows; stop lists and the name replace what the gradient
// held, and other fields keep their values when their keys are absent.
int PsdReadGradientDescriptor(PsdDocument* doc, int64_t end, uint32_t type, PsdGradient* gradient) {
  if (!IsObject(type)) return PsdSkipDescriptorItem(doc, end, type);
  return PsdForEachItem(doc, end, [&](const PsdDescriptorKey& key, uint32_t itemType) {
    if (PsdKeyIs(&key, "Clrs"))
      return ReadStopList(doc, end, itemType, &gradient->colorStops, &gradient->colorStopCount,
                          ReadColorStop);
    if (PsdKeyIs(&key, "Trns"))
      return ReadStopList(doc, end, itemType, &gradient->opacityStops, &gradient->opacityStopCount,
                          ReadOpacityStop);
    if (PsdKeyIs(&key, "Intr")) return PsdReadIntItem(doc, end, itemType, &gradient->interpolation);
    if (PsdKeyIs(&key, "Nm  "))
      return PsdReadTextItem(doc, end, itemType, &gradient->nameLength, &gradient->name);
    return PsdSkipDescriptorItem(doc, end, itemType);
  });
}

// Reads the pattern's name and its identifier text; other keys, and an "Idnt" that is not TEXT,
// are skipped.
int PsdReadPatternDescriptor(PsdDocument* doc, int64_t end, uint32_t type, PsdPatternRef* pattern) {
  if (!IsObject(type)) return PsdSkipDescriptorItem(doc, end, type);
  return PsdForEachItem(doc, end, [&](const PsdDescriptorKey& key, uint32_t itemType) {
    if (PsdKeyIs(&key, "Nm  "))
      return PsdReadTextItem(doc, end, itemType, &pattern->nameLength, &pattern->name);
    if (!PsdKeyIs(&key, "Idnt") || itemType != PsdFourCc("TEXT"))
      return PsdSkipDescriptorItem(doc, end, itemType);
    // The identifier is read into a temporary buffer that is freed in every case.
    int32_t length = 0;
    uint16_t* units = nullptr;
    int s = PsdReadUnicodeString(doc, end, &length, &units);
    if (!s) {
      int32_t kept = length < 255 ? length : 255;
      const uint8_t* bytes = reinterpret_cast<const uint8_t*>(units);
      // Units are stored big-endian, so byte 2k+1 is the low byte of unit k.
      for (int32_t k = 0; k < kept; ++k) pattern->identifier[k] = char(bytes[2 * k + 1]);
      // The rest is zeroed; with 300 units, 255 are kept and identifier[255] becomes the
      // terminator.
      memset(pattern->identifier + kept, 0, sizeof pattern->identifier - size_t(kept));
    }
    free(units);
    return s;
  });
}

// Truncates "Hrzn" and "Vrtc" into *x and *y; a coordinate whose key is absent keeps its value.
int PsdReadOffsetDescriptor(PsdDocument* doc, int64_t end, uint32_t type, int32_t* x, int32_t* y) {
  if (!IsObject(type)) return PsdSkipDescriptorItem(doc, end, type);
  return PsdForEachItem(doc, end, [&](const PsdDescriptorKey& key, uint32_t itemType) {
    if (PsdKeyIs(&key, "Hrzn")) return PsdReadIntItem(doc, end, itemType, x);
    if (PsdKeyIs(&key, "Vrtc")) return PsdReadIntItem(doc, end, itemType, y);
    return PsdSkipDescriptorItem(doc, end, itemType);
  });
}

namespace {

// Points gathered from every "Crv " list of a contour, in the order they appear.
struct ContourPoints {
  // Number of filled entries, never more than kMaxContourPoints.
  int count;
  uint8_t inputs[kMaxContourPoints];
  uint8_t outputs[kMaxContourPoints];
  // 1 where the point breaks the curve, 0 where it is smooth.
  uint8_t corners[kMaxContourPoints];
};

// Reads one point object and appends it. A point with no keys still counts, at input 0 and output
// 0.
int ReadContourPoint(PsdDocument* doc, int64_t end, ContourPoints* points) {
  uint8_t input = 0, output = 0, corner = 0;
  int status = PsdForEachItem(doc, end, [&](const PsdDescriptorKey& key, uint32_t type) {
    double v = 0;
    int s;
    if (PsdKeyIs(&key, "Cnty")) {
      // Defaults to smooth, so a "Cnty" item that is not a bool leaves the point smooth.
      uint8_t smooth = 1;
      s = PsdReadBoolItem(doc, end, type, &smooth);
      corner = smooth ? 0 : 1;
    } else if (PsdKeyIs(&key, "Hrzn")) {
      s = PsdReadNumberItem(doc, end, type, &v);
      input = ClampLevel(v);
    } else if (PsdKeyIs(&key, "Vrtc")) {
      s = PsdReadNumberItem(doc, end, type, &v);
      output = ClampLevel(v);
    } else {
      s = PsdSkipDescriptorItem(doc, end, type);
    }
    return s;
  });
  if (status) return status;
  // Points beyond capacity are still read in full, so the stream stays in step, but they are
  // dropped.
  if (points->count < kMaxContourPoints) {
    points->inputs[points->count] = input;
    points->outputs[points->count] = output;
    points->corners[points->count] = corner;
    ++points->count;
  }
  return PsdStatus::Ok;
}

}  // namespace

// Collects points from "Crv " lists; keys other than "Crv ", and "Crv " items that are not lists,
// are skipped. Several "Crv " lists append to the same point set.
int PsdReadContour(PsdDocument* doc, int64_t end, uint32_t type, uint8_t table[256],
                   int* lastOutput) {
  if (!IsObject(type)) return PsdSkipDescriptorItem(doc, end, type);
  uint32_t count;
  if (int s = PsdBeginDescriptor(doc, end, nullptr, &count)) return s;
  ContourPoints points;
  points.count = 0;
  for (uint32_t i = 0; i < count; ++i) {
    PsdDescriptorKey key;
    uint32_t itemType;
    if (int s = PsdReadItemHeader(doc, end, &key, &itemType)) return s;
    if (!PsdKeyIs(&key, "Crv ") || itemType != PsdFourCc("VlLs")) {
      if (int s = PsdSkipDescriptorItem(doc, end, itemType)) return s;
      continue;
    }
    uint32_t n;
    if (int s = ReadU32(doc, end, &n)) return s;
    // Bounds the point count before the loop, as for any list.
    if (int64_t(n) > PsdBytesLeft(doc, end) / kMinListElementBytes) return PsdStatus::BadLength;
    for (uint32_t p = 0; p < n; ++p) {
      uint32_t elementType;
      if (int s = ReadU32(doc, end, &elementType)) return s;
      int s = IsObject(elementType) ? ReadContourPoint(doc, end, &points)
                                    : PsdSkipDescriptorItem(doc, end, elementType);
      if (s) return s;
    }
  }
  // With no points the table and *lastOutput stay as they were.
  if (points.count > 0) {
    PsdContourFromPoints(table, points.inputs, points.outputs, points.corners, points.count);
    if (lastOutput) *lastOutput = points.outputs[points.count - 1];
  }
  return PsdStatus::Ok;
}

void PsdIdentityTable(uint8_t table[256]) {
  for (int i = 0; i < 256; ++i) table[i] = uint8_t(i);
}

// The order of steps matters: flat ends first, then the spline segments, then each point's exact
// level written last so segment rounding cannot move it.
void PsdContourFromPoints(uint8_t table[256], const uint8_t* inputs, const uint8_t* outputs,
                          const uint8_t* corners, int count) {
  if (count < 1) return;
  // Inputs below the first point take its output: inputs[0] = 10 sets table[0..9] to outputs[0].
  for (int i = 0; i < inputs[0]; ++i) table[i] = outputs[0];
  for (int i = inputs[count - 1]; i < 256; ++i) table[i] = outputs[count - 1];
  // Segment j runs from point j to point j+1. Its outer neighbours are clamped to the ends, so
  // with two points both segment neighbours are the points themselves.
  for (int j = 0; j + 1 < count; ++j) {
    int i0 = j > 0 ? j - 1 : 0;
    int i3 = j + 2 < count ? j + 2 : count - 1;
    PsdContourSegment(table, inputs, outputs, corners, i0, j, j + 1, i3);
  }
  for (int j = 0; j < count; ++j) table[inputs[j]] = outputs[j];
}

// Evaluates the spline between i1 and i2 in 512 steps of t and writes table[x] = y for each
// rounded position along the way.
void PsdContourSegment(uint8_t table[256], const uint8_t* inputs, const uint8_t* outputs,
                       const uint8_t* corners, int i0, int i1, int i2, int i3) {
  // A corner end uses itself as its outer neighbour, which changes the tangent there instead of
  // following the neighbouring point.
  if (corners[i1]) i0 = i1;
  if (corners[i2]) i3 = i2;
  // Coefficient rows for t^3, t^2, t and 1; at t = 0 the curve is at point i1 and at t = 1 at
  // point i2.
  static const double kBasis[4][4] = {
      {-0.5, 1.5, -1.5, 0.5}, {1, -2.5, 2, -0.5}, {-0.5, 0, 0.5, 0}, {0, 1, 0, 0}};
  const int idx[4] = {i0, i1, i2, i3};
  double cx[4], cy[4];
  for (int r = 0; r < 4; ++r) {
    cx[r] = cy[r] = 0;
    for (int k = 0; k < 4; ++k) {
      cx[r] += kBasis[r][k] * inputs[idx[k]];
      cy[r] += kBasis[r][k] * outputs[idx[k]];
    }
  }
  // Step d = 1/512, so the 512 steps go from t = 0 to t = 1.
  const double d = 1.0 / 512, d2 = d * d, d3 = d2 * d;
  // Forward differences of the cubic a t^3 + b t^2 + c t + e.
  double x = cx[3], y = cy[3];
  // The first difference at t = 0 for a cubic with step d is a d^3 + b d^2 + c d.
  double dx1 = d3 * cx[0] + d2 * cx[1] + d * cx[2], dy1 = d3 * cy[0] + d2 * cy[1] + d * cy[2];
  // The second difference is 6a d^3 + 2b d^2, and the third, a constant, is 6a d^3.
  double dx2 = 6 * d3 * cx[0] + 2 * d2 * cx[1], dy2 = 6 * d3 * cy[0] + 2 * d2 * cy[1];
  double dx3 = 6 * d3 * cx[0], dy3 = 6 * d3 * cy[0];
  auto clamp = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
  // The start point is written truncated; the later steps round by adding 0.5.
  table[clamp(PsdDoubleToInt(x))] = uint8_t(clamp(PsdDoubleToInt(y)));
  // Positions start at -1 so the first step always writes.
  int lastX = -1, lastY = -1;
  for (int step = 0; step < 512; ++step) {
    x += dx1;
    y += dy1;
    dx1 += dx2;
    dy1 += dy2;
    dx2 += dx3;
    dy2 += dy3;
    int X = clamp(PsdDoubleToInt(x + 0.5)), Y = clamp(PsdDoubleToInt(y + 0.5));
    // Repeated rounded positions are written once; a later step at the same X with a different Y
    // overwrites the entry.
    if (X != lastX || Y != lastY) {
      table[X] = uint8_t(Y);
      lastX = X;
      lastY = Y;
    }
  }
}

// The product goes into a local array first, so out may be the same array as a or b without
// corrupting inputs still being read.
void PsdTransformPoints(const double a[4][4], const double b[4][4], double out[4][4]) {
  double product[4][4];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += a[i][k] * b[k][j];
      product[i][j] = s;
    }
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out[i][j] = product[i][j];
}
