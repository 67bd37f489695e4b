#pragma once
// Bevel and emboss settings of a layer style: old form ("bevl") and
// descriptor form ("ebbl"). Conventions as in psd/PsdDropShadow.h.

#include <cstdint>

#include "psd/PsdDescriptor.h"
#include "psd/PsdDocument.h"

struct PsdBevel {
  uint8_t enabled;        // [0]
  int32_t style;          // [1] 0 outer bevel, 1 inner bevel, 2 emboss, 3 pillow emboss, 4 stroke emboss
  int32_t technique;      // [2] 1 precise, 2 softer, 0 other
  int32_t depth;          // [100]
  int32_t direction;      // [0] 0 up, 1 down
  int32_t size;           // [5]
  int32_t soften;         // [0]
  int32_t angle;          // [120]
  uint8_t useGlobalAngle; // [1]
  int32_t altitude;       // [30]
  uint8_t glossContour[256];  // [identity]
  uint8_t antiAliasGloss;     // [0]
  int32_t highlightBlendMode;   // [screen]
  uint32_t highlightColor;      // [0xFFFFFFFF]
  uint32_t highlightNativeColor;  // [0xFFFFFFFF]
  uint8_t highlightOpacity;     // [191]
  int32_t shadowBlendMode;      // [screen]
  uint32_t shadowColor;         // [0xFF000000]
  uint32_t shadowNativeColor;   // [0xFF000000]
  uint8_t shadowOpacity;        // [191]
  uint8_t useContour;           // [0]
  uint8_t contour[256];         // [identity]
  uint8_t antiAliasContour;     // [0]
  int32_t contourRange;         // [50]
  uint8_t useTexture;           // [0]
  PsdPatternRef texturePattern; // [empty]
  int32_t textureScale;         // [100]
  int32_t textureDepth;         // [100]
  uint8_t invertTexture;        // [0]
  uint8_t linkTextureWithLayer; // [1]
  int32_t texturePhaseX, texturePhaseY;  // [0, 0]
};

// Sets the defaults; does not free a texture pattern name the record holds.
void PsdBevelDefaults(PsdBevel* record);
// Old form: 0, BadBevelVersion (version not 0 or 2), BadBlendSignature or
// BadLength. It sets neither technique, depth, altitude, contours nor texture.
int PsdReadBevel(PsdDocument* doc, int64_t end, PsdBevel* record);
// Descriptor form: 0 or a descriptor status.
int PsdReadBevelDescriptor(PsdDocument* doc, int64_t end, PsdBevel* record);
