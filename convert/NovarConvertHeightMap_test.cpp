// Height-map layers on llvmpipe: the picture drawn as a mesh whose
// vertices move sideways with their height, per view.
#include <gtest/gtest.h>

#include <cmath>

#include "convert/EngineRigTestSupport.h"
#include "render/RenderTestSupport.h"

namespace {

using engine_test::Argb;
using engine_test::EngineRig;

constexpr int kSize = 600;

// White vertical lines every 20 pixels on black.
std::uint32_t Lines(int x, int) { return x % 20 == 10 ? Argb(255, 255, 255) : Argb(0, 0, 0); }
// Height grows down the picture: row y is at y / (kSize - 1).
std::uint32_t Ramp(int, int y) {
  const int h = y * 255 / (kSize - 1);
  return Argb(h, h, h);
}

class HeightMapTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig.engine);
    rig.Info().HorizontalPhoto = 1;
    rig.Info().LenseOrientation = 2;
    ASSERT_EQ(rig.Info().SetLenseSize(60), S_OK);
    layer = rig.AddLayer({rig.AddPicture(kSize, kSize, Lines), rig.AddPicture(kSize, kSize, Ramp)}, 0.0f, 0.5f, 0.5f,
                         0.5f, 0.8f);
    layer->SurfacesType = ConvertInfo::kSurfacesHeightMap;
    layer->HeightMapHeight = 3.0f;
    ASSERT_EQ(rig.StartJob(0), 0);
    item = &rig.j->items[0];
    ASSERT_EQ(item->Kind, NovarConvertJob::kKindHeightMap);
    ASSERT_GT(layer->WorkShiftX, 2.0f);
  }
  std::vector<std::uint32_t> Target() {
    IDirect3DSurface9* s = nullptr;
    rig.j->job.HeightMapTarget->GetSurfaceLevel(0, &s);
    std::vector<std::uint32_t> px = render_test::ReadSurface(rig.video->GetDevice(), s);
    s->Release();
    return px;
  }
  // The centre of the first line at or after column `from` in a row.
  static double LineCentre(const std::vector<std::uint32_t>& px, int y, int from) {
    double sum = 0, weight = 0;
    for (int x = from; x < from + 20 && x < 512; ++x) {
      const double v = px[std::size_t(y) * 512 + x] >> 16 & 0xFF;
      sum += v * (x + 0.5);
      weight += v;
    }
    return weight > 0 ? sum / weight : -1;
  }
  EngineRig rig;
  ConvertInfo::Layer* layer = nullptr;
  NovarConvertJob::LayerItem* item = nullptr;
};

// The outer views move a pixel of height h by -/+ 0.5 x WorkShiftX x h
// (a lens print exchanges the signs): the first view to the left, the last
// to the right, more the higher the row. The cells are the largest the
// vertex array allows (255 pixels and their borders).
TEST_F(HeightMapTest, ARampMovesEachRowByItsHeight) {
  const int m = NovarConvert::GetHeightMapMargin(layer);
  const int side = 510 - 2 * m;
  const RECT rect = {40, 40, 40 + side, 40 + side};
  for (int view : {0, item->Views - 1, item->Views / 2}) {
    SCOPED_TRACE(testing::Message() << "view " << view << " of " << item->Views);
    ASSERT_EQ(rig.engine->RenderHeightMapRegion(&rig.j->job, item, rect, rig.j->job.HeightMapTarget.Get(),
                                                rig.j->job.HeightMapDepth.Get(), view, nullptr),
              0);
    const std::vector<std::uint32_t> px = Target();
    const double s = 0.5 - double(view) / (item->Views - 1);
    for (int y = 10; y < side - 10; y += 37) {
      const double h = double((rect.top + y) * 255 / (kSize - 1)) / 255.0;
      const double shift = -s * layer->WorkShiftX * h;
      // Picture line at column 50 (target 10) lands at 10.5 + shift.
      const double found = LineCentre(px, y, static_cast<int>(std::floor(10.5 + shift)) - 9);
      EXPECT_NEAR(found, 10.5 + shift, 1.0) << "row " << y;
    }
  }
}

// The vertex array holds the largest cell: (t + 2) x (u + 2) blocks, more
// than 0x480000 bytes at 255 x 255.
TEST(HeightMapVertices, SizedFromTheCell) {
  EXPECT_GE(NovarConvert::GetHeightMapVertexFloats(255, 255) * 4, 257u * 257u * 72u);
  EXPECT_GT(NovarConvert::GetHeightMapVertexFloats(255, 255) * 4, 0x480000u);
}

// Every view of a height-map layer is rendered once into the layer's
// caches, which hold the picture at (x + m, y + m); the caches go with the
// release.
TEST_F(HeightMapTest, CachesHoldEveryView) {
  ASSERT_EQ(rig.engine->RescaleHeightMapSurfaceToCacheFiles(&rig.j->job, item, 0), 0);
  ASSERT_EQ(layer->ScaledCaches.size(), std::size_t(item->Views));
  const int m = NovarConvert::GetHeightMapMargin(layer);
  EXPECT_EQ(layer->ScaledOriginX, m);
  TextureCache* middle = layer->ScaledCaches[std::size_t(item->Views / 2)].get();
  EXPECT_EQ(middle->GetWidth(), kSize + 2 * m);
  EXPECT_EQ(middle->GetHeight(), kSize + 2 * m);
  // The middle view barely moves: picture line 10 at cache column 10 + m
  // in a row near the top (low heights).
  std::uint8_t row[4 * 40];
  const RECT r = {m, m + 5, m + 40, m + 6};
  ASSERT_EQ(middle->ReadRect(r, row, 4 * 40, 2), 0);
  EXPECT_GT(row[4 * 10 + 2], 100);
  EXPECT_LT(row[4 * 3 + 2], 50);
  // The last view moves the bottom rows right by about half the shift.
  TextureCache* last = layer->ScaledCaches.back().get();
  const int y = kSize - 20;
  const double shift = 0.5 * layer->WorkShiftX * (double(y * 255 / (kSize - 1)) / 255.0);
  std::uint8_t bottom[4 * 60];
  const RECT b = {m, m + y, m + 60, m + y + 1};
  ASSERT_EQ(last->ReadRect(b, bottom, 4 * 60, 2), 0);
  int brightest = 0;
  for (int x = 0; x < 20; ++x)
    if (bottom[4 * x + 2] > bottom[4 * brightest + 2]) brightest = x;
  EXPECT_NEAR(brightest + 0.5, 10.5 + shift, 1.5);
  rig.engine->ReleaseCachedSurfaces();
  EXPECT_TRUE(layer->ScaledCaches.empty());
}

}  // namespace
