// A video manager without a device: device and drawing calls succeed and do
// nothing, buffers are plain memory, and matrices, stacks and parameters
// behave as in every manager. Operations that would need real capabilities
// report E_NOTIMPL or 0.
#pragma once

#include "render/VlxBaseVideoManager.h"
#include "render/VlxSoftwareNullRenderResources.h"

class VlxVideoManagerSoftwareNullRender : public VlxBaseVideoManager {
 public:
  // Null: there is no monitor behind this manager.
  HMONITOR GetHeadMonitor(std::uint32_t head) override;

  // All return 0.
  HRESULT CreateDevice() override { return 0; }
  HRESULT Shutdown() override { return 0; }
  HRESULT BeginScene() override { return 0; }
  HRESULT EndScene() override { return 0; }
  HRESULT Present() override { return 0; }
  HRESULT TestCooperativeLevel() override { return 0; }
  HRESULT Reset() override { return 0; }
  HRESULT Clear(std::uint32_t, std::uint32_t, float, std::uint32_t) override { return 0; }

  // A new declaration holding the list up to and including the first
  // element with stream 0xFF. E_POINTER for a null list or out,
  // E_OUTOFMEMORY when it cannot be made.
  HRESULT CreateVertexDeclaration(const VlxVertexElement* list, _VlxVertexDeclaration** out) override;
  // A zero-filled block of `bytes`; the index kind is ignored.
  // E_POINTER / E_OUTOFMEMORY as above.
  HRESULT CreateVertexBuffer(std::uint32_t bytes, _VlxVertexBuffer** out) override;
  HRESULT CreateIndexBuffer(std::uint32_t bytes, int kind, _VlxIndexBuffer** out) override;
  // All return 0.
  HRESULT SetStreamSource(std::uint32_t, _VlxVertexBuffer*, std::uint32_t, std::uint32_t) override { return 0; }
  HRESULT SetIndices(_VlxIndexBuffer*) override { return 0; }
  HRESULT SetVertexDeclaration(_VlxVertexDeclaration*) override { return 0; }
  HRESULT DrawPrimitive(std::uint32_t, std::uint32_t, std::uint32_t) override { return 0; }
  HRESULT DrawIndexedPrimitive(std::uint32_t, int, std::uint32_t, std::uint32_t, std::uint32_t,
                               std::uint32_t) override {
    return 0;
  }

  // *out receives a VlxEffectSoftwareNullRender (the source is not read).
  // Returns 0; E_POINTER / E_OUTOFMEMORY as above.
  HRESULT CreateEffectFromFile(const char* path, _VlxEffect** out) override;
  HRESULT CreateEffectFromBuffer(const char* text, _VlxEffect** out, int length) override;

  // *out receives a VlxTextureSoftwareNullRender (the file is not read).
  // Returns 0; E_POINTER / E_OUTOFMEMORY as above.
  HRESULT CreateTextureFromFile(const char* path, _VlxTexture** out) override;
  // Textures with a size or pixels cannot exist here: E_NOTIMPL, *out null.
  HRESULT CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t format,
                        _VlxTexture** out, std::uint32_t usage) override;
  HRESULT CreateTextureFromFileEx(const char* path, std::uint32_t width, std::uint32_t height,
                                  std::uint32_t mipLevels, std::uint32_t usage, std::uint32_t format,
                                  _VlxTexture** out) override;
  HRESULT CreateTextureFromFileInMemoryEx(const void* data, std::uint32_t bytes, std::uint32_t width,
                                          std::uint32_t height, std::uint32_t mipLevels, std::uint32_t usage,
                                          std::uint32_t format, _VlxTexture** out) override;

  // Clip planes are accepted and ignored: 0.
  HRESULT SetClipPlane(std::uint32_t, const float[4]) override { return 0; }
  HRESULT SetClipPlaneEnable(std::uint32_t) override { return 0; }
  // No device, no capabilities: sizes and versions are 0; E_NOTIMPL / 1.
  HRESULT GetMaxTextureSize(std::uint32_t* width, std::uint32_t* height) override;
  HRESULT GetShaderVersions(std::uint32_t* vertex, std::uint32_t* pixel, std::uint32_t* software) override;
  std::uint32_t GetMaxPrimitiveCount() override { return 0; }
  std::uint32_t GetMaxVertexIndex() override { return 0; }
  std::uint32_t GetAvailableVideoMemory() override { return 0; }
  // The viewport is only remembered, so the viewport stack works. Both
  // return 0; E_POINTER for null.
  HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
  HRESULT GetViewport(D3DVIEWPORT9* viewport) override;

 private:
  D3DVIEWPORT9 m_viewport{};
};
