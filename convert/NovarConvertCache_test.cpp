// Scaled layer caches on llvmpipe: which surfaces get one, that tiles read
// from them render what the direct path renders, and that they are freed.
#include <gtest/gtest.h>

#include <cstdlib>

#include "convert/EngineRigTestSupport.h"
#include "convert/NovarConvertCallback.h"

namespace {

using engine_test::Argb;
using engine_test::EngineRig;

std::uint32_t PicturePattern(int x, int y) {
  return Argb((x * 3) % 256, (y * 5) % 256, ((x + y) * 2) % 256);
}

class CacheTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig.engine);
    rig.Info().HorizontalPhoto = 1;
    rig.Info().LenseOrientation = 2;
    ASSERT_EQ(rig.Info().SetLenseSize(60), S_OK);
  }
  ConvertInfo::Layer* AddReplacing(int surfaces) {
    std::vector<ConvertInfo::Sublayer*> pictures;
    for (int i = 0; i < surfaces; ++i) pictures.push_back(rig.AddPicture(96, 64, PicturePattern));
    ConvertInfo::Layer* layer = rig.AddLayer(pictures);
    layer->SurfacesType = ConvertInfo::kSurfacesReplacing;
    layer->Replace.Index = 0;
    for (ConvertInfo::Surface* s = layer->Surfaces->Next; s; s = s->Next) {
      s->CanvasPosition = {0.5f, 0.5f, 0.0f};
      s->CanvasSize = {1.0f, 1.0f, 0.0f};
    }
    return layer;
  }
  int CacheCount() {
    int n = 0;
    for (ConvertInfo::Layer* layer : rig.Info().GetAllLayers())
      for (ConvertInfo::Surface* s = layer->Surfaces->Next; s; s = s->Next) n += s->ScaledCache != nullptr;
    return n;
  }
  EngineRig rig;
};

// Single pictures and every surface of the replacing layers are cached
// (two replacing layers of three: six caches), layers of several views are
// not; the caches are named after the item and surface, sized to the
// scaled picture, and all freed at the end.
TEST_F(CacheTest, SinglePicturesAndReplacingLayersAreCached) {
  rig.AddLayer({rig.AddPicture(64, 40, PicturePattern), rig.AddPicture(64, 40, PicturePattern), rig.AddPicture(64, 40, PicturePattern),
                rig.AddPicture(64, 40, PicturePattern)});
  AddReplacing(3);
  AddReplacing(3);
  ConvertInfo::Layer* single = rig.AddLayer({rig.AddPicture(50, 50, PicturePattern)}, 0.0f, 0.5f, 0.5f, 0.3f, 0.3f);
  ASSERT_EQ(rig.StartJob(0), 0);
  ASSERT_EQ(rig.engine->PrepareScaledTexturesToCacheFiles(&rig.j->job), 0);
  EXPECT_EQ(CacheCount(), 7);
  const ConvertInfo::Surface* s = single->Surfaces->Next;
  ASSERT_TRUE(s->ScaledCache);
  EXPECT_EQ(s->ScaledCache->GetWidth(), s->ScaledPixelWidth);
  EXPECT_EQ(s->ScaledCache->GetHeight(), s->ScaledPixelHeight);
  EXPECT_NE(std::string(s->ScaledCache->GetName()).find("_cl03_l00"), std::string::npos) << s->ScaledCache->GetName();
  EXPECT_EQ(rig.engine->ReleaseCachedSurfaces(), 0);
  EXPECT_EQ(CacheCount(), 0);
}

// An abort asked for while the caches are made ends the preparation with
// E_ABORT; what was made is freed by the release.
TEST_F(CacheTest, AnAbortStopsThePreparation) {
  struct Abort : NovarConvertCallback {
    HRESULT OnConvertProgress(float) override { return 0; }
    int IsGenerationAborted() override { return 1; }
  } abort;
  rig.engine->AddCallback(&abort);
  AddReplacing(3);
  ASSERT_EQ(rig.StartJob(0), 0);
  EXPECT_EQ(rig.engine->PrepareScaledTexturesToCacheFiles(&rig.j->job), E_ABORT);
  EXPECT_EQ(CacheCount(), 1);
  rig.engine->ReleaseCachedSurfaces();
  EXPECT_EQ(CacheCount(), 0);
}

// Tiles of a turned single picture and a replacing layer render the same
// pixels from the caches as without them, within 1 per channel (the two
// paths cut the picture into different cells).
TEST_F(CacheTest, CachedTilesMatchTheDirectPath) {
  ConvertInfo::Layer* turned = rig.AddLayer({rig.AddPicture(300, 200, PicturePattern)}, 0.0f, 0.4f, 0.45f, 0.5f, 0.6f);
  turned->Rotation = 0.25f;
  AddReplacing(2);
  ASSERT_EQ(rig.StartJob(0), 0);
  const std::function<bool(const NovarConvertJob::Tile&)> some = [](const NovarConvertJob::Tile& t) {
    return (t.Column == 2 || t.Column == 3) && t.Row == 2;
  };
  ASSERT_EQ(rig.RenderTiles(some), 0);
  const std::vector<std::uint8_t> direct = rig.pixels;
  ASSERT_EQ(rig.engine->PrepareScaledTexturesToCacheFiles(&rig.j->job), 0);
  ASSERT_EQ(CacheCount(), 3);
  ASSERT_EQ(rig.RenderTiles(some), 0);
  rig.SavePicture("cached");
  int differing = 0, compared = 0;
  for (std::size_t i = 0; i < direct.size(); ++i) {
    if (direct[i] || rig.pixels[i]) ++compared;
    if (std::abs(int(direct[i]) - int(rig.pixels[i])) > 1 && ++differing <= 5)
      ADD_FAILURE() << "byte " << i << " (pixel " << i / 3 % 4251 << ", " << i / 3 / 4251 << "): direct "
                    << int(direct[i]) << ", cached " << int(rig.pixels[i]);
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(compared, 2 * 512 * 512);
}

}  // namespace
