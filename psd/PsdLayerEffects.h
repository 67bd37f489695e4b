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

// Number of render slots of an effects record. The drop shadow through the
// stroke (indices 0..8) use the slot of their own index; the bevel uses
// slots 9..13 (shadow and highlight of its two bevel sides, and its texture).
constexpr int kPsdEffectSlotCount = 14;

// One rendered effect bitmap, placed relative to the layer's top-left corner
// and blended like a layer with its own mode and opacity. Written only by
// the effect renderers (psd/PsdEffectsRender.h); the bitmap belongs to the
// record and is freed with it.
struct PsdEffectSlot {
  int32_t blendMode;  // PsdBlendMode
  uint8_t opacity;
  uint32_t* bitmap;   // width x height ARGB, or null before the first render
  int32_t left, top, right, bottom;
  int32_t width, height;
};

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
  PsdEffectSlot slots[kPsdEffectSlotCount];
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

// Releases a record and everything it points to (slot bitmaps included);
// null does nothing.
void PsdFreeLayerEffects(PsdLayerEffects* record);
