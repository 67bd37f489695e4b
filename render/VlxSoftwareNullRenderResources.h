// Resources of the device-free video manager: buffers are plain memory,
// declarations keep their element list, effects and textures do nothing.
#pragma once

#include <cstdint>

#include "render/VlxEffect.h"
#include "render/VlxTexture.h"
#include "render/VlxVertexBuffer.h"

// Locks [offset, offset + size) of a block of blockSize bytes: *data gets
// the block plus offset, or null with E_FAIL when the range does not fit
// (an offset beyond the block is refused even for size 0). E_POINTER when
// data is null.
HRESULT VlxLockMemoryBlock(std::uint8_t* block, std::uint32_t blockSize, std::uint32_t offset,
                           std::uint32_t size, void** data);

// A vertex or index buffer over a block of plain memory.
template <class Base>
class VlxMemoryBufferSoftwareNullRender : public Base {
 public:
  // Takes over `block` (allocated with new[]) of `size` bytes.
  VlxMemoryBufferSoftwareNullRender(std::uint8_t* block, std::uint32_t size) : m_data(block), m_size(size) {}
  ~VlxMemoryBufferSoftwareNullRender() override { delete[] m_data; }
  // size 0 gives the block from offset on.
  HRESULT Lock(std::uint32_t offset, std::uint32_t size, void** data) override {
    return VlxLockMemoryBlock(m_data, m_size, offset, size, data);
  }
  HRESULT Unlock() override { return 0; }
  std::uint32_t GetSize() const { return m_size; }

 private:
  std::uint8_t* m_data;
  std::uint32_t m_size;
};

class VlxVertexBufferSoftwareNullRender : public VlxMemoryBufferSoftwareNullRender<_VlxVertexBuffer> {
 public:
  using VlxMemoryBufferSoftwareNullRender::VlxMemoryBufferSoftwareNullRender;
};

class VlxIndexBufferSoftwareNullRender : public VlxMemoryBufferSoftwareNullRender<_VlxIndexBuffer> {
 public:
  using VlxMemoryBufferSoftwareNullRender::VlxMemoryBufferSoftwareNullRender;
};

class VlxVertexDeclarationSoftwareNullRender : public _VlxVertexDeclaration {};

// Accepts every call and draws nothing. Begin reports no passes.
class VlxEffectSoftwareNullRender : public _VlxEffect {
 public:
  // The manager is not referenced.
  explicit VlxEffectSoftwareNullRender(VlxBaseVideoManager* video) : m_video(video) {}

  HRESULT BindSemantics() override { return 0; }
  HRESULT Begin(std::uint32_t* passes, std::uint32_t) override {
    // A caller looping over the passes must not read an unset count.
    if (passes) *passes = 0;
    return 0;
  }
  HRESULT End() override { return 0; }
  HRESULT BeginPass(std::uint32_t) override { return 0; }
  HRESULT EndPass() override { return 0; }
  HRESULT SetBool(D3DXHANDLE, BOOL) override { return 0; }
  HRESULT SetBoolArray(D3DXHANDLE, const BOOL*, std::uint32_t) override { return 0; }
  HRESULT SetFloat(D3DXHANDLE, float) override { return 0; }
  HRESULT SetFloatArray(D3DXHANDLE, const float*, std::uint32_t) override { return 0; }
  HRESULT SetVector(D3DXHANDLE, const D3DXVECTOR4*) override { return 0; }
  HRESULT SetVectorArray(D3DXHANDLE, const D3DXVECTOR4*, std::uint32_t) override { return 0; }
  HRESULT SetInt(D3DXHANDLE, int) override { return 0; }
  HRESULT SetIntArray(D3DXHANDLE, const int*, std::uint32_t) override { return 0; }
  HRESULT SetMatrix(D3DXHANDLE, const VlxMatrix*) override { return 0; }
  HRESULT SetMatrixArray(D3DXHANDLE, const VlxMatrix*, std::uint32_t) override { return 0; }
  HRESULT SetMatrixPointerArray(D3DXHANDLE, const VlxMatrix**, std::uint32_t) override { return 0; }
  HRESULT SetMatrixTranspose(D3DXHANDLE, const VlxMatrix*) override { return 0; }
  HRESULT SetMatrixTransposeArray(D3DXHANDLE, const VlxMatrix*, std::uint32_t) override { return 0; }
  HRESULT SetMatrixTransposePointerArray(D3DXHANDLE, const VlxMatrix**, std::uint32_t) override { return 0; }
  HRESULT SetTexture(D3DXHANDLE, _VlxTexture*) override { return 0; }
  HRESULT SetTechnique(D3DXHANDLE) override { return 0; }
  HRESULT CommitChanges() override { return 0; }
  ID3DXEffect* GetNativeEffect() override { return nullptr; }
  VlxBaseVideoManager* GetVideoManager() const { return m_video; }

 private:
  VlxBaseVideoManager* m_video;
};

// A texture without pixels: it has no size and cannot be locked.
class VlxTextureSoftwareNullRender : public _VlxTexture {
 public:
  // E_NOTIMPL; *out is zeroed.
  HRESULT GetDesc(std::uint32_t level, VlxTextureDesc* out) override;
  // E_NOTIMPL; out->bits is null.
  HRESULT LockRect(std::uint32_t level, VlxLockedRect* out, const RECT* area) override;
  HRESULT UnlockRect(std::uint32_t) override { return E_NOTIMPL; }
  IDirect3DTexture9* GetNativeTexture() override { return nullptr; }
};
