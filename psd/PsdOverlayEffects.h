#pragma once
// Satin, colour overlay, gradient overlay and pattern overlay settings of a
// layer style. Conventions as in psd/PsdDropShadow.h.

#include <cstdint>

#include "psd/PsdDescriptor.h"
#include "psd/PsdDocument.h"

struct PsdSatin {
  uint8_t enabled;       // [0]
  int32_t blendMode;     // [multiply]
  uint32_t color;        // [0xFF000000]
  uint8_t opacity;       // [128]
  int32_t angle;         // [19]
  int32_t distance;      // [11]
  int32_t size;          // [14]
  uint8_t contour[256];  // [identity]
  uint8_t antiAlias;     // [0]
  uint8_t invert;        // [1]
};

// The file calls it solid fill.
struct PsdColorOverlay {
  uint8_t enabled;       // [0]
  int32_t blendMode;     // [normal]
  uint32_t color;        // [0xFFFF0000]
  uint8_t opacity;       // [255]
  uint32_t nativeColor;  // not set by the defaults
};

struct PsdGradientOverlay {
  uint8_t enabled;       // [0]
  int32_t blendMode;     // [normal]
  uint8_t opacity;       // [255]
  PsdGradient gradient;  // [empty]
  uint8_t reverse;       // [0]
  int32_t type;          // [0] linear, 1 radial, 2 angle, 3 reflected, 4 diamond
  uint8_t align;         // [1]
  int32_t angle;         // [90]
  int32_t scale;         // [100]
  int32_t offsetX, offsetY;  // [0, 0]
};

struct PsdPatternOverlay {
  uint8_t enabled;        // [0]
  int32_t blendMode;      // [normal]
  uint8_t opacity;        // [255]
  int32_t scale;          // [100]
  uint8_t linkWithLayer;  // [1]
  PsdPatternRef pattern;  // [empty]
  int32_t phaseX, phaseY; // [0, 0]
};

// Defaults routines; none frees what a record points to.
void PsdSatinDefaults(PsdSatin* record);
void PsdColorOverlayDefaults(PsdColorOverlay* record);
void PsdGradientOverlayDefaults(PsdGradientOverlay* record);
void PsdPatternOverlayDefaults(PsdPatternOverlay* record);

int PsdReadSatinDescriptor(PsdDocument* doc, int64_t end, PsdSatin* record);
// Old form "sofi": 0, BadSolidFillVersion (version not 2), BadBlendSignature
// or BadLength.
int PsdReadColorOverlay(PsdDocument* doc, int64_t end, PsdColorOverlay* record);
int PsdReadColorOverlayDescriptor(PsdDocument* doc, int64_t end, PsdColorOverlay* record);
// Complete, but the effects block refuses gradient overlays before reading.
int PsdReadGradientOverlayDescriptor(PsdDocument* doc, int64_t end, PsdGradientOverlay* record);
int PsdReadPatternOverlayDescriptor(PsdDocument* doc, int64_t end, PsdPatternOverlay* record);
