// Vertex buffers, index buffers and vertex declarations the video manager
// creates. All live in Direct3D's managed pool: nothing to do on a lost
// device.
#pragma once

#include <cstdint>

#include "framework/VlxBaseObject.h"
#include "platform/d3d9/Direct3D9.h"

// The framework's vertex element: 8 bytes; a list ends with stream 0xFF and
// every other field 0.
#pragma pack(push, 1)
struct VlxVertexElement {
  std::uint16_t stream;
  std::uint16_t offset;
  std::uint8_t type;    // Direct3D declaration type + 1; 0 none
  std::uint8_t method;  // 0 and 1 default, 2.. Direct3D method + 1
  std::uint8_t usage;   // 0 and 1 position, 2.. Direct3D usage + 1
  std::uint8_t usageIndex;
};
#pragma pack(pop)
static_assert(sizeof(VlxVertexElement) == 8);

constexpr VlxVertexElement VlxVertexElementEnd() { return {0xFF, 0, 0, 0, 0, 0}; }
// True for the end marker only (stream 0xFF and every other field 0).
bool VlxIsVertexElementEnd(const VlxVertexElement& e);
// The Direct3D element of a framework element; codes beyond the tables
// become 0xFF.
D3DVERTEXELEMENT9 VlxVertexElementToD3d(const VlxVertexElement& e);

class _VlxVertexDeclaration : public VlxBaseObject {
 public:
  static constexpr std::uint32_t kMaxElements = 256;
  _VlxVertexDeclaration() { m_elements[0] = VlxVertexElementEnd(); }
  // Copies up to and including the first element with stream 0xFF (at most
  // kMaxElements).
  void SetElements(const VlxVertexElement* list);
  const VlxVertexElement* GetElements() const { return m_elements; }

 private:
  VlxVertexElement m_elements[kMaxElements];
};

class VlxVertexDeclarationDirectGraphics : public _VlxVertexDeclaration {
 public:
  explicit VlxVertexDeclarationDirectGraphics(IDirect3DVertexDeclaration9* decl) : m_decl(decl) {}
  ~VlxVertexDeclarationDirectGraphics() override {
    if (m_decl) m_decl->Release();
  }
  IDirect3DVertexDeclaration9* GetNative() const { return m_decl; }

 private:
  IDirect3DVertexDeclaration9* m_decl;
};

class _VlxVertexBuffer : public VlxBaseObject {
 public:
  // size 0 locks to the end.
  virtual HRESULT Lock(std::uint32_t offset, std::uint32_t size, void** data) = 0;
  virtual HRESULT Unlock() = 0;
};

class VlxVertexBufferDirectGraphics : public _VlxVertexBuffer {
 public:
  explicit VlxVertexBufferDirectGraphics(IDirect3DVertexBuffer9* buffer) : m_buffer(buffer) {}
  ~VlxVertexBufferDirectGraphics() override {
    if (m_buffer) m_buffer->Release();
  }
  HRESULT Lock(std::uint32_t offset, std::uint32_t size, void** data) override {
    return m_buffer->Lock(offset, size, data, 0);
  }
  HRESULT Unlock() override { return m_buffer->Unlock(); }
  IDirect3DVertexBuffer9* GetNative() const { return m_buffer; }

 private:
  IDirect3DVertexBuffer9* m_buffer;
};

class _VlxIndexBuffer : public VlxBaseObject {
 public:
  virtual HRESULT Lock(std::uint32_t offset, std::uint32_t size, void** data) = 0;
  virtual HRESULT Unlock() = 0;
};

class VlxIndexBufferDirectGraphics : public _VlxIndexBuffer {
 public:
  explicit VlxIndexBufferDirectGraphics(IDirect3DIndexBuffer9* buffer) : m_buffer(buffer) {}
  ~VlxIndexBufferDirectGraphics() override {
    if (m_buffer) m_buffer->Release();
  }
  HRESULT Lock(std::uint32_t offset, std::uint32_t size, void** data) override {
    return m_buffer->Lock(offset, size, data, 0);
  }
  HRESULT Unlock() override { return m_buffer->Unlock(); }
  IDirect3DIndexBuffer9* GetNative() const { return m_buffer; }

 private:
  IDirect3DIndexBuffer9* m_buffer;
};
