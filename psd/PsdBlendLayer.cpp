/*
 * Blends one layer's ARGB pixels into the document's composite buffer, choosing one of four
 * blenders by blend mode and blending options. Each blender first clips the rectangle with
 * ClipToLayer. ForEachPixel then walks its rows, lets MaskReader reduce the source alpha and skips
 * pixels left at 0, and hands the rest to a lambda that rewrites the destination pixel in place.
 * That lambda builds a weight from layer opacity and masked alpha and turns it into a mixing
 * weight against the destination's coverage with MixWeight. Mix moves the colour channels by that
 * weight, and GrownAlpha grows the destination alpha.
 */
#include "psd/PsdBlendLayer.h"

#include "psd/PsdBlendModes.h"

namespace {

// These helpers unpack one channel each; Pack does no masking, so every argument must already be
// 0..255.
int Alpha(uint32_t p) { return static_cast<int>(p >> 24); }
int Red(uint32_t p) { return static_cast<int>((p >> 16) & 0xFF); }
int Green(uint32_t p) { return static_cast<int>((p >> 8) & 0xFF); }
int Blue(uint32_t p) { return static_cast<int>(p & 0xFF); }
uint32_t Pack(int a, int r, int g, int b) {
  return (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) |
         static_cast<uint32_t>(b);
}

// Moves a destination channel toward a target by the mixing weight k
// (0..256).
int Mix(int d, int t, int k) { return ((d << 8) + k * (t - d)) >> 8; }

// New coverage after drawing weight w over alpha dA: dA = 100, w = 128 gives 100 + (156 x 128 >>
// 8) = 178; dA = 0, w = 255 gives 255.
int GrownAlpha(int dA, int w) { return dA + (((256 - dA) * w) >> 8); }

// Weight of the source against a partly covered destination. The callers
// never pass w = 0 with dA = 0.
int MixWeight(int w, int dA) {
  // Over an opaque destination the source weight is used as is. Otherwise k = 256w / (w + (256 -
  // w) x dA / 256); w = 128, dA = 128 gives 32768 / 192 = 170, and dA = 0 gives exactly 256, so
  // Mix lands on the source colour.
  if (dA == 255) return w;
  return (w << 8) / (w + (((256 - w) * dA) >> 8));
}

// The part of rect that lies inside the document, the layer's pixels and
// the composite buffer; false when nothing is left or a buffer is missing.
bool ClipToLayer(const PsdDocument* doc, const PsdDocumentLayer* layer, const PsdRect* rect, PsdRect* out) {
  // A layer with no pixels or no composite buffer has nothing to blend.
  if (!doc || !layer || !rect || !doc->compositeBuffer || !layer->argb) return false;
  if (layer->width <= 0 || layer->height <= 0) return false;
  PsdRect docRect{0, 0, doc->width, doc->height};
  PsdRect layerRect{layer->left, layer->top, layer->left + layer->width, layer->top + layer->height};
  // The second intersection reads and writes out, clipping the document-clipped rectangle again to
  // the layer's bounds.
  return PsdRectIntersect(rect, &docRect, out) && PsdRectIntersect(out, &layerRect, out);
}

// Reduces source alpha by the layer mask.
class MaskReader {
 public:
  // Holds a reference to the layer's mask, so the reader must not outlive the layer. A disabled
  // mask uses 255 outside, meaning no reduction, and never reads the plane.
  explicit MaskReader(const PsdDocumentLayer* layer) : mask_(layer->mask) {
    usePlane_ = !mask_.disabled && mask_.plane && mask_.width > 0 && mask_.height > 0;
    outside_ = mask_.disabled ? 255 : mask_.defaultColor;
  }

  int Apply(int e, int x, int y) const {
    int c = outside_;
    // Checking width and height as well as the bounds keeps reads inside the plane even when the
    // bounds are larger than the plane.
    if (usePlane_ && y >= mask_.top && y < mask_.bottom && x >= mask_.left && x < mask_.right &&
        y - mask_.top < mask_.height && x - mask_.left < mask_.width) {
      c = mask_.plane[static_cast<int64_t>(y - mask_.top) * mask_.width + (x - mask_.left)];
    }
    // 255 and 0 are handled exactly because the shift would lose a level: 200 x 255 >> 8 is 199,
    // not 200. Otherwise, e = 200 with c = 128 gives 100.
    if (c == 255) return e;
    if (c == 0) return 0;
    return (e * c) >> 8;
  }

 private:
  const PsdDocumentLayer::Mask& mask_;
  bool usePlane_;
  int outside_;
};

// The blending ranges as 8-bit bounds (high bytes of the stored values).
struct Ranges {
  int greySrcLo, greySrcHi, greyDstLo, greyDstHi;
  int srcLo[3], srcHi[3], dstLo[3], dstHi[3];
  bool greySrcFull, greyDstFull;
  bool restricted[3];
  bool allRestricted;
  bool empty;  // grey source black equals grey source white: nothing drawn

  explicit Ranges(const PsdDocumentLayer* layer) {
    const PsdDocumentLayer::BlendingRanges& br = layer->blendingRanges;
    // Each range is stored as a 16-bit value; the high byte gives the 8-bit bound, so 0xFFFF
    // becomes 255.
    greySrcLo = br.sourceBlack >> 8;
    greySrcHi = br.sourceWhite >> 8;
    greyDstLo = br.destBlack >> 8;
    greyDstHi = br.destWhite >> 8;
    greySrcFull = greySrcLo == 0 && greySrcHi == 255;
    greyDstFull = greyDstLo == 0 && greyDstHi == 255;
    for (int i = 0; i < 3; ++i) {
      // A channel without a full set of four arrays, or beyond channelCount, gets the full range
      // 0..255, which never rejects a pixel.
      const bool have = i < br.channelCount && br.channelSourceBlack && br.channelSourceWhite &&
                        br.channelDestBlack && br.channelDestWhite;
      srcLo[i] = have ? br.channelSourceBlack[i] >> 8 : 0;
      srcHi[i] = have ? br.channelSourceWhite[i] >> 8 : 255;
      dstLo[i] = have ? br.channelDestBlack[i] >> 8 : 0;
      dstHi[i] = have ? br.channelDestWhite[i] >> 8 : 255;
      restricted[i] = false;
    }
    // Only channel ids 0..2 (red, green, blue) can be restricted; other ids are ignored.
    for (int i = 0; layer->channels && i < layer->channelCount; ++i) {
      const int id = layer->channels[i].id;
      if (id >= 0 && id < 3 && layer->channels[i].restricted) restricted[id] = true;
    }
    allRestricted = restricted[0] && restricted[1] && restricted[2];
    // The emptiness test compares the full 16-bit values, not the 8-bit bounds.
    empty = br.sourceBlack == br.sourceWhite;
  }

  static bool Outside(int v, int lo, int hi) { return v < lo || v > hi; }

  // True when the pair of pixels passes every range.
  bool Pass(uint32_t s, uint32_t d) const {
    const int dc[3] = {Red(d), Green(d), Blue(d)};
    const int sc[3] = {Red(s), Green(s), Blue(s)};
    // Grey is the integer mean of the three channels, e.g. (10 + 20 + 31) / 3 = 20, and is checked
    // only when its range is not full.
    if (!greyDstFull && Outside((dc[0] + dc[1] + dc[2]) / 3, greyDstLo, greyDstHi)) return false;
    if (!greySrcFull && Outside((sc[0] + sc[1] + sc[2]) / 3, greySrcLo, greySrcHi)) return false;
    for (int i = 0; i < 3; ++i) {
      if (Outside(dc[i], dstLo[i], dstHi[i]) || Outside(sc[i], srcLo[i], srcHi[i])) return false;
    }
    return true;
  }
};

// Mixes every colour channel of d toward the mode's targets with weight k;
// answers the new colour (alpha left 0).
uint32_t MixMode(int mode, uint32_t s, uint32_t d, int k) {
  const int sc[3] = {Red(s), Green(s), Blue(s)};
  const int dc[3] = {Red(d), Green(d), Blue(d)};
  int t[3];
  // Modes from Hue to Luminosity need all three channels at once, so PsdBlendHsl computes the
  // targets together; every other mode computes each channel on its own.
  if (mode >= PsdBlendMode::Hue && mode <= PsdBlendMode::Luminosity) {
    PsdBlendHsl(mode, sc, dc, t);
  } else {
    for (int i = 0; i < 3; ++i) t[i] = PsdBlendChannel(mode, sc[i], dc[i]);
  }
  return Pack(0, Mix(dc[0], t[0], k), Mix(dc[1], t[1], k), Mix(dc[2], t[2], k));
}

// Walks the clipped rectangle, handing each pixel pair with a non-zero
// effective alpha to f(source, destination&, e, x, y).
template <typename F>
void ForEachPixel(PsdDocument* doc, const PsdDocumentLayer* layer, const PsdRect& r, F f) {
  const MaskReader mask(layer);
  for (int32_t y = r.top; y < r.bottom; ++y) {
    // The pointer is offset by -left so src[x] can be indexed by document x; this relies on r
    // lying inside the layer's bounds.
    const uint32_t* src = layer->argb + static_cast<int64_t>(y - layer->top) * layer->width - layer->left;
    uint32_t* dst = doc->compositeBuffer + static_cast<int64_t>(y) * doc->width;
    for (int32_t x = r.left; x < r.right; ++x) {
      const uint32_t s = src[x];
      const int e = mask.Apply(Alpha(s), x, y);
      if (e == 0) continue;
      f(s, dst[x], e, x, y);
    }
  }
}

uint8_t NoiseAt(const PsdDocument* doc, int32_t x, int32_t y) {
  // The noise is document-sized and read at document coordinates.
  return doc->dissolveNoise[static_cast<int64_t>(y) * doc->width + x];
}

}  // namespace

int PsdLayerOpacity(const PsdDocumentLayer* layer) {
  // Example: opacity 255 and fill 128 give 128; a parent opacity of 128 then gives 128 x 128 / 255
  // = 64. Only the immediate parent is applied.
  int o = (layer->opacity * layer->fillOpacity) / 255;
  if (layer->parent) o = (o * layer->parent->opacity) / 255;
  return o;
}

int PsdEffectiveBlendMode(const PsdDocumentLayer* layer) {
  if (layer->parent && layer->parent->sectionBlendMode != PsdBlendMode::PassThrough) {
    return layer->parent->sectionBlendMode;
  }
  return layer->blendMode;
}

bool PsdHasBlendingOptions(const PsdDocument* doc, const PsdDocumentLayer* layer) {
  // Only RGB documents can have blending options, so other colour modes always use the plain
  // blenders.
  if (!doc || !layer || doc->colorMode != PsdColorMode::Rgb) return false;
  if (layer->knockout) return true;
  for (int i = 0; layer->channels && i < layer->channelCount; ++i) {
    if (layer->channels[i].restricted) return true;
  }
  auto nonDefault = [](uint16_t sb, uint16_t sw, uint16_t db, uint16_t dw) {
    // Defaults are the full 16-bit ranges: black 0 and white 0xFFFF, for both source and
    // destination.
    return sb != 0 || sw != 0xFFFF || db != 0 || dw != 0xFFFF;
  };
  const PsdDocumentLayer::BlendingRanges& br = layer->blendingRanges;
  if (nonDefault(br.sourceBlack, br.sourceWhite, br.destBlack, br.destWhite)) return true;
  if (br.channelSourceBlack && br.channelSourceWhite && br.channelDestBlack && br.channelDestWhite) {
    for (int32_t i = 0; i < br.channelCount; ++i) {
      if (nonDefault(br.channelSourceBlack[i], br.channelSourceWhite[i], br.channelDestBlack[i],
                     br.channelDestWhite[i])) {
        return true;
      }
    }
  }
  return false;
}

void PsdBlendLayerNormal(PsdDocument* doc, const PsdDocumentLayer* layer, const PsdRect* rect) {
  PsdRect r;
  if (!ClipToLayer(doc, layer, rect, &r)) return;
  const int o = PsdLayerOpacity(layer);
  ForEachPixel(doc, layer, r, [o](uint32_t s, uint32_t& d, int e, int32_t, int32_t) {
    // At full opacity the masked alpha is used directly, so an opaque pixel gets w = 255 and
    // replaces the destination outright. Otherwise o = 128 and e = 255 give 127.
    const int w = o == 255 ? e : (o * e) >> 8;
    const int dA = Alpha(d);
    if (w == 255) {
      d = s;
    } else if (dA == 0) {
      d = (static_cast<uint32_t>(w) << 24) | (s & 0x00FFFFFF);
    } else {
      const int k = MixWeight(w, dA);
      const int a = dA == 255 ? 255 : GrownAlpha(dA, w);
      d = Pack(a, Mix(Red(d), Red(s), k), Mix(Green(d), Green(s), k), Mix(Blue(d), Blue(s), k));
    }
  });
}

void PsdBlendLayerMode(PsdDocument* doc, const PsdDocumentLayer* layer, const PsdRect* rect) {
  PsdRect r;
  if (!ClipToLayer(doc, layer, rect, &r)) return;
  const int mode = PsdEffectiveBlendMode(layer);
  if (mode == PsdBlendMode::Dissolve) {
    if (!doc->dissolveNoise) return;
    ForEachPixel(doc, layer, r, [doc](uint32_t s, uint32_t& d, int e, int32_t x, int32_t y) {
      const int dA = Alpha(d);
      // Dissolve ignores layer opacity. A pixel is drawn opaque when its weight against the
      // destination's coverage reaches the noise byte. Over an empty destination the ratio is e x
      // 256 / e = 256, above any noise byte, so every visible pixel is drawn.
      if (e == 255 || (e << 8) / (e + ((dA * (256 - e)) >> 8)) >= NoiseAt(doc, x, y)) d = s | 0xFF000000u;
    });
    return;
  }
  const int o = PsdLayerOpacity(layer);
  ForEachPixel(doc, layer, r, [o, mode](uint32_t s, uint32_t& d, int e, int32_t, int32_t) {
    // The weight is always shifted, so even a fully opaque layer and pixel weigh 254 here.
    const int w = (o * e) >> 8;
    const int dA = Alpha(d);
    if (dA == 0) {
      d = (static_cast<uint32_t>(w) << 24) | (s & 0x00FFFFFF);
      return;
    }
    const uint32_t a = static_cast<uint32_t>(dA == 255 ? 255 : GrownAlpha(dA, w)) << 24;
    // Modes numbered past Luminosity only grow the alpha; the colour stays.
    if (mode > PsdBlendMode::Luminosity) {
      d = a | (d & 0x00FFFFFF);
      return;
    }
    d = a | MixMode(mode, s, d, MixWeight(w, dA));
  });
}

void PsdBlendLayerNormalRanges(PsdDocument* doc, const PsdDocumentLayer* layer, const PsdRect* rect) {
  PsdRect r;
  if (!ClipToLayer(doc, layer, rect, &r)) return;
  const Ranges ranges(layer);
  // With all three channels restricted or an empty grey source range, nothing can be drawn, so the
  // whole layer is skipped.
  if (ranges.allRestricted || ranges.empty) return;
  const int o = PsdLayerOpacity(layer);
  ForEachPixel(doc, layer, r, [o, &ranges](uint32_t s, uint32_t& d, int e, int32_t, int32_t) {
    if (!ranges.Pass(s, d)) return;
    const int w = (o * e) >> 8;
    const int dA = Alpha(d);
    // No weight over nothing: the pixel stays as it is (and the mixing
    // weight would divide by zero).
    if (w == 0) return;
    const int sc[3] = {Red(s), Green(s), Blue(s)};
    int dc[3] = {Red(d), Green(d), Blue(d)};
    int a;
    if (w == 255) {
      for (int i = 0; i < 3; ++i) {
        if (!ranges.restricted[i]) dc[i] = sc[i];
      }
      a = 255;
    } else {
      // Over an empty destination, MixWeight gives 256 and GrownAlpha(0, w) gives w, so the pixel
      // becomes the source colour at alpha w, with restricted channels keeping the destination's.
      const int k = MixWeight(w, dA);
      for (int i = 0; i < 3; ++i) {
        if (!ranges.restricted[i]) dc[i] = Mix(dc[i], sc[i], k);
      }
      a = dA == 255 ? 255 : GrownAlpha(dA, w);
    }
    d = Pack(a, dc[0], dc[1], dc[2]);
  });
}

void PsdBlendLayerModeRanges(PsdDocument* doc, const PsdDocumentLayer* layer, const PsdRect* rect) {
  PsdRect r;
  if (!ClipToLayer(doc, layer, rect, &r)) return;
  const Ranges ranges(layer);
  if (ranges.allRestricted || ranges.empty) return;
  const int o = PsdLayerOpacity(layer);
  const int mode = PsdEffectiveBlendMode(layer);
  if (mode == PsdBlendMode::Dissolve && !doc->dissolveNoise) return;
  ForEachPixel(doc, layer, r, [doc, o, mode, &ranges](uint32_t s, uint32_t& d, int e, int32_t x, int32_t y) {
    const int w = (o * e) >> 8;
    const int dA = Alpha(d);
    // An empty destination takes the source before the ranges are checked, so such pixels are
    // filled whether or not they pass.
    if (dA == 0) {
      d = (static_cast<uint32_t>(w) << 24) | (s & 0x00FFFFFF);
      return;
    }
    const int k = MixWeight(w, dA);
    // Past this point the destination alpha is never changed, only its colour.
    if (!ranges.Pass(s, d)) return;
    if (mode > PsdBlendMode::Luminosity) return;
    if (mode == PsdBlendMode::Dissolve) {
      // Unlike the dissolve of PsdBlendLayerMode, this compares the opacity-scaled mixing weight k
      // with the noise byte.
      if (k == 255 || k >= NoiseAt(doc, x, y)) d = s | 0xFF000000u;
      return;
    }
    d = (d & 0xFF000000u) | MixMode(mode, s, d, k);
  });
}

void PsdBlendLayerPixels(PsdDocument* doc, const PsdDocumentLayer* layer, const PsdRect* rect) {
  if (!doc || !layer) return;
  // Same test as PsdEffectiveBlendMode differing from Normal: a non-normal layer mode, or a folder
  // mode other than pass through.
  const bool byMode = layer->blendMode != PsdBlendMode::Normal ||
                      (layer->parent && layer->parent->sectionBlendMode != PsdBlendMode::PassThrough);
  if (PsdHasBlendingOptions(doc, layer)) {
    if (byMode)
      PsdBlendLayerModeRanges(doc, layer, rect);
    else
      PsdBlendLayerNormalRanges(doc, layer, rect);
  } else {
    if (byMode)
      PsdBlendLayerMode(doc, layer, rect);
    else
      PsdBlendLayerNormal(doc, layer, rect);
  }
}
