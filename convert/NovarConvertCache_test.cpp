// Scaled layer caches on llvmpipe: which surfaces get one, that tiles read
// from them render what the direct path renders, and that they are freed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "convert/EngineRigTestSupport.h"
#include "convert/NovarConvertCallback.h"
#include "convert/NovarConvertViews.h"
#include "framework/VlxStringTable.h"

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

// Everything the job's page shows of the project: every tile of a lens
// print or anaglyph, or the first and last of two views of a picture
// output.
std::vector<std::uint8_t> RenderedPage(EngineRig& rig) {
  const NovarConvertJob::OutputFormat& f = rig.j->format;
  if (f.OutputType <= 1) {
    std::fill(rig.pixels.begin(), rig.pixels.end(), 0);
    EXPECT_EQ(rig.RenderTiles(), 0);
    return rig.pixels;
  }
  NovarConvertViewSource views(rig.engine.get(), &rig.j->job);
  const std::size_t pitch = std::size_t(f.PrintableWidth) * 3;
  std::vector<std::uint8_t> page(2 * pitch * f.PrintableHeight);
  for (std::uint32_t view = 0; view < 2; ++view)
    EXPECT_EQ(views.RenderView(view, 2, f.PrintableWidth, f.PrintableHeight, page.data() + view * pitch * f.PrintableHeight,
                               pitch),
              0);
  return page;
}

// A layer far larger than the page, or reaching over its edge at a depth,
// is cached only where a tile of the output shows it in some view, and the
// tiles find there every pixel the direct path renders; a layer beside
// the page gets no cache.
TEST(ScaledCacheRegion, OnlyWhatThePageShowsIsCachedAndTilesFindAllOfIt) {
  struct Case {
    const char* name;
    std::uint32_t output;
    float cx, cy, side, depth;  // side in photo widths and heights
  } cases[] = {
      {"lens print, 12 photos large", ConvertInfo::kOutputLensPrint, 0.5f, 0.5f, 12, 3},
      {"anaglyph, 12 photos large", ConvertInfo::kOutputAnagliph, 0.5f, 0.5f, 12, 3},
      {"stereo pair, 12 photos large", ConvertInfo::kOutputViewDirect, 0.5f, 0.5f, 12, 3},
      {"lens print, over the left edge", ConvertInfo::kOutputLensPrint, 0.05f, 0.5f, 0.5f, -4},
      {"lens print, beside the page", ConvertInfo::kOutputLensPrint, 2.0f, 0.5f, 0.5f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineRig rig;
    ASSERT_TRUE(rig.engine);
    rig.Info().HorizontalPhoto = 1;
    ASSERT_EQ(rig.Info().SetLenseSize(60), S_OK);
    // Enlarged at most some 80 times in every output.
    ConvertInfo::Layer* layer =
        rig.AddLayer({rig.AddPicture(600, 400, PicturePattern)}, c.depth, c.cx, c.cy, c.side, c.side);
    ASSERT_EQ(rig.StartJob(static_cast<int>(c.output)), 0);
    const std::vector<std::uint8_t> direct = RenderedPage(rig);
    ASSERT_EQ(rig.engine->PrepareScaledTexturesToCacheFiles(&rig.j->job), 0);
    EXPECT_TRUE(rig.app->gui.messages.empty());
    const ConvertInfo::Surface* s = layer->Surfaces->Next;
    if (c.cx > 1.5f) {
      EXPECT_FALSE(s->ScaledCache);
      continue;
    }
    ASSERT_TRUE(s->ScaledCache);
    const TextureCache& cache = *s->ScaledCache;
    EXPECT_LT(cache.GetWidth(), s->ScaledPixelWidth);
    if (c.side > 1) EXPECT_LT(cache.GetHeight(), s->ScaledPixelHeight);
    EXPECT_LE(s->ScaledCacheLeft + cache.GetWidth(), s->ScaledPixelWidth);
    EXPECT_LE(s->ScaledCacheTop + cache.GetHeight(), s->ScaledPixelHeight);
    const std::vector<std::uint8_t> cached = RenderedPage(rig);
    rig.SavePicture(std::string("cache-region-") + std::to_string(&c - cases));
    ASSERT_EQ(direct.size(), cached.size());
    int differing = 0, shown = 0;
    for (std::size_t i = 0; i < direct.size(); ++i) {
      shown += direct[i] != 0;
      if (std::abs(int(direct[i]) - int(cached[i])) > 1 && ++differing <= 5)
        ADD_FAILURE() << "byte " << i << ": direct " << int(direct[i]) << ", cached " << int(cached[i]);
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(shown, 512 * 512) << "the layer shows on the page";
  }
}

// A cache the machine cannot give is named in the message the run shows,
// titled as an error, and the run ends with E_FAIL.
TEST_F(CacheTest, ACacheThatCannotBeHadIsNamedInAMessage) {
  VlxStringTable texts;
  ASSERT_TRUE(texts.Load((std::string(std::getenv("ORVALEN_BINARY_DIR")) + "/bin/Languages.lng").c_str()));
  ASSERT_TRUE(texts.SelectLanguage("English"));
  ConvertInfo::Layer* layer = rig.AddLayer({rig.AddPicture(64, 40, PicturePattern)});
  ASSERT_EQ(rig.StartJob(0), 0);
  // Some 16 TB, more than any machine holds.
  const RECT region = {0, 0, 2000000, 2000000};
  std::unique_ptr<TextureCache> cache;
  EXPECT_EQ(rig.engine->PrepareScaledSurface(&rig.j->job, &rig.j->job.Items[0], layer->Surfaces->Next, region,
                                             "/tmp/p0042_cl00_l00", &cache),
            E_FAIL);
  EXPECT_FALSE(cache);
  ASSERT_EQ(rig.app->gui.messages.size(), 1u);
  EXPECT_EQ(rig.app->gui.messages[0].first, "Error");
  EXPECT_EQ(rig.app->gui.messages[0].second, "Cannot create the file /tmp/p0042_cl00_l00 (code 8007000e)");
}

}  // namespace
