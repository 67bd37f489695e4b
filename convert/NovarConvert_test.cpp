// The engine object on a real device (llvmpipe): effects and formats,
// settings, callbacks, a job's resources with every creation failed in
// turn, and device loss and reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

#include "convert/ConvertTestSupport.h"
#include "convert/EngineDevice.h"
#include "convert/NovarConvert.h"
#include "convert/NovarConvertCallback.h"
#include "render/VlxRenderToTexture.h"
#include "tests/support/TempDir.h"

namespace {

// Each test gets a fresh 16 x 16 video manager and a test application built on it; the job's
// targets come at the job's sizes (512 and 1024 below), not the device's.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    video = render_test::MakeVideo(16, 16);
    ASSERT_NE(video, nullptr);
    app = std::make_unique<TestConvertApplication>(video);
  }
  void TearDown() override {
    // The application is built on the video manager, so it goes first, before the device is shut
    // down and released.
    app.reset();
    if (video) {
      video->Shutdown();
      video->Release();
    }
  }
  IDirect3DDevice9* Device() { return video->GetDevice(); }

  // A laid-out lens print of one picture layer, landscape, 70 lpi.
  void LayOut(TestJob& j, NovarConvert& engine, std::uint32_t type = 0) {
    ConvertInfo& info = app->model.info;
    // The layer is only added when the model has no group yet, so a second LayOut on the same
    // fixture reuses it. It is one 64 x 64 layer at the photo's centre, at half size, with one 64
    // x 64 surface filling it.
    if (!info.LayerGroups->Next) {
      ConvertInfo::Layer* layer = model_test::AddLayer(model_test::AddGroup(info));
      layer->Position = {0.5f, 0.5f, 0};
      layer->Scale = {0.5f, 0.5f, 0};
      layer->PixelWidth = 64;
      layer->PixelHeight = 64;
      ConvertInfo::Surface* s = model_test::AddSurface(layer, model_test::AddImage(info, 64, 64));
      s->Position = {0.5f, 0.5f, 0};
      s->Scale = {1, 1, 0};
    }
    // The generation type picks the job's kind; type 1 is the one SystemTexturesAndViewQuads
    // treats as an anaglyph.
    app->gui.generationType = type;
    ASSERT_EQ(engine.FillArrays(&j.job), 0);
  }
  // An initialised engine with j laid out as its current job and the job's
  // targets and system textures made (call under ASSERT_NO_FATAL_FAILURE).
  void StartJob(TestJob& j, NovarConvert& engine) {
    // Order matters: the job must be laid out and current before its targets can be made, and
    // CreateSystemTextures fails with E_FAIL without a current job.
    ASSERT_EQ(engine.Init(), 0);
    LayOut(j, engine);
    engine.SetCurrentJob(&j.job);
    ASSERT_EQ(engine.CreateProcessingVideoData(), 0);
    ASSERT_EQ(engine.CreateSystemTextures(), 0);
  }

  VlxVideoManagerDirectGraphics* video = nullptr;
  std::unique_ptr<TestConvertApplication> app;
};

TEST_F(EngineTest, InitLoadsEffectsFormatsAndLimits) {
  TempDir dir;
  const std::string ini = dir.File("Orvalen.ini");
  // The scaled limit is set and the prepared height-map limit is left empty, to check that an
  // empty value keeps the default.
  std::ofstream(ini) << "[Setup]\nScaledMemoryCacheLimit=700\nPreparedHeightMapMemoryCacheLimit=\n";
  app->settingsFile = ini;
  NovarConvert engine(video, app.get());
  // Before Init the default of 500 holds; the settings file is only read by Init.
  EXPECT_EQ(engine.GetScaledMemoryCacheLimit(), 500u);
  EXPECT_EQ(engine.IsReady(), 0);
  ASSERT_EQ(engine.Init(), 0);
  // Both effects are asked for, in this order.
  EXPECT_EQ(app->effectsAsked, (std::vector<std::string>{"Effects/Rotate.fx", "Effects/NovarStereo.fx"}));
  EXPECT_EQ(engine.IsReady(), 1);
  EXPECT_EQ(engine.GetScaledMemoryCacheLimit(), 700u);
  EXPECT_EQ(engine.GetPreparedHeightMapMemoryCacheLimit(), 500u) << "an empty value keeps 500";

  VlxVertexElement e[8];
  std::uint32_t count = 0;
  video->GetVertexDeclarationElements(engine.GetRotateDeclaration(), e, &count);
  // The rotate declaration has two elements, the second at byte 12, just after three position
  // floats.
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(e[1].offset, 12);
  EXPECT_EQ(e[1].type, 2);
  EXPECT_EQ(e[1].usage, 6);
  video->GetVertexDeclarationElements(engine.GetQuadDeclaration(), e, &count);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(e[0].type, 3);

  // Corner numbers ride in z.
  void* data = nullptr;
  // Four vertices of five floats each (80 bytes). The third float of each vertex holds the corner
  // number, 0 to 3.
  ASSERT_EQ(engine.GetRotateQuad()->Lock(0, 80, &data), 0);
  const float* v = static_cast<const float*>(data);
  const float want[20] = {0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 1, 2, 1, 1, 1, 0, 3, 1, 0};
  for (int i = 0; i < 20; ++i) EXPECT_EQ(v[i], want[i]) << i;
  engine.GetRotateQuad()->Unlock();

  // Release drops the effects, so the engine is no longer ready.
  EXPECT_EQ(engine.Release(), 0);
  EXPECT_EQ(engine.IsReady(), 0);
}

TEST_F(EngineTest, AMissingEffectLeavesTheEngineUnready) {
  app->missingEffect = "Effects/NovarStereo.fx";
  NovarConvert engine(video, app.get());
  // A missing effect does not fail Init, but it leaves the engine unready while the other effect
  // still loads.
  EXPECT_EQ(engine.Init(), 0);
  EXPECT_EQ(engine.GetStereoEffect(), nullptr);
  EXPECT_NE(engine.GetRotateEffect(), nullptr);
  EXPECT_EQ(engine.IsReady(), 0);
}

TEST_F(EngineTest, CallbacksInOrderAndTheFirstAbortWins) {
  struct Callback : NovarConvertCallback {
    Callback(std::vector<int>* log, int id, int abort) : log(log), id(id), abort(abort) {}
    HRESULT OnConvertProgress(float) override {
      log->push_back(id);
      return 0;
    }
    int IsGenerationAborted() override {
      log->push_back(-id);
      return abort;
    }
    std::vector<int>* log;
    int id, abort;
  };
  NovarConvert engine(video, app.get());
  // With no callbacks, progress goes nowhere and nothing aborts.
  EXPECT_EQ(engine.IsAborted(), 0) << "no callback never stops a run";
  engine.NotifyProgress(0.5f);
  std::vector<int> log;
  Callback a(&log, 1, 0), b(&log, 2, 7), c(&log, 3, 9);
  engine.AddCallback(&a);
  engine.AddCallback(&b);
  engine.AddCallback(&c);
  engine.NotifyProgress(0.5f);
  EXPECT_EQ(engine.IsAborted(), 7);
  // Progress reaches every callback in the order they were added. The abort poll stops at the
  // first nonzero answer (b's 7), so c is never asked.
  EXPECT_EQ(log, (std::vector<int>{1, 2, 3, -1, -2}));
}

TEST_F(EngineTest, ProcessingTargetsByJobKind) {
  NovarConvert engine(video, app.get());
  // Without a current job there is nothing to make and nothing to reset.
  EXPECT_EQ(engine.CreateProcessingVideoData(), 0) << "no current job: nothing to make";
  EXPECT_EQ(engine.OnResetDevice(), 0);

  // An absent texture reads as 0 x 0; every present one must be a default-pool render target.
  auto size = [](const ComPtr<IDirect3DTexture9>& t) {
    D3DSURFACE_DESC d{};
    if (!t) return std::pair<UINT, UINT>{0, 0};
    t->GetLevelDesc(0, &d);
    EXPECT_EQ(d.Pool, D3DPOOL_DEFAULT);
    EXPECT_EQ(d.Usage, DWORD{D3DUSAGE_RENDERTARGET});
    return std::pair<UINT, UINT>{d.Width, d.Height};
  };
  using P = std::pair<UINT, UINT>;
  TestJob j;
  LayOut(j, engine);
  engine.SetCurrentJob(&j.job);
  ASSERT_EQ(engine.CreateProcessingVideoData(), 0);
  EXPECT_EQ(size(j.job.TileTarget), (P{512, 512}));
  // Work targets are 1024 x 512 and the transposed ones are the same size turned, 512 x 1024.
  EXPECT_EQ(size(j.job.WorkTargetA), (P{1024, 512}));
  EXPECT_EQ(size(j.job.WorkTargetB), (P{1024, 512}));
  EXPECT_EQ(size(j.job.TransposedTargetA), (P{512, 1024}));
  EXPECT_EQ(size(j.job.TransposedTargetB), (P{512, 1024}));
  EXPECT_EQ(size(j.job.SourceTarget), (P{512, 512}));
  EXPECT_EQ(size(j.job.PreviewTarget), (P{512, 512}));
  EXPECT_FALSE(j.job.PrintTarget);
  // A height-map target and its depth surface are only made when some layer has height-map
  // surfaces.
  EXPECT_FALSE(j.job.HeightMapTarget) << "no height-map layer";
  EXPECT_FALSE(j.job.HeightMapDepth);
  engine.ReleaseProcessingVideoData();
  EXPECT_FALSE(j.job.TileTarget);

  // A height-map layer adds its target and depth surface.
  ConvertInfo::Layer* layer = app->model.info.LayerGroups->Next->Layers->Next;
  model_test::AddSurface(layer, model_test::AddImage(app->model.info, 64, 64));
  // Turning the same layer into a height-map layer adds a 512 x 512 target and a D16 depth
  // surface.
  layer->SurfacesType = ConvertInfo::kSurfacesHeightMap;
  ASSERT_EQ(engine.CreateProcessingVideoData(), 0);
  EXPECT_EQ(size(j.job.HeightMapTarget), (P{512, 512}));
  ASSERT_TRUE(j.job.HeightMapDepth);
  D3DSURFACE_DESC d{};
  j.job.HeightMapDepth->GetDesc(&d);
  EXPECT_EQ(d.Format, D3DFMT_D16);
  engine.ReleaseProcessingVideoData();

  // The print job: no work or height-map targets, but a print target.
  NovarConvertJob* print = engine.GetPrintJob();
  NovarConvert::FillOutputFormat(print->Format);
  // The print job's sizes are set by hand after FillOutputFormat, to the same 512 / 1024 used
  // above.
  print->Format->TileSize = print->Format->TransposedWidth = 512;
  print->Format->WorkSize = 1024;
  engine.SetCurrentJob(print);
  ASSERT_EQ(engine.CreateProcessingVideoData(), 0);
  // A print job gets a print target and a tile target but no work or height-map targets.
  EXPECT_FALSE(print->WorkTargetA);
  EXPECT_FALSE(print->WorkTargetB);
  EXPECT_FALSE(print->HeightMapTarget);
  EXPECT_EQ(size(print->PrintTarget), (P{512, 512}));
  EXPECT_EQ(size(print->TileTarget), (P{512, 512}));
  engine.ReleaseProcessingVideoData();
  engine.SetCurrentJob(nullptr);
}

TEST_F(EngineTest, SystemTexturesAndViewQuads) {
  NovarConvert engine(video, app.get());
  // System textures need a current job.
  EXPECT_EQ(engine.CreateSystemTextures(), E_FAIL) << "needs a current job";
  TestJob j;
  LayOut(j, engine, 1);
  engine.SetCurrentJob(&j.job);
  ASSERT_EQ(engine.CreateSystemTextures(), 0);
  D3DSURFACE_DESC d{};
  j.job.ReadBackTexture->GetLevelDesc(0, &d);
  // The read-back texture lies in system memory so render targets can be copied into it; the
  // staging texture is managed.
  EXPECT_EQ(d.Pool, D3DPOOL_SYSTEMMEM);
  j.job.StagingTexture->GetLevelDesc(0, &d);
  EXPECT_EQ(d.Pool, D3DPOOL_MANAGED);
  EXPECT_EQ(d.Width, 512u);
  // An anaglyph's buffer holds all 1026 quads although a draw uses quad 0.
  void* data = nullptr;
  // Each quad is 6 vertices of 3 floats (72 bytes): two triangles over the unit square, with the
  // quad's index in z. The first, second and last quads are checked.
  ASSERT_EQ(j.job.ViewQuads->Lock(0, 0, &data), 0);
  const float* v = static_cast<const float*>(data);
  const float corners[6][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 1}, {0, 0}, {1, 0}};
  for (int quad : {0, 1, 1025})
    for (int k = 0; k < 6; ++k) {
      const float* p = v + (quad * 6 + k) * 3;
      EXPECT_EQ(p[0], corners[k][0]);
      EXPECT_EQ(p[1], corners[k][1]);
      EXPECT_EQ(p[2], static_cast<float>(quad));
    }
  j.job.ViewQuads->Unlock();
  D3DVERTEXBUFFER_DESC vd{};
  static_cast<VlxVertexBufferDirectGraphics*>(j.job.ViewQuads.Get())->GetNative()->GetDesc(&vd);
  // 1026 quads of 72 bytes each.
  EXPECT_EQ(vd.Size, 1026u * 72u);
  engine.ReleaseSystemTextures();
  EXPECT_FALSE(j.job.ViewQuads);
  EXPECT_FALSE(j.job.StagingTexture);
  EXPECT_FALSE(j.job.ReadBackTexture);
  engine.SetCurrentJob(nullptr);
}

// A draw that clears its target first leaves nothing of what came before
// it, wherever the earlier draws, runs of quads or colour clears put it:
// only the new quad's pixels are white, the rest transparent black.
TEST_F(EngineTest, AClearingDrawLeavesNothingOfEarlierDraws) {
  NovarConvert engine(video, app.get());
  TestJob j;
  ASSERT_NO_FATAL_FAILURE(StartJob(j, engine));
  {
    EngineTextureLock lock(j.job.StagingTexture.Get(), nullptr);
    ASSERT_EQ(lock.Result(), 0);
    // Fills the staging texture with opaque white, so any pixel the draws copy reads 0xFFFFFFFF.
    for (int y = 0; y < 512; ++y) std::fill_n(reinterpret_cast<std::uint32_t*>(lock.Bits() + y * lock.Pitch()), 512, 0xFFFFFFFFu);
  }
  using Draw = NovarConvert::QuadDraw;
  // Copies a w x h area from the texture's origin to (x, y). count quads are drawn, each moved
  // down by step, and transpose sets AlwaysTranspose.
  auto quad = [](float x, float y, float w, float h, std::uint32_t count = 1, float step = 0, int transpose = 0) {
    Draw d;
    d.TextureRect[2] = w;
    d.TextureRect[3] = h;
    d.PositionRect[0] = x;
    d.PositionRect[1] = y;
    d.PositionRect[2] = w;
    d.PositionRect[3] = h;
    d.QuadCount = count;
    d.Move[1] = step;
    d.Move[2] = 1;
    d.AlwaysTranspose = transpose;
    return d;
  };
  IDirect3DTexture9* target = j.job.SourceTarget.Get();
  struct Case {
    const char* what;
    std::vector<Draw> before;  // drawn in turn, the first clearing the target
    bool greenClear;           // the target cleared to green after them
  } cases[] = {
      {"the whole target", {quad(0, 0, 512, 512)}, false},
      {"a quad elsewhere, then one beside it", {quad(300, 300, 100, 50), quad(0, 400, 40, 40)}, false},
      {"a transposed quad", {quad(200, 10, 30, 300, 1, 0, 1)}, false},
      {"a run of quads", {quad(0, 200, 16, 16, 20, 24)}, false},
      {"a quad, then a green clear", {quad(0, 0, 8, 8)}, true},
  };
  // The final draw copies a 64 x 32 area at (100, 120) and clears first; only those pixels may be
  // white.
  const RECT last = {100, 120, 164, 152};  // the clearing draw's quad
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (std::size_t k = 0; k < c.before.size(); ++k) {
      Draw d = c.before[k];
      // Only the first of the earlier draws clears, so the later ones pile onto it.
      d.ClearFirst = k == 0;
      ASSERT_EQ(engine.DrawQuad(&j.job, j.job.StagingTexture.Get(), target, nullptr, d), 0);
    }
    if (c.greenClear) {
      ASSERT_EQ(engine.ClearTarget(target, nullptr, D3DCLEAR_TARGET, 0xFF00FF00u), 0);
    }
    Draw d = quad(float(last.left), float(last.top), float(last.right - last.left), float(last.bottom - last.top));
    d.ClearFirst = 1;
    ASSERT_EQ(engine.DrawQuad(&j.job, j.job.StagingTexture.Get(), target, nullptr, d), 0);
    ASSERT_EQ(EngineReadTarget(Device(), target, j.job.ReadBackTexture.Get()), 0);
    EngineTextureLock lock(j.job.ReadBackTexture.Get(), nullptr, D3DLOCK_READONLY);
    ASSERT_EQ(lock.Result(), 0);
    int wrong = 0;
    for (LONG y = 0; y < 512; ++y)
      for (LONG x = 0; x < 512; ++x) {
        const bool inside = x >= last.left && x < last.right && y >= last.top && y < last.bottom;
        const std::uint32_t px = reinterpret_cast<const std::uint32_t*>(lock.Bits() + y * lock.Pitch())[x];
        // Every wrong pixel is counted, but only the first three are reported.
        if (px != (inside ? 0xFFFFFFFFu : 0u) && ++wrong <= 3) ADD_FAILURE() << "pixel " << x << ", " << y << ": " << std::hex << px;
      }
    EXPECT_EQ(wrong, 0);
  }
  engine.ReleaseSystemTextures();
  engine.ReleaseProcessingVideoData();
  engine.SetCurrentJob(nullptr);
}

// Every creation of Init, of the job's targets and of its system textures
// fails in turn: the call returns the failure, keeps nothing it made, and
// the device can still be reset (no default-pool resource was left alive).
TEST_F(EngineTest, EachCreationFailingInTurn) {
  // D3d9FailCreationAfter lets skip creations succeed and fails the next; -1 turns this off. The
  // loop raises skip until Init gets through.
  for (int skip = 0;; ++skip) {
    SCOPED_TRACE(skip);
    NovarConvert engine(video, app.get());
    D3d9FailCreationAfter(Device(), skip);
    const HRESULT hr = engine.Init();
    D3d9FailCreationAfter(Device(), -1);
    if (hr == 0) {
      // Init makes at least three resources, so it must have failed for skips 0 to 2 before
      // succeeding.
      EXPECT_GT(skip, 2) << "the quad, its declaration and the quad declaration are created";
      break;
    }
    EXPECT_EQ(hr, E_OUTOFMEMORY);
    EXPECT_EQ(engine.IsReady(), 0);
  }

  NovarConvert engine(video, app.get());
  ASSERT_EQ(engine.Init(), 0);
  ConvertInfo::Layer* layer = nullptr;
  TestJob j;
  LayOut(j, engine);
  layer = app->model.info.LayerGroups->Next->Layers->Next;
  model_test::AddSurface(layer, model_test::AddImage(app->model.info, 64, 64));
  layer->SurfacesType = ConvertInfo::kSurfacesHeightMap;
  engine.SetCurrentJob(&j.job);
  // After a failure neither the targets nor the system textures may hold anything.
  auto nothingHeld = [&j] {
    return !j.job.TileTarget && !j.job.WorkTargetA && !j.job.WorkTargetB && !j.job.TransposedTargetA &&
           !j.job.TransposedTargetB && !j.job.SourceTarget && !j.job.PreviewTarget && !j.job.HeightMapTarget &&
           !j.job.HeightMapDepth && !j.job.ReadBackTexture && !j.job.StagingTexture && !j.job.ViewQuads;
  };
  int failures = 0;
  for (int skip = 0;; ++skip) {
    SCOPED_TRACE(skip);
    D3d9FailCreationAfter(Device(), skip);
    const HRESULT hr = engine.CreateProcessingVideoData();
    D3d9FailCreationAfter(Device(), -1);
    if (hr == 0) break;
    ++failures;
    EXPECT_EQ(hr, E_OUTOFMEMORY);
    EXPECT_TRUE(nothingHeld());
  }
  // Seven targets plus the height-map target and its depth surface give nine points of failure;
  // the print target is not made for this job.
  EXPECT_EQ(failures, 9) << "two height-map resources and seven targets";
  engine.ReleaseProcessingVideoData();
  failures = 0;
  for (int skip = 0;; ++skip) {
    SCOPED_TRACE(skip);
    D3d9FailCreationAfter(Device(), skip);
    const HRESULT hr = engine.CreateSystemTextures();
    D3d9FailCreationAfter(Device(), -1);
    if (hr == 0) break;
    ++failures;
    EXPECT_EQ(hr, E_OUTOFMEMORY);
    EXPECT_TRUE(nothingHeld());
  }
  // The read-back, staging and view-quad resources, one failure each.
  EXPECT_EQ(failures, 3);
  engine.ReleaseSystemTextures();
  engine.SetCurrentJob(nullptr);
  engine.Release();
  // A device reset fails while a default-pool resource is still alive, so a clean reset shows that
  // no failed creation leaked one.
  EXPECT_EQ(video->Reset(), 0) << "a default-pool resource outlived its failure";
}

// Draws a 4 x 4 picture through the stereo effect into the tile target and
// reads the target back.
std::vector<std::uint32_t> DrawPicture(VlxVideoManagerDirectGraphics* video, NovarConvert& engine,
                                       NovarConvertJob& job) {
  IDirect3DDevice9* device = video->GetDevice();
  D3DLOCKED_RECT lr{};
  EXPECT_EQ(job.StagingTexture->LockRect(0, &lr, nullptr, 0), D3D_OK);
  // Gives each pixel its own pattern: red from x * 37, green from y * 11, blue from x ^ y, alpha
  // opaque.
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 512; ++x)
      reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(lr.pBits) + y * lr.Pitch)[x] =
          0xFF000000u | (x * 37 % 256) << 16 | (y * 11 % 256) << 8 | ((x ^ y) & 0xFF);
  job.StagingTexture->UnlockRect(0);
  _VlxEffect* effect = engine.GetStereoEffect();
  video->BeginScene();
  {
    VlxRenderToTexture target(video, job.TileTarget.Get(), nullptr, 1, 1);
    video->Clear(VLX_CLEAR_TARGET, 0, 1.0f, 0);
    video->SetVertexDeclaration(engine.GetQuadDeclaration());
    // Draws from ViewQuads with a 12-byte stride, three floats per vertex.
    video->SetStreamSource(0, job.ViewQuads.Get(), 0, 12);
    // Full size and no move, so the draw is a 1:1 copy of the staging texture into the tile.
    const D3DXVECTOR4 whole(1, 1, 0, 0), none(0, 0, 0, 0);
    effect->SetTechnique("RenderNormal");
    effect->SetVector("fScaleSizePos", &whole);
    effect->SetVector("fScaleSizeTex", &whole);
    effect->SetVector("fMoveSize", &none);
    effect->GetNativeEffect()->SetTexture("tTexture", job.StagingTexture.Get());
    std::uint32_t passes = 0;
    effect->Begin(&passes, 0);
    for (std::uint32_t p = 0; p < passes; ++p) {
      effect->BeginPass(p);
      video->DrawPrimitive(4, 0, 2);
      effect->EndPass();
    }
    effect->End();
  }
  video->EndScene();
  IDirect3DSurface9* surface = nullptr;
  job.TileTarget->GetSurfaceLevel(0, &surface);
  std::vector<std::uint32_t> px = render_test::ReadSurface(device, surface);
  surface->Release();
  return px;
}

TEST_F(EngineTest, DeviceLossAndResetBringTheTargetsBack) {
  NovarConvert engine(video, app.get());
  TestJob j;
  ASSERT_NO_FATAL_FAILURE(StartJob(j, engine));
  const std::vector<std::uint32_t> before = DrawPicture(video, engine, j.job);
  // A 1:1 copy is exact to the bit.
  EXPECT_EQ(before[0], 0xFF000000u);
  // At x = 5, y = 3 the pattern gives red 185, green 33 and blue 6.
  EXPECT_EQ(before[3 * 512 + 5], 0xFF000000u | (5 * 37 % 256) << 16 | (3 * 11 % 256) << 8 | (5 ^ 3));

  D3d9SimulateDeviceLoss(Device());
  EXPECT_EQ(video->TestCooperativeLevel(), D3DERR_DEVICELOST);
  // On loss the default-pool targets are dropped while managed resources survive.
  EXPECT_EQ(engine.OnLostDevice(), 0);
  EXPECT_FALSE(j.job.TileTarget);
  EXPECT_FALSE(j.job.WorkTargetA);
  EXPECT_TRUE(j.job.StagingTexture) << "managed textures survive";
  EXPECT_TRUE(j.job.ViewQuads);
  ASSERT_EQ(video->Reset(), 0);
  // After reset the targets are made again, and redrawing gives the same pixels as before.
  ASSERT_EQ(engine.OnResetDevice(), 0);
  ASSERT_TRUE(j.job.TileTarget);
  ASSERT_TRUE(j.job.TransposedTargetB);
  EXPECT_EQ(DrawPicture(video, engine, j.job), before);

  engine.ReleaseSystemTextures();
  engine.ReleaseProcessingVideoData();
  engine.SetCurrentJob(nullptr);
}

}  // namespace
