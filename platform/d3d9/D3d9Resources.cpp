/*
 * Implements textures, vertex and index buffers, vertex declarations and the map from declaration
 * usages to shader attribute slots. Each object holds a device reference for its lifetime, and
 * default-pool textures and buffers also count themselves with the device. Locks hand out a byte
 * vector kept in memory, and unlocks send just the locked range to the OpenGL object.
 * System-memory and scratch resources get no OpenGL object, so their unlocks only clear the lock.
 * Allocate or AllocateBuffer must run after construction and before any use; destructors take the
 * device lock, make the device forget the object, then delete its OpenGL objects.
 */
#include <algorithm>
#include <cstring>
#include <new>

#include "platform/d3d9/D3d9Device.h"

namespace d3d9 {

// Each entry's location equals what AttributeLocation returns for that name's usage and index, and
// entries are listed in location order.
const AttributeName kAttributeNames[16] = {
    {"POSITION", 0},   {"NORMAL", 1},    {"COLOR0", 2},    {"COLOR1", 3},    {"TEXCOORD0", 4},  {"TEXCOORD1", 5},
    {"TEXCOORD2", 6},  {"TEXCOORD3", 7}, {"TEXCOORD4", 8}, {"TEXCOORD5", 9}, {"TEXCOORD6", 10}, {"TEXCOORD7", 11},
    {"BLENDWEIGHT", 12}, {"BLENDINDICES", 13}, {"TANGENT", 14}, {"BINORMAL", 15}};

// Example: COLOR index 1 gives 2+1=3, TEXCOORD index 7 gives 11, and TEXCOORD index 8 gives -1.
// POSITIONT shares slot 0 with POSITION.
int AttributeLocation(BYTE usage, BYTE index) {
  switch (usage) {
    case D3DDECLUSAGE_POSITION:
    case D3DDECLUSAGE_POSITIONT: return index == 0 ? 0 : -1;
    case D3DDECLUSAGE_NORMAL: return index == 0 ? 1 : -1;
    case D3DDECLUSAGE_COLOR: return index < 2 ? 2 + index : -1;
    case D3DDECLUSAGE_TEXCOORD: return index < 8 ? 4 + index : -1;
    case D3DDECLUSAGE_BLENDWEIGHT: return index == 0 ? 12 : -1;
    case D3DDECLUSAGE_BLENDINDICES: return index == 0 ? 13 : -1;
    case D3DDECLUSAGE_TANGENT: return index == 0 ? 14 : -1;
    case D3DDECLUSAGE_BINORMAL: return index == 0 ? 15 : -1;
    default: return -1;
  }
}

// --- textures ---

TextureImpl::TextureImpl(DeviceImpl* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                         D3DPOOL pool)
    : m_device(device), m_usage(usage), m_format(format), m_pool(pool), m_autoGen((usage & D3DUSAGE_AUTOGENMIPMAP) != 0) {
  // Counts the full mip chain by halving both sides, clamped at 1, until both reach 1. Example:
  // 256x64 runs 256x64, 128x32, 64x16, 32x8, 16x4, 8x2, 4x1, 2x1, 1x1, so full is 9.
  UINT full = 1;
  for (UINT w = width, h = height; w > 1 || h > 1; w = std::max(w / 2, 1u), h = std::max(h / 2, 1u)) ++full;
  // A level count of 0 and auto-generation both take the whole chain; otherwise the request is
  // capped at it. An auto-generating texture still holds every level, though GetLevelCount reports
  // 1.
  const UINT count = (levels == 0 || m_autoGen) ? full : std::min(levels, full);
  for (UINT i = 0; i < count; ++i) {
    const D3DSURFACE_DESC d{format, D3DRTYPE_SURFACE, usage, pool, D3DMULTISAMPLE_NONE, 0,
                            std::max(width >> i, 1u), std::max(height >> i, 1u)};
    // A failed nothrow allocation leaves a null entry, which Allocate turns into E_OUTOFMEMORY.
    // Level surfaces take no references of their own and pass them on to this texture.
    m_levels.push_back(new (std::nothrow) SurfaceImpl(device, d, this, i));
  }
  m_memory.resize(count);
  m_locked.assign(count, false);
  m_dirty.assign(count, RECT{0, 0, 0, 0});
  // Balanced by the Release at the end of the destructor.
  m_device->AddRef();
  if (m_pool == D3DPOOL_DEFAULT) m_device->AddDefaultResource();
}

TextureImpl::~TextureImpl() {
  {
    DeviceLock lock(m_device);
    // The OpenGL deletes need the context, which the lock makes current. Level surfaces are
    // deleted here, while their texture is still whole.
    m_device->Forget(this);
    for (SurfaceImpl* s : m_levels) delete s;
    if (m_texture) glDeleteTextures(1, &m_texture);
  }
  // The device reference is dropped only after the lock's scope has ended, so the device outlives
  // the lock that uses it.
  if (m_pool == D3DPOOL_DEFAULT) m_device->RemoveDefaultResource();
  m_device->Release();
}

UINT TextureImpl::Pitch(UINT level) const { return m_levels[level]->Pitch(); }

HRESULT TextureImpl::Allocate() {
  const FormatInfo fi = GetFormatInfo(m_format);
  // Depth formats cannot be textures here; they exist only as surface renderbuffers.
  if (!fi.internalFormat || fi.depth) return D3DERR_INVALIDCALL;
  for (SurfaceImpl* s : m_levels)
    if (!s) return E_OUTOFMEMORY;
  if (m_pool != D3DPOOL_DEFAULT) {
    for (UINT i = 0; i < m_levels.size(); ++i) {
      // Each level's memory copy is capped at 2^31 bytes. Pitch rounds every row up to a multiple
      // of 4 bytes.
      const std::uint64_t bytes = std::uint64_t{Pitch(i)} * m_levels[i]->Desc().Height;
      if (bytes > (std::uint64_t{1} << 31)) return E_OUTOFMEMORY;
      m_memory[i].assign(static_cast<std::size_t>(bytes), 0);
    }
  }
  // No OpenGL texture is made, so m_texture stays 0 and UnlockRect skips the upload.
  if (m_pool == D3DPOOL_SYSTEMMEM || m_pool == D3DPOOL_SCRATCH) return D3D_OK;
  DeviceLock lock(m_device);
  // Drains errors left by earlier calls, so the check at the end sees only this allocation's
  // errors.
  while (glGetError() != GL_NO_ERROR) {
  }
  glGenTextures(1, &m_texture);
  glBindTexture(GL_TEXTURE_2D, m_texture);
  // Alignment 4 with the natural row length matches Pitch's 4-byte rows. Default-pool levels have
  // empty memory and are created with no data.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  for (UINT i = 0; i < m_levels.size(); ++i) {
    const D3DSURFACE_DESC& d = m_levels[i]->Desc();
    glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), static_cast<GLint>(fi.internalFormat),
                 static_cast<GLsizei>(d.Width), static_cast<GLsizei>(d.Height), 0, fi.format, fi.type,
                 m_memory[i].empty() ? nullptr : m_memory[i].data());
  }
  // Caps sampling at the levels that exist, so a chain cut short by the requested count still
  // counts as complete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(m_levels.size() - 1));
  // Formats without alpha read alpha as 1; L8 and A8 spread their channel
  // as Direct3D does.
  if (m_format == D3DFMT_L8) {
    const GLint swizzle[4] = {GL_RED, GL_RED, GL_RED, GL_ONE};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  } else if (m_format == D3DFMT_A8) {
    const GLint swizzle[4] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  } else if (fi.opaque) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
  }
  if (glGetError() != GL_NO_ERROR) return D3DERR_OUTOFVIDEOMEMORY;
  return D3D_OK;
}

ULONG TextureImpl::AddRef() { return ++m_refs; }

ULONG TextureImpl::Release() {
  const ULONG left = --m_refs;
  if (left == 0) delete this;
  return left;
}

HRESULT TextureImpl::GetDevice(IDirect3DDevice9** device) {
  if (!device) return D3DERR_INVALIDCALL;
  m_device->AddRef();
  *device = m_device;
  return D3D_OK;
}

HRESULT TextureImpl::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
  if (!desc || level >= GetLevelCount()) return D3DERR_INVALIDCALL;
  *desc = m_levels[level]->Desc();
  return D3D_OK;
}

HRESULT TextureImpl::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (level >= GetLevelCount()) return D3DERR_INVALIDCALL;
  AddRef();
  *surface = m_levels[level];
  return D3D_OK;
}

HRESULT TextureImpl::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD) {
  // Default-pool textures have no memory copy and cannot be locked. A second lock of the same
  // level is refused until it is unlocked.
  if (!locked || level >= GetLevelCount() || m_memory[level].empty() || m_locked[level]) return D3DERR_INVALIDCALL;
  const D3DSURFACE_DESC& d = m_levels[level]->Desc();
  LONG left = 0, top = 0;
  if (rect) {
    if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
        static_cast<UINT>(rect->right) > d.Width || static_cast<UINT>(rect->bottom) > d.Height)
      return D3DERR_INVALIDCALL;
    left = rect->left;
    top = rect->top;
  }
  // As Direct3D marks a managed texture's locked rectangle dirty: only it
  // goes to the card again.
  m_dirty[level] = rect ? *rect : RECT{0, 0, static_cast<LONG>(d.Width), static_cast<LONG>(d.Height)};
  // Example: a 256-wide A8R8G8B8 level has a pitch of 1024. For a rect at left 10, top 2, pBits is
  // 2*1024+10*4=2088 bytes into the level.
  locked->Pitch = static_cast<INT>(Pitch(level));
  locked->pBits = m_memory[level].data() + static_cast<std::size_t>(top) * Pitch(level) +
                  static_cast<std::size_t>(left) * GetFormatInfo(m_format).bytesPerPixel;
  m_locked[level] = true;
  return D3D_OK;
}

HRESULT TextureImpl::UnlockRect(UINT level) {
  if (level >= GetLevelCount() || !m_locked[level]) return D3DERR_INVALIDCALL;
  m_locked[level] = false;
  // Memory-only textures have nothing to send to the card.
  if (!m_texture) return D3D_OK;
  DeviceLock lock(m_device);
  const FormatInfo fi = GetFormatInfo(m_format);
  const RECT& r = m_dirty[level];
  glBindTexture(GL_TEXTURE_2D, m_texture);
  // Rows of the level's width, each padded to 4 bytes: the memory's pitch.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // The row length is needed because the dirty rectangle can be narrower than a stored row.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(m_levels[level]->Desc().Width));
  glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), r.left, r.top, static_cast<GLsizei>(r.right - r.left),
                  static_cast<GLsizei>(r.bottom - r.top), fi.format, fi.type,
                  m_memory[level].data() + static_cast<std::size_t>(r.top) * Pitch(level) +
                      static_cast<std::size_t>(r.left) * fi.bytesPerPixel);
  // Puts the default back so later uploads that assume tight rows are not skewed.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  // Only a change to level 0 regenerates the mips, and TouchLevel0 does nothing unless the texture
  // auto-generates.
  if (level == 0) TouchLevel0();
  return D3D_OK;
}

void TextureImpl::TouchLevel0() {
  if (!m_autoGen || !m_texture || m_levels.size() < 2) return;
  DeviceLock lock(m_device);
  glBindTexture(GL_TEXTURE_2D, m_texture);
  glGenerateMipmap(GL_TEXTURE_2D);
}

// --- buffers ---

BufferImpl::BufferImpl(DeviceImpl* device, UINT size, DWORD usage, D3DPOOL pool)
    : m_device(device), m_usage(usage), m_pool(pool) {
  // The memory copy spans the whole buffer and starts zeroed, and AllocateBuffer uploads it as the
  // initial contents.
  m_memory.resize(size);
  m_device->AddRef();
  if (m_pool == D3DPOOL_DEFAULT) m_device->AddDefaultResource();
}

BufferImpl::~BufferImpl() {
  {
    DeviceLock lock(m_device);
    m_device->Forget(this);
    if (m_buffer) glDeleteBuffers(1, &m_buffer);
  }
  if (m_pool == D3DPOOL_DEFAULT) m_device->RemoveDefaultResource();
  m_device->Release();
}

HRESULT BufferImpl::AllocateBuffer() {
  // Zero-sized buffers are refused.
  if (m_memory.empty()) return D3DERR_INVALIDCALL;
  if (m_pool == D3DPOOL_SYSTEMMEM || m_pool == D3DPOOL_SCRATCH) return D3D_OK;
  DeviceLock lock(m_device);
  glGenBuffers(1, &m_buffer);
  glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
  // Index buffers are also created through the array-buffer binding; an OpenGL buffer object is
  // not tied to the target it was first bound to.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_memory.size()), m_memory.data(),
               (m_usage & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
  return glGetError() == GL_NO_ERROR ? D3D_OK : D3DERR_OUTOFVIDEOMEMORY;
}

HRESULT BufferImpl::LockBuffer(UINT offset, UINT size, void** data) {
  if (!data) return D3DERR_INVALIDCALL;
  *data = nullptr;
  const std::uint64_t total = m_memory.size();
  // An offset equal to the size passes only with size 0, which gives an empty lock that
  // UnlockBuffer does not upload.
  if (m_locked || offset > total) return D3DERR_INVALIDCALL;
  // Size 0 locks up to the end. Example: a 100-byte buffer locked at offset 40 yields 60 bytes.
  if (size == 0) size = static_cast<UINT>(total - offset);
  // The sum is taken in 64 bits so a large offset plus size cannot wrap past the check.
  if (std::uint64_t{offset} + size > total) return D3DERR_INVALIDCALL;
  m_locked = true;
  m_lockOffset = offset;
  m_lockSize = size;
  *data = m_memory.data() + offset;
  return D3D_OK;
}

HRESULT BufferImpl::UnlockBuffer() {
  if (!m_locked) return D3DERR_INVALIDCALL;
  m_locked = false;
  if (!m_buffer || m_lockSize == 0) return D3D_OK;
  DeviceLock lock(m_device);
  glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
  // Only the locked range is sent, from the same offset in the memory copy.
  glBufferSubData(GL_ARRAY_BUFFER, m_lockOffset, m_lockSize, m_memory.data() + m_lockOffset);
  return D3D_OK;
}

ULONG VertexBufferImpl::Release() {
  const ULONG left = --m_refs;
  if (left == 0) delete this;
  return left;
}

HRESULT VertexBufferImpl::GetDevice(IDirect3DDevice9** device) {
  if (!device) return D3DERR_INVALIDCALL;
  m_device->AddRef();
  *device = m_device;
  return D3D_OK;
}

HRESULT VertexBufferImpl::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  *desc = {D3DFMT_UNKNOWN, D3DRTYPE_VERTEXBUFFER, m_usage, m_pool, Size(), 0};
  return D3D_OK;
}

ULONG IndexBufferImpl::Release() {
  const ULONG left = --m_refs;
  if (left == 0) delete this;
  return left;
}

HRESULT IndexBufferImpl::GetDevice(IDirect3DDevice9** device) {
  if (!device) return D3DERR_INVALIDCALL;
  m_device->AddRef();
  *device = m_device;
  return D3D_OK;
}

HRESULT IndexBufferImpl::GetDesc(D3DINDEXBUFFER_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  *desc = {m_format, D3DRTYPE_INDEXBUFFER, m_usage, m_pool, Size()};
  return D3D_OK;
}

// --- declarations ---

VertexDeclarationImpl::VertexDeclarationImpl(DeviceImpl* device, std::vector<D3DVERTEXELEMENT9> elements)
    : m_device(device), m_elements(std::move(elements)) {
  m_device->AddRef();
}

VertexDeclarationImpl::~VertexDeclarationImpl() {
  {
    DeviceLock lock(m_device);
    m_device->Forget(this);
  }
  m_device->Release();
}

ULONG VertexDeclarationImpl::Release() {
  const ULONG left = --m_refs;
  if (left == 0) delete this;
  return left;
}

HRESULT VertexDeclarationImpl::GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) {
  if (!count) return D3DERR_INVALIDCALL;
  *count = static_cast<UINT>(m_elements.size() + 1);
  if (elements) {
    std::copy(m_elements.begin(), m_elements.end(), elements);
    elements[m_elements.size()] = D3DDECL_END();
  }
  return D3D_OK;
}

}  // namespace d3d9
