/*
 * Checks the layout rules declared in OutputLayouts.h against worked numbers: how the view count
 * comes from the items, layer view rounding and shift, surface order, wiggle frame order, the
 * resolution of each type, and the page layouts with their refusals. Each page test starts from a
 * fresh ConvertInfo built on null arguments and takes its defaults: a landscape photo and the
 * types' fixed pages. It then changes a field or calls a setter and reads the result through
 * GetOutputPageLayout. For the card, the setters and UpdateStereoscopeLayout have to run before
 * the layout is asked for.
 */
#include "convert/OutputLayouts.h"

#include <gtest/gtest.h>

#include <string>

#include "model/ConvertInfo.h"
#include "model/ConvertInfoLayer.h"

namespace {

// Zero-initialises the item so every field except kind and surface count is 0 and Layer is null,
// unless a test sets it afterwards.
NovarConvertJob::LayerItem Item(std::uint32_t kind, std::uint16_t surfaces) {
  NovarConvertJob::LayerItem item = {};
  item.Kind = kind;
  item.SurfaceCount = surfaces;
  return item;
}

// Exact comparison; `what` names the case in any failure message.
void ExpectRect(const OutputRect& r, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                const std::string& what) {
  EXPECT_EQ(r.x, x) << what;
  EXPECT_EQ(r.y, y) << what;
  EXPECT_EQ(r.width, w) << what;
  EXPECT_EQ(r.height, h) << what;
}

// Rectangles of a card worked out in mm by hand and turned into pixels at
// 300 dpi: each edge may land one pixel either way.
void ExpectNear(const OutputRect& r, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                const std::string& what) {
  // Checking the right and bottom edges rather than the width lets each edge be off by one on its
  // own, so the width may differ by up to two pixels.
  EXPECT_NEAR(r.x, x, 1) << what;
  EXPECT_NEAR(r.y, y, 1) << what;
  EXPECT_NEAR(r.x + r.width, x + w, 1) << what;
  EXPECT_NEAR(r.y + r.height, y + h, 1) << what;
}

}  // namespace

// In the cases, a views item counts its surfaces and every other kind counts the pixels per lens,
// whatever its surface count: views 4 against 10 pixels gives 10, views 12 gives 12, and replacing
// 3 with 8 pixels gives 8. With 0 pixels per lens, a views item of 3 still gives 3.
TEST(OutputViews, TheLargestItemViewsCountWithSurfacesForViewLayersAndLensPixelsForTheRest) {
  const struct {
    std::vector<NovarConvertJob::LayerItem> items;
    std::uint32_t pixelsPerLens;
    std::uint32_t n;
  } cases[] = {
      {{Item(NovarConvertJob::kKindViews, 4), Item(NovarConvertJob::kKindSingle, 1)}, 10, 10},
      {{Item(NovarConvertJob::kKindViews, 12), Item(NovarConvertJob::kKindSingle, 1)}, 10, 12},
      {{Item(NovarConvertJob::kKindReplacing, 3)}, 8, 8},
      {{Item(NovarConvertJob::kKindHeightMap, 2)}, 13, 13},
      {{Item(NovarConvertJob::kKindViews, 3)}, 0, 3},
      // An item without a kind (no known lens orientation) draws no view.
      {{Item(NovarConvertJob::kKindNone, 5)}, 10, 0},
      {{}, 10, 0},
  };
  for (const auto& c : cases) {
    // The array of kMaxItems is zeroed first, so any slot after the case's items is empty and adds
    // no views.
    NovarConvertJob::LayerItem items[NovarConvertJob::kMaxItems] = {};
    for (std::size_t i = 0; i < c.items.size(); ++i) items[i] = c.items[i];
    EXPECT_EQ(GetOutputViewCount(items, c.pixelsPerLens), c.n) << c.items.size() << " items, ppl " << c.pixelsPerLens;
  }
}

// With N 10 and V 4 the rule is view x 3 / 9: view 3 gives 1.0, view 4 gives 1.33, view 5 gives
// 1.67, which round to 1, 1 and 2. View 12, past N, gives 3, the last layer view, not 4. A layer
// of 1 view or a project of 1 view gives 0.
TEST(OutputViews, ALayerShowsTheNearestOfItsOwnViewsAndMovesByItsDepth) {
  const struct {
    std::uint32_t view, n, layerViews, expected;
  } views[] = {
      {0, 10, 4, 0}, {9, 10, 4, 3}, {3, 10, 4, 1}, {4, 10, 4, 1}, {5, 10, 4, 2},
      {1, 3, 2, 1},  // 0.5 rounds up
      {2, 5, 5, 2},  {7, 10, 10, 7}, {3, 4, 1, 0}, {0, 1, 6, 0}, {12, 10, 4, 3},
  };
  for (const auto& c : views)
    EXPECT_EQ(GetLayerView(c.view, c.n, c.layerViews), c.expected) << c.view << " of " << c.n << ", V " << c.layerViews;

  // 25.4 / 70 mm a lens; depth 10 lenses moves the first view 5 lenses
  // right and the last 5 lenses left.
  const float lens = 25.4f / 70.0f;
  // View 0 of 10 gives (0.5 - 0) x 10 = 5 lenses to the right, and view 9 gives (0.5 - 1) x 10 =
  // -5. For depth -4, view 3 of 4 gives (0.5 - 1) x -4 = 2 lenses.
  EXPECT_FLOAT_EQ(GetLayerViewShiftMm(10.0f, 70.0, 0, 10, ConvertInfo::kLenseStereo), 5.0f * lens);
  EXPECT_FLOAT_EQ(GetLayerViewShiftMm(10.0f, 70.0, 9, 10, ConvertInfo::kLenseStereo), -5.0f * lens);
  EXPECT_NEAR(GetLayerViewShiftMm(-4.0f, 70.0, 3, 4, ConvertInfo::kLenseStereo), 2.0f * lens, 1e-6);
  // No shift with the vario orientation, with a single view, or with a pitch of 0 lenses per inch.
  EXPECT_FLOAT_EQ(GetLayerViewShiftMm(10.0f, 70.0, 0, 10, ConvertInfo::kLenseVario), 0.0f);
  EXPECT_FLOAT_EQ(GetLayerViewShiftMm(10.0f, 70.0, 0, 1, ConvertInfo::kLenseStereo), 0.0f);
  EXPECT_FLOAT_EQ(GetLayerViewShiftMm(10.0f, 0.0, 0, 10, ConvertInfo::kLenseStereo), 0.0f);
}

// A mirrored item of 6 surfaces maps views 3, 4 and 5 to 2 x 3 - v - 1, which gives 2, 1 and 0. A
// single item gives 0 for any view.
TEST(OutputViews, ViewLayersShowTheirSurfacesInOrderAndAMirroredLayerRunsBack) {
  ConvertInfo::Layer plain, mirrored;
  mirrored.Mirror = 1;
  NovarConvertJob::LayerItem a = Item(NovarConvertJob::kKindViews, 4);
  a.Layer = &plain;
  NovarConvertJob::LayerItem b = Item(NovarConvertJob::kKindViews, 6);
  b.Layer = &mirrored;
  const std::uint32_t plainWant[] = {0, 1, 2, 3};
  const std::uint32_t mirrorWant[] = {0, 1, 2, 2, 1, 0};
  for (std::uint32_t v = 0; v < 4; ++v) EXPECT_EQ(GetViewSurfaceIndex(a, v), plainWant[v]) << v;
  for (std::uint32_t v = 0; v < 6; ++v) EXPECT_EQ(GetViewSurfaceIndex(b, v), mirrorWant[v]) << v;
  EXPECT_EQ(GetViewSurfaceIndex(Item(NovarConvertJob::kKindSingle, 1), 5), 0u);
}

// The frame count is 2N - 2: 6 for N 4, 2 for N 2 and 18 for N 10. N of 1 or 0 gives the single
// frame {0}.
TEST(OutputViews, TheWiggleRunsThroughTheViewsAndBackWithoutRepeatingTheEnds) {
  EXPECT_EQ(GetWiggleViews(4), (std::vector<std::uint32_t>{0, 1, 2, 3, 2, 1}));
  EXPECT_EQ(GetWiggleViews(2), (std::vector<std::uint32_t>{0, 1}));
  EXPECT_EQ(GetWiggleViews(3), (std::vector<std::uint32_t>{0, 1, 2, 1}));
  EXPECT_EQ(GetWiggleViews(1), (std::vector<std::uint32_t>{0}));
  EXPECT_EQ(GetWiggleViews(0), (std::vector<std::uint32_t>{0}));
  EXPECT_EQ(GetWiggleViews(10).size(), 18u);
}

// The pictures are checked against the 1771 x 1181 default landscape page.
TEST(OutputPageLayout, PairsFitTheEyesIntoTheHalvesOfTheTypesPage) {
  ConvertInfo model(nullptr, nullptr);
  const char* message = nullptr;
  OutputPageLayout layout;
  // Landscape: 1771 x 1181; halves of 885 and 886; 885 wide at 14:9 is
  // 568.9 high, centred 306 from the top.
  ASSERT_EQ(GetOutputPageLayout(model, ConvertInfo::kOutputViewDirect, &layout, &message), S_OK);
  EXPECT_EQ(layout.width, 1771u);
  EXPECT_EQ(layout.height, 1181u);
  EXPECT_EQ(layout.dpi, 300u);
  ASSERT_EQ(layout.pictureCount, 2u);
  // Both pictures are 885 x 569, so the right one at x 885 has the same size as the left even
  // though its half is 886 wide.
  ExpectRect(layout.picture[0], 0, 306, 885, 569, "direct left");
  ExpectRect(layout.picture[1], 885, 306, 885, 569, "direct right");
  EXPECT_EQ(layout.eyeOf[0], 0u);
  EXPECT_EQ(layout.eyeOf[1], 1u);

  // The cross pair keeps the rectangles of the direct pair and only swaps eyeOf, so picture 0 on
  // the left shows the right eye.
  ASSERT_EQ(GetOutputPageLayout(model, ConvertInfo::kOutputViewCross, &layout, &message), S_OK);
  ExpectRect(layout.picture[0], 0, 306, 885, 569, "cross left");
  EXPECT_EQ(layout.eyeOf[0], 1u);
  EXPECT_EQ(layout.eyeOf[1], 0u);

  // Portrait: 1181 x 1771; halves of 590 and 591; 590 wide at 9:14 is
  // 917.8 high.
  model.HorizontalPhoto = 0;
  // Portrait: 1771 - 918 = 853, and half of that is 426.5, which is taken as 426.
  ASSERT_EQ(GetOutputPageLayout(model, ConvertInfo::kOutputViewDirect, &layout, &message), S_OK);
  EXPECT_EQ(layout.width, 1181u);
  EXPECT_EQ(layout.height, 1771u);
  ExpectRect(layout.picture[0], 0, 426, 590, 918, "portrait left");
  ExpectRect(layout.picture[1], 590, 426, 590, 918, "portrait right");
}

TEST(OutputPageLayout, TheAnaglyphAndPagesOfTypesThreeToSixAreAt300DpiTheGifIsAScreenImage) {
  // Types 0 and 7 give 720, types 1 and 3 to 6 give 300, and type 2 (the GIF) gives 0.
  const std::uint32_t dpi[] = {720, 300, 0, 300, 300, 300, 300, 720};
  for (std::uint32_t type = 0; type < 8; ++type) EXPECT_EQ(GetOutputTypeDpi(type), dpi[type]) << type;
  // 1771 px at 300 dpi is the 150 mm the model gives for the page.
  ConvertInfo model(nullptr, nullptr);
  // 150 mm x 300 / 25.4 = 1771.65, which is cut to 1771. The model's millimetre side turned into
  // pixels here must equal the model's own pixel side.
  EXPECT_EQ(OutputPageMmToPixels(model.GetOutputWidth(3, 0)), model.GetOutputWidth(3, 1));
  EXPECT_EQ(OutputPageMmToPixels(model.GetOutputHeight(6, 0)), model.GetOutputHeight(6, 1));
}

TEST(OutputPageLayout, TheGifAndThePerspectivesShowOneViewOverTheWholePage) {
  ConvertInfo model(nullptr, nullptr);
  const char* message = nullptr;
  OutputPageLayout layout;
  // The GIF page is 150 x 100 with no dpi, and its one picture covers all of it.
  ASSERT_EQ(GetOutputPageLayout(model, ConvertInfo::kOutputGif, &layout, &message), S_OK);
  EXPECT_EQ(layout.width, 150u);
  EXPECT_EQ(layout.height, 100u);
  EXPECT_EQ(layout.dpi, 0u);
  ASSERT_EQ(layout.pictureCount, 1u);
  ExpectRect(layout.picture[0], 0, 0, 150, 100, "gif");
  model.HorizontalPhoto = 0;
  ASSERT_EQ(GetOutputPageLayout(model, ConvertInfo::kOutputPerspectives, &layout, &message), S_OK);
  EXPECT_EQ(layout.dpi, 300u);
  ExpectRect(layout.picture[0], 0, 0, 1181, 1771, "perspectives");
  // The anaglyph (type 1) is outside 2 to 6, so it is refused.
  EXPECT_EQ(GetOutputPageLayout(model, ConvertInfo::kOutputAnagliph, &layout, &message), E_INVALIDARG);
  EXPECT_STREQ(message, "message_error_output_type_not_supported");
}

TEST(OutputPageLayout, TheStereoscopeCardPutsThePicturesWhereTheModelsLayoutSays) {
  // Each case: the model's page, distance and orientation, the layout
  // derived by the model, and the rectangles worked out in mm by hand.
  const struct {
    const char* what;
    std::int32_t horizontal;
    std::uint32_t width, height, centres;
    // 123 x 300 / 25.4 = 1452.76 and 58 x 300 / 25.4 = 685.03, both cut down.
    std::uint32_t pageW, pageH;  // 123 mm = 1452.8 px, 58 mm = 685.0 px, both cut
    OutputRect left, right;
  } cases[] = {
      // 57 x 36.64 mm pictures at 10.68 mm; left from 3 to 60 mm, right
      // from 63 to 120 mm.
      {"landscape", 1, 123, 58, 60, 1452, 685, {35, 126, 674, 433}, {744, 126, 673, 433}},
      // 35.36 x 55 mm at 1.5 mm; left from 13.82 to 49.18 mm.
      {"portrait", 0, 123, 58, 60, 1452, 685, {163, 18, 418, 649}, {872, 18, 418, 649}},
      // 70 mm apart: 50 x 32.14 mm at 12.93 mm; left from 1.5 to 51.5 mm,
      // right from 71.5 to 121.5 mm.
      {"distance 70", 1, 123, 58, 70, 1452, 685, {18, 153, 590, 379}, {844, 153, 591, 379}},
  };
  for (const auto& c : cases) {
    ConvertInfo model(nullptr, nullptr);
    model.HorizontalPhoto = c.horizontal;
    // The model derives the pictures' size and top offset from the page and the centres distance
    // only when UpdateStereoscopeLayout is called after the setters.
    model.SetCustomOutputWidth(ConvertInfo::kOutputStereoscope, c.width, 0);
    model.SetCustomOutputHeight(ConvertInfo::kOutputStereoscope, c.height, 0);
    model.SetStereoscopeCentersDistance(c.centres);
    model.UpdateStereoscopeLayout(1);
    const char* message = nullptr;
    OutputPageLayout layout;
    ASSERT_EQ(GetOutputPageLayout(model, ConvertInfo::kOutputStereoscope, &layout, &message), S_OK) << c.what;
    EXPECT_EQ(layout.width, c.pageW) << c.what;
    EXPECT_EQ(layout.height, c.pageH) << c.what;
    EXPECT_EQ(layout.background, 0u) << c.what;
    // Landscape left: 3 mm is 35.4 px and 60 mm is 708.7 px. The centres sit at 31.5 and 91.5 mm,
    // which is 60 apart about the middle at 61.5 mm.
    ExpectNear(layout.picture[0], c.left.x, c.left.y, c.left.width, c.left.height, std::string(c.what) + " left");
    ExpectNear(layout.picture[1], c.right.x, c.right.y, c.right.width, c.right.height,
               std::string(c.what) + " right");
    // The clips are floor(W / 2) and the rest: 726 and 726 for a page width of 1452.
    ExpectRect(layout.clip[0], 0, 0, static_cast<std::int32_t>(c.pageW / 2), static_cast<std::int32_t>(c.pageH),
               std::string(c.what) + " left half");
    ExpectRect(layout.clip[1], static_cast<std::int32_t>(c.pageW / 2), 0,
               static_cast<std::int32_t>(c.pageW - c.pageW / 2), static_cast<std::int32_t>(c.pageH),
               std::string(c.what) + " right half");
  }
}

// 3000 mm is 35433 px, over 32767. Distance 120 equals 123 - 3, so it is not below it and is
// refused. Distance 3 passes the distance rule but leaves the pictures no positive width. A typed
// width of 61 mm over a distance of 60 mm would reach into the other half.
TEST(OutputPageLayout, ACardThatCannotBeLaidOutIsRefusedWithItsReason) {
  const struct {
    const char* what;
    std::uint32_t width, height, centres;
    float typedWidth;  // 0: the model's own layout
    const char* message;
  } cases[] = {
      {"no width", 0, 58, 60, 0, "message_error_stereoscope_page_size"},
      {"no height", 123, 0, 60, 0, "message_error_stereoscope_page_size"},
      {"wider than 32767 px", 3000, 58, 60, 0, "message_error_stereoscope_page_size"},
      {"distance at the page width less 3", 123, 58, 120, 0, "message_error_stereoscope_layout"},
      {"distance wider than the page", 123, 58, 200, 0, "message_error_stereoscope_layout"},
      {"distance below 3", 123, 58, 2, 0, "message_error_stereoscope_layout"},
      {"distance 3 leaves no width", 123, 58, 3, 0, "message_error_stereoscope_layout"},
      {"typed negative width", 123, 58, 60, -5.0f, "message_error_stereoscope_layout"},
      {"typed width over the distance", 123, 58, 60, 61.0f, "message_error_stereoscope_overlap"},
  };
  for (const auto& c : cases) {
    ConvertInfo model(nullptr, nullptr);
    // Writes the custom page sides directly, unlike the card test, which uses
    // SetCustomOutputWidth.
    model.CustomOutputWidth = c.width;
    model.CustomOutputHeight = c.height;
    model.SetStereoscopeCentersDistance(c.centres);
    model.UpdateStereoscopeLayout(1);
    // A typed width of 0 marks a case that keeps the model's own layout. Any other value is typed
    // and the layout is worked out again with argument 2.
    if (c.typedWidth != 0.0f) {
      model.SetStereoscopeImageWidth(c.typedWidth, 1);
      model.UpdateStereoscopeLayout(2);
    }
    const char* message = nullptr;
    OutputPageLayout layout;
    EXPECT_EQ(GetOutputPageLayout(model, ConvertInfo::kOutputStereoscope, &layout, &message), E_INVALIDARG)
        << c.what;
    EXPECT_STREQ(message, c.message) << c.what;
  }
  // A typed size that fits is taken as typed.
  ConvertInfo model(nullptr, nullptr);
  model.SetStereoscopeImageWidth(40.0f, 1);
  model.UpdateStereoscopeLayout(2);
  const char* message = nullptr;
  OutputPageLayout layout;
  ASSERT_EQ(GetOutputPageLayout(model, ConvertInfo::kOutputStereoscope, &layout, &message), S_OK);
  // 40 mm is 472.4 px; the layout may land one pixel either way.
  EXPECT_NEAR(layout.picture[0].width, OutputMmToPixels(40.0f), 1);
}
