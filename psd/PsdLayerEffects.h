#pragma once
// A layer's style (layer effects) from the old fixed-layout block "lrFX" or
// the descriptor block "lfx2", parsed into one PsdLayerEffects record kept in
// the layer's additional-information list (kinds 15 and 16).

#include <cstdint>

#include "psd/PsdBevel.h"
#include "psd/PsdDocument.h"
#include "psd/PsdDropShadow.h"
#include "psd/PsdOverlayEffects.h"
#include "psd/PsdShadowGlow.h"
#include "psd/PsdStroke.h"

// Index of an effect in the present / render-pending flags.
namespace PsdEffect {
enum : int {
  DropShadow = 0, InnerShadow = 1, OuterGlow = 2, InnerGlow = 3, Satin = 4,
  ColorOverlay = 5, GradientOverlay = 6, PatternOverlay = 7, Stroke = 8, Bevel = 9,
  Count = 10,
};
}

struct PsdLayerEffects {
  // Old form: the count the block declares; descriptor form: effects parsed.
  int16_t effectCount;
  uint8_t visible;
  PsdDropShadow dropShadow;
  PsdInnerShadow innerShadow;
  PsdOuterGlow outerGlow;
  PsdInnerGlow innerGlow;
  PsdBevel bevel;
  PsdSatin satin;
  PsdColorOverlay colorOverlay;
  PsdGradientOverlay gradientOverlay;
  PsdPatternOverlay patternOverlay;
  PsdStroke stroke;
  uint8_t present[PsdEffect::Count];        // set when the effect was parsed
  uint8_t renderPending[PsdEffect::Count];  // set with present; cleared by a renderer
};

// Readers of one block: the stream is at the block data, `blockLength` its
// padded length. The record is added to the layer's list before it is read
// and stays there (released with the layer) when the block then fails.
// Answers 0, OutOfMemory, TooManyLayerInfos, BadEffectsVersion,
// BadEffectSignature, UnknownEffect (an old-form effect this reader does not
// know, or a gradient overlay in the descriptor form), the status of a
// failing effect record, or BadLength / BadDescriptor for a malformed block.
int PsdReadLayerEffects(PsdDocument* doc, PsdDocumentLayer* layer, int64_t blockLength);
int PsdReadLayerEffectsDescriptor(PsdDocument* doc, PsdDocumentLayer* layer, int64_t blockLength);

// Releases a record and everything it points to; null does nothing.
void PsdFreeLayerEffects(PsdLayerEffects* record);
