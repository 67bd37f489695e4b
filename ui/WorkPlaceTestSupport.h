// The work area's tests: a host double over a real device on llvmpipe,
// with the shared resources the application makes at start-up and the
// effects read from the enciphered assets, and a project model.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "model/ConvertInfo.h"
#include "model/ModelTestSupport.h"
#include "render/RenderTestSupport.h"
#include "ui/WorkPlaceHost.h"

// A host double for the work area: each query answers from a field a test can set, and the shared
// drawing resources are made once on the given video manager and released with the host.
class TestWorkPlaceHost : public WorkPlaceHost {
 public:
  // Four vertices of five floats each, position then texture coordinate, the coordinate equal to x
  // and y: corners (0,0), (1,0), (0,1) and (1,1) of a unit square at z 0.
  explicit TestWorkPlaceHost(VlxBaseVideoManager* video) : video(video) {
    const float quad[20] = {0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 1, 1, 0, 1, 1};
    // When the buffer can't be created quadBuffer stays null and GetQuadVertexBuffer hands out
    // null.
    if (video->CreateVertexBuffer(sizeof quad, &quadBuffer) >= 0) {
      void* data = nullptr;
      quadBuffer->Lock(0, 0, &data);
      std::memcpy(data, quad, sizeof quad);
      quadBuffer->Unlock();
    }
    // Position: three floats; texture coordinate 0: two floats.
    const VlxVertexElement b[] = {{0, 0, D3DDECLTYPE_FLOAT3 + 1, 0, 0, 0},
                                  {0, 12, D3DDECLTYPE_FLOAT2 + 1, 0, D3DDECLUSAGE_TEXCOORD + 1, 0},
                                  VlxVertexElementEnd()};
    video->CreateVertexDeclaration(b, &quadDeclaration);
    // Loaded directly rather than through CreateEffect, so the enciphered check below doesn't
    // apply to it.
    transparentBG = render_test::LoadEffectAsset(video, "Effects/TransparentBG.fx");
    // A texture that can't be made stays null and is skipped by the destructor.
    white = MakeSolidTexture(1, 1, 0xFFFFFFFF);
    checker = MakeSolidTexture(2, 2, 0xFFC0C0C0);
  }
  // Releases each non-null resource the constructor made; video itself is not released.
  ~TestWorkPlaceHost() override {
    for (VlxBaseObject* o : std::initializer_list<VlxBaseObject*>{quadBuffer, quadDeclaration, transparentBG, white, checker})
      if (o) o->Release();
  }

  // A managed texture of one colour (ARGB).
  _VlxTexture* MakeSolidTexture(std::uint32_t w, std::uint32_t h, std::uint32_t argb) {
    // w is widened before the product so a large size can't overflow 32 bits.
    return MakeTexture(w, h, std::vector<std::uint32_t>(std::size_t(w) * h, argb));
  }
  _VlxTexture* MakeTexture(std::uint32_t w, std::uint32_t h, const std::vector<std::uint32_t>& argb) {
    _VlxTexture* t = nullptr;
    if (video->CreateTexture(w, h, 1, VLX_FMT_A8R8G8B8, &t, 0) < 0 || !t) return nullptr;
    VlxLockedRect lr{};
    if (t->LockRect(0, &lr, nullptr) >= 0) {
      // Rows are copied one at a time because the locked pitch may be wider than w * 4 bytes; when
      // the lock fails the texture is returned without these colours.
      for (std::uint32_t y = 0; y < h; ++y)
        std::memcpy(static_cast<std::uint8_t*>(lr.bits) + std::size_t(y) * lr.pitch, &argb[std::size_t(y) * w], w * 4);
      t->UnlockRect(0);
    }
    return t;
  }

  ConvertInfo* GetConvertInfo() override { return &model.info; }
  HRESULT CreateEffect(const char* file, _VlxEffect** out, int enciphered) override {
    // Any other flag records a test failure, but the asset is still loaded.
    EXPECT_EQ(enciphered, 1);
    *out = render_test::LoadEffectAsset(video, file);
    return *out ? 0 : E_FAIL;
  }
  _VlxVertexBuffer* GetQuadVertexBuffer() override { return quadBuffer; }
  _VlxVertexDeclaration* GetQuadDeclaration() override { return quadDeclaration; }
  _VlxVertexDeclaration* GetDepthMeshDeclaration() override { return nullptr; }
  _VlxEffect* GetTransparentBGEffect() override { return transparentBG; }
  _VlxEffect* GetDepthMapEffect() override { return nullptr; }
  _VlxTexture* GetCheckerTexture() override { return checker; }
  _VlxTexture* GetWhiteTexture() override { return white; }
  std::int32_t GetAnagliphType() override { return anagliphType; }
  std::uint32_t GetDepthMeshGridSize() override { return 16; }
  HINSTANCE GetInstance() override { return reinterpret_cast<HINSTANCE>(1); }
  int IsFloatingMenu() override { return floatingMenu; }
  int IsShowTransparentBackground() override { return showTransparentBackground; }
  int IsFullscreen() override { return fullscreen; }
  // toggles counts the calls.
  void ToggleFullscreen() override {
    fullscreen = !fullscreen;
    ++toggles;
  }
  float GetFrameTime() override { return frameTime; }
  // Fills all four outputs from the page fields whatever hasPrinter says, and returns hasPrinter.
  int GetPrinterPage(std::int32_t* w, std::int32_t* h, std::int32_t* ox, std::int32_t* oy) override {
    *w = pageWidth;
    *h = pageHeight;
    *ox = pageOffsetX;
    *oy = pageOffsetY;
    return hasPrinter;
  }

  VlxBaseVideoManager* video;
  ModelFixture model;
  _VlxVertexBuffer* quadBuffer = nullptr;
  _VlxVertexDeclaration* quadDeclaration = nullptr;
  _VlxEffect* transparentBG = nullptr;
  _VlxTexture* white = nullptr;
  _VlxTexture* checker = nullptr;
  std::int32_t anagliphType = 0;
  int floatingMenu = 0;
  int showTransparentBackground = 0;
  int fullscreen = 0;
  int toggles = 0;
  float frameTime = 0.0f;
  int hasPrinter = 1;
  std::int32_t pageWidth = 2100, pageHeight = 2970, pageOffsetX = 50, pageOffsetY = 60;
};
