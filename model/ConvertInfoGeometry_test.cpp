#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <numbers>

#include "model/HistoryElementNumber.h"
#include "model/ModelTestSupport.h"

namespace {

using namespace model_test;

constexpr float kPi = std::numbers::pi_v<float>;

void ExpectVector(const VlxVector3& v, float x, float y, float z = 0.0f) {
  EXPECT_NEAR(v.x, x, 1e-5);
  EXPECT_NEAR(v.y, y, 1e-5);
  EXPECT_NEAR(v.z, z, 1e-5);
}

ConvertInfo::Surface* Place(ConvertInfo::Layer* layer, ConvertInfo::Sublayer* image, VlxVector3 position,
                            VlxVector3 scale, float rotation = 0.0f) {
  ConvertInfo::Surface* s = AddSurface(layer, image);
  s->Position = position;
  s->Scale = scale;
  s->Rotation = rotation;
  return s;
}

TEST(ConvertInfoGeometry, LayerBoundsAreWhatEverySurfaceCovers) {
  ConvertInfo info(nullptr, nullptr);
  ConvertInfo::Sublayer* wide = AddImage(info, 200, 100);
  ConvertInfo::Sublayer* tall = AddImage(info, 50, 100);
  VlxVector3 centre;
  VlxVector3 size;

  ConvertInfo::Layer* plain = BuildTree(info, {{0}})[0];
  Place(plain, wide, {0.5f, 0.5f, 0.0f}, {1.0f, 1.0f, 0.0f});
  info.GetLayerBounds(plain, &centre, &size);
  ExpectVector(centre, 0.5f, 0.5f);
  ExpectVector(size, 1.0f, 1.0f);

  // Turned a quarter: the largest 2:1 rectangle inside a 100 x 200 one is
  // 100 x 50, half the image each way.
  ConvertInfo::Layer* turned = BuildTree(info, {{0}})[0];
  Place(turned, wide, {0.5f, 0.5f, 0.0f}, {1.0f, 1.0f, 0.0f}, kPi / 2.0f);
  info.GetLayerBounds(turned, &centre, &size);
  ExpectVector(size, 0.5f, 0.5f);

  // Two shifted surfaces overlap on 0.1 .. 0.9.
  ConvertInfo::Layer* shifted = BuildTree(info, {{0}})[0];
  Place(shifted, wide, {0.4f, 0.5f, 0.0f}, {1.0f, 1.0f, 0.0f});
  Place(shifted, wide, {0.6f, 0.5f, 0.0f}, {1.0f, 1.0f, 0.0f});
  info.GetLayerBounds(shifted, &centre, &size);
  ExpectVector(centre, 0.5f, 0.5f);
  ExpectVector(size, 0.8f, 1.0f);

  // The second surface shows a 50 x 100 image but is measured as 200 x 100:
  // 200 x 50 turned a quarter holds 50 x 12.5, a quarter and an eighth.
  ConvertInfo::Layer* mixed = BuildTree(info, {{0}})[0];
  Place(mixed, wide, {0.5f, 0.5f, 0.0f}, {1.0f, 1.0f, 0.0f});
  Place(mixed, tall, {0.5f, 0.5f, 0.0f}, {1.0f, 0.5f, 0.0f}, -kPi / 2.0f);
  info.GetLayerBounds(mixed, &centre, &size);
  ExpectVector(size, 0.25f, 0.125f);

  ConvertInfo::Layer* empty = BuildTree(info, {{0}})[0];
  info.GetLayerBounds(empty, &centre, &size);
  ExpectVector(centre, 0.0f, 0.0f);
  EXPECT_TRUE(std::isinf(size.x));
  EXPECT_TRUE(std::isinf(size.y));
}

TEST(ConvertInfoGeometry, RotatedExtentIsTheBoundingBox) {
  struct {
    float angle;
    float x;
    float y;
  } cases[] = {
      {0.0f, 0.5f, 0.5f},
      // 70 x 45 mm turned a quarter: 45 x 70.
      {kPi / 2.0f, 45.0f / 140.0f, 70.0f / 90.0f},
      // Turned an eighth: (70 + 45) / sqrt(2) each way.
      {kPi / 4.0f, 115.0f / std::sqrt(2.0f) / 140.0f, 115.0f / std::sqrt(2.0f) / 90.0f},
      {-kPi / 4.0f, 115.0f / std::sqrt(2.0f) / 140.0f, 115.0f / std::sqrt(2.0f) / 90.0f},
  };
  for (const auto& c : cases) {
    VlxVector3 extent;
    ConvertInfo::GetRotatedExtent({0.5f, 0.5f, 0.0f}, 140.0f, 90.0f, c.angle, &extent);
    SCOPED_TRACE(c.angle);
    ExpectVector(extent, c.x, c.y);
  }
}

TEST(ConvertInfoGeometry, SelectionBoundsInTheFrameOfTheSelection) {
  ModelFixture f;
  std::vector<ConvertInfo::Layer*> layers = BuildTree(f.info, {{1, 1, 2}});
  layers[0]->Position = {0.25f, 0.5f, 0.0f};
  layers[0]->Scale = {0.2f, 0.2f, 0.0f};
  layers[1]->Position = {0.75f, 0.5f, 0.0f};
  layers[1]->Scale = {0.2f, 0.4f, 0.0f};
  VlxVector3 centre;
  VlxVector3 size;
  float angle = -1.0f;

  // Two layers in the given frame: 21..119 x 27..63 mm.
  std::vector<ConvertInfo::Layer*> pair{layers[0], layers[1]};
  EXPECT_NEAR(f.info.GetSelectionBounds(pair, &centre, &size, &angle, 0.0f), 0.7f, 1e-5);
  ExpectVector(centre, 0.5f, 0.5f);
  ExpectVector(size, 0.7f, 0.4f);
  EXPECT_EQ(angle, 0.0f);

  // One rotated layer is framed by its own rotation: its own size and place.
  layers[1]->Rotation = 0.3f;
  std::vector<ConvertInfo::Layer*> one{layers[1]};
  f.info.GetSelectionBounds(one, &centre, &size, &angle, 1.0f);
  ExpectVector(centre, 0.75f, 0.5f);
  ExpectVector(size, 0.2f, 0.4f);
  EXPECT_FLOAT_EQ(angle, 0.3f);

  // A replacing layer counts by its canvases; with a surface being edited,
  // by that one alone in the surface's frame.
  ConvertInfo::Layer* replacing = layers[2];
  replacing->SurfacesType = ConvertInfo::kSurfacesReplacing;
  std::vector<ConvertInfo::Surface*> canvases = ListOf(replacing->Surfaces);
  canvases[0]->CanvasPosition = {0.5f, 0.25f, 0.0f};
  canvases[0]->CanvasSize = {0.5f, 0.5f, 0.0f};
  canvases[1]->CanvasPosition = {0.5f, 0.75f, 0.0f};
  canvases[1]->CanvasSize = {0.25f, 0.5f, 0.0f};
  std::vector<ConvertInfo::Layer*> third{replacing};
  f.info.GetSelectionBounds(third, &centre, &size, &angle, 0.0f);
  ExpectVector(centre, 0.5f, 0.5f, 0.0f);
  ExpectVector(size, 0.5f, 1.0f);
  EXPECT_EQ(angle, 0.0f);
  canvases[1]->CanvasRotation = -0.5f;
  f.app.workPlace.selectedSurface = canvases[1];
  f.info.GetSelectionBounds(third, &centre, &size, &angle, 0.0f);
  ExpectVector(centre, 0.5f, 0.75f);
  ExpectVector(size, 0.25f, 0.5f);
  EXPECT_FLOAT_EQ(angle, -0.5f);
}

// A layer of zero size (or zero width or height, or a mirrored one) is
// framed as a point or a line, never with non-finite bounds, alone or with
// another layer, turned or not.
TEST(ConvertInfoGeometry, SelectionBoundsOfDegenerateLayersAreFinite) {
  ModelFixture f;
  std::vector<ConvertInfo::Layer*> layers = BuildTree(f.info, {{1, 1}});
  ConvertInfo::Layer* odd = layers[0];
  ConvertInfo::Layer* other = layers[1];
  odd->Position = {0.25f, 0.5f, 0.0f};
  other->Position = {0.75f, 0.5f, 0.0f};
  other->Scale = {0.2f, 0.2f, 0.0f};
  struct Case {
    const char* what;
    VlxVector3 scale;
    float rotation;
    float width, height;  // the lone layer's bounds, fractions of the photo
  };
  const Case cases[] = {
      {"zero size", {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f},
      {"zero size turned", {0.0f, 0.0f, 0.0f}, 0.7f, 0.0f, 0.0f},
      {"zero width", {0.0f, 0.3f, 0.0f}, 0.0f, 0.0f, 0.3f},
      {"zero height", {0.3f, 0.0f, 0.0f}, 0.0f, 0.3f, 0.0f},
      {"mirrored across", {-0.2f, 0.4f, 0.0f}, 0.0f, 0.2f, 0.4f},
      {"mirrored both ways, turned", {-0.2f, -0.4f, 0.0f}, 0.3f, 0.2f, 0.4f},
  };
  VlxVector3 centre, size;
  float angle = 0.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    odd->Scale = c.scale;
    odd->Rotation = c.rotation;
    std::vector<ConvertInfo::Layer*> alone{odd};
    f.info.GetSelectionBounds(alone, &centre, &size, &angle, 0.0f);
    ExpectVector(centre, 0.25f, 0.5f);
    ExpectVector(size, c.width, c.height);
    // Beside a normal layer, in the frame's own axes: 0.25 .. 0.85 across.
    std::vector<ConvertInfo::Layer*> both{odd, other};
    f.info.GetSelectionBounds(both, &centre, &size, &angle, 0.0f);
    EXPECT_TRUE(std::isfinite(centre.x) && std::isfinite(centre.y) && std::isfinite(size.x) && std::isfinite(size.y));
    EXPECT_NEAR(centre.x + size.x / 2, 0.85f, 1e-5);
    EXPECT_LE(centre.x - size.x / 2, 0.25f + 1e-5f);
    // The turned extent of the same size: finite, and nothing for nothing.
    VlxVector3 extent;
    ConvertInfo::GetRotatedExtent(c.scale, 140.0f, 90.0f, 0.4f, &extent);
    EXPECT_TRUE(std::isfinite(extent.x) && std::isfinite(extent.y));
    if (c.width == 0 && c.height == 0) ExpectVector(extent, 0.0f, 0.0f);
  }
}

TEST(ConvertInfoGeometry, FitLayerToPhotoPlacesTheImageAsInItsFile) {
  ModelFixture f;
  ConvertInfo::Sublayer* part = AddImage(f.info, 400, 200);
  part->Width = 100;
  part->Height = 50;
  part->OffsetX = 200;
  part->OffsetY = 100;
  ConvertInfo::Layer* layer = BuildTree(f.info, {{0}})[0];
  ConvertInfo::Surface* surface = AddSurface(layer, part);
  layer->Position = {0.1f, 0.2f, 0.0f};
  layer->Scale = {0.3f, 0.4f, 0.7f};
  layer->Rotation = 1.0f;
  static float scratch = 0.0f;
  f.history.AddElement(std::make_unique<HistoryElementNumber<float>>(&scratch, 0.0f, 0.0f, nullptr, 0), 0);
  f.info.FitLayerToPhoto(layer, surface);
  // 400 x 200 on 140 x 90: wider, so it covers the photo's height and
  // overhangs by (400 / 140) / (200 / 90) = 9 / 7 across.
  const float kx = 9.0f / 7.0f;
  ExpectVector(layer->Position, (0.625f - 0.5f) * kx + 0.5f, 0.625f);
  ExpectVector(layer->Scale, 0.25f * kx, 0.25f, 0.7f);
  EXPECT_EQ(layer->Rotation, 0.0f);
  EXPECT_EQ(f.history.GetGroup(0)->GetCount(), 3u);
  f.history.Undo();
  ExpectVector(layer->Position, 0.1f, 0.2f);
  ExpectVector(layer->Scale, 0.3f, 0.4f, 0.7f);

  // Without a surface the layer's own covered part stands for the file.
  ConvertInfo::Layer* whole = BuildTree(f.info, {{0}})[0];
  Place(whole, AddImage(f.info, 200, 100), {0.5f, 0.5f, 0.0f}, {1.0f, 1.0f, 0.0f});
  whole->PixelWidth = 200;
  whole->PixelHeight = 100;
  f.gui.recording = 0;
  f.info.FitLayerToPhoto(whole, nullptr);
  ExpectVector(whole->Position, 0.5f, 0.5f);
  ExpectVector(whole->Scale, kx, 1.0f);
}

TEST(ConvertInfoGeometry, ResetSurfacePlacementCentresTheImage) {
  ConvertInfo info(nullptr, nullptr);
  ConvertInfo::Layer* layer = BuildTree(info, {{0}})[0];
  layer->PixelWidth = 200;
  layer->PixelHeight = 100;
  ConvertInfo::Surface* s = Place(layer, AddImage(info, 50, 40), {0.1f, 0.1f, 0.0f}, {1.0f, 1.0f, 0.0f});
  info.ResetSurfacePlacement(s, nullptr);
  ExpectVector(s->Position, 0.5f, 0.5f);
  ExpectVector(s->Scale, 0.25f, 0.4f);
  ExpectVector(s->CanvasPosition, 0.5f, 0.5f);
  ExpectVector(s->CanvasSize, 0.25f, 0.4f);
}

TEST(ConvertInfoGeometry, RestoreAspectRatioIsAStepOfItsOwn) {
  ModelFixture f;
  f.gui.recording = 0;  // recorded whatever the GUI says
  ConvertInfo::Sublayer* wide = AddImage(f.info, 200, 100);
  ConvertInfo::Sublayer* square = AddImage(f.info, 100, 100);
  ConvertInfo::Layer* layer = BuildTree(f.info, {{0}})[0];
  layer->PixelWidth = 200;
  layer->PixelHeight = 100;
  layer->Scale = {0.5f, 0.5f, 0.0f};
  ConvertInfo::Surface* whole = Place(layer, wide, {0.5f, 0.5f, 0.0f}, {1.0f, 1.0f, 0.0f});
  ConvertInfo::Surface* inner = Place(layer, square, {0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.0f});
  (void)whole;

  // The layer shows 70 x 45 mm of a 2:1 image: widened to 90 x 45.
  f.info.RestoreAspectRatio(layer, nullptr);
  ExpectVector(layer->Scale, 90.0f / 140.0f, 0.5f);
  // The square image shows as 100 x 50 layer pixels: heightened.
  f.info.RestoreAspectRatio(nullptr, inner);
  ExpectVector(inner->Scale, 0.5f, 1.0f);
  EXPECT_EQ(f.history.GetCount(), 2u);
  f.history.Undo();
  f.history.Undo();
  ExpectVector(layer->Scale, 0.5f, 0.5f);
  ExpectVector(inner->Scale, 0.5f, 0.5f);

  // A replacing layer's surface keeps its image's shape on the photo.
  layer->SurfacesType = ConvertInfo::kSurfacesReplacing;
  whole->CanvasSize = {0.5f, 0.5f, 0.0f};
  f.info.RestoreAspectRatio(layer, whole);
  ExpectVector(whole->CanvasSize, 90.0f / 140.0f, 0.5f);
}

// With a zero pixel size, image side or scale there is no ratio: the scale
// stays exactly as it was (never NaN or infinite) and no step is recorded.
TEST(ConvertInfoGeometry, RestoreAspectRatioLeavesADegenerateScaleAlone) {
  struct Case {
    const char* name;
    int pixelWidth, pixelHeight;
    VlxVector3 layerScale, surfaceScale;
    bool ofSurface;
  } cases[] = {
      {"layer of zero pixel width", 0, 100, {0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, false},
      {"layer of zero pixel height", 200, 0, {0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, false},
      {"layer scaled to zero width", 200, 100, {0.0f, 0.5f, 0}, {0.5f, 0.5f, 0}, false},
      {"layer scaled to zero height", 200, 100, {0.5f, 0.0f, 0}, {0.5f, 0.5f, 0}, false},
      {"surface in a layer of zero pixel width", 0, 100, {0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, true},
      {"surface in a layer of zero pixel height", 200, 0, {0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, true},
      {"surface scaled to zero width", 200, 100, {0.5f, 0.5f, 0}, {0.0f, 0.5f, 0}, true},
      {"surface scaled to zero height", 200, 100, {0.5f, 0.5f, 0}, {0.5f, 0.0f, 0}, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ModelFixture f;
    f.gui.recording = 0;
    ConvertInfo::Sublayer* square = AddImage(f.info, 100, 100);
    ConvertInfo::Layer* layer = BuildTree(f.info, {{0}})[0];
    layer->PixelWidth = k.pixelWidth;
    layer->PixelHeight = k.pixelHeight;
    layer->Scale = k.layerScale;
    ConvertInfo::Surface* surface = Place(layer, square, {0.5f, 0.5f, 0.0f}, k.surfaceScale);
    if (k.ofSurface) {
      f.info.RestoreAspectRatio(nullptr, surface);
    } else {
      f.info.RestoreAspectRatio(layer, nullptr);
    }
    ExpectVector(layer->Scale, k.layerScale.x, k.layerScale.y);
    ExpectVector(surface->Scale, k.surfaceScale.x, k.surfaceScale.y);
    EXPECT_EQ(f.history.GetCount(), 0u);
  }
}

}  // namespace
