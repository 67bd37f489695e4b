#pragma once
// Descriptors: the self-describing trees of keyed, typed items in which newer
// layer blocks (descriptor-form effects, fill layers) keep their settings.
//
// The settings readers walk descriptors item by item and pick the keys they
// know; this header gives them the shared pieces: reading keys, skipping any
// item by its type, and reading the structured values several of them need
// (colours, enumerations, gradients, pattern references, offsets, contours).
//
// Every function reads from the document's stream at its position and never
// consumes bytes at or beyond `end`, the absolute file position where the
// enclosing block ends. Counts and lengths are checked against the bytes left
// before anything is allocated or looped over. Each answers 0 or a negative
// PsdStatus: BadLength when the data runs past `end`, BadDescriptor for an
// item type this reader does not know (its size is unknown, so the walk
// cannot go on) or nesting deeper than PsdDescriptorMaxDepth, OutOfMemory.
// After a failure the stream position is unspecified (within `end`).

#include <cstdint>

#include "psd/PsdDocument.h"

// Deepest nesting of descriptors and lists that is skipped; real files stay
// far below it.
constexpr int PsdDescriptorMaxDepth = 32;

// A four-character code as the file stores it (big-endian).
constexpr uint32_t PsdFourCc(const char (&s)[5]) {
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
         (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
}

// An item key, class id or enumeration value: either a four-character key
// (length 4) or text (its first 255 bytes kept, NUL-terminated).
struct PsdDescriptorKey {
  int32_t length;
  char text[256];
  uint8_t isText;  // stored as text rather than as a four-character key
};

// True when the key equals the NUL-terminated `name` (four-character keys
// and text keys alike).
bool PsdKeyIs(const PsdDescriptorKey* key, const char* name);

struct PsdGradientColorStop {
  int32_t location;
  int32_t midpoint;
  uint32_t color;  // ARGB
  int32_t kind;    // 0 foreground, 1 background, 2 user
};

struct PsdGradientOpacityStop {
  int32_t location;
  int32_t midpoint;
  int16_t opacity;  // percent
};

// A gradient as the descriptor readers fill it. The name and the stop arrays
// are malloc'ed; PsdFreeGradient releases them.
struct PsdGradient {
  int32_t interpolation;
  int32_t nameLength;  // UTF-16 units
  uint16_t* name;
  int32_t colorStopCount;
  PsdGradientColorStop* colorStops;
  int32_t opacityStopCount;
  PsdGradientOpacityStop* opacityStops;
};

// A reference to a pattern of the document by name and identifier.
struct PsdPatternRef {
  int32_t nameLength;  // UTF-16 units
  uint16_t* name;
  char identifier[256];  // low byte of each unit of the identifier text
};

// Releases what the gradient / pattern reference points to and zeroes those
// fields; the structure itself stays (it lives inside a settings record).
void PsdFreeGradient(PsdGradient* gradient);
void PsdFreePatternRef(PsdPatternRef* pattern);

// --- Bounded reading -------------------------------------------------------

// The absolute end of a block of `length` bytes starting at the stream's
// position, never beyond the end of the file (a negative length gives an
// empty block).
int64_t PsdBlockEnd(PsdDocument* doc, int64_t length);
// Bytes between the stream's position and `end` (negative after an overrun).
int64_t PsdBytesLeft(PsdDocument* doc, int64_t end);
// 0 when at least n bytes are left before `end`, else PsdStatus::BadLength.
int PsdNeedBytes(PsdDocument* doc, int64_t end, int64_t n);
// Skips n bytes that must lie before `end` (BadLength otherwise).
int PsdSkipBytes(PsdDocument* doc, int64_t end, int64_t n);
// A double truncated toward zero, clamped into the int32 range (NaN gives 0).
int32_t PsdDoubleToInt(double value);
// A percentage as a 0..255 opacity, rounded and clamped.
uint8_t PsdPercentToOpacity(double percent);

// --- Elements ----------------------------------------------------------------

// An id: u32 length; 0 means a four-character key follows, else that many
// bytes of text.
int PsdReadDescriptorId(PsdDocument* doc, int64_t end, PsdDescriptorKey* key);
// A UTF-16 string: u32 unit count, then the units.
int PsdSkipUnicodeString(PsdDocument* doc, int64_t end);
// Reads a UTF-16 string into a malloc'ed, zero-terminated copy (units as
// stored, big-endian); frees what *units held before.
int PsdReadUnicodeString(PsdDocument* doc, int64_t end, int32_t* length, uint16_t** units);

// The head of a descriptor body: class name (skipped), class id (stored in
// *classId when not null) and the item count, which must be possible in the
// bytes left.
int PsdBeginDescriptor(PsdDocument* doc, int64_t end, PsdDescriptorKey* classId,
                       uint32_t* itemCount);
// The head of one item: its key and its four-character type.
int PsdReadItemHeader(PsdDocument* doc, int64_t end, PsdDescriptorKey* key, uint32_t* type);

// --- Skipping ----------------------------------------------------------------

int PsdSkipDescriptor(PsdDocument* doc, int64_t end);
int PsdSkipDescriptorList(PsdDocument* doc, int64_t end);
int PsdSkipDescriptorItem(PsdDocument* doc, int64_t end, uint32_t type);
int PsdSkipReference(PsdDocument* doc, int64_t end);
int PsdSkipEnumerated(PsdDocument* doc, int64_t end);
int PsdSkipClass(PsdDocument* doc, int64_t end);

// --- Typed item values ----------------------------------------------------------
// Each reads the value of an item whose type was just read. When the type is
// not one the value can have, the value is skipped by its type and the output
// keeps what it held.

// "bool".
int PsdReadBoolItem(PsdDocument* doc, int64_t end, uint32_t type, uint8_t* value);
// "UntF" (unit, then double), "doub", "long" or "comp".
int PsdReadNumberItem(PsdDocument* doc, int64_t end, uint32_t type, double* value);
// The same, truncated into an int32.
int PsdReadIntItem(PsdDocument* doc, int64_t end, uint32_t type, int32_t* value);
// A percentage turned into a 0..255 opacity.
int PsdReadOpacityItem(PsdDocument* doc, int64_t end, uint32_t type, uint8_t* value);
// "enum": the type id, then the value into *value. For other types the value
// is skipped and *value is emptied (length 0).
int PsdReadEnumItem(PsdDocument* doc, int64_t end, uint32_t type, PsdDescriptorKey* value);
// "TEXT" into a malloc'ed copy (see PsdReadUnicodeString).
int PsdReadTextItem(PsdDocument* doc, int64_t end, uint32_t type, int32_t* length, uint16_t** units);

// Enumeration values mapped to the reader's codes.
// Blend mode of a blend-mode enum value ("Mltp", "linearDodge", ...); 0 normal
// for any value not known.
int32_t PsdBlendModeFromEnum(const PsdDescriptorKey* value);
// 1 "PrBL" (precise), 2 "Slmt" (softer), 0 otherwise.
int32_t PsdTechniqueFromEnum(const PsdDescriptorKey* value);
// 0 linear (and any unknown value), 1 "Rdl ", 2 "Angl", 3 "Rflc", 4 "Dmnd".
int32_t PsdGradientTypeFromEnum(const PsdDescriptorKey* value);

// An enum item mapped through the functions above; *mode etc. keep their value
// when the item is not an enumeration.
int PsdReadBlendModeEnum(PsdDocument* doc, int64_t end, uint32_t type, int32_t* mode);
int PsdReadTechniqueEnum(PsdDocument* doc, int64_t end, uint32_t type, int32_t* technique);
int PsdReadGradientType(PsdDocument* doc, int64_t end, uint32_t type, int32_t* gradientType);

// --- Structured values (items of type "Objc") ------------------------------------

// A colour descriptor read in the colour space its class names: "RGBC"
// (red, green, blue 0..255 or their 0..1 float keys), "HSBC", "CMYC", "LbCl",
// "Grsc". The result is opaque ARGB; a book colour or an unknown class gives
// opaque black.
int PsdReadColorDescriptor(PsdDocument* doc, int64_t end, uint32_t type, uint32_t* color);
// A gradient ("Grdn"): name, interpolation, colour and transparency stops.
// Replaces what the gradient held.
int PsdReadGradientDescriptor(PsdDocument* doc, int64_t end, uint32_t type, PsdGradient* gradient);
// A pattern reference: name ("Nm  ") and identifier ("Idnt").
int PsdReadPatternDescriptor(PsdDocument* doc, int64_t end, uint32_t type, PsdPatternRef* pattern);
// A point ("Hrzn", "Vrtc"), truncated.
int PsdReadOffsetDescriptor(PsdDocument* doc, int64_t end, uint32_t type, int32_t* x, int32_t* y);
// A contour curve ("ShpC") turned into a 256-entry table. A curve without
// points leaves the table as it was. *lastOutput (when not null) receives the
// last point's output level.
int PsdReadContour(PsdDocument* doc, int64_t end, uint32_t type, uint8_t table[256],
                   int* lastOutput);

// Fills `table` from `count` points (inputs ascending, levels 0..255):
// flat before the first and after the last point, a Catmull-Rom spline
// between, corner points breaking the curve. count < 1 leaves it unchanged.
void PsdContourFromPoints(uint8_t table[256], const uint8_t* inputs, const uint8_t* outputs,
                          const uint8_t* corners, int count);
// One spline segment from point i1 to point i2 with neighbours i0 and i3.
void PsdContourSegment(uint8_t table[256], const uint8_t* inputs, const uint8_t* outputs,
                       const uint8_t* corners, int i0, int i1, int i2, int i3);
// Sets table[i] = i.
void PsdIdentityTable(uint8_t table[256]);
// out = a x b for 4 x 4 matrices (rows first); out may be a or b.
void PsdTransformPoints(const double a[4][4], const double b[4][4], double out[4][4]);

// Walks the items of a descriptor body (class name, class id, count, items),
// calling visit(const PsdDescriptorKey& key, uint32_t type) for each item; the
// visitor must consume the value (read it or skip it by its type) and answer
// a status. The first nonzero status ends the walk and is answered.
template <typename Visit>
int PsdForEachItem(PsdDocument* doc, int64_t end, Visit visit) {
  uint32_t count;
  if (int s = PsdBeginDescriptor(doc, end, nullptr, &count)) return s;
  for (uint32_t i = 0; i < count; ++i) {
    PsdDescriptorKey key;
    uint32_t type;
    if (int s = PsdReadItemHeader(doc, end, &key, &type)) return s;
    if (int s = visit(key, type)) return s;
  }
  return 0;
}
