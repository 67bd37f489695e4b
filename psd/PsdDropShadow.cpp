/*
 * Reads a layer style's drop shadow, either from the fixed-layout effects record or from a
 * descriptor. Both paths first reset the record to its defaults, so fields absent from the input
 * keep those values. They then hand the fields common to shadow effects to the shared readers of
 * PsdShadowFields, passing this record's spread field as a separate target.
 */
#include "psd/PsdDropShadow.h"

#include "psd/PsdDescriptor.h"
#include "psd/PsdShadowFields.h"
#include "psd/PsdStatus.h"
#include "psd/PsdStream.h"

void PsdDropShadowDefaults(PsdDropShadow* r) {
  r->enabled = 0;
  r->blendMode = PsdBlendMode::Multiply;
  r->color = 0xFF000000;
  r->nativeColor = 0xFF000000;
  r->opacity = 191;
  r->angle = 120;
  r->useGlobalAngle = 1;
  r->distance = 5;
  r->spread = 0;
  r->size = 5;
  PsdIdentityTable(r->contour);
  r->antiAliased = 0;
  r->noise = 0;
  r->layerKnocksOut = 0;
}

int PsdReadDropShadow(PsdDocument* doc, int64_t end, PsdDropShadow* r) {
  PsdDropShadowDefaults(r);
  return PsdReadShadowRecord(doc, end, r, &r->spread);
}

int PsdReadDropShadowDescriptor(PsdDocument* doc, int64_t end, PsdDropShadow* r) {
  PsdDropShadowDefaults(r);
  return PsdForEachItem(doc, end, [&](const PsdDescriptorKey& k, uint32_t type) {
    int s = PsdStatus::Ok;
    // The shared reader answers nonzero when it recognised the key, leaving its status in s. Any
    // key it does not recognise, other than "layerConceals", is skipped so the next item starts
    // aligned.
    if (PsdReadShadowItem(doc, end, k, type, r, &r->spread, &r->antiAliased, &s)) return s;
    if (PsdKeyIs(&k, "layerConceals")) return PsdReadBoolItem(doc, end, type, &r->layerKnocksOut);
    return PsdSkipDescriptorItem(doc, end, type);
  });
}
