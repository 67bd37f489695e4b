// Shared by the render tests that draw on a real device: a video manager
// with a device on llvmpipe, and effects read from the enciphered assets
// the build puts beside the program, exactly as the program reads them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/AesCipher.h"
#include "render/VlxVideoManagerDirectGraphics.h"

namespace render_test {

// A started video manager with a back buffer of width x height (caller
// releases it after Shutdown), or null with a test failure.
inline VlxVideoManagerDirectGraphics* MakeVideo(std::uint32_t width, std::uint32_t height) {
  auto* video = new VlxVideoManagerDirectGraphics;
  const std::uint32_t bb = VLX_FMT_A8R8G8B8, depth = VLX_FMT_D24S8;
  video->SetParam(VLX_VIDEO_WIDTH, &width);
  video->SetParam(VLX_VIDEO_HEIGHT, &height);
  video->SetParam(VLX_VIDEO_BACKBUFFER_FORMAT, &bb);
  video->SetParam(VLX_VIDEO_DEPTH_FORMAT, &depth);
  if (video->Init() != 0 || video->CreateDevice() != 0) {
    ADD_FAILURE() << "no Direct3D device";
    video->Release();
    return nullptr;
  }
  return video;
}

// The deciphered text of build/<kind>/bin/<name> (for example
// "Effects/NVidiaStereo.fx"); empty with a test failure when it is missing.
inline std::string ReadEncipheredAsset(const char* name) {
  const char* bin = std::getenv("ORVALEN_BINARY_DIR");
  if (!bin) {
    ADD_FAILURE() << "ORVALEN_BINARY_DIR is not set";
    return {};
  }
  const std::string path = std::string(bin) + "/bin/" + name;
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> container((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (container.size() < kAesContainerHeader) {
    ADD_FAILURE() << "cannot read " << path;
    return {};
  }
  std::vector<std::uint8_t> plain(container.size() - kAesContainerHeader);
  std::uint32_t length = 0;
  if (AesDecryptBuffer(container.data(), plain.data(), static_cast<std::uint32_t>(container.size()), &length) != S_OK) {
    ADD_FAILURE() << "cannot decipher " << path;
    return {};
  }
  return std::string(plain.begin(), plain.begin() + length);
}

// The effect of an enciphered asset, compiled on `video`; null with a test
// failure.
inline _VlxEffect* LoadEffectAsset(VlxBaseVideoManager* video, const char* name) {
  const std::string text = ReadEncipheredAsset(name);
  if (text.empty()) return nullptr;
  _VlxEffect* effect = nullptr;
  const HRESULT hr = video->CreateEffectFromBuffer(text.c_str(), &effect, static_cast<int>(text.size()));
  EXPECT_EQ(hr, 0) << name << " does not compile";
  return effect;
}

// Level 0 of a texture or a surface read back through a system-memory
// copy, as ARGB values row by row.
inline std::vector<std::uint32_t> ReadSurface(IDirect3DDevice9* device, IDirect3DSurface9* surface) {
  D3DSURFACE_DESC d{};
  surface->GetDesc(&d);
  std::vector<std::uint32_t> px(static_cast<std::size_t>(d.Width) * d.Height);
  IDirect3DSurface9* copy = nullptr;
  D3DLOCKED_RECT lr{};
  if (d.Usage & D3DUSAGE_RENDERTARGET) {
    EXPECT_EQ(device->CreateOffscreenPlainSurface(d.Width, d.Height, d.Format, D3DPOOL_SYSTEMMEM, &copy, nullptr), D3D_OK);
    EXPECT_EQ(device->GetRenderTargetData(surface, copy), D3D_OK);
  } else {
    copy = surface;
    copy->AddRef();
  }
  if (copy->LockRect(&lr, nullptr, D3DLOCK_READONLY) != D3D_OK) {
    ADD_FAILURE() << "cannot lock";
    copy->Release();
    return px;
  }
  for (UINT y = 0; y < d.Height; ++y)
    for (UINT x = 0; x < d.Width; ++x)
      px[std::size_t{y} * d.Width + x] =
          reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(lr.pBits) + y * lr.Pitch)[x];
  copy->UnlockRect();
  copy->Release();
  return px;
}

}  // namespace render_test
