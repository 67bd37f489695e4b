#pragma once
// What the drop shadow and the inner shadow read alike: the old-form record
// ("dsdw", "isdw") and the descriptor keys they share. `intensity` is the
// drop shadow's spread or the inner shadow's choke, `antiAlias` its
// anti-alias flag.

#include <cstdint>

#include "psd/PsdDescriptor.h"
#include "psd/PsdEffectFields.h"
#include "psd/PsdStatus.h"
#include "psd/PsdStream.h"

template <typename Shadow>
int PsdReadShadowRecord(PsdDocument* doc, int64_t end, Shadow* r, int32_t* intensity) {
  uint32_t version;
  if (int s = PsdReadEffectRecordHead(doc, end, &version)) return s;
  if (version != 0 && version != 2) return PsdStatus::BadShadowVersion;
  if (int s = PsdNeedBytes(doc, end, version == 2 ? 47 : 37)) return s;
  // Blur, intensity, angle and distance are 16.16 fixed point.
  r->size = PsdReadFixedInt(doc);
  *intensity = PsdReadFixedInt(doc);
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

// Reads the item when its key is one of the shared ones and answers true
// with the status in *status; false leaves the item unread.
template <typename Shadow>
bool PsdReadShadowItem(PsdDocument* doc, int64_t end, const PsdDescriptorKey& k, uint32_t type,
                       Shadow* r, int32_t* intensity, uint8_t* antiAlias, int* status) {
  int& s = *status;
  if (PsdKeyIs(&k, "enab")) s = PsdReadBoolItem(doc, end, type, &r->enabled);
  else if (PsdKeyIs(&k, "Md  ")) s = PsdReadBlendModeEnum(doc, end, type, &r->blendMode);
  else if (PsdKeyIs(&k, "Clr ")) {
    s = PsdReadColorDescriptor(doc, end, type, &r->color);
    r->nativeColor = r->color;
  } else if (PsdKeyIs(&k, "Opct")) s = PsdReadOpacityItem(doc, end, type, &r->opacity);
  else if (PsdKeyIs(&k, "uglg")) s = PsdReadBoolItem(doc, end, type, &r->useGlobalAngle);
  else if (PsdKeyIs(&k, "lagl")) s = PsdReadIntItem(doc, end, type, &r->angle);
  else if (PsdKeyIs(&k, "Dstn")) s = PsdReadIntItem(doc, end, type, &r->distance);
  else if (PsdKeyIs(&k, "Ckmt")) s = PsdReadIntItem(doc, end, type, intensity);
  else if (PsdKeyIs(&k, "blur")) s = PsdReadIntItem(doc, end, type, &r->size);
  else if (PsdKeyIs(&k, "Nose")) s = PsdReadIntItem(doc, end, type, &r->noise);
  else if (PsdKeyIs(&k, "AntA")) s = PsdReadBoolItem(doc, end, type, antiAlias);
  else if (PsdKeyIs(&k, "TrnS")) s = PsdReadContour(doc, end, type, r->contour, nullptr);
  else return false;
  return true;
}
