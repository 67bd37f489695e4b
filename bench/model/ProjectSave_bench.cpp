// Saving a project with about 100 MB of pixels: a whole new file (every
// block enciphered from memory) against a save in place that copies the
// blocks the file already holds; loading it back; and loading projects of
// many empty groups and layers, whose time grows with their number.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

#include "appframe/TextureCache.h"
#include "model/ConvertInfo.h"
#include "model/ConvertInfoImageFile.h"
#include "model/ConvertInfoLayer.h"
#include "model/ConvertInfoLayerGroup.h"
#include "model/ConvertInfoSurface.h"
#include "model/ProjectFileHost.h"
#include "model/ProjectLoad.h"
#include "model/ProjectSave.h"

namespace {

// A host with no lenses database that prints messages to stderr and keeps the version a load
// reports, returning it on request.
class BenchHost : public ProjectFileHost {
 public:
  void ShowMessage(const char*, const char* text) override { std::fprintf(stderr, "%s\n", text); }
  int GetIcmMode() override { return 0; }
  void SetIcmMode(int) override {}
  int GetLoadedVersion() override { return version; }
  void SetLoadedVersion(int v) override { version = v; }
  const LensesDatabase* GetLensesDatabase() override { return nullptr; }
  int version = 0;
};

// Six surfaces of 2048 x 2048 RGBA pixels: 96 MiB.
std::unique_ptr<ConvertInfo> MakeLargeProject() {
  // Each list is appended after the node its head pointer holds. The result is one group with one
  // layer, whose six surfaces each point at the sublayer of their own image file.
  auto m = std::make_unique<ConvertInfo>(nullptr, nullptr);
  auto* group = new ConvertInfo::LayerGroup();
  m->LayerGroups->Next = group;
  auto* layer = new ConvertInfo::Layer();
  group->Layers->Next = layer;
  ConvertInfo::Surface* tail = layer->Surfaces;
  for (int i = 0; i < 6; ++i) {
    auto image = std::make_unique<ConvertInfo::ImageFile>();
    auto sub = std::make_unique<ConvertInfo::Sublayer>();
    sub->Width = sub->Height = 2048;
    sub->Pixels = std::make_unique<TextureCache>(nullptr, "bench", 2048, 2048, 4096, 4096, 0, TextureCache::kRgba);
    sub->Pixels->Allocate(1);
    BYTE* p = sub->Pixels->GetPixels();
    // Every byte is b * 31 + i truncated to 8 bits, so the six surfaces hold different bytes.
    for (std::uint64_t b = 0; b < sub->Pixels->GetPixelBytes(); ++b) p[b] = static_cast<BYTE>(b * 31 + i);
    // The sublayer's pointer is kept before the image moves into the project, so the surface can
    // still point at it after the move.
    ConvertInfo::Sublayer* kept = image->AppendSublayer(std::move(sub));
    m->InsertImageFile(std::move(image));
    tail->Next = new ConvertInfo::Surface();
    tail = tail->Next;
    tail->Image = kept;
  }
  return m;
}

std::string BenchPath() {
  const char* dir = std::getenv("TMPDIR");
  // The process id keeps parallel runs from sharing a file. The benchmarks of one run reuse this
  // path, and each removes it when done.
  return std::string(dir && *dir ? dir : "/tmp") + "/orvalen-bench-" + std::to_string(::getpid()) + ".ovp";
}

void BM_SaveNewFile(benchmark::State& state) {
  auto m = MakeLargeProject();
  BenchHost host;
  const std::string path = BenchPath();
  for (auto _ : state)
    if (SaveProject(*m, host, path.c_str(), 1) != S_OK) state.SkipWithError("save failed");
  // The bytes counted are the 6 * 16,777,216 = 100,663,296 pixel bytes per save, not the file's
  // size.
  state.SetBytesProcessed(int64_t(state.iterations()) * 6 * 2048 * 2048 * 4);
  std::remove(path.c_str());
}
BENCHMARK(BM_SaveNewFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveInPlaceWithReuse(benchmark::State& state) {
  auto m = MakeLargeProject();
  BenchHost host;
  const std::string path = BenchPath();
  // A whole-file save outside the timed loop gives the in-place saves a file whose blocks they can
  // copy.
  if (SaveProject(*m, host, path.c_str(), 1) != S_OK) state.SkipWithError("first save failed");
  for (auto _ : state)
    if (SaveProject(*m, host, path.c_str(), 0) != S_OK) state.SkipWithError("save failed");
  state.SetBytesProcessed(int64_t(state.iterations()) * 6 * 2048 * 2048 * 4);
  std::remove(path.c_str());
}
BENCHMARK(BM_SaveInPlaceWithReuse)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadProject(benchmark::State& state) {
  auto m = MakeLargeProject();
  BenchHost host;
  const std::string path = BenchPath();
  if (SaveProject(*m, host, path.c_str(), 1) != S_OK) state.SkipWithError("save failed");
  for (auto _ : state) {
    // A fresh project is made per iteration, so its teardown is timed along with the load.
    ConvertInfo loaded(nullptr, nullptr);
    // A load succeeds on Result 1, unlike a save, which is checked against S_OK.
    if (LoadProject(loaded, host, path.c_str()).Result != 1) state.SkipWithError("load failed");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 6 * 2048 * 2048 * 4);
  std::remove(path.c_str());
}
BENCHMARK(BM_LoadProject)->Unit(benchmark::kMillisecond)->UseRealTime();

// `n` empty groups and a group of `n` empty layers.
std::unique_ptr<ConvertInfo> MakeManyGroupsAndLayers(int n) {
  auto m = std::make_unique<ConvertInfo>(nullptr, nullptr);
  ConvertInfo::LayerGroup* g = m->LayerGroups;
  // The loop runs n + 1 times, and g ends on the last group, which alone receives the layers. For
  // n = 3, four groups are added and the last holds three layers.
  for (int i = 0; i <= n; ++i) g = g->Next = new ConvertInfo::LayerGroup();
  ConvertInfo::Layer* l = g->Layers;
  for (int i = 0; i < n; ++i) l = l->Next = new ConvertInfo::Layer();
  return m;
}

void BM_LoadManyGroupsAndLayers(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto m = MakeManyGroupsAndLayers(n);
  BenchHost host;
  const std::string path = BenchPath();
  if (SaveProject(*m, host, path.c_str(), 1) != S_OK) state.SkipWithError("save failed");
  for (auto _ : state) {
    ConvertInfo loaded(nullptr, nullptr);
    if (LoadProject(loaded, host, path.c_str()).Result != 1) state.SkipWithError("load failed");
  }
  // Items are the n empty groups plus the n layers, so 25000 counts 50,000 items per load. The
  // group holding the layers is not counted.
  state.SetItemsProcessed(int64_t(state.iterations()) * 2 * n);
  std::remove(path.c_str());
}
// The second count is four times the first, so their times show how load time grows with the
// count.
BENCHMARK(BM_LoadManyGroupsAndLayers)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
