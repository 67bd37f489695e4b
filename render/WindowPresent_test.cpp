#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "platform/d3d9/D3d9Device.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowMessages.h"
#include "platform/win32/SdlWindow.h"

namespace {

LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

// A window of platform/win32 (offscreen when headless) and a device that
// presents into it.
class WindowPresentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(EnsureSdlVideo());
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "PresentTest";
    RegisterClassA(&wc);
    hwnd = CreateWindowExA(0, "PresentTest", "t", WS_OVERLAPPEDWINDOW, 0, 0, 32, 16, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    win = GetSdlWindow(hwnd);
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.Windowed = TRUE;
    pp.hDeviceWindow = hwnd;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, hwnd, D3DCREATE_MULTITHREADED, &pp, &dev), D3D_OK);
    EXPECT_EQ(pp.BackBufferWidth, 32u) << "size from the window";
  }
  void TearDown() override {
    if (dev) dev->Release();
    if (d3d) d3d->Release();
    if (hwnd) DestroyWindow(hwnd);
  }
  // Green below, red over the top half of the back buffer.
  void DrawRedOverGreen() {
    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF20A040, 1, 0), D3D_OK);
    const D3DRECT top{0, 0, 32, 8};
    ASSERT_EQ(dev->Clear(1, &top, D3DCLEAR_TARGET, 0xFFFF0000, 1, 0), D3D_OK);
  }
  // The pixel the window shows at (x, y) from its top left, as 0xRRGGBB,
  // from the window's own pixels.
  Uint32 WindowPixel(int x, int y) {
    SDL_Surface* s = SDL_GetWindowSurface(win);
    if (!s) return 0xDEADBEEF;
    Uint32 v = 0;
    std::memcpy(&v, static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel,
                s->format->BytesPerPixel);
    Uint8 r = 0, g = 0, b = 0;
    SDL_GetRGB(v, s->format, &r, &g, &b);
    return (Uint32{r} << 16) | (Uint32{g} << 8) | b;
  }

  HWND hwnd = nullptr;
  SDL_Window* win = nullptr;
  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* dev = nullptr;
};

// The back buffer goes into the window's own pixels, the top row on top,
// and the context never has to move onto the window for it.
TEST_F(WindowPresentTest, PresentPutsTheBackBufferIntoTheWindowTopUp) {
  DrawRedOverGreen();
  SDL_Window* before = SDL_GL_GetCurrentWindow();
  ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(WindowPixel(4, 3), 0xFF0000u);
  EXPECT_EQ(WindowPixel(31, 7), 0xFF0000u);
  EXPECT_EQ(WindowPixel(4, 12), 0x20A040u);
  EXPECT_EQ(WindowPixel(31, 15), 0x20A040u);
  // A second frame replaces the first.
  ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1, 0), D3D_OK);
  ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(WindowPixel(4, 3), 0x0000FFu);
  EXPECT_EQ(WindowPixel(4, 12), 0x0000FFu);
  d3d9::DeviceLock lock(static_cast<d3d9::DeviceImpl*>(dev));
  EXPECT_EQ(SDL_GL_GetCurrentWindow(), before);
  EXPECT_NE(SDL_GL_GetCurrentWindow(), win);
}

// A window the program has resized before resetting the device still
// shows the whole frame: OpenGL scales the back buffer onto it. (Smaller:
// the headless driver's window framebuffer keeps its first size.)
TEST_F(WindowPresentTest, AWindowOfAnotherSizeGetsTheFrameScaled) {
  SDL_SetWindowSize(win, 16, 8);
  SDL_PumpEvents();
  DrawRedOverGreen();
  ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  auto* impl = static_cast<d3d9::DeviceImpl*>(dev);
  ASSERT_EQ(SDL_GL_MakeCurrent(win, impl->Gl().Context()), 0);
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(win, &w, &h);
  ASSERT_EQ(w, 16);
  ASSERT_EQ(h, 8);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // The window's framebuffer counts rows from the bottom.
  unsigned char px[4] = {};
  glReadPixels(4, 6, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
  EXPECT_EQ(px[0], 0xFF);
  EXPECT_EQ(px[1], 0x00);
  glReadPixels(12, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
  EXPECT_EQ(px[0], 0x20);
  EXPECT_EQ(px[1], 0xA0);
  EXPECT_EQ(px[2], 0x40);
  SDL_GL_MakeCurrent(win, nullptr);
}

// Binding the context to another drawable makes a software driver rebuild
// that drawable's image: from frame to frame, on this thread and on
// another one, device calls find the context on the same drawable, and a
// destroyed window leaves a device that still draws.
TEST_F(WindowPresentTest, TheContextKeepsItsDrawableFromFrameToFrame) {
  SDL_Window* drawable = nullptr;
  for (int frame = 0; frame < 3; ++frame) {
    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF20A040, 1, 0), D3D_OK);
    if (frame == 0) drawable = SDL_GL_GetCurrentWindow();
    EXPECT_EQ(SDL_GL_GetCurrentWindow(), drawable) << "frame " << frame;
    ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  }
  ASSERT_NE(drawable, nullptr);
  SDL_Window* workerDrawable = nullptr;
  std::thread worker([&] {
    EXPECT_EQ(D3d9BeginDeviceUse(dev), D3D_OK);
    EXPECT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0), D3D_OK);
    workerDrawable = SDL_GL_GetCurrentWindow();
    EXPECT_EQ(D3d9EndDeviceUse(dev), D3D_OK);
  });
  worker.join();
  EXPECT_EQ(workerDrawable, drawable);
  ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF20A040, 1, 0), D3D_OK);
  EXPECT_EQ(SDL_GL_GetCurrentWindow(), drawable);
  EXPECT_EQ(D3d9EndDeviceUse(dev), D3D_OK);

  DestroyWindow(hwnd);
  hwnd = nullptr;
  ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF123456, 1, 0), D3D_OK);
  EXPECT_NE(SDL_GL_GetCurrentWindow(), nullptr);
  EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

}  // namespace
