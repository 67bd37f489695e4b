/*
 * Fills inner shadow, outer glow and inner glow records, each first set to its defaults and then
 * overwritten by what the file holds, from either the fixed-layout old-form record or a keyed
 * descriptor. The inner shadow reuses the shadow templates shared with the drop shadow, passing
 * its choke as their intensity. Both glows go through one pair of templates, where the Intensity
 * overloads pick spread or choke and compile-time checks on the glow type add the inner glow's
 * source. Fields that a record or descriptor does not carry keep their defaults.
 */
#include "psd/PsdShadowGlow.h"

#include <type_traits>

#include "psd/PsdEffectFields.h"
#include "psd/PsdShadowFields.h"
#include "psd/PsdStatus.h"
#include "psd/PsdStream.h"

// Matches the bracketed defaults of PsdInnerShadow in the header; the contour starts as an
// identity table.
void PsdInnerShadowDefaults(PsdInnerShadow* r) {
  r->enabled = 0;
  r->blendMode = PsdBlendMode::Multiply;
  r->color = 0xFF000000;
  r->nativeColor = 0xFF000000;
  r->opacity = 191;
  r->angle = 120;
  r->useGlobalAngle = 1;
  r->distance = 5;
  r->choke = 0;
  r->size = 5;
  PsdIdentityTable(r->contour);
  r->antiAlias = 0;
  r->noise = 0;
}

namespace {

// Shared by both glows. The gradient is not touched here, so a gradient the record already holds
// stays in place across a reset.
template <typename Glow>
void GlowDefaults(Glow* r) {
  r->enabled = 0;
  r->blendMode = PsdBlendMode::Screen;
  r->opacity = 191;
  r->noise = 0;
  r->useGradient = 0;
  r->color = 0xFFFFFFBE;
  r->nativeColor = 0xFFFFFFBE;
  r->technique = 0;
  r->size = 5;
  PsdIdentityTable(r->contour);
  r->antiAlias = 0;
  r->range = 50;
  r->jitter = 0;
}

// Spread of the outer glow, choke of the inner glow.
int32_t* Intensity(PsdOuterGlow* r) { return &r->spread; }
// The two overloads let the glow templates write the one field that differs by name, chosen at
// compile time from the record type.
int32_t* Intensity(PsdInnerGlow* r) { return &r->choke; }

// badVersion comes from the caller, so one template answers the right status for each glow.
template <typename Glow>
int ReadGlow(PsdDocument* doc, int64_t end, Glow* r, int badVersion) {
  constexpr bool inner = std::is_same_v<Glow, PsdInnerGlow>;
  uint32_t version;
  if (int s = PsdReadEffectRecordHead(doc, end, &version)) return s;
  if (version != 0 && version != 2) return badVersion;
  // The fixed part is 28 bytes: size and intensity, the 10-byte colour record, the blend mode,
  // enabled and opacity. Version 2 adds the 10-byte native colour and, for the inner glow only, a
  // 1-byte flag before it, so 38 or 39 bytes are checked once before any field is read.
  if (int s = PsdNeedBytes(doc, end, 28 + (version == 2 ? (inner ? 11 : 10) : 0))) return s;
  r->size = PsdReadFixedInt(doc);
  *Intensity(r) = PsdReadFixedInt(doc);
  r->color = PsdStreamReadColor(doc);
  if (int s = PsdReadEffectBlendMode(doc, &r->blendMode)) return s;
  r->enabled = PsdStreamReadBool(doc);
  r->opacity = PsdStreamReadU8(doc);
  if (version == 2) {
    // The outer glow has no source field; `if constexpr` drops this branch when compiling for it.
    if constexpr (inner) {
      // A set flag moves the source to 0, the centre; a clear one leaves the current value, which
      // is 1 after the defaults.
      if (PsdStreamReadBool(doc)) r->source = 0;  // inverted: from the centre
    }
    r->nativeColor = PsdStreamReadColor(doc);
  }
  return PsdStatus::Ok;
}

template <typename Glow>
int ReadGlowDescriptor(PsdDocument* doc, int64_t end, Glow* r) {
  // Each item is matched by key; keys not listed are skipped, so unknown items are passed over
  // rather than rejected.
  return PsdForEachItem(doc, end, [&](const PsdDescriptorKey& k, uint32_t type) {
    if (PsdKeyIs(&k, "enab")) return PsdReadBoolItem(doc, end, type, &r->enabled);
    if (PsdKeyIs(&k, "Md  ")) return PsdReadBlendModeEnum(doc, end, type, &r->blendMode);
    // "Clr " and "Grad" each set useGradient, so whichever of the two comes later in the
    // descriptor decides it.
    if (PsdKeyIs(&k, "Clr ")) {
      int s = PsdReadColorDescriptor(doc, end, type, &r->color);
      r->nativeColor = r->color;
      r->useGradient = 0;
      return s;
    }
    if (PsdKeyIs(&k, "Grad")) {
      r->useGradient = 1;
      return PsdReadGradientDescriptor(doc, end, type, &r->gradient);
    }
    if (PsdKeyIs(&k, "Opct")) return PsdReadOpacityItem(doc, end, type, &r->opacity);
    if (PsdKeyIs(&k, "Ckmt")) return PsdReadIntItem(doc, end, type, Intensity(r));
    if (PsdKeyIs(&k, "blur")) return PsdReadIntItem(doc, end, type, &r->size);
    if (PsdKeyIs(&k, "Nose")) return PsdReadIntItem(doc, end, type, &r->noise);
    if (PsdKeyIs(&k, "ShdN")) return PsdReadIntItem(doc, end, type, &r->jitter);
    if (PsdKeyIs(&k, "Inpr")) return PsdReadIntItem(doc, end, type, &r->range);
    if (PsdKeyIs(&k, "GlwT")) return PsdReadTechniqueEnum(doc, end, type, &r->technique);
    if (PsdKeyIs(&k, "TrnS")) return PsdReadContour(doc, end, type, r->contour, nullptr);
    if (PsdKeyIs(&k, "AntA")) return PsdReadBoolItem(doc, end, type, &r->antiAlias);
    // Only the inner glow takes the source key: "SrcC" gives 0 and "SrcE" gives 1. Any other value
    // keeps the current source, and the status of the read is answered either way.
    if constexpr (std::is_same_v<Glow, PsdInnerGlow>) {
      if (PsdKeyIs(&k, "glwS")) {
        PsdDescriptorKey value;
        int s = PsdReadEnumItem(doc, end, type, &value);
        if (PsdKeyIs(&value, "SrcC")) r->source = 0;
        else if (PsdKeyIs(&value, "SrcE")) r->source = 1;
        return s;
      }
    }
    return PsdSkipDescriptorItem(doc, end, type);
  });
}

}  // namespace

void PsdOuterGlowDefaults(PsdOuterGlow* r) {
  GlowDefaults(r);
  r->spread = 0;
}

void PsdInnerGlowDefaults(PsdInnerGlow* r) {
  GlowDefaults(r);
  r->source = 1;
  r->choke = 0;
}

int PsdReadInnerShadow(PsdDocument* doc, int64_t end, PsdInnerShadow* r) {
  PsdInnerShadowDefaults(r);
  // The shadow template writes its intensity through this pointer, so the record's spread-or-choke
  // value lands in choke.
  return PsdReadShadowRecord(doc, end, r, &r->choke);
}

int PsdReadOuterGlow(PsdDocument* doc, int64_t end, PsdOuterGlow* r) {
  PsdOuterGlowDefaults(r);
  return ReadGlow(doc, end, r, PsdStatus::BadOuterGlowVersion);
}

int PsdReadInnerGlow(PsdDocument* doc, int64_t end, PsdInnerGlow* r) {
  PsdInnerGlowDefaults(r);
  return ReadGlow(doc, end, r, PsdStatus::BadInnerGlowVersion);
}

int PsdReadInnerShadowDescriptor(PsdDocument* doc, int64_t end, PsdInnerShadow* r) {
  PsdInnerShadowDefaults(r);
  return PsdForEachItem(doc, end, [&](const PsdDescriptorKey& k, uint32_t type) {
    int s = PsdStatus::Ok;
    // PsdReadShadowItem sets s only when it handles the key and answers true; otherwise the item
    // is skipped.
    if (PsdReadShadowItem(doc, end, k, type, r, &r->choke, &r->antiAlias, &s)) return s;
    return PsdSkipDescriptorItem(doc, end, type);
  });
}

int PsdReadOuterGlowDescriptor(PsdDocument* doc, int64_t end, PsdOuterGlow* r) {
  PsdOuterGlowDefaults(r);
  return ReadGlowDescriptor(doc, end, r);
}

int PsdReadInnerGlowDescriptor(PsdDocument* doc, int64_t end, PsdInnerGlow* r) {
  PsdInnerGlowDefaults(r);
  return ReadGlowDescriptor(doc, end, r);
}
