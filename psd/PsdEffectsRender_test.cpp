#include "psd/PsdEffectsRender.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "psd/PsdBlendLayer.h"
#include "psd/PsdColor.h"
#include "psd/PsdEffectCommon.h"
#include "psd/PsdEffectTestDoc.h"
#include "psd/PsdRenderBevel.h"
#include "psd/PsdRenderGlow.h"
#include "psd/PsdRenderGradient.h"
#include "psd/PsdRenderOverlay.h"
#include "psd/PsdRenderSatin.h"
#include "psd/PsdRenderShadow.h"
#include "psd/PsdRenderStroke.h"
#include "psd/PsdStatus.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;

// Black but for the rounding of an alpha of 254 over white.
bool Dark(uint32_t p) { return ((p >> 16) & 0xFF) <= 2 && ((p >> 8) & 0xFF) <= 2 && (p & 0xFF) <= 2; }

std::vector<uint32_t> Buffer(const PsdEffectTestDoc& t) {
  return std::vector<uint32_t>(t.doc.compositeBuffer, t.doc.compositeBuffer + t.doc.width * t.doc.height);
}

// A 16 x 16 document with a 6 x 6 blue square in an 8 x 8 layer at (4, 4).
struct SquareDoc : PsdEffectTestDoc {
  explicit SquareDoc(int32_t kind = PsdLayerInfoKind::EffectsDescriptor)
      : PsdEffectTestDoc(16, 16, 4, 4, 8, 8, PsdSquareShape(8, 8, 6, kShapeBlue), true, kWhite, kind) {}
};

TEST(PsdEffectsRender, NothingIsDrawnForLayersWithoutDrawableEffects) {
  struct Case {
    const char* name;
    void (*spoil)(PsdEffectTestDoc*);
  } cases[] = {
      {"no pixels", [](PsdEffectTestDoc* t) { t->layer->argb = nullptr; }},
      {"no width", [](PsdEffectTestDoc* t) { t->layer->width = 0; }},
      {"no record", [](PsdEffectTestDoc* t) { t->layer->infos[0].kind = PsdLayerInfoKind::Levels; }},
      {"no effects", [](PsdEffectTestDoc* t) { t->effects->effectCount = 0; }},
      {"switched off", [](PsdEffectTestDoc* t) { t->effects->visible = 0; }},
  };
  for (const Case& c : cases) {
    SquareDoc plain;
    c.spoil(&plain);
    plain.Composite();
    SquareDoc t;
    t.Enable(PsdEffect::DropShadow);
    t.Enable(PsdEffect::Stroke);
    c.spoil(&t);
    const PsdRect all{0, 0, 16, 16};
    EXPECT_FALSE(PsdRenderEffectsUnder(&t.doc, t.layer, &all)) << c.name;
    EXPECT_FALSE(PsdRenderEffectsOver(&t.doc, t.layer, &all)) << c.name;
    t.Composite();
    EXPECT_EQ(Buffer(t), Buffer(plain)) << c.name;
    EXPECT_EQ(t.Slot(0).bitmap, nullptr) << c.name;
    EXPECT_EQ(t.Slot(8).bitmap, nullptr) << c.name;
  }
}

TEST(PsdEffectsRender, TheDescriptorRecordComesBeforeTheOldForm) {
  SquareDoc t;
  auto* old = static_cast<PsdLayerEffects*>(calloc(1, sizeof(PsdLayerEffects)));
  t.layer->infos[0].kind = PsdLayerInfoKind::Effects;
  t.layer->infos[1] = PsdLayerInfoEntry{PsdLayerInfoKind::EffectsDescriptor, old};
  t.layer->infoCount = 2;
  EXPECT_EQ(PsdFindLayerEffects(t.layer), old);
  t.layer->infoCount = 1;
  EXPECT_EQ(PsdFindLayerEffects(t.layer), t.effects);
  t.layer->infos[0].kind = PsdLayerInfoKind::EffectsDescriptor;
  PsdFreeLayerEffects(old);
  EXPECT_EQ(PsdFindLayerEffects(nullptr), nullptr);
}

TEST(PsdEffectsRender, MarkEffectChangedOnlyKnowsTheOldForm) {
  SquareDoc oldForm(PsdLayerInfoKind::Effects);
  SquareDoc descriptorForm(PsdLayerInfoKind::EffectsDescriptor);
  struct Case {
    PsdDocumentLayer* layer;
    int index;
    int status;
  } cases[] = {
      {nullptr, 0, PsdStatus::NullLayer},
      {oldForm.layer, 10, PsdStatus::NoSuchEffect},
      {oldForm.layer, -1, PsdStatus::NoSuchEffect},
      {descriptorForm.layer, 3, PsdStatus::NoSuchEffect},
      {oldForm.layer, 9, PsdStatus::Ok},
      {oldForm.layer, 0, PsdStatus::Ok},
  };
  for (const Case& c : cases) EXPECT_EQ(PsdMarkEffectChanged(c.layer, c.index), c.status) << c.index;
  EXPECT_EQ(oldForm.effects->renderPending[9], 1);
  EXPECT_EQ(oldForm.effects->renderPending[0], 1);
  EXPECT_EQ(descriptorForm.effects->renderPending[3], 0);
}

TEST(PsdEffectsRender, AKeptBitmapIsBlendedAgainUntilTheEffectIsMarked) {
  SquareDoc t(PsdLayerInfoKind::Effects);
  t.Enable(PsdEffect::ColorOverlay);
  t.effects->colorOverlay.color = 0xFFFF0000;
  t.Composite();
  EXPECT_EQ(t.At(8, 8), 0xFFFF0000u);
  EXPECT_EQ(t.effects->renderPending[PsdEffect::ColorOverlay], 0);
  const uint32_t* kept = t.Slot(5).bitmap;

  t.effects->colorOverlay.color = 0xFF00FF00;
  t.Composite();
  EXPECT_EQ(t.At(8, 8), 0xFFFF0000u) << "not re-rendered while nothing asks for it";
  EXPECT_EQ(t.Slot(5).bitmap, kept);

  ASSERT_EQ(PsdMarkEffectChanged(t.layer, PsdEffect::ColorOverlay), 0);
  t.Composite();
  EXPECT_EQ(t.At(8, 8), 0xFF00FF00u);
}

// A slot is blended exactly like a layer holding its bitmap at its place,
// with the slot's mode and its opacity as the fill opacity.
TEST(PsdEffectsRender, ASlotBlendsLikeALayerAtItsPlace) {
  for (int32_t mode : {int32_t(PsdBlendMode::Normal), int32_t(PsdBlendMode::Multiply), int32_t(PsdBlendMode::Screen)}) {
    SquareDoc t;
    t.layer->opacity = 200;
    std::vector<uint32_t> bits(5 * 3);
    for (size_t i = 0; i < bits.size(); ++i) bits[i] = PsdArgb(uint8_t(60 + 12 * i), uint8_t(20 * i), 90, uint8_t(255 - 9 * i));
    PsdEffectSlot& s = t.effects->slots[3];
    s.bitmap = static_cast<uint32_t*>(malloc(bits.size() * 4));
    std::memcpy(s.bitmap, bits.data(), bits.size() * 4);
    s.left = -2, s.top = 6, s.width = 5, s.height = 3, s.right = 3, s.bottom = 9;
    s.blendMode = mode;
    s.opacity = 170;
    t.Composite();
    const PsdRect rect{1, 0, 16, 11};  // cuts the slot's first column and its last row
    PsdBlendEffectSlot(&t.doc, t.layer, t.effects, &rect, 3);

    PsdEffectTestDoc ref(16, 16, 2, 10, 5, 3, [&](int x, int y) { return bits[size_t(y) * 5 + x]; });
    ref.layer->opacity = 200;
    ref.layer->fillOpacity = 170;
    ref.layer->blendMode = mode;
    ref.layers[1].visible = 0;
    ref.Composite();
    // The reference draws the square layer too, then the stand-in layer.
    SquareDoc squareOnly;
    squareOnly.layer->opacity = 200;
    squareOnly.Composite();
    std::memcpy(ref.doc.compositeBuffer, squareOnly.doc.compositeBuffer, 16 * 16 * 4);
    ref.layers[1].visible = 1;
    PsdBlendLayerPixels(&ref.doc, ref.layer, &rect);
    EXPECT_EQ(Buffer(t), Buffer(ref)) << mode;

    // Opacity 0 or no bitmap blends nothing.
    const std::vector<uint32_t> before = Buffer(t);
    s.opacity = 0;
    PsdBlendEffectSlot(&t.doc, t.layer, t.effects, &rect, 3);
    EXPECT_EQ(Buffer(t), before);
  }
}

TEST(PsdEffectsRender, ASlotFarOutsideTheDocumentIsNotBlended) {
  SquareDoc t;
  t.Composite();
  const std::vector<uint32_t> before = Buffer(t);
  PsdEffectSlot& s = t.effects->slots[0];
  s.bitmap = static_cast<uint32_t*>(malloc(4 * 4));
  for (int i = 0; i < 4; ++i) s.bitmap[i] = 0xFF000000;
  s.width = 2, s.height = 2, s.opacity = 255;
  const PsdRect all{0, 0, 16, 16};
  for (int32_t left : {INT32_MAX - 1, INT32_MIN + 1}) {
    t.layer->left = left;
    s.left = left > 0 ? 10 : -10;
    PsdBlendEffectSlot(&t.doc, t.layer, t.effects, &all, 0);
    EXPECT_EQ(Buffer(t), before) << left;
  }
}

TEST(PsdEffectsRender, EffectsStackUnderAndOverTheLayerInTheirOrder) {
  SquareDoc t;
  t.Enable(PsdEffect::DropShadow);
  t.effects->dropShadow.size = 0;
  t.effects->dropShadow.distance = 3;
  t.effects->dropShadow.angle = 90;  // straight down
  t.effects->dropShadow.useGlobalAngle = 0;
  t.effects->dropShadow.opacity = 255;
  t.effects->dropShadow.blendMode = PsdBlendMode::Normal;
  t.Enable(PsdEffect::PatternOverlay);  // no pattern: transparent
  t.Enable(PsdEffect::ColorOverlay);
  t.effects->colorOverlay.color = 0xFFFF0000;
  t.Composite();
  // The square covers (5..10, 5..10); its shadow lies three rows below.
  EXPECT_EQ(t.At(7, 7), 0xFFFF0000u) << "the colour overlay covers the layer";
  EXPECT_TRUE(Dark(t.At(7, 11))) << "shadow below the square";
  EXPECT_EQ(t.At(7, 4), kWhite) << "nothing above it";
  EXPECT_EQ(t.At(12, 7), kWhite);

  // The inner shadow lies above the colour overlay: the top rows darken.
  t.Enable(PsdEffect::InnerShadow);
  t.effects->innerShadow.size = 0;
  t.effects->innerShadow.distance = 2;
  t.effects->innerShadow.angle = 90;
  t.effects->innerShadow.useGlobalAngle = 0;
  t.effects->innerShadow.opacity = 255;
  t.effects->innerShadow.blendMode = PsdBlendMode::Normal;
  t.Composite();
  EXPECT_TRUE(Dark(t.At(7, 5)));
  EXPECT_TRUE(Dark(t.At(7, 6)));
  EXPECT_EQ(t.At(7, 7), 0xFFFF0000u);
}

TEST(PsdEffectsRender, TheBevelIsBlendedOnlyAfterAnExplicitRender) {
  SquareDoc t;
  t.Enable(PsdEffect::Bevel);
  t.effects->bevel.style = 0;  // outer bevel
  t.effects->bevel.shadowBlendMode = PsdBlendMode::Normal;
  t.effects->bevel.shadowOpacity = 255;
  t.Composite();
  for (int slot = 9; slot < kPsdEffectSlotCount; ++slot) EXPECT_EQ(t.Slot(slot).bitmap, nullptr) << slot;
  const std::vector<uint32_t> plain = Buffer(t);
  ASSERT_EQ(PsdRenderBevel(&t.doc, t.layer, t.effects), 0);
  t.Composite();
  EXPECT_NE(Buffer(t), plain);
}

// Every renderer allocates before it reads the layer and keeps the last
// good bitmap and its pending flag when memory runs out.
TEST(PsdEffectsRender, AFailedRenderKeepsTheLastGoodBitmap) {
  struct Case {
    int index;
    int slot;
    int (*render)(PsdDocument*, PsdDocumentLayer*, PsdLayerEffects*);
  } cases[] = {
      {PsdEffect::DropShadow, 0, PsdRenderDropShadow},
      {PsdEffect::InnerShadow, 1, PsdRenderInnerShadow},
      {PsdEffect::OuterGlow, 2, PsdRenderOuterGlow},
      {PsdEffect::InnerGlow, 3, PsdRenderInnerGlow},
      {PsdEffect::Satin, 4, PsdRenderSatin},
      {PsdEffect::ColorOverlay, 5, PsdRenderColorOverlay},
      {PsdEffect::GradientOverlay, 6, PsdRenderGradientOverlay},
      {PsdEffect::PatternOverlay, 7, PsdRenderPatternOverlay},
      {PsdEffect::Stroke, 8, PsdRenderStroke},
      {PsdEffect::Bevel, 9, PsdRenderBevel},
  };
  for (const Case& c : cases) {
    SquareDoc t;
    t.Enable(c.index);
    t.effects->bevel.style = 0;
    ASSERT_EQ(c.render(&t.doc, t.layer, t.effects), 0) << c.index;
    EXPECT_EQ(t.effects->renderPending[c.index], 0) << c.index;
    const PsdEffectSlot kept = t.Slot(c.slot);
    ASSERT_NE(kept.bitmap, nullptr) << c.index;

    // 40000 x 40000 pixels claimed over an 8 x 8 buffer: refused before
    // anything is read.
    t.layer->width = t.layer->height = 40000;
    t.effects->renderPending[c.index] = 1;
    EXPECT_EQ(c.render(&t.doc, t.layer, t.effects), PsdStatus::OutOfMemory) << c.index;
    EXPECT_EQ(t.effects->renderPending[c.index], 1) << c.index;
    EXPECT_EQ(std::memcmp(&t.Slot(c.slot), &kept, sizeof kept), 0) << c.index;
    t.layer->width = t.layer->height = 8;
  }
}

}  // namespace

namespace {

// A layer of 3000 x 40 pixels, most of it far left of a 40 x 40 document:
// an opaque diagonal stripe pattern so that every part of it differs.
uint32_t Stripes(int x, int y) { return (x + 2 * y) % 7 < 3 ? 0xFF204060u : 0x00FFFFFFu; }

TEST(PsdEffectsRender, ShadowsOfAHugeLayerAreDrawnFromThePartNearTheDocument) {
  for (int index : {int(PsdEffect::DropShadow), int(PsdEffect::OuterGlow), int(PsdEffect::Satin)}) {
    SCOPED_TRACE(index);
    // The same layer in a document wide enough to hold it whole, and in one
    // that shows only its right end: the shown pixels must agree.
    PsdEffectTestDoc whole(3100, 40, 0, 0, 3000, 40, Stripes);
    PsdEffectTestDoc part(40, 40, -2970, 0, 3000, 40, Stripes);
    for (PsdEffectTestDoc* d : {&whole, &part}) {
      d->effects->dropShadow.size = d->effects->outerGlow.size = d->effects->satin.size = 6;
      d->effects->dropShadow.distance = d->effects->satin.distance = 5;
      d->Enable(index);
    }
    ASSERT_EQ(PsdBlendRect(&whole.doc, 2970, 0, 40, 40), 0);
    part.Composite();
    int drawn = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) {
        ASSERT_EQ(part.At(x, y), whole.doc.compositeBuffer[size_t(y) * 3100 + 2970 + x]) << x << "," << y;
        drawn += part.At(x, y) != 0xFFFFFFFFu;
      }
    EXPECT_GT(drawn, 100);
    // The huge layer's bitmap is about the document plus the reach.
    EXPECT_LT(part.Slot(index).width, 200);
    EXPECT_GT(whole.Slot(index).width, 3000);
  }
}

TEST(PsdEffectsRender, RendersPastTheDocumentsEffectBudgetAreRefused) {
  // The glow's bitmap: (120 + 2 x 5) squared pixels, more than are left.
  PsdEffectTestDoc d(140, 140, 10, 10, 120, 120, PsdSquareShape(120, 120, 60, 0xFF000000));
  d.effects->outerGlow.size = 5;
  d.Enable(PsdEffect::OuterGlow);
  // Another effect bitmap of the document already holds nearly the budget
  // (only its recorded size counts; it is never blended).
  uint32_t dummy = 0;
  PsdEffectSlot& held = d.effects->slots[PsdEffect::Stroke];
  held.bitmap = &dummy;
  held.width = 16384;
  held.height = int32_t(kPsdEffectPixelBudget / 16384) - 1;  // 16384 pixels left
  d.Composite();
  EXPECT_EQ(d.Slot(PsdEffect::OuterGlow).bitmap, nullptr);
  EXPECT_EQ(d.effects->renderPending[PsdEffect::OuterGlow], 1) << "still to be drawn once memory allows";
  held.height = 100;
  d.Composite();
  EXPECT_NE(d.Slot(PsdEffect::OuterGlow).bitmap, nullptr);
  held.bitmap = nullptr;
}

}  // namespace

namespace {

using HandDoc = PsdHandDoc;

// A hard black shadow in multiply at 75 %, lit from 120 degrees, 5 away.
template <typename Shadow>
void BlackMultiplyShadow(Shadow* fx) {
  fx->blendMode = PsdBlendMode::Multiply;
  fx->color = 0xFF000000;
  fx->opacity = 191;
  fx->angle = 120;
  fx->useGlobalAngle = 0;
  fx->distance = 5;
  fx->size = 0;
}

TEST(PsdEffectsRender, ColourOverlayCompositesAsWorkedByHand) {
  HandDoc t;
  t.effects->colorOverlay.color = 0xFFC86432;  // (200, 100, 50)
  t.effects->colorOverlay.opacity = 128;
  t.Enable(PsdEffect::ColorOverlay);
  t.Composite();
  // o = 255 x 128 / 255 = 128; w = (128 x 255) >> 8 = 127 over an opaque
  // destination (0, 0, 255): red (127 x 200) >> 8 = 99, green
  // (127 x 100) >> 8 = 49, blue (255 x 256 + 127 x (50 - 255)) >> 8 = 153.
  EXPECT_EQ(t.At(7 + 4, 7 + 4), 0xFF633199u);
  EXPECT_EQ(t.At(7 + 1, 7 + 1), 0xFFFFFFFFu) << "outside the shape the background stays";
}

TEST(PsdEffectsRender, DropShadowCompositesAsWorkedByHand) {
  HandDoc t;
  BlackMultiplyShadow(&t.effects->dropShadow);
  t.Enable(PsdEffect::DropShadow);
  t.Composite();
  // Offset (2, 4): the shadow covers layer (4..9, 6..11); the square
  // (2..7, 2..7) hides part of it. Shadow alpha 254 (the contour's ramp),
  // o = 191, w = (191 x 254) >> 8 = 189; multiply of black over white
  // targets 0: (255 x 256 - 189 x 255) >> 8 = 66.
  EXPECT_EQ(t.At(7 + 9, 7 + 11), 0xFF424242u);
  EXPECT_EQ(t.At(7 + 5, 7 + 5), 0xFF0000FFu) << "the square lies over its shadow";
  EXPECT_EQ(t.At(7 + 3, 7 + 9), 0xFFFFFFFFu) << "left of the shadow";
}

}  // namespace

namespace {

TEST(PsdEffectsRender, InnerShadowCompositesAsWorkedByHand) {
  HandDoc t;
  BlackMultiplyShadow(&t.effects->innerShadow);
  t.Enable(PsdEffect::InnerShadow);
  t.Composite();
  // Offset (2, 4): the outside of the square, moved by it, falls on the
  // square's two left columns and four top rows. The contour is the
  // identity there (q(255) = 255) and the knock-out gives
  // ((255 - 0) x 255) >> 8 = 254; w = (191 x 254) >> 8 = 189; multiply of
  // black over blue 255: (255 x 256 - 189 x 255) >> 8 = 66.
  const int x0 = 7 + 2, y0 = 7 + 2;  // the square's top-left corner
  EXPECT_EQ(t.At(x0, y0), 0xFF000042u);
  EXPECT_EQ(t.At(x0 + 1, y0 + 5), 0xFF000042u);
  EXPECT_EQ(t.At(x0 + 5, y0 + 3), 0xFF000042u);
  EXPECT_EQ(t.At(x0 + 2, y0 + 4), 0xFF0000FFu) << "beyond the offset the square is untouched";
  EXPECT_EQ(t.At(x0 - 1, y0), 0xFFFFFFFFu) << "nothing outside the square";
}

}  // namespace
