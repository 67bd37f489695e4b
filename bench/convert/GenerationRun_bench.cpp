// One whole lens print (4251 x 2834 at 720 dpi, 60 lenses per inch) of a
// 4-layer project rendered on the device (llvmpipe when headless) and
// written as a TIFF, and the shares of its parts: rendering the 54 tiles,
// reading them back, and writing the file; beside them the plain CPU
// formula of the tests computing the same page. Wall times, with the CPU
// of every thread of the process a run as "process_cpu_s". Needs the
// enciphered effects the build puts beside the program.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchDevice.h"
#include "bench/ProcessCpu.h"
#include "bench/convert/ReferencePage.h"
#include "convert/EngineReferenceTestSupport.h"
#include "convert/NovarConvert.h"
#include "convert/NovarConvertHost.h"
#include "convert/ResultWriter.h"
#include "appframe/TextureCache.h"
#include "model/ConvertInfo.h"
#include "model/ConvertInfoImageFile.h"
#include "model/ConvertInfoLayer.h"
#include "model/ConvertInfoLayerGroup.h"
#include "model/ConvertInfoSurface.h"
#include "render/VlxVideoManagerDirectGraphics.h"

namespace {

class BenchGUI : public NovarConvertGUI {
 public:
  std::uint32_t GetGenerationType() override { return 0; }
  void ShowMessage(const char*, const char* text) override { std::fprintf(stderr, "message: %s\n", text); }
  int GetPitchDecimals() override { return 1; }
};

class BenchApp : public NovarConvertApplication {
 public:
  explicit BenchApp(VlxBaseVideoManager* video) : video(video), info(nullptr, video) {
    char folder[] = "/tmp/orvalen-bench-XXXXXX";
    temp = mkdtemp(folder) ? folder : "/tmp";
  }
  ~BenchApp() override { std::filesystem::remove_all(temp); }
  int CreateEffect(const char* file, _VlxEffect** out, int) override {
    bench::CreateAssetEffect(video, file, out);
    return *out ? 1 : 0;
  }
  void GetMaxTextureSize(int, std::uint32_t* w, std::uint32_t* h) override { *w = *h = 2048; }
  const char* GetSettingsFile() override { return nullptr; }
  NovarConvertGUI* GetConvertGUI() override { return &gui; }
  ConvertInfo* GetConvertInfo() override { return &info; }
  int GetAntialiasingEnable() override { return 1; }
  int GetICMMode() override { return 0; }
  int GetAnagliphType() override { return 0; }
  const char* GetTitle() override { return "Orvalen"; }
  VlxFont* GetFont() override { return nullptr; }
  const char* GetTempFolder() override { return temp.c_str(); }

  VlxBaseVideoManager* video;
  ConvertInfo info;
  BenchGUI gui;
  std::string temp;
};

constexpr int kSurfaces[4] = {12, 1, 1, 1};

// Layer l's gradient at picture pixel (x, y), view or surface s, as R, G, B.
void Gradient(int l, int s, int x, int y, BYTE rgb[3]) {
  rgb[0] = BYTE(x / 3);
  rgb[1] = BYTE(y / 2);
  rgb[2] = BYTE(40 * l + s);
}

// Four layers at different depths: a 12-view background, two single
// pictures and a replacing layer of one surface, each a 600 x 400 gradient.
void BuildProject(BenchApp& app) {
  ConvertInfo& info = app.info;
  info.SetLenseSize(60);
  info.LenseOrientation = ConvertInfo::kLenseStereo;
  auto* group = new ConvertInfo::LayerGroup();
  info.LayerGroups->Next = group;
  ConvertInfo::Layer* last = group->Layers;
  for (int l = 0; l < 4; ++l) {
    auto* layer = new ConvertInfo::Layer();
    layer->Depth = float(l * 3 - 4);
    layer->Position = {0.5f, 0.5f, 0};
    layer->Scale = {1.0f - 0.2f * float(l), 1.0f - 0.2f * float(l), 0};
    layer->PixelWidth = 600;
    layer->PixelHeight = 400;
    last->Next = layer;
    last = layer;
    ConvertInfo::Surface* lastSurface = layer->Surfaces;
    for (int s = 0; s < kSurfaces[l]; ++s) {
      auto file = std::make_unique<ConvertInfo::ImageFile>();
      file->Width = 600;
      file->Height = 400;
      auto sub = std::make_unique<ConvertInfo::Sublayer>();
      sub->Width = 600;
      sub->Height = 400;
      sub->Pixels = std::make_unique<TextureCache>(app.video, "", 600, 400, 2048, 2048, FALSE, TextureCache::kRgba);
      sub->Pixels->Allocate(TRUE);
      BYTE* p = sub->Pixels->GetPixels();
      for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 600; ++x, p += 4) {
          Gradient(l, s, x, y, p);
          p[3] = 255;
        }
      sub->Pixels->CreateTexture(&sub->Texture);
      ConvertInfo::Sublayer* held = info.InsertImageFile(std::move(file))->AppendSublayer(std::move(sub));
      auto* surface = new ConvertInfo::Surface();
      surface->Image = held;
      surface->Position = {0.5f, 0.5f, 0};
      surface->Scale = {1, 1, 0};
      lastSurface->Next = surface;
      lastSurface = surface;
    }
  }
}

struct Rig {
  Rig() {
    if (!video.Ok()) return;
    app = std::make_unique<BenchApp>(video.Get());
    BuildProject(*app);
    engine = std::make_unique<NovarConvert>(video.Get(), app.get());
    ok = engine->Init() == 0 && engine->IsReady();
  }
  // Declared first: the engine and the model go before the device.
  bench::Video video{16, 16};
  std::unique_ptr<BenchApp> app;
  std::unique_ptr<NovarConvert> engine;
  bool ok = false;
};

void BM_LensPrintToTiff(benchmark::State& state) {
  Rig rig;
  if (!rig.ok) return state.SkipWithError("no device or effects (are the assets built?)");
  bench::ProcessCpuCounter cpu(state);
  for (auto _ : state)
    if (rig.engine->ProcessNewVariant() != 0) return state.SkipWithError("the run failed");
}
BENCHMARK(BM_LensPrintToTiff)->Unit(benchmark::kMillisecond)->UseRealTime();

// The render and read-back shares: the run's own steps on a laid-out job.
void BM_Tiles(benchmark::State& state) {
  const bool render = state.range(0) != 0;
  Rig rig;
  if (!rig.ok) return state.SkipWithError("no device or effects (are the assets built?)");
  NovarConvertJob::OutputFormat format{};
  NovarConvertJob::LayerItem items[NovarConvertJob::kMaxItems] = {};
  std::vector<NovarConvertJob::Tile> tiles(NovarConvertJob::kLensPrintTiles);
  NovarConvertJob job;
  job.Format = &format;
  job.Items = items;
  job.Tiles = tiles.data();
  format.AntialiasingEnable = 1;
  NovarConvert& e = *rig.engine;
  if (e.FillArrays(&job) != 0) return state.SkipWithError("layout failed");
  e.SetCurrentJob(&job);
  std::vector<std::uint8_t> pixels(std::size_t(format.OutputWidth) * format.OutputHeight * 3);
  job.Pixels = pixels.data();
  job.ColorMode = 1;
  job.PassKind = 2;
  std::vector<ConvertInfo::ReplaceStruct*> counters;
  rig.app->info.InitReplaceCounters(counters);
  if (e.CreateProcessingVideoData() != 0 || e.CreateSystemTextures() != 0 || e.CreatePitchTestTexture(&job) != 0 ||
      e.PrepareScaledTexturesToCacheFiles(&job) != 0)
    return state.SkipWithError("set-up failed");
  bench::ProcessCpuCounter cpu(state);
  for (auto _ : state)
    for (NovarConvertJob::Tile& tile : tiles) {
      if (render) e.RenderTile(&job, &tile);
      e.ReadBackTile(&job, &tile);
    }
  e.ReleaseCachedSurfaces();
  e.ReleaseProcessingVideoData();
  e.ReleaseSystemTextures();
  e.SetCurrentJob(nullptr);
  state.SetLabel(render ? "render + read-back, 54 tiles" : "read-back only, 54 tiles");
}
BENCHMARK(BM_Tiles)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The write share: the finished image into a TIFF in bands of 512 rows.
void BM_WriteTiff(benchmark::State& state) {
  char folder[] = "/tmp/orvalen-bench-XXXXXX";
  const std::string dir = mkdtemp(folder) ? folder : "/tmp";
  const std::uint32_t w = 4251, h = 2834;
  std::vector<std::uint8_t> pixels(std::size_t(w) * h * 3, 0x5A);
  for (auto _ : state) {
    ResultWriter writer(ResultWriter::kTiff, (dir + "/print.tif").c_str(), w, h, 512, 720, 720, 1, "bench",
                        ResultWriter::kColourRGB);
    writer.Create();
    for (std::uint32_t top = 0; top < h; top += 512)
      writer.WriteRows(pixels.data() + std::size_t(top) * w * 3, int(w * 3), 0, int(top), int(w),
                       int(top + 512 < h ? top + 512 : h));
    if (!writer.Finish()) return state.SkipWithError("write failed");
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_WriteTiff)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same page from the plain CPU formula of the tests: every output
// pixel worked out from the layers' placement, depth and views, the
// gradients sampled where each view's slice of the lens lies.
void BM_ReferencePage(benchmark::State& state) {
  engine_reference::Page page;
  for (int l = 0; l < 4; ++l) {
    engine_reference::Layer layer;
    layer.depth = l * 3 - 4;
    layer.sx = layer.sy = 1.0 - 0.2 * l;
    layer.surfaces.assign(std::size_t(kSurfaces[l]), 0xFF000000u);
    layer.picture = [l](double u, double v) {
      BYTE rgb[3];
      Gradient(l, 0, std::clamp(int(u * 600), 0, 599), std::clamp(int(v * 400), 0, 399), rgb);
      return engine_reference::Colour{double(rgb[0]), double(rgb[1]), double(rgb[2]), 1.0};
    };
    page.layers.push_back(layer);
  }
  bench::TimeReferencePage(state, page);
}
BENCHMARK(BM_ReferencePage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
