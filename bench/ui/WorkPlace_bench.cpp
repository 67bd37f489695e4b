// Frame cost of the work area: a 10-layer project in anaglyph mode drawn
// into a 1280 x 1024 back buffer on the device (llvmpipe when headless).
// Needs the enciphered effects the build puts beside the program.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchDevice.h"
#include "model/ConvertInfo.h"
#include "model/ConvertInfoHost.h"
#include "model/ConvertInfoImageFile.h"
#include "model/ConvertInfoLayer.h"
#include "model/ConvertInfoLayerGroup.h"
#include "model/ConvertInfoSurface.h"
#include "render/VlxVideoManagerDirectGraphics.h"
#include "ui/workarea/WorkPlace.h"
#include "ui/workarea/WorkPlaceHost.h"

namespace {

constexpr std::uint32_t kWidth = 1280, kHeight = 1024;

// Gives the WorkPlace a model, a unit quad and effects read from the enciphered assets; the other
// queries answer null, zero or nothing, so no GUI, history, printer or input reaches the frames
// drawn here.
class BenchHost : public WorkPlaceHost {
 public:
  explicit BenchHost(VlxBaseVideoManager* video) : video(video), info(nullptr, video) {
    // Four vertices of five floats each, a position x, y, z then a texture pair: corners (0,0),
    // (1,0), (0,1), (1,1) in that order, each with texture coordinates equal to its x and y.
    const float quad[20] = {0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 1, 1, 0, 1, 1};
    void* data = nullptr;
    video->CreateVertexBuffer(sizeof quad, &quadBuffer);
    quadBuffer->Lock(0, 0, &data);
    std::memcpy(data, quad, sizeof quad);
    quadBuffer->Unlock();
    // The offsets 0 and 12 follow the layout of quad: three floats (12 bytes) of position, then
    // the two texture floats, a 20-byte stride.
    const VlxVertexElement b[] = {{0, 0, D3DDECLTYPE_FLOAT3 + 1, 0, 0, 0},
                                  {0, 12, D3DDECLTYPE_FLOAT2 + 1, 0, D3DDECLUSAGE_TEXCOORD + 1, 0},
                                  VlxVertexElementEnd()};
    video->CreateVertexDeclaration(b, &quadDeclaration);
  }
  // The WorkPlace reaches these through GetQuadVertexBuffer and GetQuadDeclaration, so the host
  // must outlive it.
  ~BenchHost() override {
    quadBuffer->Release();
    quadDeclaration->Release();
  }
  ConvertInfo* GetConvertInfo() override { return &info; }
  // The effect is built from the asset file, and its HRESULT is passed back unchanged.
  HRESULT CreateEffect(const char* file, _VlxEffect** out, int) override {
    return bench::CreateAssetEffect(video, file, out);
  }
  _VlxVertexBuffer* GetQuadVertexBuffer() override { return quadBuffer; }
  _VlxVertexDeclaration* GetQuadDeclaration() override { return quadDeclaration; }
  _VlxVertexDeclaration* GetDepthMeshDeclaration() override { return nullptr; }
  _VlxEffect* GetTransparentBGEffect() override { return nullptr; }
  _VlxEffect* GetDepthMapEffect() override { return nullptr; }
  _VlxTexture* GetCheckerTexture() override { return nullptr; }
  _VlxTexture* GetWhiteTexture() override { return nullptr; }
  std::int32_t GetAnagliphType() override { return 0; }
  std::uint32_t GetDepthMeshGridSize() override { return 64; }
  HINSTANCE GetInstance() override { return reinterpret_cast<HINSTANCE>(1); }
  int IsFloatingMenu() override { return 0; }
  int IsShowTransparentBackground() override { return 0; }
  int IsFullscreen() override { return 0; }
  void ToggleFullscreen() override {}
  float GetFrameTime() override { return 0.02f; }
  int GetPrinterPage(std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*) override { return 0; }
  // The frames drawn here take no input.
  WorkPlaceGUI* GetWorkPlaceGUI() override { return nullptr; }
  History* GetHistory() override { return nullptr; }
  HWND GetMainWindow() override { return nullptr; }
  int IsAltPressed() override { return 0; }
  int IsCtrlPressed() override { return 0; }
  int IsShiftPressed() override { return 0; }
  int GetScaleShiftState() override { return 0; }
  // The lock is granted at once; the benchmark draws on one thread only.
  HRESULT EnterRenderLock() override { return 0; }
  HRESULT LeaveRenderLock() override { return 0; }
  int GetICMMode() override { return 0; }
  const char* GetTitle() override { return "Orvalen"; }
  NovarConvertApplication* GetConvertApplication() override { return nullptr; }
  HRESULT OnRenderProgress(float) override { return 0; }
  void AddPitchTestPrintType() override {}
  void RemovePitchTestPrintType() override {}
  int IsPrintTaskQueued(const char*) override { return 0; }
  std::string GetTempFolder() override { return {}; }
  VlxPrinter::Printer* GetCurrentPrinter() override { return nullptr; }
  // Clears the out pointer when given, so a caller never reads a stale image.
  ResultFile* GetSelectedResultFile(ResultFile::Image** image) override {
    if (image) *image = nullptr;
    return nullptr;
  }

  VlxBaseVideoManager* video;
  ConvertInfo info;
  _VlxVertexBuffer* quadBuffer = nullptr;
  _VlxVertexDeclaration* quadDeclaration = nullptr;
};

// Ten 512 x 512 layers at spread depths, each over a part of the photo.
void AddLayers(ConvertInfo& info, VlxBaseVideoManager* video) {
  // The new group is linked directly after the list head, and each layer is appended behind the
  // previous one through last, so the layers stay in order 0 to 9.
  auto* group = new ConvertInfo::LayerGroup();
  info.LayerGroups->Next = group;
  ConvertInfo::Layer* last = group->Layers;
  for (int i = 0; i < 10; ++i) {
    auto file = std::make_unique<ConvertInfo::ImageFile>();
    auto sub = std::make_unique<ConvertInfo::Sublayer>();
    sub->Width = sub->Height = 512;
    video->CreateTexture(512, 512, 1, VLX_FMT_A8R8G8B8, &sub->Texture, 0);
    VlxLockedRect lr{};
    sub->Texture->LockRect(0, &lr, nullptr);
    // Pitch is in bytes, so dividing by 4 gives the row stride in 32-bit pixels. Alpha is opaque,
    // red is (x ^ y) & 0xFF, green is i * 25 and blue is 0. For i = 3, x = 5, y = 3 this gives
    // 0xFF064B00.
    for (int y = 0; y < 512; ++y)
      for (int x = 0; x < 512; ++x)
        static_cast<std::uint32_t*>(lr.bits)[y * lr.pitch / 4 + x] =
            0xFF000000u | static_cast<std::uint32_t>((x ^ y) & 0xFF) << 16 | static_cast<std::uint32_t>(i * 25) << 8;
    sub->Texture->UnlockRect(0);
    // The model takes ownership of the file and of the sublayer and hands back raw pointers; the
    // surface below keeps image without owning it.
    ConvertInfo::ImageFile* added = info.InsertImageFile(std::move(file));
    ConvertInfo::Sublayer* image = added->AppendSublayer(std::move(sub));
    auto* layer = new ConvertInfo::Layer();
    auto* surface = new ConvertInfo::Surface();
    surface->Image = image;
    surface->Position = VlxVector3(0.5f, 0.5f, 0);
    surface->Scale = VlxVector3(1, 1, 0);
    layer->Surfaces->Next = surface;
    layer->PixelWidth = layer->PixelHeight = 512;
    // Layers step from (0.2, 0.3) for i = 0 to (0.74, 0.66) for i = 9. Depth runs from -40 to 32
    // in steps of 8, so layers lie both in front of and behind depth 0.
    layer->Position = VlxVector3(0.2f + 0.06f * i, 0.3f + 0.04f * i, 0);
    layer->Scale = VlxVector3(0.5f, 0.6f, 0);
    layer->Depth = static_cast<float>(i * 8 - 40);
    last->Next = layer;
    last = layer;
  }
}

void BM_WorkPlaceAnaglyphFrame(benchmark::State& state) {
  bench::Video device(kWidth, kHeight);
  VlxVideoManagerDirectGraphics* video = device.Get();
  if (!video) return state.SkipWithError("no device");
  {
    // Destruction runs in reverse order: wp goes before host, so the quad objects it took from
    // host still exist while it is torn down, and both go before the device.
    BenchHost host(video);
    AddLayers(host.info, video);
    WorkPlace wp(&host, video);
    // The panel state and the anaglyph mode are set before the untimed first frame, so that frame
    // already makes the targets the timed ones reuse.
    wp.SetImagesPanelOpen(1);
    wp.SetPreviewMode(WorkPlace::kModeAnaglyph);
    auto frame = [&] {
      video->BeginScene();
      video->Clear(VLX_CLEAR_TARGET | VLX_CLEAR_ZBUFFER, 0xFF404040, 1.0f, 0);
      wp.Render(0);
      video->EndScene();
      video->Present();
    };
    // The first frame compiles shaders and makes the preview targets: not
    // timed. CPU is the whole process's (the driver rasterises on threads
    // of its own).
    frame();
    // Each iteration is one whole frame, present included.
    for (auto _ : state) frame();
  }
}
// Wall time is reported, together with the CPU time of the whole process.
BENCHMARK(BM_WorkPlaceAnaglyphFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
