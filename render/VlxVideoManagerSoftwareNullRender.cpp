/*
 * Implements the device-free video manager: most creators hand back a real heap object that
 * callers can hold, bind and release, but nothing is drawn or loaded. Vertex and index buffers are
 * zero-filled memory blocks, and effects and file textures are empty placeholders. Textures that
 * would need real pixels, and capability queries, report E_NOTIMPL or zero, and the viewport is
 * only stored.
 */
#include "render/VlxVideoManagerSoftwareNullRender.h"

#include <new>

#include "platform/win32/ResultCodes.h"

namespace {

// A zero-filled block of `bytes` wrapped in Buffer, or null.
template <class Buffer>
Buffer* NewMemoryBuffer(std::uint32_t bytes) {
  // The () zero-fills the block. A request of 0 bytes still gets a 1-byte block so the buffer
  // never holds null, while Buffer is told the requested size, so 0 stays 0.
  auto* block = new (std::nothrow) std::uint8_t[bytes ? bytes : 1]();
  if (!block) return nullptr;
  auto* buffer = new (std::nothrow) Buffer(block, bytes);
  // If the wrapper cannot be made the block is freed here; once constructed, the wrapper holds the
  // block.
  if (!buffer) delete[] block;
  return buffer;
}

template <class Out>
HRESULT NotImplemented(Out** out) {
  // *out is cleared when given, so callers never see a stale pointer alongside E_NOTIMPL.
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

}  // namespace

HMONITOR VlxVideoManagerSoftwareNullRender::GetHeadMonitor(std::uint32_t) { return nullptr; }

HRESULT VlxVideoManagerSoftwareNullRender::CreateVertexDeclaration(const VlxVertexElement* list,
                                                                  _VlxVertexDeclaration** out) {
  if (!list || !out) return E_POINTER;
  *out = new (std::nothrow) VlxVertexDeclarationSoftwareNullRender();
  if (!*out) return E_OUTOFMEMORY;
  return VlxBaseVideoManager::CreateVertexDeclaration(list, out);
}

HRESULT VlxVideoManagerSoftwareNullRender::CreateVertexBuffer(std::uint32_t bytes, _VlxVertexBuffer** out) {
  if (!out) return E_POINTER;
  *out = NewMemoryBuffer<VlxVertexBufferSoftwareNullRender>(bytes);
  return *out ? 0 : E_OUTOFMEMORY;
}

// The index kind is ignored, so every kind gets the same kind of block.
HRESULT VlxVideoManagerSoftwareNullRender::CreateIndexBuffer(std::uint32_t bytes, int, _VlxIndexBuffer** out) {
  if (!out) return E_POINTER;
  *out = NewMemoryBuffer<VlxIndexBufferSoftwareNullRender>(bytes);
  return *out ? 0 : E_OUTOFMEMORY;
}

HRESULT VlxVideoManagerSoftwareNullRender::CreateEffectFromFile(const char*, _VlxEffect** out) {
  if (!out) return E_POINTER;
  *out = new (std::nothrow) VlxEffectSoftwareNullRender(this);
  return *out ? 0 : E_OUTOFMEMORY;
}

HRESULT VlxVideoManagerSoftwareNullRender::CreateEffectFromBuffer(const char* text, _VlxEffect** out, int) {
  // The text and length are ignored; this shares the file creator's null check and placeholder
  // effect.
  return CreateEffectFromFile(text, out);
}

HRESULT VlxVideoManagerSoftwareNullRender::CreateTextureFromFile(const char*, _VlxTexture** out) {
  if (!out) return E_POINTER;
  *out = new (std::nothrow) VlxTextureSoftwareNullRender();
  return *out ? 0 : E_OUTOFMEMORY;
}

HRESULT VlxVideoManagerSoftwareNullRender::CreateTexture(std::uint32_t, std::uint32_t, std::uint32_t,
                                                        std::uint32_t, _VlxTexture** out, std::uint32_t) {
  return NotImplemented(out);
}

HRESULT VlxVideoManagerSoftwareNullRender::CreateTextureFromFileEx(const char*, std::uint32_t, std::uint32_t,
                                                                  std::uint32_t, std::uint32_t, std::uint32_t,
                                                                  _VlxTexture** out) {
  return NotImplemented(out);
}

HRESULT VlxVideoManagerSoftwareNullRender::CreateTextureFromFileInMemoryEx(const void*, std::uint32_t,
                                                                          std::uint32_t, std::uint32_t,
                                                                          std::uint32_t, std::uint32_t,
                                                                          std::uint32_t, _VlxTexture** out) {
  return NotImplemented(out);
}

HRESULT VlxVideoManagerSoftwareNullRender::GetMaxTextureSize(std::uint32_t* width, std::uint32_t* height) {
  // The outputs are zeroed even though the call reports E_NOTIMPL, so callers that ignore the code
  // read 0.
  if (width) *width = 0;
  if (height) *height = 0;
  return E_NOTIMPL;
}

HRESULT VlxVideoManagerSoftwareNullRender::GetShaderVersions(std::uint32_t* vertex, std::uint32_t* pixel,
                                                            std::uint32_t* software) {
  if (vertex) *vertex = 0;
  if (pixel) *pixel = 0;
  if (software) *software = 0;
  // Every version is 0, yet the call returns 1, the same value the Direct3D manager's
  // GetShaderVersions returns.
  return 1;
}

HRESULT VlxVideoManagerSoftwareNullRender::SetViewport(const D3DVIEWPORT9* viewport) {
  if (!viewport) return E_POINTER;
  // The viewport is only stored, so GetViewport and the viewport push and pop hand back the values
  // set, without a device.
  m_viewport = *viewport;
  return 0;
}

HRESULT VlxVideoManagerSoftwareNullRender::GetViewport(D3DVIEWPORT9* viewport) {
  if (!viewport) return E_POINTER;
  *viewport = m_viewport;
  return 0;
}
