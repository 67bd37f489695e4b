/*
 * Sets the defaults for the satin and the three overlay layer-style effects, and fills them from
 * the file. Each reader first applies that effect's defaults, so any key the file leaves out keeps
 * its default value. The descriptor readers hand each key to PsdForEachItem's callback, which
 * sends known keys to typed item readers and skips all the rest. The colour overlay also has a
 * fixed-layout binary form, read by PsdReadColorOverlay.
 */
#include "psd/PsdOverlayEffects.h"

#include "psd/PsdEffectFields.h"
#include "psd/PsdStatus.h"
#include "psd/PsdStream.h"

// Sets every satin field, including an identity contour table; nothing the record points to is
// freed.
void PsdSatinDefaults(PsdSatin* r) {
  r->enabled = 0;
  r->blendMode = PsdBlendMode::Multiply;
  r->color = 0xFF000000;
  r->opacity = 128;
  r->angle = 19;
  r->distance = 11;
  r->size = 14;
  PsdIdentityTable(r->contour);
  r->antiAlias = 0;
  r->invert = 1;
}

// nativeColor is left untouched; only the two readers set it.
void PsdColorOverlayDefaults(PsdColorOverlay* r) {
  r->enabled = 0;
  r->blendMode = PsdBlendMode::Normal;
  r->color = 0xFFFF0000;
  r->opacity = 255;
}

void PsdGradientOverlayDefaults(PsdGradientOverlay* r) {
  r->enabled = 0;
  r->blendMode = PsdBlendMode::Normal;
  r->opacity = 255;
  r->reverse = 0;
  r->type = 0;
  r->align = 1;
  r->angle = 90;
  r->scale = 100;
  r->offsetX = 0;
  r->offsetY = 0;
}

void PsdPatternOverlayDefaults(PsdPatternOverlay* r) {
  r->enabled = 0;
  r->blendMode = PsdBlendMode::Normal;
  r->opacity = 255;
  r->scale = 100;
  r->linkWithLayer = 1;
  r->phaseX = 0;
  r->phaseY = 0;
}

// Keys not listed fall through to PsdSkipDescriptorItem, so unknown items are stepped over and do
// not end the read.
int PsdReadSatinDescriptor(PsdDocument* doc, int64_t end, PsdSatin* r) {
  PsdSatinDefaults(r);
  return PsdForEachItem(doc, end, [&](const PsdDescriptorKey& k, uint32_t type) {
    if (PsdKeyIs(&k, "enab")) return PsdReadBoolItem(doc, end, type, &r->enabled);
    if (PsdKeyIs(&k, "Md  ")) return PsdReadBlendModeEnum(doc, end, type, &r->blendMode);
    if (PsdKeyIs(&k, "Clr ")) return PsdReadColorDescriptor(doc, end, type, &r->color);
    if (PsdKeyIs(&k, "Opct")) return PsdReadOpacityItem(doc, end, type, &r->opacity);
    if (PsdKeyIs(&k, "lagl")) return PsdReadIntItem(doc, end, type, &r->angle);
    if (PsdKeyIs(&k, "Dstn")) return PsdReadIntItem(doc, end, type, &r->distance);
    if (PsdKeyIs(&k, "blur")) return PsdReadIntItem(doc, end, type, &r->size);
    // The contour is written straight into the record's 256-entry table; the nullptr is
    // PsdReadContour's last argument.
    if (PsdKeyIs(&k, "MpgS")) return PsdReadContour(doc, end, type, r->contour, nullptr);
    if (PsdKeyIs(&k, "AntA")) return PsdReadBoolItem(doc, end, type, &r->antiAlias);
    if (PsdKeyIs(&k, "Invr")) return PsdReadBoolItem(doc, end, type, &r->invert);
    return PsdSkipDescriptorItem(doc, end, type);
  });
}

// Binary "sofi" form: head, version check, then fixed fields read without further bounds checks
// once 30 bytes are known to remain.
int PsdReadColorOverlay(PsdDocument* doc, int64_t end, PsdColorOverlay* r) {
  PsdColorOverlayDefaults(r);
  uint32_t version;
  if (int s = PsdReadEffectRecordHead(doc, end, &version)) return s;
  if (version != 2) return PsdStatus::BadSolidFillVersion;
  // The colour, opacity, enabled and native-colour reads below do not check the end, so this
  // single check has to cover them all.
  if (int s = PsdNeedBytes(doc, end, 30)) return s;
  if (int s = PsdReadEffectBlendMode(doc, &r->blendMode)) return s;
  r->color = PsdStreamReadColor(doc);
  r->opacity = PsdStreamReadU8(doc);
  r->enabled = PsdStreamReadBool(doc);
  r->nativeColor = PsdStreamReadColor(doc);
  return PsdStatus::Ok;
}

int PsdReadColorOverlayDescriptor(PsdDocument* doc, int64_t end, PsdColorOverlay* r) {
  PsdColorOverlayDefaults(r);
  return PsdForEachItem(doc, end, [&](const PsdDescriptorKey& k, uint32_t type) {
    if (PsdKeyIs(&k, "enab")) return PsdReadBoolItem(doc, end, type, &r->enabled);
    if (PsdKeyIs(&k, "Md  ")) return PsdReadBlendModeEnum(doc, end, type, &r->blendMode);
    // The descriptor form carries one colour, so nativeColor is set to the same value; this
    // happens even when the read fails, and the status is still passed on.
    if (PsdKeyIs(&k, "Clr ")) {
      int s = PsdReadColorDescriptor(doc, end, type, &r->color);
      r->nativeColor = r->color;
      return s;
    }
    if (PsdKeyIs(&k, "Opct")) return PsdReadOpacityItem(doc, end, type, &r->opacity);
    return PsdSkipDescriptorItem(doc, end, type);
  });
}

// The offset descriptor fills offsetX and offsetY together; the gradient itself is read by
// PsdReadGradientDescriptor.
int PsdReadGradientOverlayDescriptor(PsdDocument* doc, int64_t end, PsdGradientOverlay* r) {
  PsdGradientOverlayDefaults(r);
  return PsdForEachItem(doc, end, [&](const PsdDescriptorKey& k, uint32_t type) {
    if (PsdKeyIs(&k, "enab")) return PsdReadBoolItem(doc, end, type, &r->enabled);
    if (PsdKeyIs(&k, "Md  ")) return PsdReadBlendModeEnum(doc, end, type, &r->blendMode);
    if (PsdKeyIs(&k, "Opct")) return PsdReadOpacityItem(doc, end, type, &r->opacity);
    if (PsdKeyIs(&k, "Grad")) return PsdReadGradientDescriptor(doc, end, type, &r->gradient);
    if (PsdKeyIs(&k, "Rvrs")) return PsdReadBoolItem(doc, end, type, &r->reverse);
    if (PsdKeyIs(&k, "Type")) return PsdReadGradientType(doc, end, type, &r->type);
    if (PsdKeyIs(&k, "Algn")) return PsdReadBoolItem(doc, end, type, &r->align);
    if (PsdKeyIs(&k, "Angl")) return PsdReadIntItem(doc, end, type, &r->angle);
    if (PsdKeyIs(&k, "Scl ")) return PsdReadIntItem(doc, end, type, &r->scale);
    if (PsdKeyIs(&k, "Ofst")) return PsdReadOffsetDescriptor(doc, end, type, &r->offsetX, &r->offsetY);
    return PsdSkipDescriptorItem(doc, end, type);
  });
}

int PsdReadPatternOverlayDescriptor(PsdDocument* doc, int64_t end, PsdPatternOverlay* r) {
  PsdPatternOverlayDefaults(r);
  return PsdForEachItem(doc, end, [&](const PsdDescriptorKey& k, uint32_t type) {
    if (PsdKeyIs(&k, "enab")) return PsdReadBoolItem(doc, end, type, &r->enabled);
    if (PsdKeyIs(&k, "Md  ")) return PsdReadBlendModeEnum(doc, end, type, &r->blendMode);
    if (PsdKeyIs(&k, "Opct")) return PsdReadOpacityItem(doc, end, type, &r->opacity);
    if (PsdKeyIs(&k, "Ptrn")) return PsdReadPatternDescriptor(doc, end, type, &r->pattern);
    if (PsdKeyIs(&k, "Scl ")) return PsdReadIntItem(doc, end, type, &r->scale);
    // The "Algn" key sets linkWithLayer here, whereas in the gradient overlay the same key sets
    // align.
    if (PsdKeyIs(&k, "Algn")) return PsdReadBoolItem(doc, end, type, &r->linkWithLayer);
    if (PsdKeyIs(&k, "phase")) {
      // The phase is read but the overlay is always drawn from (0, 0).
      int32_t x = 0, y = 0;
      // The phase still has to be parsed so the stream moves past the item; the values read go
      // into locals and are thrown away.
      int s = PsdReadOffsetDescriptor(doc, end, type, &x, &y);
      r->phaseX = 0;
      r->phaseY = 0;
      return s;
    }
    return PsdSkipDescriptorItem(doc, end, type);
  });
}
