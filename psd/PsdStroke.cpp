/*
 * Reads a layer style stroke from a descriptor. The record first takes its defaults; then each
 * known key overwrites one field, and unknown keys are skipped. Enumerated keys map to small
 * integers: position is 0, 1 or 2 for OutF, InsF or CtrF, and fillType is 0, 1 or 2 for SClr, GrFl
 * or Ptrn. Values not in these lists leave the field as it was, and the read status is answered
 * either way.
 */
#include "psd/PsdStroke.h"

#include "psd/PsdStatus.h"

// The gradient and pattern are not set here, so whatever they held before stays.
void PsdStrokeDefaults(PsdStroke* r) {
  r->enabled = 0;
  r->size = 3;
  r->position = 0;
  r->blendMode = PsdBlendMode::Normal;
  r->opacity = 255;
  r->fillType = 0;
  r->color = 0xFFFF0000;
  r->reverse = 0;
  r->gradientType = 0;
  r->align = 1;
  r->angle = 90;
  r->gradientScale = 100;
  r->offsetX = 0;
  r->offsetY = 0;
  r->patternScale = 100;
  r->linked = 1;
  r->phaseX = 0;
  r->phaseY = 0;
}

int PsdReadStrokeDescriptor(PsdDocument* doc, int64_t end, PsdStroke* r) {
  PsdStrokeDefaults(r);
  return PsdForEachItem(doc, end, [&](const PsdDescriptorKey& k, uint32_t type) {
    if (PsdKeyIs(&k, "enab")) return PsdReadBoolItem(doc, end, type, &r->enabled);
    if (PsdKeyIs(&k, "Styl")) {
      PsdDescriptorKey v;
      int s = PsdReadEnumItem(doc, end, type, &v);
      if (PsdKeyIs(&v, "OutF")) r->position = 0;
      else if (PsdKeyIs(&v, "InsF")) r->position = 1;
      else if (PsdKeyIs(&v, "CtrF")) r->position = 2;
      return s;
    }
    if (PsdKeyIs(&k, "PntT")) {
      PsdDescriptorKey v;
      int s = PsdReadEnumItem(doc, end, type, &v);
      if (PsdKeyIs(&v, "SClr")) r->fillType = 0;
      else if (PsdKeyIs(&v, "GrFl")) r->fillType = 1;
      else if (PsdKeyIs(&v, "Ptrn")) r->fillType = 2;
      return s;
    }
    if (PsdKeyIs(&k, "Md  ")) return PsdReadBlendModeEnum(doc, end, type, &r->blendMode);
    if (PsdKeyIs(&k, "Opct")) return PsdReadOpacityItem(doc, end, type, &r->opacity);
    if (PsdKeyIs(&k, "Sz  ")) return PsdReadIntItem(doc, end, type, &r->size);
    if (PsdKeyIs(&k, "Clr ")) return PsdReadColorDescriptor(doc, end, type, &r->color);
    if (PsdKeyIs(&k, "Grad")) return PsdReadGradientDescriptor(doc, end, type, &r->gradient);
    if (PsdKeyIs(&k, "Rvrs")) return PsdReadBoolItem(doc, end, type, &r->reverse);
    if (PsdKeyIs(&k, "Type")) return PsdReadGradientType(doc, end, type, &r->gradientType);
    if (PsdKeyIs(&k, "Algn")) return PsdReadBoolItem(doc, end, type, &r->align);
    if (PsdKeyIs(&k, "Angl")) return PsdReadIntItem(doc, end, type, &r->angle);
    if (PsdKeyIs(&k, "Scl ")) {
      // The scale belongs to the fill type read so far.
      int32_t scale = r->fillType == 1 ? r->gradientScale : r->patternScale;
      int s = PsdReadIntItem(doc, end, type, &scale);
      if (r->fillType == 1) r->gradientScale = scale;
      else if (r->fillType == 2) r->patternScale = scale;
      return s;
    }
    if (PsdKeyIs(&k, "Ofst")) return PsdReadOffsetDescriptor(doc, end, type, &r->offsetX, &r->offsetY);
    if (PsdKeyIs(&k, "Ptrn")) return PsdReadPatternDescriptor(doc, end, type, &r->pattern);
    if (PsdKeyIs(&k, "Lnkd")) return PsdReadBoolItem(doc, end, type, &r->linked);
    if (PsdKeyIs(&k, "phase")) {
      int32_t x = 0, y = 0;
      int s = PsdReadOffsetDescriptor(doc, end, type, &x, &y);
      r->phaseX = 0;
      r->phaseY = 0;
      return s;
    }
    return PsdSkipDescriptorItem(doc, end, type);
  });
}
