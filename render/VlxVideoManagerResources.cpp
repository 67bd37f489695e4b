// The resource operations of the Direct3D video manager: geometry,
// effects and textures.
#include <cstring>
#include <new>
#include <string>

#include "framework/VlxErrorLog.h"
#include "platform/d3dx9/D3dxTexture.h"
#include "render/VlxVideoManagerDirectGraphics.h"

// Converts the caller's element list, ended by the element VlxIsVertexElementEnd accepts, into a
// D3DVERTEXELEMENT9 array and wraps the resulting declaration. *out is cleared first so every
// failure leaves it null. A missing list or device gives E_FAIL, where the other creators return
// D3DERR_INVALIDCALL.
HRESULT VlxVideoManagerDirectGraphics::CreateVertexDeclaration(const VlxVertexElement* list,
                                                               _VlxVertexDeclaration** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!list || !m_device) return E_FAIL;
  D3DVERTEXELEMENT9 elements[32];
  int n = 0;
  // Each element is converted before the end test, and the end entry is then overwritten with
  // D3DDECL_END. For three elements and an end marker, n stops at 3 and four entries reach the
  // device. If no end appears by index 31, n reaches 32 and the call fails without reading
  // further.
  for (;; ++n) {
    if (n == 32) return E_FAIL;  // more than 31 elements
    elements[n] = VlxVertexElementToD3d(list[n]);
    if (VlxIsVertexElementEnd(list[n])) {
      elements[n] = D3DDECL_END();
      break;
    }
  }
  IDirect3DVertexDeclaration9* decl = nullptr;
  const HRESULT hr = m_device->CreateVertexDeclaration(elements, &decl);
  if (FAILED(hr)) return hr;
  // On failure the native declaration is released before returning E_OUTOFMEMORY so it does not
  // leak; on success the wrapper owns it.
  auto* object = new (std::nothrow) VlxVertexDeclarationDirectGraphics(decl);
  if (!object) {
    decl->Release();
    return E_OUTOFMEMORY;
  }
  // The original Vlx list is handed to the wrapper alongside the native declaration.
  object->SetElements(list);
  *out = object;
  return 0;
}

HRESULT VlxVideoManagerDirectGraphics::CreateVertexBuffer(std::uint32_t bytes, _VlxVertexBuffer** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!m_device) return D3DERR_INVALIDCALL;
  IDirect3DVertexBuffer9* b = nullptr;
  // The buffer is write-only and in the managed pool, which keeps its contents across a device
  // Reset. The device's own result is returned, not a fixed 0.
  const HRESULT hr = m_device->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &b, nullptr);
  if (FAILED(hr)) return hr;
  auto* object = new (std::nothrow) VlxVertexBufferDirectGraphics(b);
  if (!object) {
    b->Release();
    return E_OUTOFMEMORY;
  }
  *out = object;
  return hr;
}

HRESULT VlxVideoManagerDirectGraphics::CreateIndexBuffer(std::uint32_t bytes, int kind, _VlxIndexBuffer** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!m_device) return D3DERR_INVALIDCALL;
  // No index format exists for other kinds.
  if (kind != 1 && kind != 2) return D3DERR_INVALIDCALL;
  IDirect3DIndexBuffer9* b = nullptr;
  // Kind 1 selects 16-bit indices and kind 2 32-bit; both use write-only usage in the managed
  // pool, like vertex buffers.
  const HRESULT hr = m_device->CreateIndexBuffer(bytes, D3DUSAGE_WRITEONLY, kind == 1 ? D3DFMT_INDEX16 : D3DFMT_INDEX32,
                                                 D3DPOOL_MANAGED, &b, nullptr);
  if (FAILED(hr)) return hr;
  auto* object = new (std::nothrow) VlxIndexBufferDirectGraphics(b);
  if (!object) {
    b->Release();
    return E_OUTOFMEMORY;
  }
  *out = object;
  return hr;
}

HRESULT VlxVideoManagerDirectGraphics::SetStreamSource(std::uint32_t stream, _VlxVertexBuffer* buffer,
                                                       std::uint32_t offset, std::uint32_t stride) {
  if (!m_device) return D3DERR_INVALIDCALL;
  // The static_cast assumes the buffer came from this manager; a null buffer unbinds the stream.
  auto* b = static_cast<VlxVertexBufferDirectGraphics*>(buffer);
  return m_device->SetStreamSource(stream, b ? b->GetNative() : nullptr, offset, stride);
}

HRESULT VlxVideoManagerDirectGraphics::SetIndices(_VlxIndexBuffer* buffer) {
  if (!m_device) return D3DERR_INVALIDCALL;
  auto* b = static_cast<VlxIndexBufferDirectGraphics*>(buffer);
  // A null buffer unbinds the indices; otherwise the buffer must be this manager's type.
  return m_device->SetIndices(b ? b->GetNative() : nullptr);
}

HRESULT VlxVideoManagerDirectGraphics::SetVertexDeclaration(_VlxVertexDeclaration* declaration) {
  if (!m_device) return D3DERR_INVALIDCALL;
  auto* d = static_cast<VlxVertexDeclarationDirectGraphics*>(declaration);
  // A null declaration is passed through as null; otherwise it must be this manager's type.
  return m_device->SetVertexDeclaration(d ? d->GetNative() : nullptr);
}

namespace {

D3DPRIMITIVETYPE PrimitiveOf(std::uint32_t kind) {
  // Kinds 1 to 6 pass straight through as D3DPRIMITIVETYPE values, so they must match that
  // enumeration's numbering. Any other kind becomes 0xFFFFFFFF, which is no member of it, so the
  // device never receives a wrongly chosen type.
  return kind >= 1 && kind <= 6 ? static_cast<D3DPRIMITIVETYPE>(kind) : static_cast<D3DPRIMITIVETYPE>(0xFFFFFFFFu);
}

}  // namespace

HRESULT VlxVideoManagerDirectGraphics::DrawPrimitive(std::uint32_t kind, std::uint32_t startVertex,
                                                     std::uint32_t primitiveCount) {
  if (!m_device) return D3DERR_INVALIDCALL;
  return m_device->DrawPrimitive(PrimitiveOf(kind), startVertex, primitiveCount);
}

HRESULT VlxVideoManagerDirectGraphics::DrawIndexedPrimitive(std::uint32_t kind, int baseVertex, std::uint32_t minIndex,
                                                            std::uint32_t vertexCount, std::uint32_t startIndex,
                                                            std::uint32_t primitiveCount) {
  if (!m_device) return D3DERR_INVALIDCALL;
  return m_device->DrawIndexedPrimitive(PrimitiveOf(kind), baseVertex, minIndex, vertexCount, startIndex,
                                        primitiveCount);
}

HRESULT VlxVideoManagerDirectGraphics::CreateEffectFromFile(const char* path, _VlxEffect** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!m_device) return D3DERR_INVALIDCALL;
  ID3DXEffect* effect = nullptr;
  // Compiled with no macros, include handler, flags or effect pool. No error buffer is requested,
  // so a failure returns only the code.
  const HRESULT hr = D3DXCreateEffectFromFileA(m_device, path, nullptr, nullptr, 0, nullptr, &effect, nullptr);
  if (FAILED(hr)) return hr;
  // The wrapper receives this manager as well as the effect and owns the effect once constructed;
  // semantics are bound before the caller sees it.
  auto* object = new (std::nothrow) VlxEffectDirectGraphics(this, effect);
  if (!object) {
    effect->Release();
    return E_OUTOFMEMORY;
  }
  object->BindSemantics();
  *out = object;
  return hr;
}

HRESULT VlxVideoManagerDirectGraphics::CreateEffectFromBuffer(const char* text, _VlxEffect** out, int length) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!m_device || !text) return D3DERR_INVALIDCALL;
  // A length of -1 means NUL-terminated text measured with strlen; any other negative length
  // becomes 0, and a non-negative length is used as given. For example, "abc" with -1 gives 3, and
  // -7 gives 0.
  const UINT size = length == -1 ? static_cast<UINT>(std::strlen(text)) : static_cast<UINT>(length < 0 ? 0 : length);
  ID3DXEffect* effect = nullptr;
  ID3DXBuffer* errors = nullptr;
  const HRESULT hr = D3DXCreateEffect(m_device, text, size, nullptr, nullptr, 0, nullptr, &effect, &errors);
  // Errors are logged at level 6. The message is measured with strnlen bounded by the buffer size,
  // so a buffer without a terminating NUL is not read past its end.
  if (FAILED(hr)) {
    if (errors) {
      // The message is passed as an argument, never as the format, and
      // the log takes lines of any length.
      const std::string message(static_cast<const char*>(errors->GetBufferPointer()),
                                strnlen(static_cast<const char*>(errors->GetBufferPointer()), errors->GetBufferSize()));
      VLX_LOG(6, "CreateEffectFromBuffer CompitationErrors = %s", message.c_str());
      errors->Release();
    }
    return hr;
  }
  // The error buffer can be filled even when compilation succeeds, so it is released on this path
  // too.
  if (errors) errors->Release();
  auto* object = new (std::nothrow) VlxEffectDirectGraphics(this, effect);
  if (!object) {
    effect->Release();
    return E_OUTOFMEMORY;
  }
  object->BindSemantics();
  *out = object;
  return hr;
}

namespace {

// Shared tail of the texture creators. A failing hr passes through untouched, and the caller has
// already cleared *out. Otherwise the texture is wrapped and belongs to the wrapper, or is
// released if the wrapper cannot be allocated.
HRESULT Wrap(IDirect3DTexture9* texture, HRESULT hr, _VlxTexture** out) {
  if (FAILED(hr)) return hr;
  auto* object = new (std::nothrow) VlxTextureDirectGraphics(texture);
  if (!object) {
    texture->Release();
    return E_OUTOFMEMORY;
  }
  *out = object;
  return hr;
}

}  // namespace

HRESULT VlxVideoManagerDirectGraphics::CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                                                     std::uint32_t format, _VlxTexture** out, std::uint32_t usage) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!m_device) return D3DERR_INVALIDCALL;
  IDirect3DTexture9* t = nullptr;
  // Render-target textures must live in the default pool, which a device Reset does not preserve;
  // every other usage goes to the managed pool. Unmapped format codes become D3DFMT_UNKNOWN.
  const HRESULT hr = m_device->CreateTexture(width, height, levels, usage, VlxFormatToD3d(format),
                                             usage == D3DUSAGE_RENDERTARGET ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED, &t,
                                             nullptr);
  return Wrap(t, hr, out);
}

HRESULT VlxVideoManagerDirectGraphics::CreateTextureFromFile(const char* path, _VlxTexture** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!m_device) return D3DERR_INVALIDCALL;
  IDirect3DTexture9* t = nullptr;
  // Size, mip levels, format and pool all come from the library's defaults.
  const HRESULT hr = D3DXCreateTextureFromFileA(m_device, path, &t);
  return Wrap(t, hr, out);
}

HRESULT VlxVideoManagerDirectGraphics::CreateTextureFromFileEx(const char* path, std::uint32_t width,
                                                               std::uint32_t height, std::uint32_t mipLevels,
                                                               std::uint32_t usage, std::uint32_t format,
                                                               _VlxTexture** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!m_device) return D3DERR_INVALIDCALL;
  IDirect3DTexture9* t = nullptr;
  // Images are resized with a triangle filter that mirrors at the edges, and mip levels use the
  // default filter. No colour key is applied, and no image info or palette is returned.
  const HRESULT hr = D3DXCreateTextureFromFileExA(m_device, path, width, height, mipLevels, usage,
                                                  VlxFormatToD3d(format), D3DPOOL_MANAGED,
                                                  D3DX_FILTER_TRIANGLE | D3DX_FILTER_MIRROR, D3DX_DEFAULT, 0, nullptr,
                                                  nullptr, &t);
  return Wrap(t, hr, out);
}

HRESULT VlxVideoManagerDirectGraphics::CreateTextureFromFileInMemoryEx(const void* data, std::uint32_t bytes,
                                                                       std::uint32_t width, std::uint32_t height,
                                                                       std::uint32_t mipLevels, std::uint32_t usage,
                                                                       std::uint32_t format, _VlxTexture** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!m_device) return D3DERR_INVALIDCALL;
  IDirect3DTexture9* t = nullptr;
  // Unlike the file variant, both the image filter and the mip filter are left at their defaults.
  const HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(m_device, data, bytes, width, height, mipLevels, usage,
                                                         VlxFormatToD3d(format), D3DPOOL_MANAGED, D3DX_DEFAULT,
                                                         D3DX_DEFAULT, 0, nullptr, nullptr, &t);
  return Wrap(t, hr, out);
}
