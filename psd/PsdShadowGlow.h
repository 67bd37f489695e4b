#pragma once
// Inner shadow, outer glow and inner glow settings of a layer style, each
// from the old-form effects block ("isdw", "oglw", "iglw") or a descriptor
// ("IrSh", "OrGl", "IrGl"). Readers follow the conventions of
// psd/PsdDropShadow.h: old-form readers start after the record's key,
// descriptor readers at the descriptor body; all stay before `end`.

#include <cstdint>

#include "psd/PsdDescriptor.h"
#include "psd/PsdDocument.h"

struct PsdInnerShadow {
  uint8_t enabled;         // [0]
  int32_t blendMode;       // [multiply]
  uint32_t color;          // [0xFF000000]
  uint32_t nativeColor;    // [0xFF000000]
  uint8_t opacity;         // [191]
  int32_t angle;           // [120]
  uint8_t useGlobalAngle;  // [1]
  int32_t distance;        // [5]
  int32_t choke;           // [0]
  int32_t size;            // [5]
  uint8_t contour[256];    // [identity]
  uint8_t antiAlias;       // [0]
  int32_t noise;           // [0]
};

struct PsdOuterGlow {
  uint8_t enabled;       // [0]
  int32_t blendMode;     // [screen]
  uint8_t opacity;       // [191]
  int32_t noise;         // [0]
  uint8_t useGradient;   // [0]
  uint32_t color;        // [0xFFFFFFBE]
  uint32_t nativeColor;  // [0xFFFFFFBE]
  PsdGradient gradient;  // [empty]
  int32_t technique;     // [0] 1 precise, 2 softer
  int32_t spread;        // [0]
  int32_t size;          // [5]
  uint8_t contour[256];  // [identity]
  uint8_t antiAlias;     // [0]
  int32_t range;         // [50]
  int32_t jitter;        // [0]
};

struct PsdInnerGlow {
  uint8_t enabled;
  int32_t blendMode;
  uint8_t opacity;
  int32_t noise;
  uint8_t useGradient;
  uint32_t color;
  uint32_t nativeColor;
  PsdGradient gradient;
  int32_t technique;
  int32_t source;  // [1] 0 centre, 1 edge
  int32_t choke;
  int32_t size;
  uint8_t contour[256];
  uint8_t antiAlias;
  int32_t range;
  int32_t jitter;
};

// Set the defaults in brackets (the inner glow's are the outer glow's).
// They do not free a gradient the record holds.
void PsdInnerShadowDefaults(PsdInnerShadow* record);
void PsdOuterGlowDefaults(PsdOuterGlow* record);
void PsdInnerGlowDefaults(PsdInnerGlow* record);

// Old-form records. Answer 0, BadShadowVersion / BadOuterGlowVersion /
// BadInnerGlowVersion, BadBlendSignature or BadLength.
int PsdReadInnerShadow(PsdDocument* doc, int64_t end, PsdInnerShadow* record);
int PsdReadOuterGlow(PsdDocument* doc, int64_t end, PsdOuterGlow* record);
int PsdReadInnerGlow(PsdDocument* doc, int64_t end, PsdInnerGlow* record);

// Descriptor forms. Answer 0 or a descriptor status.
int PsdReadInnerShadowDescriptor(PsdDocument* doc, int64_t end, PsdInnerShadow* record);
int PsdReadOuterGlowDescriptor(PsdDocument* doc, int64_t end, PsdOuterGlow* record);
int PsdReadInnerGlowDescriptor(PsdDocument* doc, int64_t end, PsdInnerGlow* record);
