// One whole lens print, 4251 x 2834 at 720 dpi from 4 layers of 12 views,
// with antialiasing on (argument 1) and off (0), rendered tile by tile on
// the device and read back into the page buffer; beside it the plain CPU
// reference computing the same page, and a memcpy of the page's bytes.
// The page cases report wall time and, as "process_cpu_s", the CPU of
// every thread of the process a page (the rasteriser runs on threads of
// its own); the engine's page also as "page_hash", a hash of its bytes
// that must not move when only the engine's speed changes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchDevice.h"
#include "bench/ProcessCpu.h"
#include "bench/convert/ReferencePage.h"
#include "convert/EngineReferenceTestSupport.h"
#include "convert/NovarConvert.h"
#include "convert/NovarConvertHost.h"
#include "appframe/TextureCache.h"
#include "model/ModelTestSupport.h"
#include "render/VlxVideoManagerDirectGraphics.h"

namespace {

constexpr int kLayers = 4, kViews = 12;

class BenchGUI : public NovarConvertGUI {
 public:
  std::uint32_t GetGenerationType() override { return 0; }
  void ShowMessage(const char*, const char*) override {}
  int GetPitchDecimals() override { return 1; }
};

class BenchApplication : public NovarConvertApplication {
 public:
  BenchApplication(VlxBaseVideoManager* video, int antialiasing) : m_video(video), m_antialiasing(antialiasing) {}
  int CreateEffect(const char* file, _VlxEffect** out, int) override {
    bench::CreateAssetEffect(m_video, file, out);
    return *out ? 1 : 0;
  }
  void GetMaxTextureSize(int, std::uint32_t* w, std::uint32_t* h) override { *w = *h = 2048; }
  const char* GetSettingsFile() override { return nullptr; }
  NovarConvertGUI* GetConvertGUI() override { return &gui; }
  ConvertInfo* GetConvertInfo() override { return &model.info; }
  int GetAntialiasingEnable() override { return m_antialiasing; }
  int GetICMMode() override { return 0; }
  int GetAnagliphType() override { return 0; }
  const char* GetTitle() override { return "Orvalen"; }
  VlxFont* GetFont() override { return nullptr; }

  ModelFixture model;
  BenchGUI gui;

 private:
  VlxBaseVideoManager* m_video;
  int m_antialiasing;
};

std::uint32_t Colour(int layer, int view) {
  return 0xFF000000u | std::uint32_t((layer * 60 + view * 17) % 256) << 16 | std::uint32_t((view * 21) % 256) << 8 |
         std::uint32_t((layer * 90) % 256);
}

// The project in the model, and the same in the reference: layers of 12
// views at growing depths and shrinking sizes, each view a picture of its
// own.
void BuildProject(VlxBaseVideoManager* video, ConvertInfo& info, engine_reference::Page* page) {
  info.HorizontalPhoto = 1;
  info.LenseOrientation = 2;
  info.SetLenseSize(60);
  ConvertInfo::LayerGroup* group = model_test::AddGroup(info);
  for (int l = 0; l < kLayers; ++l) {
    const float size = 1.0f - 0.2f * l;
    ConvertInfo::Layer* layer = model_test::AddLayer(group, float(l));
    layer->Position = {0.5f, 0.5f, 0.0f};
    layer->Scale = {size, size, 0.0f};
    layer->PixelWidth = 800;
    layer->PixelHeight = 515;
    engine_reference::Layer ref;
    ref.depth = l;
    ref.sx = ref.sy = size;
    for (int v = 0; v < kViews; ++v) {
      ConvertInfo::Sublayer* image = model_test::AddImage(info, 800, 515);
      image->Pixels = std::make_unique<TextureCache>(video, "", 800, 515, 0, 0, FALSE, TextureCache::kRgba);
      image->Pixels->Allocate(TRUE);
      const std::uint32_t c = Colour(l, v);
      for (std::size_t i = 0; i < std::size_t(800) * 515; ++i) std::memcpy(image->Pixels->GetPixels() + i * 4, &c, 4);
      ConvertInfo::Surface* s = model_test::AddSurface(layer, image);
      s->Position = {0.5f, 0.5f, 0.0f};
      s->Scale = {1.0f, 1.0f, 0.0f};
      ref.surfaces.push_back(c);
    }
    page->layers.push_back(ref);
  }
}

// FNV-1a of a page's bytes, 32 bits (a double holds it exactly).
std::uint32_t PageHash(const std::vector<std::uint8_t>& bytes) {
  std::uint32_t h = 2166136261u;
  for (std::uint8_t b : bytes) h = (h ^ b) * 16777619u;
  return h;
}

void EngineLensPrint(benchmark::State& state) {
  const int antialiasing = int(state.range(0));
  bench::Video device(16, 16);
  VlxVideoManagerDirectGraphics* video = device.Get();
  if (!video) return state.SkipWithError("no device");
  {
    BenchApplication app(video, antialiasing);
    engine_reference::Page page;
    BuildProject(video, app.model.info, &page);
    NovarConvert engine(video, &app);
    if (engine.Init() != 0 || !engine.IsReady()) state.SkipWithError("engine not ready");
    std::vector<std::uint8_t> last;  // the last page, hashed once the timing is over
    {
      bench::ProcessCpuCounter cpu(state);
      for (auto _ : state) {
        NovarConvertJob::OutputFormat format = {};
        format.AntialiasingEnable = antialiasing;
        NovarConvertJob::LayerItem items[NovarConvertJob::kMaxItems] = {};
        NovarConvertJob::Tile tiles[NovarConvertJob::kLensPrintTiles] = {};
        NovarConvertJob job;
        job.Format = &format;
        job.Items = items;
        job.Tiles = tiles;
        if (engine.FillArrays(&job) != 0) {
          state.SkipWithError("layout failed");
          break;
        }
        job.ColorMode = 1;
        job.PassKind = 2;
        std::vector<std::uint8_t> pixels(std::size_t(format.OutputWidth) * format.OutputHeight * 4);
        job.Pixels = pixels.data();
        engine.SetCurrentJob(&job);
        engine.CreateProcessingVideoData();
        engine.CreateSystemTextures();
        engine.CreatePitchTestTexture(&job);
        HRESULT hr = 0;
        for (auto& tile : tiles) {
          hr = engine.RenderTile(&job, &tile);
          if (SUCCEEDED(hr)) hr = engine.ReadBackTile(&job, &tile);
          if (FAILED(hr)) break;
        }
        engine.ReleaseProcessingVideoData();
        engine.ReleaseSystemTextures();
        engine.SetCurrentJob(nullptr);
        if (FAILED(hr)) state.SkipWithError("a tile failed");
        benchmark::DoNotOptimize(pixels.data());
        last.swap(pixels);
      }
    }
    state.counters["page_hash"] = double(PageHash(last));
  }
}

void ReferenceLensPrint(benchmark::State& state) {
  VlxVideoManagerDirectGraphics* video = nullptr;
  BenchApplication app(video, int(state.range(0)));
  engine_reference::Page page;
  BuildProject(video, app.model.info, &page);
  page.antialiasing = int(state.range(0));
  bench::TimeReferencePage(state, page);
}

void MemcpyPage(benchmark::State& state) {
  const std::size_t bytes = std::size_t(4251) * 2834 * 3;
  std::vector<std::uint8_t> from(bytes, 7), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
}

BENCHMARK(EngineLensPrint)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(ReferenceLensPrint)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(MemcpyPage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
