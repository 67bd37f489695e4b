// Small device helpers shared by the engine's drawing files.
#pragma once

#include <cstdint>

#include "platform/d3d9/Direct3D9.h"
#include "render/VlxVideoManagerDirectGraphics.h"

// The Direct3D device behind the video manager, or null.
inline IDirect3DDevice9* EngineDevice(VlxBaseVideoManager* video) {
  auto* direct = dynamic_cast<VlxVideoManagerDirectGraphics*>(video);
  return direct ? direct->GetDevice() : nullptr;
}

// Level-0 size of a texture (0 x 0 for none).
inline void EngineTextureSize(IDirect3DTexture9* texture, std::uint32_t* width, std::uint32_t* height) {
  D3DSURFACE_DESC d{};
  if (!texture || FAILED(texture->GetLevelDesc(0, &d))) d.Width = d.Height = 0;
  *width = d.Width;
  *height = d.Height;
}

// Copies a render target's level 0 into a system-memory texture of the
// same size.
inline HRESULT EngineReadTarget(IDirect3DDevice9* device, IDirect3DTexture9* target, IDirect3DTexture9* readBack) {
  if (!device || !target || !readBack) return D3DERR_DEVICENOTRESET;
  IDirect3DSurface9 *from = nullptr, *to = nullptr;
  HRESULT hr = target->GetSurfaceLevel(0, &from);
  if (SUCCEEDED(hr)) hr = readBack->GetSurfaceLevel(0, &to);
  if (SUCCEEDED(hr)) hr = device->GetRenderTargetData(from, to);
  if (from) from->Release();
  if (to) to->Release();
  return hr;
}

// Holds a texture's level 0 locked over a rectangle while it lives.
class EngineTextureLock {
 public:
  EngineTextureLock(IDirect3DTexture9* texture, const RECT* rect, DWORD flags = 0) : m_texture(texture) {
    m_result = texture ? texture->LockRect(0, &m_locked, rect, flags) : D3DERR_DEVICENOTRESET;
  }
  ~EngineTextureLock() { Unlock(); }
  EngineTextureLock(const EngineTextureLock&) = delete;
  EngineTextureLock& operator=(const EngineTextureLock&) = delete;
  HRESULT Result() const { return m_result; }
  std::uint8_t* Bits() const { return static_cast<std::uint8_t*>(m_locked.pBits); }
  int Pitch() const { return m_locked.Pitch; }
  void Unlock() {
    if (SUCCEEDED(m_result) && m_texture) m_texture->UnlockRect(0);
    m_texture = nullptr;
  }

 private:
  IDirect3DTexture9* m_texture;
  D3DLOCKED_RECT m_locked{};
  HRESULT m_result;
};
