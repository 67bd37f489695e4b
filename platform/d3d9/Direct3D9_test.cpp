/*
 * Exercises the Direct3D 9 layer with gtest against a real OpenGL context. It covers creation and
 * adapter caps, how far Clear reaches, rejected calls, default-pool plain surfaces, reading render
 * targets back, loss and Reset, extra swap chains, handing the context between threads and Present
 * pacing. DeviceTest opens a 16 by 8 windowed, multithreaded device on adapter 0 before each test.
 * ReadBack copies the current render target through GetRenderTargetData into a system-memory
 * surface so pixels can be checked. Ref releases whatever it holds at scope end, so a test that
 * releases early must also null p.
 */
#include "platform/d3d9/Direct3D9.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/d3d9/D3d9Device.h"

namespace {

// Adds no reference of its own: it owns the one reference that a creating call writes through
// &ref.
template <class T>
struct Ref {
  T* p = nullptr;
  ~Ref() {
    if (p) p->Release();
  }
  // Overloading & lets a Ref be passed straight as a creating call's out pointer, so &ref is a T**
  // into p rather than the address of the Ref.
  T** operator&() { return &p; }
  T* operator->() const { return p; }
  operator T*() const { return p; }
};

D3DPRESENT_PARAMETERS Windowed(UINT w, UINT h, D3DFORMAT depth = D3DFMT_D24S8) {
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = w;
  pp.BackBufferHeight = h;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.Windowed = TRUE;
  // Passing D3DFMT_UNKNOWN turns the automatic depth-stencil buffer off.
  pp.EnableAutoDepthStencil = depth != D3DFMT_UNKNOWN;
  pp.AutoDepthStencilFormat = depth;
  // IMMEDIATE keeps presents from waiting for a refresh unless a test asks for another interval.
  pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  return pp;
}

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    d3d.p = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d.p, nullptr);
    D3DPRESENT_PARAMETERS pp = Windowed(16, 8);
    // D3DCREATE_MULTITHREADED gives the context handover between threads that the threading tests
    // exercise.
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED,
                                &pp, &dev),
              D3D_OK);
  }

  // The current render target, read back as B, G, R, A rows from the top.
  std::vector<DWORD> ReadBack() {
    Ref<IDirect3DSurface9> rt, copy;
    EXPECT_EQ(dev->GetRenderTarget(0, &rt), D3D_OK);
    D3DSURFACE_DESC d;
    rt->GetDesc(&d);
    EXPECT_EQ(dev->CreateOffscreenPlainSurface(d.Width, d.Height, d.Format, D3DPOOL_SYSTEMMEM, &copy, nullptr), D3D_OK);
    EXPECT_EQ(dev->GetRenderTargetData(rt, copy), D3D_OK);
    D3DLOCKED_RECT lr;
    EXPECT_EQ(copy->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    std::vector<DWORD> px(static_cast<size_t>(d.Width) * d.Height);
    // Each source row starts Pitch bytes after the previous one, which may exceed Width*4, so rows
    // are packed here Width pixels apart; pixel (x, y) of a 16-wide target lands at y*16+x.
    for (UINT y = 0; y < d.Height; ++y)
      for (UINT x = 0; x < d.Width; ++x)
        px[y * d.Width + x] = static_cast<const DWORD*>(static_cast<const void*>(static_cast<const BYTE*>(lr.pBits) + y * lr.Pitch))[x];
    copy->UnlockRect();
    return px;
  }

  Ref<IDirect3D9> d3d;
  Ref<IDirect3DDevice9> dev;
};

TEST(Direct3D9Test, CreateChecksVersionAndReportsAdapter) {
  EXPECT_EQ(Direct3DCreate9(31), nullptr);
  Ref<IDirect3D9> d3d;
  d3d.p = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(d3d.p, nullptr);
  ASSERT_GE(d3d->GetAdapterCount(), 1u);
  D3DCAPS9 caps;
  ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
  EXPECT_GE(caps.MaxTextureWidth, 2048u);
  EXPECT_EQ(caps.NumberOfAdaptersInGroup, d3d->GetAdapterCount());
  EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
  EXPECT_GE(caps.MaxUserClipPlanes, 6u);
  EXPECT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps), D3DERR_NOTAVAILABLE);
  D3DDISPLAYMODE mode;
  ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &mode), D3D_OK);
  EXPECT_GT(mode.Width, 0u);
  EXPECT_NE(d3d->GetAdapterMonitor(0), nullptr);
  EXPECT_EQ(d3d->GetAdapterMonitor(99), nullptr);
}

TEST_F(DeviceTest, ClearStaysInsideViewportAndRects) {
  // This first clear fills the whole 16 by 8 target, so pixels outside the later viewport keep
  // 0xFF102030.
  ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF102030, 1.0f, 0), D3D_OK);
  // The viewport covers x 4..11 and y 2..5.
  const D3DVIEWPORT9 vp{4, 2, 8, 4, 0.0f, 1.0f};
  ASSERT_EQ(dev->SetViewport(&vp), D3D_OK);
  // Write masks do not limit a clear.
  dev->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
  ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFA0B0C0, 1.0f, 0), D3D_OK);
  // A rectangle is cut to the viewport.
  const D3DRECT r{0, 0, 5, 3};
  ASSERT_EQ(dev->Clear(1, &r, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
  const std::vector<DWORD> px = ReadBack();
  for (UINT y = 0; y < 8; ++y)
    for (UINT x = 0; x < 16; ++x) {
      DWORD want = 0xFF102030;
      // The rectangle x 0..4, y 0..2, cut to the viewport, leaves only pixel (4, 2) green; the
      // rest of the viewport keeps the second clear's colour.
      if (x >= 4 && x < 12 && y >= 2 && y < 6) want = (x < 5 && y < 3) ? 0xFF00FF00 : 0xFFA0B0C0;
      ASSERT_EQ(px[y * 16 + x], want) << x << "," << y;
    }
}

TEST_F(DeviceTest, RejectsBadCalls) {
  // X 10 plus width 8 reaches 18, past the 16-pixel back buffer.
  const D3DVIEWPORT9 tooWide{10, 0, 8, 8, 0.0f, 1.0f};
  EXPECT_EQ(dev->SetViewport(&tooWide), D3DERR_INVALIDCALL);
  // A count of 1 with no rectangle array is refused.
  EXPECT_EQ(dev->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev->EndScene(), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev->BeginScene(), D3D_OK);
  EXPECT_EQ(dev->BeginScene(), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev->EndScene(), D3D_OK);
  Ref<IDirect3DSurface9> s;
  EXPECT_EQ(dev->CreateOffscreenPlainSurface(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &s, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(s.p, nullptr);
  Ref<IDirect3DSurface9> m;
  ASSERT_EQ(dev->CreateOffscreenPlainSurface(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &m, nullptr), D3D_OK);
  const RECT outside{2, 2, 5, 3};
  D3DLOCKED_RECT lr;
  // The right edge 5 passes the surface's 4-pixel width.
  EXPECT_EQ(m->LockRect(&lr, &outside, 0), D3DERR_INVALIDCALL);
  const RECT inside{1, 2, 3, 4};
  ASSERT_EQ(m->LockRect(&lr, &inside, 0), D3D_OK);
  // The pitch spans a full row of the surface, 4 pixels of 4 bytes, not the 2-pixel width of the
  // locked rectangle.
  EXPECT_EQ(lr.Pitch, 16);
  EXPECT_EQ(m->LockRect(&lr, &inside, 0), D3DERR_INVALIDCALL);  // already locked
  EXPECT_EQ(m->UnlockRect(), D3D_OK);
}

// A plain surface in video memory: written through a lock, kept across
// locks, read through a read-only lock, and a StretchRect source.
TEST_F(DeviceTest, DefaultPoolPlainSurfaceIsLockableAndCanBeStretched) {
  Ref<IDirect3DSurface9> s;
  ASSERT_EQ(dev->CreateOffscreenPlainSurface(5, 3, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &s, nullptr), D3D_OK);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(s->LockRect(&lr, nullptr, 0), D3D_OK);
  EXPECT_EQ(s->LockRect(&lr, nullptr, 0), D3DERR_INVALIDCALL);  // already locked
  for (UINT y = 0; y < 3; ++y)
    for (UINT x = 0; x < 5; ++x)
      reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch)[x] = 0xFF000000u | (y << 8) | x;
  ASSERT_EQ(s->UnlockRect(), D3D_OK);
  // A second lock over a part sees the first one's pixels and changes one.
  const RECT part{2, 1, 4, 3};
  ASSERT_EQ(s->LockRect(&lr, &part, 0), D3D_OK);
  // Pixel (2, 1) from the first lock reads back as 0xFF000102; index 1 below is pixel (3, 1).
  EXPECT_EQ(static_cast<DWORD*>(lr.pBits)[0], 0xFF000102u);
  static_cast<DWORD*>(lr.pBits)[1] = 0xFFABCDEFu;
  ASSERT_EQ(s->UnlockRect(), D3D_OK);
  // A read-only lock sends nothing back.
  ASSERT_EQ(s->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  // This write to pixel (0, 0) must not reach the surface, so (0, 0) still reads 0 after the
  // stretch.
  static_cast<DWORD*>(lr.pBits)[0] = 0x12345678u;
  ASSERT_EQ(s->UnlockRect(), D3D_OK);

  Ref<IDirect3DSurface9> back;
  ASSERT_EQ(dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0), D3D_OK);
  const RECT src{0, 0, 5, 3};
  ASSERT_EQ(dev->StretchRect(s, &src, back, &src, D3DTEXF_POINT), D3D_OK);
  const std::vector<DWORD> px = ReadBack();
  for (UINT y = 0; y < 3; ++y)
    for (UINT x = 0; x < 5; ++x) {
      const DWORD want = (x == 3 && y == 1) ? 0xABCDEFu : (y << 8) | x;
      // The back buffer is X8R8G8B8, so alpha is masked off; its rows are 16 pixels wide, hence
      // y*16+x.
      EXPECT_EQ(px[y * 16 + x] & 0xFFFFFFu, want) << x << "," << y;
    }
  // Pixel (5, 0) lies just right of the 5-pixel rectangle and keeps the blue clear.
  EXPECT_EQ(px[5] & 0xFFFFFFu, 0x0000FFu) << "outside the rectangle";

  // Render targets stay unlockable.
  Ref<IDirect3DSurface9> rt;
  ASSERT_EQ(dev->CreateRenderTarget(4, 4, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &rt, nullptr), D3D_OK);
  EXPECT_EQ(rt->LockRect(&lr, nullptr, 0), D3DERR_INVALIDCALL);
}

// GetRenderTargetData writes into a level of a system-memory texture, as
// into a system-memory surface; other pools are refused.
TEST_F(DeviceTest, RenderTargetDataReachesASystemMemoryTextureLevel) {
  Ref<IDirect3DTexture9> target, sysmem, managed;
  ASSERT_EQ(dev->CreateTexture(4, 2, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr),
            D3D_OK);
  ASSERT_EQ(dev->CreateTexture(4, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &sysmem, nullptr), D3D_OK);
  ASSERT_EQ(dev->CreateTexture(4, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr), D3D_OK);
  Ref<IDirect3DSurface9> t, s, m;
  target->GetSurfaceLevel(0, &t);
  sysmem->GetSurfaceLevel(0, &s);
  managed->GetSurfaceLevel(0, &m);
  ASSERT_EQ(dev->SetRenderTarget(0, t), D3D_OK);
  // Alpha 0x80 survives because the target is A8R8G8B8, so the whole value can be compared later.
  ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80402010u, 1.0f, 0), D3D_OK);
  ASSERT_EQ(dev->GetRenderTargetData(t, s), D3D_OK);
  // The managed level is refused as a destination even though it has a memory copy.
  EXPECT_EQ(dev->GetRenderTargetData(t, m), D3DERR_INVALIDCALL);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(sysmem->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  for (UINT y = 0; y < 2; ++y)
    for (UINT x = 0; x < 4; ++x)
      EXPECT_EQ(reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(lr.pBits) + y * lr.Pitch)[x], 0x80402010u);
  sysmem->UnlockRect(0);
}

TEST_F(DeviceTest, LossThenResetRestoresAWorkingDevice) {
  Ref<IDirect3DSurface9> target;
  ASSERT_EQ(dev->CreateRenderTarget(4, 4, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr), D3D_OK);
  EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);
  D3d9SimulateDeviceLoss(dev);
  // Loss is reported once by TestCooperativeLevel, Present reports it too, and from then on the
  // device asks for a Reset.
  EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  D3DPRESENT_PARAMETERS pp = Windowed(24, 12);
  // A default-pool render target is still alive: Direct3D refuses.
  EXPECT_EQ(dev->Reset(&pp), D3DERR_INVALIDCALL);
  // A refused Reset leaves the device still waiting for one.
  EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  target->Release();
  // Nulling p after the early Release keeps the Ref destructor from releasing a second time.
  target.p = nullptr;
  // So does a held back buffer.
  Ref<IDirect3DSurface9> bb;
  ASSERT_EQ(dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
  EXPECT_EQ(dev->Reset(&pp), D3DERR_INVALIDCALL);
  bb->Release();
  bb.p = nullptr;
  ASSERT_EQ(dev->Reset(&pp), D3D_OK);
  EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);
  D3DVIEWPORT9 vp;
  dev->GetViewport(&vp);
  // Reset sizes the viewport to the new 24 by 12 back buffer, and ReadBack then returns 288
  // pixels.
  EXPECT_EQ(vp.Width, 24u);
  EXPECT_EQ(vp.Height, 12u);
  ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
  const std::vector<DWORD> px = ReadBack();
  ASSERT_EQ(px.size(), 24u * 12u);
  EXPECT_EQ(px.front(), 0xFF0000FFu);
  EXPECT_EQ(px.back(), 0xFF0000FFu);
  EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST_F(DeviceTest, AdditionalSwapChainsPresentAndBlockReset) {
  // D3DFMT_UNKNOWN leaves this chain without a depth buffer; the Clear below touches only colour.
  D3DPRESENT_PARAMETERS pp = Windowed(8, 8, D3DFMT_UNKNOWN);
  Ref<IDirect3DSwapChain9> chain;
  ASSERT_EQ(dev->CreateAdditionalSwapChain(&pp, &chain), D3D_OK);
  EXPECT_EQ(dev->GetNumberOfSwapChains(), 2u);
  Ref<IDirect3DSurface9> bb;
  ASSERT_EQ(chain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
  ASSERT_EQ(dev->SetRenderTarget(0, bb), D3D_OK);
  ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
  const std::vector<DWORD> px = ReadBack();
  ASSERT_EQ(px.size(), 64u);
  // The chain's 8 by 8 back buffer gives 64 pixels; index 63 is its bottom-right corner.
  EXPECT_EQ(px[63], 0xFFFF0000u);
  EXPECT_EQ(chain->Present(nullptr, nullptr, nullptr, nullptr, 0), D3D_OK);
  // One Present on the chain is counted as 1.
  EXPECT_EQ(d3d9::PresentCountOf(chain), 1u);
  bb->Release();
  bb.p = nullptr;
  D3DPRESENT_PARAMETERS reset = Windowed(16, 8);
  // With the back buffer released, the live additional chain on its own still blocks Reset.
  EXPECT_EQ(dev->Reset(&reset), D3DERR_INVALIDCALL);
  chain->Release();
  chain.p = nullptr;
  // Releasing the chain removes it from the device, leaving only swap chain 0.
  EXPECT_EQ(dev->GetNumberOfSwapChains(), 1u);
  EXPECT_EQ(dev->Reset(&reset), D3D_OK);
}

TEST_F(DeviceTest, AnotherThreadCanDrawWithTheDevice) {
  ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
  // The context stays here after the call, so this thread hands it over
  // before it blocks on the worker.
  EXPECT_NE(SDL_GL_GetCurrentContext(), nullptr);
  // Handing the context over leaves none current on this thread, so the worker does not wait on a
  // thread that sits blocked in join.
  EXPECT_EQ(D3d9EndDeviceUse(dev), D3D_OK);
  EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
  HRESULT hr = E_FAIL;
  // The worker keeps the context until it ends.
  std::thread worker([&] {
    EXPECT_EQ(D3d9BeginDeviceUse(dev), D3D_OK);
    hr = dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF123456, 1.0f, 0);
  });
  // The worker ends without EndDeviceUse; its ending frees the context for the ReadBack on this
  // thread.
  worker.join();
  EXPECT_EQ(hr, D3D_OK);
  // Index 5 is pixel (5, 0) of the 16 by 8 back buffer.
  EXPECT_EQ(ReadBack()[5], 0xFF123456u);
  EXPECT_EQ(D3d9BeginDeviceUse(nullptr), D3DERR_INVALIDCALL);
}

// Two threads drawing at once: each call waits for the other thread to
// finish its call and hand the context over, and every clear lands in
// order on its own rows.
TEST_F(DeviceTest, ThreadsDrawingAtOnceHandTheContextOver) {
  // This thread gives the context up first, so neither worker waits for it while it sits in join.
  ASSERT_EQ(D3d9EndDeviceUse(dev), D3D_OK);
  auto clearRows = [&](LONG top, D3DCOLOR base, HRESULT* result) {
    // A failed clear ends that thread's loop early and leaves the failure in its result.
    for (DWORD i = 0; i < 200 && SUCCEEDED(*result); ++i) {
      // Each rectangle covers rows top..top+3 across the full width: the first thread owns rows
      // 0..3, the second rows 4..7.
      const D3DRECT rows{0, top, 16, top + 4};
      *result = dev->Clear(1, &rows, D3DCLEAR_TARGET, base + (i & 0xFF), 1.0f, 0);
    }
  };
  HRESULT a = D3D_OK, b = D3D_OK;
  std::thread first(clearRows, 0, 0xFF100000u, &a);
  std::thread second(clearRows, 4, 0xFF200000u, &b);
  first.join();
  second.join();
  ASSERT_EQ(a, D3D_OK);
  ASSERT_EQ(b, D3D_OK);
  const std::vector<DWORD> px = ReadBack();
  // Each thread's last clear is i = 199, so its rows end as base + 199; px[0] lies in the first
  // thread's rows, and index 16*7+15 is pixel (15, 7) in the second's.
  EXPECT_EQ(px[0], 0xFF100000u + 199);
  EXPECT_EQ(px[16 * 7 + 15], 0xFF200000u + 199);
}

// DEFAULT and ONE wait for the display's refresh; with no retrace to wait
// for (no window here) Present keeps the frames a refresh apart itself.
// IMMEDIATE does not wait.
TEST_F(DeviceTest, PresentKeepsToTheRefreshUnlessImmediate) {
  SDL_DisplayMode mode{};
  int hz = SDL_GetCurrentDisplayMode(0, &mode) == 0 ? mode.refresh_rate : 0;
  // A display that reports no refresh rate is treated as 60 Hz.
  if (hz <= 0) hz = 60;
  auto seconds = [&](UINT interval, int frames) {
    D3DPRESENT_PARAMETERS pp = Windowed(16, 8);
    pp.PresentationInterval = interval;
    // The interval lives in the present parameters, so each run resets the device to change it.
    EXPECT_EQ(dev->Reset(&pp), D3D_OK);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  // Five presents are at least four refreshes apart.
  EXPECT_GE(seconds(D3DPRESENT_INTERVAL_DEFAULT, 5), 4.0 / hz * 0.95);
  EXPECT_GE(seconds(D3DPRESENT_INTERVAL_ONE, 5), 4.0 / hz * 0.95);
  // Immediate presents never ask for a wait.
  D3DPRESENT_PARAMETERS pp = Windowed(16, 8);
  // Windowed asks for IMMEDIATE.
  ASSERT_EQ(dev->Reset(&pp), D3D_OK);
  Ref<IDirect3DSwapChain9> chain;
  ASSERT_EQ(dev->GetSwapChain(0, &chain), D3D_OK);
  auto* impl = static_cast<d3d9::SwapChainImpl*>(chain.p);
  // PresentLocked is called directly, with a DeviceLock held on the device, to read the wait it
  // asks for.
  d3d9::DeviceLock lock(static_cast<d3d9::DeviceImpl*>(dev.p));
  for (int i = 0; i < 3; ++i) {
    // The wait starts at 1 ns, so a 0 afterwards shows that PresentLocked wrote it.
    std::chrono::nanoseconds wait{1};
    ASSERT_EQ(impl->PresentLocked(&wait), D3D_OK);
    EXPECT_EQ(wait.count(), 0);
  }
}

}  // namespace
