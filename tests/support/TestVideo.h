// A Direct3D video manager with a real device (llvmpipe when headless) for
// tests that draw or make textures. Header-only so any test program can use
// it; the program must link render.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "render/VlxVideoManagerDirectGraphics.h"

// `Video` may be a subclass that watches the manager's calls.
template <class Video = VlxVideoManagerDirectGraphics>
class TestVideoFixtureOf : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(video->Init(), 0);
    const std::uint32_t w = 16, h = 16, bb = VLX_FMT_A8R8G8B8, depth = VLX_FMT_D24S8;
    video->SetParam(VLX_VIDEO_WIDTH, &w);
    video->SetParam(VLX_VIDEO_HEIGHT, &h);
    video->SetParam(VLX_VIDEO_BACKBUFFER_FORMAT, &bb);
    video->SetParam(VLX_VIDEO_DEPTH_FORMAT, &depth);
    ASSERT_EQ(video->CreateDevice(), 0);
  }
  void TearDown() override {
    video->Shutdown();
    video->Release();
  }

  // Level 0 of a render-target texture as ARGB values, row by row.
  std::vector<DWORD> ReadTarget(IDirect3DTexture9* t) {
    IDirect3DSurface9 *s = nullptr, *copy = nullptr;
    t->GetSurfaceLevel(0, &s);
    D3DSURFACE_DESC d;
    s->GetDesc(&d);
    video->GetDevice()->CreateOffscreenPlainSurface(d.Width, d.Height, d.Format, D3DPOOL_SYSTEMMEM, &copy, nullptr);
    EXPECT_EQ(video->GetDevice()->GetRenderTargetData(s, copy), D3D_OK);
    D3DLOCKED_RECT lr;
    copy->LockRect(&lr, nullptr, 0);
    std::vector<DWORD> px(std::size_t(d.Width) * d.Height);
    for (UINT y = 0; y < d.Height; ++y)
      std::memcpy(&px[std::size_t(y) * d.Width], static_cast<BYTE*>(lr.pBits) + std::int64_t(y) * lr.Pitch, d.Width * 4);
    copy->UnlockRect();
    copy->Release();
    s->Release();
    return px;
  }

  Video* video = new Video;
};

using TestVideoFixture = TestVideoFixtureOf<>;
