// A real Direct3D device (OpenGL on llvmpipe in tests) with a small
// A8R8G8B8 back buffer, and helpers to make textures and read pixels back.
// Header-only so that the tests of every folder can use it.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/d3d9/Direct3D9.h"

class D3dxTestDevice : public ::testing::Test {
 protected:
  // The back buffer's size; a test may change them in its constructor.
  UINT bufferWidth = 64;
  UINT bufferHeight = 48;

  void SetUp() override {
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS pp = PresentParameters();
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_MULTITHREADED, &pp, &dev), D3D_OK);
  }
  D3DPRESENT_PARAMETERS PresentParameters() const {
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = bufferWidth;
    pp.BackBufferHeight = bufferHeight;
    pp.BackBufferFormat = D3DFMT_A8R8G8B8;
    pp.Windowed = TRUE;
    return pp;
  }
  // Reset with the same back buffer (after a simulated loss).
  HRESULT ResetDevice() {
    D3DPRESENT_PARAMETERS pp = PresentParameters();
    return dev->Reset(&pp);
  }
  void TearDown() override {
    if (dev) dev->Release();
    if (d3d) d3d->Release();
  }

  // A managed A8R8G8B8 texture holding `argb` row by row.
  IDirect3DTexture9* MakeTexture(UINT width, UINT height, const std::vector<DWORD>& argb) {
    IDirect3DTexture9* t = nullptr;
    EXPECT_EQ(dev->CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
    if (!t) return nullptr;
    D3DLOCKED_RECT lr;
    EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < height; ++y)
      for (UINT x = 0; x < width; ++x)
        reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch)[x] = argb[y * width + x];
    t->UnlockRect(0);
    return t;
  }

  void Clear(D3DCOLOR color) { ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, color, 1.0f, 0), D3D_OK); }

  // The back buffer as ARGB values, row by row.
  std::vector<DWORD> ReadBack() {
    std::vector<DWORD> px;
    IDirect3DSurface9* back = nullptr;
    IDirect3DSurface9* copy = nullptr;
    EXPECT_EQ(dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    EXPECT_EQ(dev->CreateOffscreenPlainSurface(bufferWidth, bufferHeight, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr),
              D3D_OK);
    if (back && copy && dev->GetRenderTargetData(back, copy) == D3D_OK) {
      D3DLOCKED_RECT lr;
      if (copy->LockRect(&lr, nullptr, D3DLOCK_READONLY) == D3D_OK) {
        for (UINT y = 0; y < bufferHeight; ++y)
          for (UINT x = 0; x < bufferWidth; ++x)
            px.push_back(reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(lr.pBits) + y * lr.Pitch)[x]);
        copy->UnlockRect();
      }
    }
    if (copy) copy->Release();
    if (back) back->Release();
    return px;
  }
  DWORD At(const std::vector<DWORD>& px, UINT x, UINT y) const { return px.at(y * bufferWidth + x); }

  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* dev = nullptr;
};
