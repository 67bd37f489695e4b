#pragma once
// Stroke settings of a layer style (descriptor "FrFX"). Conventions as in
// psd/PsdDropShadow.h.

#include <cstdint>

#include "psd/PsdDescriptor.h"
#include "psd/PsdDocument.h"

struct PsdStroke {
  uint8_t enabled;        // [0]
  int32_t size;           // [3]
  int32_t position;       // [0] outside, 1 inside, 2 centre
  int32_t blendMode;      // [normal]
  uint8_t opacity;        // [255]
  int32_t fillType;       // [0] solid colour, 1 gradient, 2 pattern
  uint32_t color;         // [0xFFFF0000]
  PsdGradient gradient;   // [empty]
  uint8_t reverse;        // [0]
  int32_t gradientType;   // [0]
  uint8_t align;          // [1]
  int32_t angle;          // [90]
  int32_t gradientScale;  // [100]
  int32_t offsetX, offsetY;  // [0, 0]
  PsdPatternRef pattern;  // [empty]
  int32_t patternScale;   // [100]
  uint8_t linked;         // [1]
  int32_t phaseX, phaseY; // [0, 0]
};

// Sets the defaults; frees nothing.
void PsdStrokeDefaults(PsdStroke* record);
int PsdReadStrokeDescriptor(PsdDocument* doc, int64_t end, PsdStroke* record);
