#pragma once
// Test helper: a small RGB document with an optional opaque background and
// one shape layer that carries a hand-made effects record with every effect
// at its defaults and none enabled. Frees everything it made. Only the tests
// include this header.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "psd/PsdComposite.h"
#include "psd/PsdDocument.h"
#include "psd/PsdLayerEffects.h"
#include "psd/PsdLayerInfo.h"
#include "psd/PsdLayerInfoDispatch.h"
#include "psd/PsdLoad.h"

// The opaque blue the tests give their shape layers.
constexpr uint32_t kShapeBlue = 0xFF0000FF;

struct PsdEffectTestDoc {
  // A document of docW x docH; the shape layer at (left, top), w x h, its
  // pixels from shape(x, y) in layer coordinates.
  PsdEffectTestDoc(int docW, int docH, int left, int top, int w, int h,
                   const std::function<uint32_t(int, int)>& shape, bool withBackground = true,
                   uint32_t backgroundColor = 0xFFFFFFFF, int32_t effectsKind = PsdLayerInfoKind::EffectsDescriptor) {
    doc.width = docW;
    doc.height = docH;
    doc.colorMode = PsdColorMode::Rgb;
    doc.globalLightAngle = 120;
    doc.globalLightAltitude = 30;
    for (PsdDocumentLayer& l : layers) PsdSetLayerDefaults(&l);
    int index = 0;
    if (withBackground) {
      background.assign(size_t(docW) * docH, backgroundColor);
      Place(&layers[index++], 0, 0, docW, docH, background.data());
    }
    pixels.resize(size_t(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) pixels[size_t(y) * w + x] = shape(x, y);
    layer = &layers[index++];
    Place(layer, left, top, w, h, pixels.data());
    doc.layers = layers;
    doc.layerCount = int16_t(index);

    effects = static_cast<PsdLayerEffects*>(calloc(1, sizeof(PsdLayerEffects)));
    PsdDropShadowDefaults(&effects->dropShadow);
    PsdInnerShadowDefaults(&effects->innerShadow);
    PsdOuterGlowDefaults(&effects->outerGlow);
    PsdInnerGlowDefaults(&effects->innerGlow);
    PsdBevelDefaults(&effects->bevel);
    PsdSatinDefaults(&effects->satin);
    PsdColorOverlayDefaults(&effects->colorOverlay);
    PsdGradientOverlayDefaults(&effects->gradientOverlay);
    PsdPatternOverlayDefaults(&effects->patternOverlay);
    PsdStrokeDefaults(&effects->stroke);
    effects->visible = 1;
    layer->infos[0] = PsdLayerInfoEntry{effectsKind, effects};
    layer->infoCount = 1;
  }
  ~PsdEffectTestDoc() {
    PsdFreeLayerEffects(effects);
    PsdFreeBlendBuffers(&doc);
    free(doc.decodeBuffer);
  }
  PsdEffectTestDoc(const PsdEffectTestDoc&) = delete;
  PsdEffectTestDoc& operator=(const PsdEffectTestDoc&) = delete;

  // Turns effect `index` (PsdEffect) on: present, enabled and pending.
  void Enable(int index) {
    uint8_t* enabled[] = {&effects->dropShadow.enabled, &effects->innerShadow.enabled,
                          &effects->outerGlow.enabled, &effects->innerGlow.enabled,
                          &effects->satin.enabled,      &effects->colorOverlay.enabled,
                          &effects->gradientOverlay.enabled, &effects->patternOverlay.enabled,
                          &effects->stroke.enabled,     &effects->bevel.enabled};
    *enabled[index] = 1;
    effects->present[index] = 1;
    effects->renderPending[index] = 1;
    ++effects->effectCount;
  }

  // Composites the whole document; the result in At().
  void Composite() { ASSERT_EQ(PsdBlendRect(&doc, 0, 0, doc.width, doc.height), 0); }
  uint32_t At(int x, int y) const { return doc.compositeBuffer[size_t(y) * doc.width + x]; }

  const PsdEffectSlot& Slot(int i) const { return effects->slots[i]; }
  uint32_t SlotPixel(int i, int x, int y) const { return Slot(i).bitmap[size_t(y) * Slot(i).width + x]; }
  uint32_t SlotAlpha(int i, int x, int y) const { return SlotPixel(i, x, y) >> 24; }
  // The alpha of slot i at layer coordinates (x, y); 0 outside its bitmap.
  uint32_t SlotAlphaAtLayer(int i, int x, int y) const {
    const PsdEffectSlot& s = Slot(i);
    const int bx = x - s.left, by = y - s.top;
    if (!s.bitmap || bx < 0 || by < 0 || bx >= s.width || by >= s.height) return 0;
    return SlotAlpha(i, bx, by);
  }

  static void Place(PsdDocumentLayer* l, int left, int top, int w, int h, uint32_t* argb) {
    l->left = left;
    l->top = top;
    l->right = left + w;
    l->bottom = top + h;
    l->width = w;
    l->height = h;
    l->argb = argb;
  }

  PsdDocument doc{};
  PsdDocumentLayer layers[2]{};
  PsdDocumentLayer* layer = nullptr;
  PsdLayerEffects* effects = nullptr;
  std::vector<uint32_t> background, pixels;
};

// An opaque square of `color` (side `side`) centred in a layer of w x h,
// transparent white around it.
inline std::function<uint32_t(int, int)> PsdSquareShape(int w, int h, int side, uint32_t color) {
  const int x0 = (w - side) / 2, y0 = (h - side) / 2;
  return [=](int x, int y) {
    return x >= x0 && x < x0 + side && y >= y0 && y < y0 + side ? color : 0x00FFFFFFu;
  };
}

// An opaque blue 6 x 6 square in a 10 x 10 layer at (7, 7) over a white
// 24 x 24 background (so the square covers document 9..14 on both axes),
// composited with one effect; for values worked by hand.
struct PsdHandDoc : PsdEffectTestDoc {
  PsdHandDoc() : PsdEffectTestDoc(24, 24, 7, 7, 10, 10, PsdSquareShape(10, 10, 6, 0xFF0000FF)) {}
};
