#include "psd/PsdDropShadow.h"

#include "psd/PsdDescriptor.h"
#include "psd/PsdEffectFields.h"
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
  uint32_t version;
  if (int s = PsdReadEffectRecordHead(doc, end, &version)) return s;
  if (version != 0 && version != 2) return PsdStatus::BadShadowVersion;
  if (int s = PsdNeedBytes(doc, end, version == 2 ? 47 : 37)) return s;
  // Blur, intensity, angle and distance are 16.16 fixed point.
  r->size = PsdReadFixedInt(doc);
  r->spread = PsdReadFixedInt(doc);
  r->angle = PsdReadFixedInt(doc);
  r->distance = PsdReadFixedInt(doc);
  r->color = PsdStreamReadColor(doc);
  if (int s = PsdReadEffectBlendMode(doc, &r->blendMode)) return s;
  r->enabled = PsdStreamReadBool(doc);
  r->useGlobalAngle = PsdStreamReadBool(doc);
  r->opacity = PsdStreamReadU8(doc);
  if (version == 2) r->nativeColor = PsdStreamReadColor(doc);
  return PsdStatus::Ok;
}

int PsdReadDropShadowDescriptor(PsdDocument* doc, int64_t end, PsdDropShadow* r) {
  PsdDropShadowDefaults(r);
  return PsdForEachItem(doc, end, [&](const PsdDescriptorKey& k, uint32_t type) {
    if (PsdKeyIs(&k, "enab")) return PsdReadBoolItem(doc, end, type, &r->enabled);
    if (PsdKeyIs(&k, "Md  ")) return PsdReadBlendModeEnum(doc, end, type, &r->blendMode);
    if (PsdKeyIs(&k, "Clr ")) {
      int s = PsdReadColorDescriptor(doc, end, type, &r->color);
      r->nativeColor = r->color;
      return s;
    }
    if (PsdKeyIs(&k, "Opct")) return PsdReadOpacityItem(doc, end, type, &r->opacity);
    if (PsdKeyIs(&k, "uglg")) return PsdReadBoolItem(doc, end, type, &r->useGlobalAngle);
    if (PsdKeyIs(&k, "lagl")) return PsdReadIntItem(doc, end, type, &r->angle);
    if (PsdKeyIs(&k, "Dstn")) return PsdReadIntItem(doc, end, type, &r->distance);
    if (PsdKeyIs(&k, "Ckmt")) return PsdReadIntItem(doc, end, type, &r->spread);
    if (PsdKeyIs(&k, "blur")) return PsdReadIntItem(doc, end, type, &r->size);
    if (PsdKeyIs(&k, "Nose")) return PsdReadIntItem(doc, end, type, &r->noise);
    if (PsdKeyIs(&k, "AntA")) return PsdReadBoolItem(doc, end, type, &r->antiAliased);
    if (PsdKeyIs(&k, "TrnS")) return PsdReadContour(doc, end, type, r->contour, nullptr);
    if (PsdKeyIs(&k, "layerConceals")) return PsdReadBoolItem(doc, end, type, &r->layerKnocksOut);
    return PsdSkipDescriptorItem(doc, end, type);
  });
}
