#pragma once
// Settings of fill layers: solid colour ("SoCo"), gradient ("GdFl") and
// pattern ("PtFl"), each a descriptor. The readers follow the conventions of
// psd/PsdAdjustments.h but never touch layer->adjustmentValid.

#include <cstdint>

#include "psd/PsdDescriptor.h"
#include "psd/PsdDocument.h"

struct PsdSolidColorFill {
  uint32_t classId;  // four-character class id of the descriptor
  uint32_t color;    // opaque ARGB
};

struct PsdGradientFill {
  uint32_t classId;      // [0; stays 0 when given as text]
  double angle;          // degrees as stored [0]
  int32_t type;          // [0] linear, 1 radial, 2 angle, 3 reflected, 4 diamond
  int32_t scale;         // [100]
  uint8_t reverse;       // [0]
  uint8_t dither;        // [0]
  uint8_t alignWithLayer;  // [1]
  PsdGradient gradient;  // [empty]
};

struct PsdPatternFill {
  uint32_t classId;       // [0; stays 0 when given as text]
  PsdPatternRef pattern;  // [empty]
  int32_t scale;          // [0]
};

// Answer 0, OutOfMemory, TooManyLayerInfos, the fill's refusal
// (BadSolidColor, BadGradientFill, BadPatternFill: descriptor version not
// 16), or BadLength / BadDescriptor for a malformed descriptor.
int PsdReadSolidColorFill(PsdDocument* doc, PsdDocumentLayer* layer, int64_t blockLength);
int PsdReadGradientFill(PsdDocument* doc, PsdDocumentLayer* layer, int64_t blockLength);
int PsdReadPatternFill(PsdDocument* doc, PsdDocumentLayer* layer, int64_t blockLength);

// Release a record with what it points to; null does nothing.
void PsdFreeGradientFill(PsdGradientFill* record);
void PsdFreePatternFill(PsdPatternFill* record);
