/*
 * Reads bevel and emboss layer-style settings from two encodings into one PsdBevel: a fixed binary
 * effect record and a key/value descriptor. Both readers first reset the record with
 * PsdBevelDefaults, so any field an encoding does not carry keeps its default. The binary reader
 * checks the record head and version and confirms the whole fixed body fits before end. It then
 * reads fields in file order without further checks. The descriptor reader dispatches each item by
 * its key and skips keys it does not know.
 */
#include "psd/PsdBevel.h"

#include "psd/PsdEffectFields.h"
#include "psd/PsdStatus.h"
#include "psd/PsdStream.h"

// texturePattern is not touched here, so a pattern reference already in the record survives a
// reset.
void PsdBevelDefaults(PsdBevel* r) {
  r->enabled = 0;
  r->style = 1;
  r->technique = 2;
  r->depth = 100;
  r->direction = 0;
  r->size = 5;
  r->soften = 0;
  r->angle = 120;
  r->useGlobalAngle = 1;
  r->altitude = 30;
  PsdIdentityTable(r->glossContour);
  r->antiAliasGloss = 0;
  r->highlightBlendMode = PsdBlendMode::Screen;
  r->highlightColor = 0xFFFFFFFF;
  r->highlightNativeColor = 0xFFFFFFFF;
  r->highlightOpacity = 191;
  r->shadowBlendMode = PsdBlendMode::Screen;
  r->shadowColor = 0xFF000000;
  r->shadowNativeColor = 0xFF000000;
  r->shadowOpacity = 191;
  r->useContour = 0;
  PsdIdentityTable(r->contour);
  r->antiAliasContour = 0;
  r->contourRange = 50;
  r->useTexture = 0;
  r->textureScale = 100;
  r->textureDepth = 100;
  r->invertTexture = 0;
  r->linkTextureWithLayer = 1;
  r->texturePhaseX = 0;
  r->texturePhaseY = 0;
}

int PsdReadBevel(PsdDocument* doc, int64_t end, PsdBevel* r) {
  PsdBevelDefaults(r);
  uint32_t version;
  // The shared head reader yields the version; any nonzero status from it is passed straight back.
  if (int s = PsdReadEffectRecordHead(doc, end, &version)) return s;
  if (version != 0 && version != 2) return PsdStatus::BadBevelVersion;
  // One bounds check covers all the unchecked stream reads below. Version 2 reserves 20 more
  // bytes, for the two native colours read at the end.
  if (int s = PsdNeedBytes(doc, end, version == 2 ? 74 : 54)) return s;
  r->angle = PsdReadFixedInt(doc);
  r->size = PsdReadFixedInt(doc);    // strength
  r->soften = PsdReadFixedInt(doc);  // blur
  if (int s = PsdReadEffectBlendMode(doc, &r->highlightBlendMode)) return s;
  if (int s = PsdReadEffectBlendMode(doc, &r->shadowBlendMode)) return s;
  r->highlightColor = PsdStreamReadColor(doc);
  r->shadowColor = PsdStreamReadColor(doc);
  // The file counts styles from 1 (outer bevel) to 5 (stroke emboss).
  uint8_t style = PsdStreamReadU8(doc);
  // The file's 1 to 5 maps to 0 to 4; any other byte leaves the default style 1.
  if (style >= 1 && style <= 5) r->style = style - 1;
  r->highlightOpacity = PsdStreamReadU8(doc);
  r->shadowOpacity = PsdStreamReadU8(doc);
  r->enabled = PsdStreamReadBool(doc);
  r->useGlobalAngle = PsdStreamReadBool(doc);
  // Any nonzero direction byte becomes 1, so direction is always 0 or 1.
  r->direction = PsdStreamReadU8(doc) ? 1 : 0;
  // Version 0 records leave both native colours at their defaults rather than copying the colours
  // just read.
  if (version == 2) {
    r->highlightNativeColor = PsdStreamReadColor(doc);
    r->shadowNativeColor = PsdStreamReadColor(doc);
  }
  return PsdStatus::Ok;
}

int PsdReadBevelDescriptor(PsdDocument* doc, int64_t end, PsdBevel* r) {
  PsdBevelDefaults(r);
  // Each item's key selects the field it fills, and the handler's status is what PsdForEachItem
  // receives for that item.
  return PsdForEachItem(doc, end, [&](const PsdDescriptorKey& k, uint32_t type) {
    if (PsdKeyIs(&k, "enab")) return PsdReadBoolItem(doc, end, type, &r->enabled);
    if (PsdKeyIs(&k, "bvlS")) {
      PsdDescriptorKey v;
      // The enum is compared against the known style keys; an unknown value leaves style unchanged
      // while the read status is still returned.
      int s = PsdReadEnumItem(doc, end, type, &v);
      if (PsdKeyIs(&v, "OtrB")) r->style = 0;
      else if (PsdKeyIs(&v, "InrB")) r->style = 1;
      else if (PsdKeyIs(&v, "Embs")) r->style = 2;
      else if (PsdKeyIs(&v, "PlEb")) r->style = 3;
      else if (PsdKeyIs(&v, "strokeEmboss")) r->style = 4;
      return s;
    }
    if (PsdKeyIs(&k, "bvlT")) return PsdReadTechniqueEnum(doc, end, type, &r->technique);
    if (PsdKeyIs(&k, "bvlD")) {
      PsdDescriptorKey v;
      int s = PsdReadEnumItem(doc, end, type, &v);
      // Only "In  " and "Out " are recognised; any other value keeps the current direction.
      if (PsdKeyIs(&v, "In  ")) r->direction = 0;
      else if (PsdKeyIs(&v, "Out ")) r->direction = 1;
      return s;
    }
    if (PsdKeyIs(&k, "srgR")) return PsdReadIntItem(doc, end, type, &r->depth);
    if (PsdKeyIs(&k, "blur")) return PsdReadIntItem(doc, end, type, &r->size);
    if (PsdKeyIs(&k, "Sftn")) return PsdReadIntItem(doc, end, type, &r->soften);
    if (PsdKeyIs(&k, "lagl")) return PsdReadIntItem(doc, end, type, &r->angle);
    if (PsdKeyIs(&k, "uglg")) return PsdReadBoolItem(doc, end, type, &r->useGlobalAngle);
    if (PsdKeyIs(&k, "Lald")) return PsdReadIntItem(doc, end, type, &r->altitude);
    if (PsdKeyIs(&k, "TrnS")) return PsdReadContour(doc, end, type, r->glossContour, nullptr);
    if (PsdKeyIs(&k, "antialiasGloss")) return PsdReadBoolItem(doc, end, type, &r->antiAliasGloss);
    if (PsdKeyIs(&k, "hglM")) return PsdReadBlendModeEnum(doc, end, type, &r->highlightBlendMode);
    if (PsdKeyIs(&k, "hglC")) {
      int s = PsdReadColorDescriptor(doc, end, type, &r->highlightColor);
      // The descriptor form holds one colour per role, so the native copy mirrors it to match what
      // the binary reader would leave.
      r->highlightNativeColor = r->highlightColor;
      return s;
    }
    if (PsdKeyIs(&k, "hglO")) return PsdReadOpacityItem(doc, end, type, &r->highlightOpacity);
    if (PsdKeyIs(&k, "sdwM")) return PsdReadBlendModeEnum(doc, end, type, &r->shadowBlendMode);
    if (PsdKeyIs(&k, "sdwC")) {
      int s = PsdReadColorDescriptor(doc, end, type, &r->shadowColor);
      r->shadowNativeColor = r->shadowColor;
      return s;
    }
    if (PsdKeyIs(&k, "sdwO")) return PsdReadOpacityItem(doc, end, type, &r->shadowOpacity);
    if (PsdKeyIs(&k, "useShape")) return PsdReadBoolItem(doc, end, type, &r->useContour);
    if (PsdKeyIs(&k, "MpgS")) return PsdReadContour(doc, end, type, r->contour, nullptr);
    if (PsdKeyIs(&k, "AntA")) return PsdReadBoolItem(doc, end, type, &r->antiAliasContour);
    if (PsdKeyIs(&k, "Inpr")) return PsdReadIntItem(doc, end, type, &r->contourRange);
    if (PsdKeyIs(&k, "useTexture")) return PsdReadBoolItem(doc, end, type, &r->useTexture);
    if (PsdKeyIs(&k, "Ptrn")) return PsdReadPatternDescriptor(doc, end, type, &r->texturePattern);
    if (PsdKeyIs(&k, "Scl ")) return PsdReadIntItem(doc, end, type, &r->textureScale);
    if (PsdKeyIs(&k, "textureDepth")) return PsdReadIntItem(doc, end, type, &r->textureDepth);
    if (PsdKeyIs(&k, "InvT")) return PsdReadBoolItem(doc, end, type, &r->invertTexture);
    if (PsdKeyIs(&k, "Algn")) return PsdReadBoolItem(doc, end, type, &r->linkTextureWithLayer);
    if (PsdKeyIs(&k, "phase"))
      return PsdReadOffsetDescriptor(doc, end, type, &r->texturePhaseX, &r->texturePhaseY);
    // Unrecognised keys are skipped so the items after them are still read.
    return PsdSkipDescriptorItem(doc, end, type);
  });
}
