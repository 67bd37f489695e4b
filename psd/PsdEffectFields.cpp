#include "psd/PsdEffectFields.h"

#include "psd/PsdDescriptor.h"
#include "psd/PsdStatus.h"
#include "psd/PsdStream.h"

int32_t PsdReadFixedInt(PsdDocument* doc) {
  // Arithmetic shift keeps the sign of negative angles.
  return int32_t(PsdStreamReadU32(doc)) >> 16;
}

int PsdReadEffectBlendMode(PsdDocument* doc, int32_t* mode) {
  if (PsdStreamReadU32(doc) != PsdFourCc("8BIM")) return PsdStatus::BadBlendSignature;
  *mode = PsdStreamReadBlendKey(doc);
  return PsdStatus::Ok;
}

int PsdReadEffectRecordHead(PsdDocument* doc, int64_t end, uint32_t* version) {
  if (int s = PsdNeedBytes(doc, end, 8)) return s;
  PsdStreamReadU32(doc);  // size: the layout follows from the version
  *version = PsdStreamReadU32(doc);
  return PsdStatus::Ok;
}
