#include <gtest/gtest.h>

#include <thread>

#include "platform/d3d9/D3d9Device.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowMessages.h"
#include "platform/win32/SdlWindow.h"

namespace {

LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

// The device presents into a real (offscreen) window of platform/win32.
TEST(WindowPresentTest, PresentFillsTheWindowTopUp) {
  ASSERT_TRUE(EnsureSdlVideo());
  WNDCLASSA wc{};
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = "PresentTest";
  RegisterClassA(&wc);
  HWND hwnd = CreateWindowExA(0, "PresentTest", "t", WS_OVERLAPPEDWINDOW, 0, 0, 32, 16, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.Windowed = TRUE;
  pp.hDeviceWindow = hwnd;
  IDirect3DDevice9* dev = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, hwnd, D3DCREATE_MULTITHREADED, &pp, &dev), D3D_OK);
  EXPECT_EQ(pp.BackBufferWidth, 32u) << "size from the window";
  ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF20A040, 1, 0), D3D_OK);
  const D3DRECT top{0, 0, 32, 8};
  ASSERT_EQ(dev->Clear(1, &top, D3DCLEAR_TARGET, 0xFFFF0000, 1, 0), D3D_OK);
  ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  auto* impl = static_cast<d3d9::DeviceImpl*>(dev);
  SDL_Window* win = GetSdlWindow(hwnd);
  ASSERT_EQ(SDL_GL_MakeCurrent(win, impl->Gl().Context()), 0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // The window's framebuffer counts rows from the bottom: the back
  // buffer's top half (red) must be there.
  unsigned char px[4] = {};
  glReadPixels(4, 12, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
  EXPECT_EQ(px[0], 0xFF);
  EXPECT_EQ(px[1], 0x00);
  glReadPixels(4, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
  EXPECT_EQ(px[0], 0x20);
  EXPECT_EQ(px[1], 0xA0);
  EXPECT_EQ(px[2], 0x40);
  SDL_GL_MakeCurrent(win, nullptr);
  dev->Release();
  d3d->Release();
  DestroyWindow(hwnd);
}

// Binding the context to another drawable makes a software driver rebuild
// the window's image: once a frame was presented, device calls on this
// thread and on another one find the context bound to that window, and a
// destroyed window leaves a device that still draws.
TEST(WindowPresentTest, TheContextStaysOnTheWindowItPresentsTo) {
  ASSERT_TRUE(EnsureSdlVideo());
  WNDCLASSA wc{};
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = "PresentTest";
  RegisterClassA(&wc);
  HWND hwnd = CreateWindowExA(0, "PresentTest", "t", WS_OVERLAPPEDWINDOW, 0, 0, 32, 16, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.Windowed = TRUE;
  pp.hDeviceWindow = hwnd;
  pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  IDirect3DDevice9* dev = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, hwnd, D3DCREATE_MULTITHREADED, &pp, &dev), D3D_OK);
  SDL_Window* win = GetSdlWindow(hwnd);
  for (int frame = 0; frame < 3; ++frame) {
    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF20A040, 1, 0), D3D_OK);
    if (frame > 0) EXPECT_EQ(SDL_GL_GetCurrentWindow(), win) << "frame " << frame;
    ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  }
  SDL_Window* workerWindow = nullptr;
  std::thread worker([&] {
    EXPECT_EQ(D3d9BeginDeviceUse(dev), D3D_OK);
    EXPECT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0), D3D_OK);
    workerWindow = SDL_GL_GetCurrentWindow();
    EXPECT_EQ(D3d9EndDeviceUse(dev), D3D_OK);
  });
  worker.join();
  EXPECT_EQ(workerWindow, win);
  ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF20A040, 1, 0), D3D_OK);
  EXPECT_EQ(SDL_GL_GetCurrentWindow(), win);
  EXPECT_EQ(D3d9EndDeviceUse(dev), D3D_OK);

  DestroyWindow(hwnd);
  ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF123456, 1, 0), D3D_OK);
  EXPECT_NE(SDL_GL_GetCurrentWindow(), nullptr);
  EXPECT_NE(SDL_GL_GetCurrentWindow(), win);
  dev->Release();
  d3d->Release();
}

}  // namespace
