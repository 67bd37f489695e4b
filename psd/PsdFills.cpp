/*
 * Reads the three fill-layer settings, each a version-16 descriptor, into a record that
 * PsdNewLayerSetting attaches to the layer before any byte is checked. BeginFill checks the
 * version and reads the descriptor head. ForItems then walks the items, handing each key to the
 * reader's lambda, which fills the matching field or skips the item. Any nonzero status ends the
 * read and is returned as is, so a refused or malformed block still leaves the record on the layer
 * with whatever was set so far.
 */
#include "psd/PsdFills.h"

#include <cstdlib>

#include "psd/PsdLayerSetting.h"
#include "psd/PsdStatus.h"
#include "psd/PsdStream.h"

namespace {

// The descriptor version and the head of the body; the class id is kept when
// it is a four-character key.
int BeginFill(PsdDocument* doc, int64_t end, int refusal, uint32_t* classId, uint32_t* count) {
  // Four bytes must lie inside the block for the version; only 16 is accepted, and any other value
  // returns the caller's refusal status.
  if (int s = PsdNeedBytes(doc, end, 4)) return s;
  if (PsdStreamReadU32(doc) != 16) return refusal;
  PsdDescriptorKey id;
  if (int s = PsdBeginDescriptor(doc, end, &id, count)) return s;
  // A key id is packed big-endian, so "null" equals PsdFourCc("null"); a text id leaves classId as
  // it was.
  if (!id.isText) {
    const uint8_t* c = reinterpret_cast<const uint8_t*>(id.text);
    *classId = uint32_t(c[0]) << 24 | uint32_t(c[1]) << 16 | uint32_t(c[2]) << 8 | c[3];
  }
  return PsdStatus::Ok;
}

template <typename Visit>
int ForItems(PsdDocument* doc, int64_t end, uint32_t count, Visit visit) {
  // Items are read in order; the first nonzero status, from the header or from the visitor, stops
  // the loop and is returned.
  for (uint32_t i = 0; i < count; ++i) {
    PsdDescriptorKey key;
    uint32_t type;
    if (int s = PsdReadItemHeader(doc, end, &key, &type)) return s;
    if (int s = visit(key, type)) return s;
  }
  return PsdStatus::Ok;
}

}  // namespace

int PsdReadSolidColorFill(PsdDocument* doc, PsdDocumentLayer* layer, int64_t blockLength) {
  int64_t end = PsdBlockEnd(doc, blockLength);
  PsdSolidColorFill* r;
  // The record is attached before the version check, so a refused block still leaves a SolidColor
  // setting on the layer.
  if (int s = PsdNewLayerSetting(layer, PsdLayerInfoKind::SolidColor, PsdLayerKind::SolidColor, &r))
    return s;
  uint32_t count;
  if (int s = BeginFill(doc, end, PsdStatus::BadSolidColor, &r->classId, &count)) return s;
  // Opaque black is set only after the version is accepted, so a refused record keeps 0; it stays
  // black when no "Clr " item follows.
  r->color = 0xFF000000;
  return ForItems(doc, end, count, [&](const PsdDescriptorKey& k, uint32_t type) {
    if (PsdKeyIs(&k, "Clr ")) return PsdReadColorDescriptor(doc, end, type, &r->color);
    // Unknown keys are skipped item by item, so later items are still found.
    return PsdSkipDescriptorItem(doc, end, type);
  });
}

int PsdReadGradientFill(PsdDocument* doc, PsdDocumentLayer* layer, int64_t blockLength) {
  int64_t end = PsdBlockEnd(doc, blockLength);
  PsdGradientFill* r;
  if (int s = PsdNewLayerSetting(layer, PsdLayerInfoKind::GradientFill, PsdLayerKind::GradientFill,
                                 &r))
    return s;
  // These defaults are set before the descriptor is read, so they hold when "Scl " or "Algn" is
  // absent.
  r->scale = 100;
  r->alignWithLayer = 1;
  uint32_t count;
  if (int s = BeginFill(doc, end, PsdStatus::BadGradientFill, &r->classId, &count)) return s;
  return ForItems(doc, end, count, [&](const PsdDescriptorKey& k, uint32_t type) {
    if (PsdKeyIs(&k, "Angl")) return PsdReadNumberItem(doc, end, type, &r->angle);
    if (PsdKeyIs(&k, "Type")) return PsdReadGradientType(doc, end, type, &r->type);
    if (PsdKeyIs(&k, "Scl ")) return PsdReadIntItem(doc, end, type, &r->scale);
    if (PsdKeyIs(&k, "Rvrs")) return PsdReadBoolItem(doc, end, type, &r->reverse);
    if (PsdKeyIs(&k, "Dthr")) return PsdReadBoolItem(doc, end, type, &r->dither);
    if (PsdKeyIs(&k, "Algn")) return PsdReadBoolItem(doc, end, type, &r->alignWithLayer);
    if (PsdKeyIs(&k, "Grad")) return PsdReadGradientDescriptor(doc, end, type, &r->gradient);
    return PsdSkipDescriptorItem(doc, end, type);
  });
}

int PsdReadPatternFill(PsdDocument* doc, PsdDocumentLayer* layer, int64_t blockLength) {
  int64_t end = PsdBlockEnd(doc, blockLength);
  PsdPatternFill* r;
  if (int s = PsdNewLayerSetting(layer, PsdLayerInfoKind::PatternFill, PsdLayerKind::PatternFill, &r))
    return s;
  uint32_t count;
  if (int s = BeginFill(doc, end, PsdStatus::BadPatternFill, &r->classId, &count)) return s;
  return ForItems(doc, end, count, [&](const PsdDescriptorKey& k, uint32_t type) {
    if (PsdKeyIs(&k, "Scl ")) return PsdReadIntItem(doc, end, type, &r->scale);
    if (PsdKeyIs(&k, "Ptrn")) return PsdReadPatternDescriptor(doc, end, type, &r->pattern);
    return PsdSkipDescriptorItem(doc, end, type);
  });
}

void PsdFreeGradientFill(PsdGradientFill* r) {
  // The gradient's own storage is released before the record itself.
  if (!r) return;
  PsdFreeGradient(&r->gradient);
  free(r);
}

void PsdFreePatternFill(PsdPatternFill* r) {
  if (!r) return;
  PsdFreePatternRef(&r->pattern);
  free(r);
}
