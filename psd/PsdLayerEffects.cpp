/*
 * Parses a layer style block into one zero-filled PsdLayerEffects record that is attached to the
 * layer before any byte of the block is read, so a failing block still leaves the record for the
 * layer to release. The fixed-layout reader walks a declared count of signed, keyed records and
 * hands each known key to its effect reader; the descriptor reader walks descriptor items with
 * PsdForEachItem and hands each effect object to its descriptor reader through ReadEffectItem.
 * Both readers mark each parsed effect present and pending a render, and pass the block end from
 * PsdBlockEnd to every check and sub-reader. PsdFreeLayerEffects releases what either reader
 * filled.
 */
#include "psd/PsdLayerEffects.h"

#include <cstdlib>

#include "psd/PsdDescriptor.h"
#include "psd/PsdLayerInfoDispatch.h"
#include "psd/PsdStatus.h"
#include "psd/PsdStream.h"

namespace {

// calloc zeroes every flag, count, pointer and slot. When PsdAddLayerInfo fails its status is
// returned and *out is left unset.
int NewEffectsRecord(PsdDocumentLayer* layer, int32_t kind, PsdLayerEffects** out) {
  auto* record = static_cast<PsdLayerEffects*>(calloc(1, sizeof(PsdLayerEffects)));
  if (!record) return PsdStatus::OutOfMemory;
  if (int s = PsdAddLayerInfo(layer, kind, record)) return s;
  *out = record;
  return PsdStatus::Ok;
}

// An effect becomes parsed and in need of a render together; per the header, a renderer later
// clears only renderPending.
void MarkPresent(PsdLayerEffects* e, int effect) {
  e->present[effect] = 1;
  e->renderPending[effect] = 1;
}

// One descriptor-form effect item; the value must be a descriptor object.
template <typename Record, typename Read>
int ReadEffectItem(PsdDocument* doc, int64_t end, uint32_t type, PsdLayerEffects* e, int effect,
                   Record* record, Read read) {
  // Only an object value (Objc or GlbO) is read as an effect; any other type under an effect key
  // is skipped as a plain item, not marked and not counted.
  if (type != PsdFourCc("Objc") && type != PsdFourCc("GlbO"))
    return PsdSkipDescriptorItem(doc, end, type);
  if (int s = read(doc, end, record)) return s;
  MarkPresent(e, effect);
  // Stops at INT16_MAX so the int16_t count cannot wrap.
  if (e->effectCount < INT16_MAX) ++e->effectCount;
  return PsdStatus::Ok;
}

}  // namespace

int PsdReadLayerEffects(PsdDocument* doc, PsdDocumentLayer* layer, int64_t blockLength) {
  // end is the limit handed to every length check and sub-reader below.
  int64_t end = PsdBlockEnd(doc, blockLength);
  PsdLayerEffects* e = nullptr;
  if (int s = NewEffectsRecord(layer, PsdLayerInfoKind::Effects, &e)) return s;
  // Four bytes: the version word and the effect count.
  if (int s = PsdNeedBytes(doc, end, 4)) return s;
  if (PsdStreamReadU16(doc) != 0) return PsdStatus::BadEffectsVersion;
  // Stored as int16_t: 0xFFFF becomes -1, so the loop does not run and the block answers 0.
  e->effectCount = int16_t(PsdStreamReadU16(doc));
  for (int i = 0; i < e->effectCount; ++i) {
    // Each record opens with 8BIM and a four-character key, 8 bytes checked for before reading.
    if (int s = PsdNeedBytes(doc, end, 8)) return s;
    if (PsdStreamReadU32(doc) != PsdFourCc("8BIM")) return PsdStatus::BadEffectSignature;
    uint32_t key = PsdStreamReadU32(doc);
    int s;
    int effect = -1;
    switch (key) {
      case PsdFourCc("cmnS"): {
        uint32_t version = 0;
        // 11 bytes: size, version, the visible flag and two skipped bytes. The common state counts
        // in effectCount but sets no present flag, since effect stays -1.
        if ((s = PsdNeedBytes(doc, end, 11))) return s;
        PsdStreamReadU32(doc);  // size
        version = PsdStreamReadU32(doc);
        if (version != 0) return PsdStatus::BadCommonStateVersion;
        e->visible = PsdStreamReadBool(doc);
        PsdStreamSkip(doc, 2);
        s = PsdStatus::Ok;
        break;
      }
      case PsdFourCc("dsdw"):
        s = PsdReadDropShadow(doc, end, &e->dropShadow);
        effect = PsdEffect::DropShadow;
        break;
      case PsdFourCc("isdw"):
        s = PsdReadInnerShadow(doc, end, &e->innerShadow);
        effect = PsdEffect::InnerShadow;
        break;
      case PsdFourCc("oglw"):
        s = PsdReadOuterGlow(doc, end, &e->outerGlow);
        effect = PsdEffect::OuterGlow;
        break;
      case PsdFourCc("iglw"):
        s = PsdReadInnerGlow(doc, end, &e->innerGlow);
        effect = PsdEffect::InnerGlow;
        break;
      case PsdFourCc("bevl"):
        s = PsdReadBevel(doc, end, &e->bevel);
        effect = PsdEffect::Bevel;
        break;
      case PsdFourCc("sofi"):
        s = PsdReadColorOverlay(doc, end, &e->colorOverlay);
        effect = PsdEffect::ColorOverlay;
        break;
      default:
        return PsdStatus::UnknownEffect;
    }
    // A failing record returns at once; the effects already read stay marked.
    if (s) return s;
    if (effect >= 0) MarkPresent(e, effect);
  }
  return PsdStatus::Ok;
}

int PsdReadLayerEffectsDescriptor(PsdDocument* doc, PsdDocumentLayer* layer, int64_t blockLength) {
  int64_t end = PsdBlockEnd(doc, blockLength);
  PsdLayerEffects* e = nullptr;
  if (int s = NewEffectsRecord(layer, PsdLayerInfoKind::EffectsDescriptor, &e)) return s;
  if (int s = PsdNeedBytes(doc, end, 8)) return s;
  uint32_t objectVersion = PsdStreamReadU32(doc);
  uint32_t descriptorVersion = PsdStreamReadU32(doc);
  // Only object version 0 with descriptor version 16 is accepted.
  if (objectVersion != 0 || descriptorVersion != 16) return PsdStatus::BadEffectsVersion;
  // Each item key picks a reader; keys not listed, such as the scale item, are skipped by their
  // type so the walk stays aligned.
  return PsdForEachItem(doc, end, [&](const PsdDescriptorKey& k, uint32_t type) -> int {
    if (PsdKeyIs(&k, "DrSh"))
      return ReadEffectItem(doc, end, type, e, PsdEffect::DropShadow, &e->dropShadow,
                            PsdReadDropShadowDescriptor);
    if (PsdKeyIs(&k, "IrSh"))
      return ReadEffectItem(doc, end, type, e, PsdEffect::InnerShadow, &e->innerShadow,
                            PsdReadInnerShadowDescriptor);
    if (PsdKeyIs(&k, "OrGl"))
      return ReadEffectItem(doc, end, type, e, PsdEffect::OuterGlow, &e->outerGlow,
                            PsdReadOuterGlowDescriptor);
    if (PsdKeyIs(&k, "IrGl"))
      return ReadEffectItem(doc, end, type, e, PsdEffect::InnerGlow, &e->innerGlow,
                            PsdReadInnerGlowDescriptor);
    if (PsdKeyIs(&k, "ebbl"))
      return ReadEffectItem(doc, end, type, e, PsdEffect::Bevel, &e->bevel, PsdReadBevelDescriptor);
    if (PsdKeyIs(&k, "ChFX"))
      return ReadEffectItem(doc, end, type, e, PsdEffect::Satin, &e->satin, PsdReadSatinDescriptor);
    if (PsdKeyIs(&k, "SoFi"))
      return ReadEffectItem(doc, end, type, e, PsdEffect::ColorOverlay, &e->colorOverlay,
                            PsdReadColorOverlayDescriptor);
    if (PsdKeyIs(&k, "patternFill"))
      return ReadEffectItem(doc, end, type, e, PsdEffect::PatternOverlay, &e->patternOverlay,
                            PsdReadPatternOverlayDescriptor);
    if (PsdKeyIs(&k, "FrFX"))
      return ReadEffectItem(doc, end, type, e, PsdEffect::Stroke, &e->stroke,
                            PsdReadStrokeDescriptor);
    // Gradient overlays are not supported: the caller reports the layer style
    // as unsupported rather than showing the layer without it.
    if (PsdKeyIs(&k, "GrFl")) return PsdStatus::UnknownEffect;
    // The master switch is the record's visible flag; false clears it.
    if (PsdKeyIs(&k, "masterFXSwitch")) return PsdReadBoolItem(doc, end, type, &e->visible);
    return PsdSkipDescriptorItem(doc, end, type);
  });
}

// Frees the slot bitmaps, then the gradients and pattern references the effect readers may fill,
// then the record itself.
void PsdFreeLayerEffects(PsdLayerEffects* e) {
  if (!e) return;
  for (PsdEffectSlot& slot : e->slots) free(slot.bitmap);
  PsdFreePatternRef(&e->bevel.texturePattern);
  PsdFreeGradient(&e->outerGlow.gradient);
  PsdFreeGradient(&e->innerGlow.gradient);
  PsdFreeGradient(&e->gradientOverlay.gradient);
  PsdFreeGradient(&e->stroke.gradient);
  PsdFreePatternRef(&e->patternOverlay.pattern);
  PsdFreePatternRef(&e->stroke.pattern);
  free(e);
}
