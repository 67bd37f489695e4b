#pragma once
// Drop shadow settings of a layer style, from the old fixed-layout effects
// block ("dsdw") or from a descriptor ("DrSh").

#include <cstdint>

#include "psd/PsdDocument.h"

struct PsdDropShadow {
  uint8_t enabled;         // [0]
  int32_t blendMode;       // PsdBlendMode [multiply]
  uint32_t color;          // ARGB [0xFF000000]
  uint32_t nativeColor;    // ARGB [0xFF000000]
  uint8_t opacity;         // 0..255 [191]
  int32_t angle;           // degrees [120]
  uint8_t useGlobalAngle;  // [1]
  int32_t distance;        // pixels [5]
  int32_t spread;          // [0]
  int32_t size;            // pixels [5]
  uint8_t contour[256];    // [identity]
  uint8_t antiAliased;     // [0]
  int32_t noise;           // [0]
  uint8_t layerKnocksOut;  // [0]
};

// Sets the defaults given in brackets above.
void PsdDropShadowDefaults(PsdDropShadow* record);

// Old-form record; the stream is just after the record's "8BIM" and key.
// Answers 0, PsdStatus::BadShadowVersion (version not 0 or 2),
// BadBlendSignature, or BadLength when the record does not fit before `end`.
// Fields read before a failure stay, the rest keep their defaults.
int PsdReadDropShadow(PsdDocument* doc, int64_t end, PsdDropShadow* record);

// Descriptor body (the value of an "Objc" item). Answers 0 or a descriptor
// status (psd/PsdDescriptor.h).
int PsdReadDropShadowDescriptor(PsdDocument* doc, int64_t end, PsdDropShadow* record);
