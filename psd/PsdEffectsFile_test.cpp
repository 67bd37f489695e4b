// Layer effects of a file written by an independent writer (ag-psd, see
// tests/fixtures/psd-effects/make-effects.js): every effect is read, renders
// and changes the composite only where it belongs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "psd/PsdComposite.h"
#include "psd/PsdEffectsRender.h"
#include "psd/PsdLoad.h"
#include "psd/PsdRenderBevel.h"
#include "psd/PsdRenderGlow.h"
#include "psd/PsdRenderGradient.h"
#include "psd/PsdRenderOverlay.h"
#include "psd/PsdRenderSatin.h"
#include "psd/PsdRenderShadow.h"
#include "psd/PsdRenderStroke.h"
#include "psd/PsdStatus.h"

namespace {

std::string FixturePath() {
  const char* dir = getenv("ORVALEN_FIXTURES");
  std::string root = dir && *dir ? dir : std::string(__FILE__).substr(0, std::string(__FILE__).rfind("/psd/")) + "/tests/fixtures";
  return root + "/psd-effects/agpsd-effects.psd";
}

class EffectsFile : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(PsdLoad(&doc_, FixturePath().c_str(), nullptr, nullptr), 0); }
  void TearDown() override { PsdFree(doc_); }

  PsdDocumentLayer* Layer(const char* name) {
    for (int i = 0; i < doc_->layerCount; ++i)
      if (std::strcmp(doc_->layers[i].name, name) == 0) return &doc_->layers[i];
    ADD_FAILURE() << "no layer " << name;
    return nullptr;
  }
  std::vector<uint32_t> Composite() {
    EXPECT_EQ(PsdBlendRect(doc_, 0, 0, doc_->width, doc_->height), 0);
    return std::vector<uint32_t>(doc_->compositeBuffer, doc_->compositeBuffer + doc_->width * doc_->height);
  }
  // The layer's alpha at document (x, y); 0 outside it.
  static uint32_t LayerAlpha(const PsdDocumentLayer* l, int x, int y) {
    const int lx = x - l->left, ly = y - l->top;
    if (lx < 0 || ly < 0 || lx >= l->width || ly >= l->height) return 0;
    return l->argb[ly * l->width + lx] >> 24;
  }

  PsdDocument* doc_ = nullptr;
};

struct Effect {
  const char* layer;
  int index;
  bool inside;  // drawn only over the layer's pixels (else only around them)
};
const Effect kEffects[] = {
    {"dropShadow", PsdEffect::DropShadow, false},   {"innerShadow", PsdEffect::InnerShadow, true},
    {"outerGlow", PsdEffect::OuterGlow, false},     {"innerGlow", PsdEffect::InnerGlow, true},
    {"satin", PsdEffect::Satin, true},              {"solidFill", PsdEffect::ColorOverlay, true},
    {"patternOverlay", PsdEffect::PatternOverlay, true}, {"stroke", PsdEffect::Stroke, false},
    {"bevel", PsdEffect::Bevel, false},
};

TEST_F(EffectsFile, EveryEffectIsReadOnItsLayer) {
  ASSERT_EQ(doc_->patternCount, 1);
  for (const Effect& e : kEffects) {
    PsdDocumentLayer* l = Layer(e.layer);
    ASSERT_NE(l, nullptr);
    PsdLayerEffects* fx = PsdFindLayerEffects(l);
    ASSERT_NE(fx, nullptr) << e.layer;
    EXPECT_TRUE(fx->visible) << e.layer;
    EXPECT_EQ(fx->effectCount, 1) << e.layer;
    for (int i = 0; i < PsdEffect::Count; ++i) EXPECT_EQ(fx->present[i], i == e.index) << e.layer << " " << i;
  }
  PsdLayerEffects* every = PsdFindLayerEffects(Layer("every"));
  ASSERT_NE(every, nullptr);
  for (int i = 0; i < PsdEffect::Count; ++i) EXPECT_EQ(every->present[i], i != PsdEffect::GradientOverlay) << i;
}

// Each effect changes the composite, inside the layer's shape or around
// it as it should; the bevel only once it was rendered explicitly.
TEST_F(EffectsFile, EachEffectChangesTheCompositeWhereItBelongs) {
  for (const Effect& e : kEffects) {
    PsdDocumentLayer* l = Layer(e.layer);
    PsdLayerEffects* fx = PsdFindLayerEffects(l);
    std::vector<uint32_t> with = Composite();
    fx->visible = 0;
    const std::vector<uint32_t> without = Composite();
    fx->visible = 1;
    if (e.index == PsdEffect::Bevel) {
      EXPECT_EQ(with, without) << "compositing does not render the bevel";
      ASSERT_EQ(PsdRenderBevel(doc_, l, fx), 0);
      with = Composite();
      EXPECT_NE(with, without);
    }
    int changedInside = 0, changedOutside = 0;
    for (int y = 0; y < doc_->height; ++y)
      for (int x = 0; x < doc_->width; ++x) {
        if (with[y * doc_->width + x] == without[y * doc_->width + x]) continue;
        const uint32_t a = LayerAlpha(l, x, y);
        changedInside += a == 255;
        changedOutside += a == 0;
      }
    if (e.inside) {
      EXPECT_EQ(changedOutside, 0) << e.layer;
      EXPECT_GT(changedInside, 20) << e.layer;
    } else {
      EXPECT_EQ(changedInside, 0) << e.layer;
      EXPECT_GT(changedOutside, 20) << e.layer;
    }
  }
}

TEST_F(EffectsFile, EffectsLookAsTheirSettingsSay) {
  const std::vector<uint32_t> c = Composite();
  auto at = [&](const char* name, int x, int y) {
    const PsdDocumentLayer* l = Layer(name);
    return c[(l->top + y) * doc_->width + l->left + x];
  };
  // Colour overlay at full opacity: the colour itself over the disc.
  EXPECT_EQ(at("solidFill", 8, 8), 0xFF1478FAu);
  // Pattern overlay: one of the two checker colours.
  const uint32_t p = at("patternOverlay", 8, 8);
  EXPECT_TRUE(p == 0xFFD21E1E || p == 0xFFF0D228) << std::hex << p;
  // The stroke is red just outside the disc (radius 6 around (8, 8)).
  const uint32_t s = at("stroke", 15, 8);
  EXPECT_GT((s >> 16) & 0xFF, 200u);
  EXPECT_LT((s >> 8) & 0xFF, 60u);
  // Light from 120 degrees: the drop shadow falls to the lower right, the
  // inner shadow lies along the upper left inside.
  EXPECT_LT(at("dropShadow", 13, 13) & 0xFF, at("dropShadow", 3, 3) & 0xFF);
  EXPECT_LT((at("innerShadow", 4, 4) >> 8) & 0xFF, (at("innerShadow", 11, 11) >> 8) & 0xFF);
  // The outer glow is blue beside the disc.
  const uint32_t g = at("outerGlow", 15, 8);
  EXPECT_GT(g & 0xFF, (g >> 16) & 0xFF);
}

TEST_F(EffectsFile, EveryRendererDrawsTheLayerWithEveryEffect) {
  PsdDocumentLayer* l = Layer("every");
  PsdLayerEffects* fx = PsdFindLayerEffects(l);
  fx->gradientOverlay.enabled = 1;
  using Render = int (*)(PsdDocument*, PsdDocumentLayer*, PsdLayerEffects*);
  const std::pair<Render, int> renders[] = {
      {PsdRenderDropShadow, 0},      {PsdRenderInnerShadow, 1},   {PsdRenderOuterGlow, 2},
      {PsdRenderInnerGlow, 3},       {PsdRenderSatin, 4},         {PsdRenderColorOverlay, 5},
      {PsdRenderGradientOverlay, 6}, {PsdRenderPatternOverlay, 7}, {PsdRenderStroke, 8},
      {PsdRenderBevel, 9},
  };
  for (auto [render, slot] : renders) {
    ASSERT_EQ(render(doc_, l, fx), 0) << slot;
    EXPECT_NE(fx->slots[slot].bitmap, nullptr) << slot;
    EXPECT_EQ(fx->renderPending[slot], 0) << slot;
  }
  const std::vector<uint32_t> first = Composite();
  EXPECT_EQ(Composite(), first) << "kept bitmaps blend the same again";
}

}  // namespace
