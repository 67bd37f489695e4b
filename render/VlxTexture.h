// The framework's 2D texture. Usage 1 (render target) lives in the default
// pool and is released and recreated by its owner around a reset; every
// other texture is managed.
#pragma once

#include <cstdint>

#include "framework/VlxBaseObject.h"
#include "platform/d3d9/Direct3D9.h"

struct VlxTextureDesc {
  std::uint32_t format;  // framework format code; 0 outside the table
  std::uint32_t width;
  std::uint32_t height;
};

struct VlxLockedRect {
  std::int32_t pitch;
  void* bits;
};

class _VlxTexture : public VlxBaseObject {
 public:
  virtual HRESULT GetDesc(std::uint32_t level, VlxTextureDesc* out) = 0;
  // area null locks the whole level.
  virtual HRESULT LockRect(std::uint32_t level, VlxLockedRect* out, const RECT* area) = 0;
  virtual HRESULT UnlockRect(std::uint32_t level) = 0;
  // No reference is added.
  virtual IDirect3DTexture9* GetNativeTexture() = 0;
};

class VlxTextureDirectGraphics : public _VlxTexture {
 public:
  explicit VlxTextureDirectGraphics(IDirect3DTexture9* texture) : m_texture(texture) {}
  ~VlxTextureDirectGraphics() override {
    if (m_texture) m_texture->Release();
  }
  HRESULT GetDesc(std::uint32_t level, VlxTextureDesc* out) override;
  HRESULT LockRect(std::uint32_t level, VlxLockedRect* out, const RECT* area) override;
  HRESULT UnlockRect(std::uint32_t level) override { return m_texture->UnlockRect(level); }
  IDirect3DTexture9* GetNativeTexture() override { return m_texture; }

 private:
  IDirect3DTexture9* m_texture;
};
