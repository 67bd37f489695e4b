/*
 * Tests PsdBlendRect on a hand-built 3 x 1 document and on a loaded file. The cases cover
 * bottom-up stacking, hidden layers, redrawing only the requested rectangle, the transparent white
 * of a fresh buffer, a folder's blend mode and visibility acting on its child, and a mask that
 * hides a layer outside its rectangle. A further check shows that the dissolve noise starts the
 * same in every document. The fixture's layers and pixels are owned by the test object; TearDown
 * frees only the blend buffers.
 */
#include "psd/PsdComposite.h"

#include <gtest/gtest.h>

#include <vector>

#include "psd/PsdColor.h"
#include "psd/PsdFixtures.h"
#include "psd/PsdLayerInfo.h"
#include "psd/PsdLoad.h"
#include "psd/PsdStatus.h"

namespace {

// Row-major index: width pixels per row.
uint32_t At(const PsdDocument& doc, int x, int y) { return doc.compositeBuffer[y * doc.width + x]; }

// A 3 x 1 RGB document: an opaque background, a multiply layer over the
// two right pixels, a hidden black layer and an unused folder record.
class CompositeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    doc_.width = 3;
    doc_.height = 1;
    doc_.colorMode = PsdColorMode::Rgb;
    for (PsdDocumentLayer& l : layers_) PsdSetLayerDefaults(&l);
    Place(&layers_[0], 0, 3, PsdArgb(255, 200, 100, 50), &background_);
    // Layer 1 starts at x = 1 with width 2, so it covers x 1..2 and leaves x 0 as background only.
    Place(&layers_[1], 1, 2, PsdArgb(255, 100, 100, 100), &top_);
    layers_[1].blendMode = PsdBlendMode::Multiply;
    Place(&layers_[2], 0, 3, 0xFF000000, &hidden_);
    layers_[2].visible = 0;
    // The folder record has no pixels and becomes a parent only in the folder test.
    layers_[3].kind = PsdLayerKind::Folder;
    doc_.layers = layers_;
    doc_.layerCount = 4;
  }
  void TearDown() override { PsdFreeBlendBuffers(&doc_); }

  // BlendOwnPixels takes the bounds from left and width; right and bottom are set to match them.
  static void Place(PsdDocumentLayer* l, int left, int width, uint32_t color, std::vector<uint32_t>* pixels) {
    pixels->assign(width, color);
    l->left = left;
    l->right = left + width;
    l->top = 0;
    l->bottom = 1;
    l->width = width;
    l->height = 1;
    l->argb = pixels->data();
  }

  PsdDocument doc_{};
  PsdDocumentLayer layers_[4]{};
  std::vector<uint32_t> background_, top_, hidden_;
};

// Multiply of (100, 100, 100) over (200, 100, 50) at w = 254.
const uint32_t kMultiplied = PsdArgb(255, 78, 39, 19);
const uint32_t kBackground = PsdArgb(255, 200, 100, 50);

TEST_F(CompositeFixture, LayersStackBottomUpSkippingHiddenOnes) {
  ASSERT_EQ(PsdBlendRect(&doc_, 0, 0, 3, 1), PsdStatus::Ok);
  EXPECT_EQ(At(doc_, 0, 0), kBackground);
  // Red of kMultiplied: w = 255 * 255 >> 8 = 254, and ((200 << 8) + 254 * ((200 * 100 >> 8) -
  // 200)) >> 8 = (51200 - 30988) >> 8 = 78. Green and blue give 39 and 19 the same way.
  EXPECT_EQ(At(doc_, 1, 0), kMultiplied);
  EXPECT_EQ(At(doc_, 2, 0), kMultiplied);
}

TEST_F(CompositeFixture, OnlyTheAskedRectangleIsRedrawn) {
  ASSERT_EQ(PsdBlendRect(&doc_, 0, 0, 3, 1), PsdStatus::Ok);
  layers_[1].visible = 0;
  // After layer 1 is hidden, only x = 2 is redrawn, so x = 1 keeps the multiply result from the
  // first call.
  ASSERT_EQ(PsdBlendRect(&doc_, 2, 0, 5, 5), PsdStatus::Ok);  // clipped to the document
  EXPECT_EQ(At(doc_, 1, 0), kMultiplied);
  EXPECT_EQ(At(doc_, 2, 0), kBackground);

  const std::vector<uint32_t> before(doc_.compositeBuffer, doc_.compositeBuffer + 3);
  // x = 3 lies past the right edge, -5 + 5 gives a right edge of 0, and width 0 is empty; none of
  // these touch the buffer.
  EXPECT_EQ(PsdBlendRect(&doc_, 3, 0, 1, 1), PsdStatus::EmptyRect);
  EXPECT_EQ(PsdBlendRect(&doc_, -5, 0, 5, 1), PsdStatus::EmptyRect);
  EXPECT_EQ(PsdBlendRect(&doc_, 0, 0, 0, 1), PsdStatus::EmptyRect);
  EXPECT_EQ(std::vector<uint32_t>(doc_.compositeBuffer, doc_.compositeBuffer + 3), before);
  EXPECT_EQ(PsdBlendRect(nullptr, 0, 0, 1, 1), PsdStatus::NullDocument);
}

TEST_F(CompositeFixture, AFreshBufferIsTransparentWhiteOutsideTheRectangle) {
  ASSERT_EQ(PsdBlendRect(&doc_, 1, 0, 1, 1), PsdStatus::Ok);
  // Only x = 1 was blended, so its neighbours keep the fresh buffer's transparent white.
  EXPECT_EQ(At(doc_, 0, 0), 0x00FFFFFFu);
  EXPECT_EQ(At(doc_, 1, 0), kMultiplied);
  EXPECT_EQ(At(doc_, 2, 0), 0x00FFFFFFu);
}

TEST_F(CompositeFixture, FolderModeAndVisibilityApplyToTheirLayers) {
  layers_[1].blendMode = PsdBlendMode::Normal;
  layers_[1].parent = &layers_[3];
  // The folder's Multiply applies over the layer's own Normal mode, producing the same pixel as
  // the multiply layer.
  layers_[3].sectionBlendMode = PsdBlendMode::Multiply;
  ASSERT_EQ(PsdBlendRect(&doc_, 0, 0, 3, 1), PsdStatus::Ok);
  EXPECT_EQ(At(doc_, 1, 0), kMultiplied);

  // Pass through: the layer's own normal mode at full weight.
  layers_[3].sectionBlendMode = PsdBlendMode::PassThrough;
  ASSERT_EQ(PsdBlendRect(&doc_, 0, 0, 3, 1), PsdStatus::Ok);
  EXPECT_EQ(At(doc_, 1, 0), PsdArgb(255, 100, 100, 100));

  // A hidden parent hides its child even though the child itself is visible.
  layers_[3].visible = 0;
  ASSERT_EQ(PsdBlendRect(&doc_, 0, 0, 3, 1), PsdStatus::Ok);
  EXPECT_EQ(At(doc_, 1, 0), kBackground);
}

TEST_F(CompositeFixture, MaskWithEmptyDefaultOutsideTheRectangleHidesTheLayer) {
  uint8_t plane[1] = {255};
  PsdDocumentLayer::Mask& m = layers_[1].mask;
  m.disabled = 0;
  m.defaultColor = 0;
  m.plane = plane;
  m.left = 1;
  m.right = 2;
  m.top = 0;
  m.bottom = 1;
  m.width = m.height = 1;
  // The mask's rectangle covers x = 1 only, so blending x = 2 clips to nothing and the layer is
  // skipped there.
  ASSERT_EQ(PsdBlendRect(&doc_, 2, 0, 1, 1), PsdStatus::Ok);
  EXPECT_EQ(At(doc_, 2, 0), kBackground);
  ASSERT_EQ(PsdBlendRect(&doc_, 0, 0, 3, 1), PsdStatus::Ok);
  EXPECT_EQ(At(doc_, 1, 0), kMultiplied);
  EXPECT_EQ(At(doc_, 2, 0), kBackground);
}

TEST(PsdDissolveNoise, EveryDocumentStartsWithTheSameBytes) {
  for (int width : {1, 5, 64}) {
    PsdDocument doc{};
    doc.width = width;
    doc.height = 5;
    ASSERT_EQ(PsdMakeDissolveNoise(&doc), PsdStatus::Ok);
    // The generator restarts at state 0 for each document, so these first bytes do not depend on
    // the width.
    const uint8_t expected[] = {38, 39, 246, 133, 151};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(doc.dissolveNoise[i], expected[i]) << width;
    PsdFreeBlendBuffers(&doc);
  }
  EXPECT_EQ(PsdMakeDissolveNoise(nullptr), PsdStatus::NullDocument);
}

// ag-psd's layered file (tests/fixtures/psd/make-agpsd.js): an opaque
// background that is also the stored merged image, a pass-through group with
// a hidden layer and a masked one over x 2..7, y 1..4, and a half-opaque
// multiply layer over x 3..6, y 0..4.
TEST(PsdCompositeFile, IndependentWritersLayersCompositeByTheirFormulas) {
  PsdDocument* doc = nullptr;
  ASSERT_EQ(PsdLoad(&doc, PsdFixture("ag-rgb8-rle-layers.psd").c_str(), nullptr, nullptr), PsdStatus::Ok);
  ASSERT_EQ(PsdBlendRect(doc, 0, 0, doc->width, doc->height), PsdStatus::Ok);
  // Where only the opaque background lies, the composite is the merged image
  // exactly.
  for (int y = 0; y < doc->height; ++y) {
    for (int x = 0; x < doc->width; ++x) {
      const bool covered = (x >= 2 && x < 8 && y >= 1 && y < 5) || (x >= 3 && x < 7 && y < 5);
      if (!covered) EXPECT_EQ(At(*doc, x, y), doc->mergedArgb[y * doc->width + x]) << x << "," << y;
    }
  }
  // (4, 0): the multiply layer alone over the background.
  const PsdDocumentLayer* top = nullptr;
  for (int i = 0; i < doc->layerCount; ++i) {
    // The last multiply layer in array order is taken as the half-opaque one.
    if (doc->layers[i].blendMode == PsdBlendMode::Multiply) top = &doc->layers[i];
  }
  ASSERT_NE(top, nullptr);
  ASSERT_EQ(top->left, 3);
  // With the layer at left 3, argb[1] is its pixel at x = 4 of row 0, and mergedArgb[4] is the
  // background at (4, 0).
  const uint32_t s = top->argb[1];
  const uint32_t d = doc->mergedArgb[4];
  // Recomputes the weight and the multiply blend in integer fixed point, as traced for
  // kMultiplied.
  const int w = (top->opacity * (s >> 24)) >> 8;
  uint32_t expected = 0xFF000000u;
  for (int shift : {16, 8, 0}) {
    const int sc = (s >> shift) & 255, dc = (d >> shift) & 255;
    expected |= static_cast<uint32_t>(((dc << 8) + w * (((dc * sc) >> 8) - dc)) >> 8) << shift;
  }
  EXPECT_EQ(At(*doc, 4, 0), expected);
  PsdFree(doc);
}

}  // namespace
