// Whole files of an independent writer (ag-psd, see
// tests/fixtures/psd-settings/make-layer-settings.js) through the loader:
// every layer-setting block reaches its reader and is freed with the document.
#include <gtest/gtest.h>

#include <string>

#include "psd/PsdAdjustments.h"
#include "psd/PsdFills.h"
#include "psd/PsdLayerEffects.h"
#include "psd/PsdLoad.h"
#include "psd/PsdStatus.h"

namespace {

// Uses the fixture directory from the environment variable when set, else tests/fixtures relative
// to the working directory.
std::string Fixture(const char* name) {
  const char* dir = getenv("ORVALEN_FIXTURES");
  return std::string(dir ? dir : "tests/fixtures") + "/psd-settings/" + name;
}

// The records-only load the image loader uses first: no layer pixels.
int RejectEveryLayer(PsdDocument*, int) { return 0; }
// Installed before layers are read, the filter turns down each layer, so only the records and
// their settings are loaded.
void RecordsOnly(PsdDocument* doc, void*) { doc->hooks.layerFilter = RejectEveryLayer; }

// Owns one load for a test scope: the document is freed on destruction only when the load produced
// one.
struct Loaded {
  PsdDocument* doc = nullptr;
  int status;
  // status is set only here, by the load itself.
  explicit Loaded(const char* name) { status = PsdLoadLayers(&doc, Fixture(name).c_str(), RecordsOnly, nullptr); }
  ~Loaded() { if (doc) PsdFree(doc); }
};

// Linear search answering the first info of that kind, or null.
void* FindInfo(const PsdDocumentLayer& layer, int32_t kind) {
  for (int i = 0; i < layer.infoCount; ++i)
    if (layer.infos[i].kind == kind) return layer.infos[i].record;
  return nullptr;
}

TEST(PsdLayerSettingsLoad, EffectsInBothFormsReachTheLayer) {
  Loaded l("effects.psd");
  ASSERT_EQ(l.status, 0);
  ASSERT_EQ(l.doc->layerCount, 1);
  const PsdDocumentLayer& layer = l.doc->layers[0];
  auto* old = static_cast<PsdLayerEffects*>(FindInfo(layer, PsdLayerInfoKind::Effects));
  // The old effects block and the descriptor form land as two separate infos of one record type.
  auto* desc = static_cast<PsdLayerEffects*>(FindInfo(layer, PsdLayerInfoKind::EffectsDescriptor));
  ASSERT_NE(old, nullptr);
  ASSERT_NE(desc, nullptr);
  EXPECT_EQ(old->dropShadow.size, 9);
  EXPECT_EQ(desc->dropShadow.size, 9);
  EXPECT_EQ(desc->stroke.size, 4);
  // Effects alone do not change the layer's kind.
  EXPECT_EQ(layer.kind, PsdLayerKind::Normal);
}

TEST(PsdLayerSettingsLoad, UnsupportedAndRefusedSettingsFailTheLoad) {
  {
    Loaded l("effects-gradient-overlay.psd");
    // A failed load answers its status and leaves no document behind.
    EXPECT_EQ(l.status, -518);
    EXPECT_EQ(l.doc, nullptr);
  }
  {
    Loaded l("photo-filter-v2.psd");
    EXPECT_EQ(l.status, PsdStatus::BadPhotoFilter);
    EXPECT_EQ(l.doc, nullptr);
  }
}

TEST(PsdLayerSettingsLoad, AdjustmentAndFillLayersGetTheirKinds) {
  {
    Loaded l("adjustments.psd");
    ASSERT_EQ(l.status, 0);
    const int32_t kinds[] = {PsdLayerKind::Levels, PsdLayerKind::Curves, PsdLayerKind::BrightnessContrast,
                             PsdLayerKind::ColorBalance, PsdLayerKind::HueSaturation,
                             PsdLayerKind::SelectiveColor, PsdLayerKind::Threshold, PsdLayerKind::Invert,
                             PsdLayerKind::Posterize, PsdLayerKind::ChannelMixer, PsdLayerKind::GradientMap};
    ASSERT_EQ(l.doc->layerCount, 11);
    // Layers come back in file order, so index i pairs with kinds[i].
    for (int i = 0; i < 11; ++i) {
      EXPECT_EQ(l.doc->layers[i].kind, kinds[i]) << i;
      EXPECT_EQ(l.doc->layers[i].adjustmentValid, 1) << i;
    }
    // The gradient map is the last layer; its record keeps its two color stops.
    auto* map = static_cast<PsdGradientMap*>(FindInfo(l.doc->layers[10], PsdLayerInfoKind::GradientMap));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->colorStopCount, 2);
  }
  {
    Loaded l("fills.psd");
    ASSERT_EQ(l.status, 0);
    ASSERT_EQ(l.doc->layerCount, 3);
    EXPECT_EQ(l.doc->layers[0].kind, PsdLayerKind::SolidColor);
    EXPECT_EQ(l.doc->layers[1].kind, PsdLayerKind::GradientFill);
    EXPECT_EQ(l.doc->layers[2].kind, PsdLayerKind::PatternFill);
    auto* fill = static_cast<PsdGradientFill*>(FindInfo(l.doc->layers[1], PsdLayerInfoKind::GradientFill));
    ASSERT_NE(fill, nullptr);
    // Checks a value decoded from the gradient fill record, not just that the record exists.
    EXPECT_EQ(fill->scale, 150);
  }
}

}  // namespace
