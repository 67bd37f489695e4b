// A real engine on llvmpipe for the tile, region and cache tests: the
// application double, an initialised NovarConvert, projects built from
// pictures made in memory, and a page rendered tile by tile into the
// job's pixels as a run does.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "convert/ConvertTestSupport.h"
#include "convert/NovarConvert.h"
#include "appframe/TextureCache.h"
#include "model/ConvertInfoImageFile.h"
#include "model/ConvertInfoLayer.h"
#include "model/ConvertInfoSurface.h"

namespace engine_test {

// B, G, R, A of picture pixel (x, y).
using PixelFunction = std::function<std::uint32_t(int x, int y)>;

inline std::uint32_t Argb(int r, int g, int b, int a = 255) {
  return std::uint32_t(a) << 24 | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
}

class EngineRig {
 public:
  EngineRig() {
    video = render_test::MakeVideo(16, 16);
    if (!video) return;
    app = std::make_unique<TestConvertApplication>(video);
    engine = std::make_unique<NovarConvert>(video, app.get());
    EXPECT_EQ(engine->Init(), 0);
    EXPECT_TRUE(engine->IsReady());
  }
  ~EngineRig() {
    FinishJob();
    engine.reset();
    app.reset();
    if (video) {
      video->Shutdown();
      video->Release();
    }
  }
  EngineRig(const EngineRig&) = delete;
  EngineRig& operator=(const EngineRig&) = delete;

  ConvertInfo& Info() { return app->model.info; }

  // A picture of w x h pixels whose pixels `colour` gives (ARGB).
  ConvertInfo::Sublayer* AddPicture(int w, int h, const PixelFunction& colour) {
    ConvertInfo::Sublayer* image = model_test::AddImage(Info(), w, h);
    image->Pixels = std::make_unique<TextureCache>(video, "", w, h, 0, 0, FALSE, TextureCache::kRgba);
    EXPECT_EQ(image->Pixels->Allocate(TRUE), 0);
    // The pixels follow an 18-byte header: not aligned for 32-bit stores.
    std::uint8_t* p = image->Pixels->GetPixels();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const std::uint32_t c = colour(x, y);
        std::memcpy(p + (std::size_t(y) * w + x) * 4, &c, 4);
      }
    return image;
  }

  // A layer centred at (cx, cy) of the photo, sx x sy of its size, at
  // `depth`, with one surface per picture filling it.
  ConvertInfo::Layer* AddLayer(const std::vector<ConvertInfo::Sublayer*>& pictures, float depth = 0.0f,
                               float cx = 0.5f, float cy = 0.5f, float sx = 1.0f, float sy = 1.0f) {
    if (!group) group = model_test::AddGroup(Info());
    ConvertInfo::Layer* layer = model_test::AddLayer(group, depth);
    layer->Position = {cx, cy, 0.0f};
    layer->Scale = {sx, sy, 0.0f};
    layer->PixelWidth = static_cast<std::uint32_t>(pictures.front()->Width);
    layer->PixelHeight = static_cast<std::uint32_t>(pictures.front()->Height);
    for (ConvertInfo::Sublayer* picture : pictures) {
      ConvertInfo::Surface* s = model_test::AddSurface(layer, picture);
      s->Position = {0.5f, 0.5f, 0.0f};
      s->Scale = {1.0f, 1.0f, 0.0f};
    }
    return layer;
  }

  // Lays the job out and makes its targets and textures as a run does.
  // Returns the first failure.
  HRESULT StartJob(int outputType) {
    app->gui.generationType = static_cast<std::uint32_t>(outputType);
    j = std::make_unique<TestJob>();
    j->format.AntialiasingEnable = static_cast<std::uint8_t>(app->antialiasing);
    HRESULT hr = engine->FillArrays(&j->job);
    if (FAILED(hr)) return hr;
    j->job.ColorMode = 1;
    j->job.PassKind = 2;
    engine->SetCurrentJob(&j->job);
    hr = engine->CreateProcessingVideoData();
    if (SUCCEEDED(hr)) hr = engine->CreateSystemTextures();
    if (SUCCEEDED(hr)) hr = engine->CreatePitchTestTexture(&j->job);
    pixels.assign(std::size_t(j->format.OutputWidth) * j->format.OutputHeight * 4, 0);
    j->job.Pixels = pixels.data();
    return hr;
  }
  void FinishJob() {
    if (!engine || !j) return;
    engine->ReleaseCachedSurfaces();
    engine->ReleaseProcessingVideoData();
    engine->ReleaseSystemTextures();
    engine->SetCurrentJob(nullptr);
    j.reset();
  }
  std::uint32_t TileCount() const { return j->format.OutputType == 0 ? NovarConvertJob::kLensPrintTiles : 1; }
  // Renders and reads back the tiles for which `want` holds (all by
  // default). Returns the first failure.
  HRESULT RenderTiles(const std::function<bool(const NovarConvertJob::Tile&)>& want = nullptr) {
    for (std::uint32_t i = 0; i < TileCount(); ++i) {
      if (want && !want(j->tiles[i])) continue;
      HRESULT hr = engine->RenderTile(&j->job, &j->tiles[i]);
      if (SUCCEEDED(hr)) hr = engine->ReadBackTile(&j->job, &j->tiles[i]);
      if (FAILED(hr)) return hr;
    }
    return 0;
  }
  // R, G, B of output pixel (x, y).
  const std::uint8_t* Pixel(int x, int y) const {
    return pixels.data() + (std::size_t(y) * j->format.OutputWidth + x) * 3;
  }
  // Writes the page as a binary PPM under $ORVALEN_PICTURES (nothing when
  // unset), to be looked at.
  void SavePicture(const std::string& name) const {
    const char* folder = std::getenv("ORVALEN_PICTURES");
    if (!folder || !j) return;
    const std::string path = std::string(folder) + "/" + name + ".ppm";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "P6\n%u %u\n255\n", j->format.OutputWidth, j->format.OutputHeight);
    std::fwrite(pixels.data(), 1, std::size_t(j->format.OutputWidth) * j->format.OutputHeight * 3, f);
    std::fclose(f);
  }

  VlxVideoManagerDirectGraphics* video = nullptr;
  std::unique_ptr<TestConvertApplication> app;
  std::unique_ptr<NovarConvert> engine;
  ConvertInfo::LayerGroup* group = nullptr;
  std::unique_ptr<TestJob> j;
  std::vector<std::uint8_t> pixels;
};

}  // namespace engine_test
