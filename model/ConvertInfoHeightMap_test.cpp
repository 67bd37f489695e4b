#include <gtest/gtest.h>

#include <limits>

#include "model/ModelTestSupport.h"
#include "render/VlxVideoManagerSoftwareNullRender.h"

namespace {

using namespace model_test;

// A height-map layer whose second surface shows a 4 x 3 texture with the
// ramp red = 10 x + 60 y.
class HeightMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    layer = BuildTree(info, {{0}})[0];
    layer->SurfacesType = ConvertInfo::kSurfacesHeightMap;
    AddSurface(layer, AddImage(info, 4, 3));
    ConvertInfo::Sublayer* map = AddImage(info, 4, 3);
    texture = new TestTexture(4, 3);
    map->Texture = texture;
    for (std::uint32_t y = 0; y < 3; ++y) {
      for (std::uint32_t x = 0; x < 4; ++x) texture->SetRed(x, y, static_cast<std::uint8_t>(Red(x, y)));
    }
    AddSurface(layer, map);
  }
  static float Red(float x, float y) { return 10.0f * x + 60.0f * y; }

  ConvertInfo info{nullptr, nullptr};
  ConvertInfo::Layer* layer = nullptr;
  TestTexture* texture = nullptr;
};

TEST_F(HeightMapTest, SamplesAtTexelsAreTheTexelsAndBetweenThemBilinear) {
  for (std::uint32_t y = 0; y < 3; ++y) {
    for (std::uint32_t x = 0; x < 4; ++x) {
      float value = -1.0f;
      ASSERT_EQ(info.SampleHeightMap(x / 4.0f, y / 3.0f, layer, &value), 1);
      EXPECT_NEAR(value, Red(x, y) / 255.0f, 1e-6) << x << ", " << y;
    }
  }
  float value = -1.0f;
  // A quarter of the way from texel (1, 1) to (2, 1) and half way down to
  // row 2: the ramp is linear, so the sample is the ramp there.
  ASSERT_EQ(info.SampleHeightMap(1.25f / 4.0f, 1.5f / 3.0f, layer, &value), 1);
  EXPECT_NEAR(value, Red(1.25f, 1.5f) / 255.0f, 1e-6);
  EXPECT_EQ(texture->locks, 0);
}

TEST_F(HeightMapTest, EdgesAndOutsidePoints) {
  float value = -1.0f;
  ASSERT_EQ(info.SampleHeightMap(1.0f, 1.0f, layer, &value), 1);
  EXPECT_NEAR(value, Red(3, 2) / 255.0f, 1e-6) << "the last texel";
  for (auto [u, v] : {std::pair{1.0001f, 0.5f}, std::pair{0.5f, -0.01f},
                      std::pair{std::numeric_limits<float>::quiet_NaN(), 0.5f}}) {
    value = -1.0f;
    EXPECT_EQ(info.SampleHeightMap(u, v, layer, &value), 0);
    EXPECT_EQ(value, -1.0f);
  }
  ConvertInfo::Layer* flat = BuildTree(info, {{1}})[0];
  EXPECT_EQ(info.SampleHeightMap(0.5f, 0.5f, flat, &value), 0) << "no second surface";
}

TEST_F(HeightMapTest, GridIsMadeOnceFromTheSamples) {
  VlxVideoManagerSoftwareNullRender video;
  EXPECT_EQ(layer->GetHeightMapTexture(&video, 1), nullptr);
  _VlxVertexBuffer* grid = layer->GetHeightMapTexture(&video, 3);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(layer->GetHeightMapTexture(&video, 3), grid);
  EXPECT_EQ(texture->locks, 0);
  void* data = nullptr;
  ASSERT_EQ(grid->Lock(0, 0, &data), 0);
  const float* heights = static_cast<const float*>(data);
  // Row i, column j samples x = j / 2 x 4, y = i / 2 x 3; x = 4 is the last
  // column.
  const float xs[] = {0.0f, 2.0f, 3.0f};
  const float ys[] = {0.0f, 1.5f, 2.0f};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(heights[i * 3 + j], Red(xs[j], ys[i]) / 255.0f, 1e-6) << i << j;
  }
  grid->Unlock();
  layer->ReleaseHeightMapTexture();
  EXPECT_EQ(layer->HeightMapTexture, nullptr);
}

}  // namespace
