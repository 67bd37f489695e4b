/*
 * Exercises the Direct3D video manager against the d3d9 platform layer: cached matrix products and
 * frustum planes, the world stack, capability queries, clears read back from the back buffer,
 * device handover between threads, loss and reset, and the two-head paths, plus the free format
 * and memory helpers. Each test gets a fresh manager from the fixture. Start runs the required
 * order: Init, SetParam for a 16x8 windowed X8R8G8B8/D24S8 buffer, then CreateDevice. TearDown
 * always calls Shutdown then Release, so tests that never start a device also shut down an
 * uncreated manager. Pixels are checked by copying a head's back buffer to system memory and
 * reading its first texel.
 */
#include "render/VlxVideoManagerDirectGraphics.h"

#include <gtest/gtest.h>

#include <numbers>
#include <thread>
#include <vector>

#include "framework/VlxPlane.h"
#include "platform/d3d9/D3d9Internal.h"
#include "platform/d3d9/DirectDraw.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Treats each matrix as 16 contiguous floats starting at _11, so it depends on VlxMatrix storing
// its elements that way; the 1e-4 tolerance absorbs rounding from products and inverses.
void ExpectSame(const VlxMatrix& a, const VlxMatrix& b, const char* what) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR((&a._11)[i], (&b._11)[i], 1e-4f) << what << " element " << i;
}

class VideoManagerTest : public ::testing::Test {
 protected:
  // Shutdown comes first and Release last, because nothing else ends the heap object's life; this
  // runs even when Start failed or was never called.
  void TearDown() override {
    video->Shutdown();
    video->Release();
  }
  // Init, parameters for a 16x8 headless back buffer, CreateDevice.
  HRESULT Start(std::uint32_t multiHead = 0, std::uint32_t forceTwo = 0, std::uint32_t fullscreen = 0,
                std::uint32_t software = 0) {
    // A failed Init returns its code before any parameter is set or a device is attempted.
    HRESULT hr = video->Init();
    if (FAILED(hr)) return hr;
    const std::uint32_t w = 16, h = 8, bb = VLX_FMT_X8R8G8B8, depth = VLX_FMT_D24S8;
    // All parameters are set before CreateDevice, which builds the device from them; later changes
    // only take effect through Reset, as the loss and head tests show.
    video->SetParam(VLX_VIDEO_MULTIHEAD, &multiHead);
    video->SetParam(VLX_VIDEO_FORCE_TWO_HEADS, &forceTwo);
    video->SetParam(VLX_VIDEO_WIDTH, &w);
    video->SetParam(VLX_VIDEO_HEIGHT, &h);
    video->SetParam(VLX_VIDEO_BACKBUFFER_FORMAT, &bb);
    video->SetParam(VLX_VIDEO_DEPTH_FORMAT, &depth);
    video->SetParam(VLX_VIDEO_FULLSCREEN, &fullscreen);
    video->SetParam(VLX_VIDEO_FORCE_SOFTWARE_VP, &software);
    return video->CreateDevice();
  }
  // First pixel of a surface, as A8R8G8B8/X8R8G8B8 ARGB.
  DWORD FirstPixel(IDirect3DSurface9* surface) {
    // A default-pool render target cannot be locked, so it is copied into a same-size, same-format
    // system-memory surface with GetRenderTargetData and that copy is locked read-only; the first
    // DWORD of row 0 is the top-left pixel.
    IDirect3DDevice9* dev = video->GetDevice();
    D3DSURFACE_DESC d;
    surface->GetDesc(&d);
    IDirect3DSurface9* copy = nullptr;
    EXPECT_EQ(dev->CreateOffscreenPlainSurface(d.Width, d.Height, d.Format, D3DPOOL_SYSTEMMEM, &copy, nullptr), D3D_OK);
    EXPECT_EQ(dev->GetRenderTargetData(surface, copy), D3D_OK);
    D3DLOCKED_RECT lr;
    copy->LockRect(&lr, nullptr, D3DLOCK_READONLY);
    const DWORD px = *static_cast<const DWORD*>(lr.pBits);
    copy->UnlockRect();
    copy->Release();
    return px;
  }
  DWORD HeadPixel(std::uint32_t head) {
    IDirect3DSurface9* back = nullptr;
    // Head 0 reads the device's implicit swap chain; any other head reads the manager's additional
    // swap chain, so that head must have one.
    if (head == 0) {
      EXPECT_EQ(video->GetDevice()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    } else {
      EXPECT_EQ(video->GetSwapChain(head)->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    }
    const DWORD px = FirstPixel(back);
    back->Release();
    return px;
  }

  // gtest constructs the fixture anew for every test; the object is never deleted directly, only
  // released in TearDown.
  VlxVideoManagerDirectGraphics* video = new VlxVideoManagerDirectGraphics;
};

TEST_F(VideoManagerTest, MatrixCacheCombinesInOrderAndFollowsChanges) {
  const VlxMatrix w = VlxMatrix().RotationY(0.3f) * VlxMatrix().Translation(1, 2, 3);
  const VlxMatrix v = VlxMatrix().LookAtLH({0, 1, -5}, {0, 0, 0}, {0, 1, 0});
  const VlxMatrix p = VlxMatrix().PerspectiveFovLH(kPi / 3, 1.5f, 1, 100);
  VlxMatrix m;
  // Before any SetTransform every stored matrix is identity, so even flags 0 yields identity.
  video->GetMatrix(0, &m);
  ExpectSame(m, VlxMatrix::Identity(), "nothing set");
  video->SetTransform(VLX_TRANSFORM_WORLD, &w);
  video->SetTransform(VLX_TRANSFORM_VIEW, &v);
  video->SetTransform(VLX_TRANSFORM_PROJECTION, &p);
  // The cases show the flag bits: 1 world, 2 view and 4 projection are multiplied in that order, 8
  // inverts the product and 16 transposes it; 8 alone gives the identity, the empty product.
  const struct {
    int flags;
    VlxMatrix want;
  } cases[] = {
      {7, w * v * p},
      {6, v * p},
      {14, (v * p).Inverse()},
      {1 | 16, w.Transpose()},
      {7 | 8 | 16, (w * v * p).Inverse().Transpose()},
      {8, VlxMatrix::Identity()},
  };
  for (const auto& c : cases) {
    video->GetMatrix(c.flags, &m);
    ExpectSame(m, c.want, "combination");
  }
  // Changing only the world must refresh every product that contains it while view x projection
  // stays as it was; the later projection change must show up in world x projection (flags 5).
  const VlxMatrix w2 = VlxMatrix().Translation(-4, 0, 0);
  video->SetTransform(VLX_TRANSFORM_WORLD, &w2);
  video->GetMatrix(7, &m);
  ExpectSame(m, w2 * v * p, "after a world change");
  video->GetMatrix(6, &m);
  ExpectSame(m, v * p, "view x projection unchanged");
  const VlxMatrix p2 = VlxMatrix().PerspectiveFovLH(kPi / 2, 1, 2, 50);
  video->SetTransform(VLX_TRANSFORM_PROJECTION, &p2);
  video->GetMatrix(5, &m);
  ExpectSame(m, w2 * p2, "after a projection change");
}

TEST_F(VideoManagerTest, FrustumPlanesFollowViewAndProjection) {
  const VlxMatrix p = VlxMatrix().PerspectiveFovLH(kPi / 2, 1, 1, 100);
  video->SetTransform(VLX_TRANSFORM_PROJECTION, &p);
  float planes[24];
  video->GetFrustumPlanes(planes);
  // With a 90-degree, aspect 1, near 1, far 100 projection and identity view, the first two
  // planes, stored as a, b, c, d, are z - 1 >= 0 and -z + 100 >= 0.
  const float nearFar[8] = {0, 0, 1, -1, 0, 0, -1, 100};
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(planes[i], nearFar[i], 1e-3f) << "plane value " << i;
  // z = 50 lies between near and far; z = 200 is past far; z = 0.5 with radius 0.1 reaches only
  // 0.6, short of near 1; at z = 50 a 90-degree view allows |x| up to 50, so x = 60 with radius 1
  // is outside.
  EXPECT_EQ(IsSphereInFrustum({0, 0, 50}, 1, planes), 1);
  EXPECT_EQ(IsSphereInFrustum({0, 0, 200}, 1, planes), 0);
  EXPECT_EQ(IsSphereInFrustum({0, 0, 0.5f}, 0.1f, planes), 0);
  EXPECT_EQ(IsSphereInFrustum({60, 0, 50}, 1, planes), 0) << "right of a 90 degree view";
  // A world change keeps them; a view that puts the camera at z = 60
  // moves them.
  const VlxMatrix w = VlxMatrix().Translation(0, 0, 1000);
  // The planes come from view and projection only, so a world translation of 1000 leaves z = 50
  // inside.
  video->SetTransform(VLX_TRANSFORM_WORLD, &w);
  float again[24];
  video->GetFrustumPlanes(again);
  EXPECT_EQ(IsSphereInFrustum({0, 0, 50}, 1, again), 1);
  // A view translation of -60 maps world z to z - 60: z = 100 becomes 40 and stays inside, while z
  // = 50 becomes -10, behind the camera.
  const VlxMatrix v = VlxMatrix().Translation(0, 0, -60);
  video->SetTransform(VLX_TRANSFORM_VIEW, &v);
  video->GetFrustumPlanes(again);
  EXPECT_EQ(IsSphereInFrustum({0, 0, 100}, 1, again), 1);
  EXPECT_EQ(IsSphereInFrustum({0, 0, 50}, 1, again), 0) << "now behind the camera";
}

TEST_F(VideoManagerTest, WorldStackPushesCombinesAndPops) {
  const VlxMatrix a = VlxMatrix().Translation(1, 0, 0);
  const VlxMatrix b = VlxMatrix().RotationZ(kPi / 2);
  VlxMatrix out, world;
  // Each push makes the new matrix times the previous top the world matrix: after a then b the
  // world is b * a, and popping restores a both in out and in the world transform.
  video->PushWorldMatrix(&a, 1, &out);
  ExpectSame(out, a, "first push on the identity base");
  video->PopWorldMatrix(nullptr);
  video->PushWorldMatrix(&a, 0, nullptr);
  video->PushWorldMatrix(&b, 1, &out);
  video->GetMatrix(VLX_MATRIX_WORLD, &world);
  ExpectSame(world, b * a, "combined push");
  video->PopWorldMatrix(&out);
  ExpectSame(out, a, "popped back");
  video->GetMatrix(VLX_MATRIX_WORLD, &world);
  ExpectSame(world, a, "world after pop");
  video->PopWorldMatrix(nullptr);
  // Pushes and pops balance here, so only the base is left, and PopWorldMatrix refuses it with
  // E_FAIL.
  EXPECT_EQ(video->PopWorldMatrix(nullptr), E_FAIL) << "the base is never popped";
  // The base uses one of kStackSize slots, so kStackSize - 1 pushes fill the stack and the next
  // one fails.
  for (std::uint32_t i = 1; i < VlxBaseVideoManager::kStackSize; ++i) ASSERT_EQ(video->PushWorldMatrix(&a, 0, nullptr), 0);
  EXPECT_EQ(video->PushWorldMatrix(&a, 0, nullptr), E_FAIL) << "a full stack refuses";
}

TEST_F(VideoManagerTest, CallsBeforeTheDeviceAndCapabilities) {
  // Before CreateDevice, TestCooperativeLevel returns a fixed failure code and Reset returns
  // E_FAIL.
  EXPECT_EQ(video->TestCooperativeLevel(), MakeResult(0x8876086A));
  EXPECT_EQ(video->Reset(), E_FAIL);
  // The fourth argument asks for software vertex processing; the device is still expected to carry
  // D3DCREATE_MULTITHREADED.
  ASSERT_EQ(Start(0, 0, 0, 1), 0);
  std::uint32_t vs = 0, ps = 0, sw = 0;
  EXPECT_EQ(video->GetShaderVersions(&vs, &ps, &sw), 1);
  EXPECT_EQ(sw, 0x20u);
  EXPECT_GE(vs, D3DVS_VERSION(2, 0));
  // GetShaderVersions accepts null outputs and still returns 1.
  EXPECT_EQ(video->GetShaderVersions(nullptr, nullptr, nullptr), 1);
  EXPECT_TRUE(video->GetBehaviourFlags() & D3DCREATE_MULTITHREADED);
  std::uint32_t tw = 0, th = 0;
  EXPECT_EQ(video->GetMaxTextureSize(&tw, &th), 0);
  EXPECT_GE(tw, 2048u);
  EXPECT_GT(video->GetAvailableVideoMemory(), 0u);
  EXPECT_NE(video->GetHeadMonitor(0), nullptr);
  std::uint32_t bw = 0, bh = 0;
  // The back buffer size reports the 16x8 that Start set.
  video->GetBackBufferSize(&bw, &bh);
  EXPECT_EQ(bw, 16u);
  EXPECT_EQ(bh, 8u);
}

TEST(VideoMemoryTest, TotalsOfFourGibibytesSaturate) {
  // SaturateVideoMemory clamps a 64-bit byte total to 32 bits: 4 GiB is 2^32, one past the largest
  // value, and 24 GiB truncated to 32 bits would be 0, so both must come out as 0xFFFFFFFF.
  EXPECT_EQ(SaturateVideoMemory(512ull << 20), 512u << 20);
  EXPECT_EQ(SaturateVideoMemory(4ull << 30), 0xFFFFFFFFu);
  EXPECT_EQ(SaturateVideoMemory(24ull << 30), 0xFFFFFFFFu) << "24 GiB must not wrap to a small number";
  void* dd = nullptr;
  // The platform's DirectDrawCreateEx declines with E_NOINTERFACE and still writes null to its
  // output.
  EXPECT_EQ(DirectDrawCreateEx(nullptr, &dd, nullptr, nullptr), E_NOINTERFACE);
  EXPECT_EQ(dd, nullptr);
}

TEST_F(VideoManagerTest, ClearReadBackAndClearFlags) {
  ASSERT_EQ(Start(), 0);
  ASSERT_EQ(video->BeginScene(), D3D_OK);
  ASSERT_EQ(video->Clear(VLX_CLEAR_TARGET | VLX_CLEAR_ZBUFFER, 0xFF336699, 1.0f, 0), D3D_OK);
  // Bit 8 is no clear flag: the call succeeds, but the pixel checked below keeps the earlier
  // colour.
  EXPECT_EQ(video->Clear(8, 0xFFFFFFFF, 1.0f, 0), D3D_OK) << "an unknown bit clears nothing";
  ASSERT_EQ(video->EndScene(), D3D_OK);
  EXPECT_EQ(HeadPixel(0), 0xFF336699u);
  EXPECT_EQ(video->Present(), D3D_OK);
  // Push replaces the viewport with x 2, y 2 and 4x4; Pop restores the full 16-wide one.
  D3DVIEWPORT9 vp{2, 2, 4, 4, 0, 1}, got;
  ASSERT_EQ(video->PushViewport(&vp), D3D_OK);
  video->GetViewport(&got);
  EXPECT_EQ(got.Width, 4u);
  ASSERT_EQ(video->PopViewport(), D3D_OK);
  video->GetViewport(&got);
  EXPECT_EQ(got.Width, 16u);
}

// A worker that brackets its drawing as the print worker does: the main
// thread gives the device up, the worker draws and gives it back, and the
// main thread sees what it drew.
TEST_F(VideoManagerTest, AWorkerDrawsBetweenBeginAndEndDeviceUse) {
  ASSERT_EQ(Start(), 0);
  ASSERT_EQ(video->Clear(VLX_CLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
  // The main thread must give up the device before the worker takes it. The worker brackets its
  // drawing with BeginDeviceUse and EndDeviceUse, and join makes its result and writes visible
  // before the checks.
  ASSERT_EQ(video->EndDeviceUse(), 0);
  HRESULT drawn = E_FAIL;
  std::thread worker([&] {
    EXPECT_EQ(video->BeginDeviceUse(), 0);
    drawn = video->Clear(VLX_CLEAR_TARGET, 0xFF20A040, 1.0f, 0);
    EXPECT_EQ(video->EndDeviceUse(), 0);
  });
  worker.join();
  EXPECT_EQ(drawn, D3D_OK);
  EXPECT_EQ(HeadPixel(0), 0xFF20A040u);
  // A manager that never created a device refuses BeginDeviceUse with D3DERR_INVALIDCALL.
  VlxVideoManagerDirectGraphics idle;
  EXPECT_EQ(idle.BeginDeviceUse(), D3DERR_INVALIDCALL) << "no device yet";
}

TEST_F(VideoManagerTest, SurvivesLossAndReset) {
  ASSERT_EQ(Start(), 0);
  // The simulated loss reports lost on the first query and not-reset on the next, so Reset is only
  // tried once the device says it can be reset.
  D3d9SimulateDeviceLoss(video->GetDevice());
  EXPECT_EQ(video->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(video->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  // Parameters changed while lost are picked up by Reset: the back buffer becomes 32 wide.
  const std::uint32_t w = 32, h = 20;
  video->SetParam(VLX_VIDEO_WIDTH, &w);
  video->SetParam(VLX_VIDEO_HEIGHT, &h);
  ASSERT_EQ(video->Reset(), D3D_OK);
  EXPECT_EQ(video->TestCooperativeLevel(), D3D_OK);
  EXPECT_EQ(video->GetPresentParameters(0).BackBufferWidth, 32u);
  video->BeginScene();
  ASSERT_EQ(video->Clear(VLX_CLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
  video->EndScene();
  EXPECT_EQ(HeadPixel(0), 0xFF00FF00u);
  EXPECT_EQ(video->Present(), D3D_OK);
}

TEST_F(VideoManagerTest, TwoHeadsForcedBothDrawAndPresent) {
  // Multi-head plus forced two heads gives head 1 its own swap chain; each head is selected with
  // SetCurrentHead and cleared in a scene of its own.
  ASSERT_EQ(Start(1, 1), 0);
  EXPECT_EQ(video->IsMultiHeadAvailable(), 1);
  ASSERT_EQ(video->GetHeadCount(1), 2);
  ASSERT_NE(video->GetSwapChain(1), nullptr);
  const DWORD colours[2] = {0xFF0000FF, 0xFFFF0000};
  for (std::uint32_t head = 0; head < 2; ++head) {
    video->SetCurrentHead(head);
    ASSERT_EQ(video->BeginScene(), D3D_OK);
    ASSERT_EQ(video->Clear(VLX_CLEAR_TARGET, colours[head], 1.0f, 0), D3D_OK);
    ASSERT_EQ(video->EndScene(), D3D_OK);
  }
  EXPECT_EQ(HeadPixel(0), colours[0]);
  EXPECT_EQ(HeadPixel(1), colours[1]);
  // GetSwapChain adds a reference to the implicit chain, released at the end; one Present must
  // present each chain exactly once.
  IDirect3DSwapChain9* own = nullptr;
  video->GetDevice()->GetSwapChain(0, &own);
  ASSERT_EQ(video->Present(), D3D_OK);
  EXPECT_EQ(d3d9::PresentCountOf(own), 1u);
  EXPECT_EQ(d3d9::PresentCountOf(video->GetSwapChain(1)), 1u);
  own->Release();
}

TEST_F(VideoManagerTest, ForcedHeadWithoutMultiHeadDrawsIntoHeadZero) {
  // Forcing two heads without multi-head still reports two heads, but head 1 has no swap chain and
  // draws into head 0's back buffer.
  ASSERT_EQ(Start(0, 1), 0);
  EXPECT_EQ(video->IsMultiHeadAvailable(), 0);
  EXPECT_EQ(video->GetHeadCount(1), 2);
  video->SetCurrentHead(1);
  video->BeginScene();
  video->Clear(VLX_CLEAR_TARGET, 0xFF123456, 1.0f, 0);
  video->EndScene();
  EXPECT_EQ(HeadPixel(0), 0xFF123456u);
}

TEST_F(VideoManagerTest, MissingSecondSwapChainIsSkipped) {
  // Full screen has no additional swap chains, yet the forced head count
  // stays 2: Present and BeginScene must cope with the missing head.
  ASSERT_EQ(Start(1, 1, 1), 0);
  EXPECT_EQ(video->GetHeadCount(1), 2);
  EXPECT_EQ(video->GetSwapChain(1), nullptr);
  video->SetCurrentHead(1);
  EXPECT_EQ(video->BeginScene(), D3D_OK);
  EXPECT_EQ(video->EndScene(), D3D_OK);
  EXPECT_EQ(video->Present(), D3D_OK);
}

TEST_F(VideoManagerTest, ResetFillsHeadsAddedSinceCreation) {
  ASSERT_EQ(Start(1, 0), 0);
  ASSERT_EQ(video->GetHeadCount(1), 1);  // one display here, no force
  const std::uint32_t force = 1;
  // Turning force on after creation makes Reset create the head-1 swap chain, whose parameters
  // copy head 0's format, depth format, 16-pixel width and windowed mode.
  video->SetParam(VLX_VIDEO_FORCE_TWO_HEADS, &force);
  ASSERT_EQ(video->Reset(), D3D_OK);
  ASSERT_NE(video->GetSwapChain(1), nullptr);
  const D3DPRESENT_PARAMETERS& p = video->GetPresentParameters(1);
  EXPECT_EQ(p.BackBufferFormat, D3DFMT_X8R8G8B8);
  EXPECT_EQ(p.AutoDepthStencilFormat, D3DFMT_D24S8);
  EXPECT_EQ(p.BackBufferWidth, 16u);
  EXPECT_TRUE(p.Windowed);
}

TEST(VideoFormatTest, CodesMapBothWays) {
  // Codes 1 to 4 are colour formats and 17 to 20 depth formats. Each must convert both ways, while
  // an unmapped code gives D3DFMT_UNKNOWN and an unmapped format gives 0.
  const std::pair<std::uint32_t, D3DFORMAT> table[] = {
      {1, D3DFMT_A8R8G8B8}, {2, D3DFMT_X8R8G8B8}, {3, D3DFMT_R5G6B5}, {4, D3DFMT_A4R4G4B4},
      {17, D3DFMT_D32},     {18, D3DFMT_D24S8},   {19, D3DFMT_D24X8}, {20, D3DFMT_D16}};
  for (const auto& [code, fmt] : table) {
    EXPECT_EQ(VlxFormatToD3d(code), fmt);
    EXPECT_EQ(VlxFormatFromD3d(fmt), code);
  }
  EXPECT_EQ(VlxFormatToD3d(5), D3DFMT_UNKNOWN);
  EXPECT_EQ(VlxFormatFromD3d(D3DFMT_L8), 0u);
}

}  // namespace
