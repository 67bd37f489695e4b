/*
 * Maps engine format codes to Direct3D formats and back, and keeps the transform state that
 * derived video managers share: three transforms, a cache of their products indexed by flag bits,
 * a world-matrix stack and a viewport stack of fixed depth, and six frustum planes rebuilt lazily.
 * SetTransform is the one place that invalidates the cache and the frustum, so the stack
 * operations route through it. The resource and draw calls here only report E_NOTIMPL.
 */
#include "render/VlxBaseVideoManager.h"

#include <cstring>

#include "framework/VlxPlane.h"

D3DFORMAT VlxFormatToD3d(std::uint32_t code) {
  switch (code) {
    case VLX_FMT_A8R8G8B8: return D3DFMT_A8R8G8B8;
    case VLX_FMT_X8R8G8B8: return D3DFMT_X8R8G8B8;
    case VLX_FMT_R5G6B5: return D3DFMT_R5G6B5;
    case VLX_FMT_A4R4G4B4: return D3DFMT_A4R4G4B4;
    case VLX_FMT_D32: return D3DFMT_D32;
    case VLX_FMT_D24S8: return D3DFMT_D24S8;
    case VLX_FMT_D24X8: return D3DFMT_D24X8;
    case VLX_FMT_D16: return D3DFMT_D16;
    // Unlisted codes give D3DFMT_UNKNOWN, and VlxFormatFromD3d gives 0 for unlisted formats, so
    // only these eight round-trip.
    default: return D3DFMT_UNKNOWN;
  }
}

std::uint32_t VlxFormatFromD3d(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_A8R8G8B8: return VLX_FMT_A8R8G8B8;
    case D3DFMT_X8R8G8B8: return VLX_FMT_X8R8G8B8;
    case D3DFMT_R5G6B5: return VLX_FMT_R5G6B5;
    case D3DFMT_A4R4G4B4: return VLX_FMT_A4R4G4B4;
    case D3DFMT_D32: return VLX_FMT_D32;
    case D3DFMT_D24S8: return VLX_FMT_D24S8;
    case D3DFMT_D24X8: return VLX_FMT_D24X8;
    case D3DFMT_D16: return VLX_FMT_D16;
    default: return 0;
  }
}

// Every transform and the world-stack base start as identity, which keeps the stack's base entry
// identity for PopWorldMatrix to fall back to.
VlxBaseVideoManager::VlxBaseVideoManager() {
  for (VlxMatrix& m : m_transforms) m = VlxMatrix::Identity();
  m_worldStack[0] = VlxMatrix::Identity();
}

HRESULT VlxBaseVideoManager::SetTransform(int kind, const VlxMatrix* m) {
  if (kind < 0 || kind > 2 || !m) return E_INVALIDARG;
  // The frustum depends only on view and projection, so a world change keeps it.
  if (kind != VLX_TRANSFORM_WORLD) m_frustumValid = 0;
  const int bit = kind == VLX_TRANSFORM_VIEW ? VLX_MATRIX_VIEW
                  : kind == VLX_TRANSFORM_PROJECTION ? VLX_MATRIX_PROJECTION
                                                     : VLX_MATRIX_WORLD;
  // Drops each cached product whose flag index contains this transform's bit; products without it
  // stay valid.
  for (int i = 0; i < 32; ++i)
    if (i & bit) m_cacheValid[i] = 0;
  m_transforms[kind] = *m;
  return 0;
}

HRESULT VlxBaseVideoManager::GetMatrix(int flags, VlxMatrix* out) {
  // Only the low five bits select a cache slot, so there are 32 slots.
  flags &= 31;
  if (!m_cacheValid[flags]) {
    VlxMatrix m = VlxMatrix::Identity();
    // Products build in world, view, projection order; inverse is taken before transpose.
    if (flags & VLX_MATRIX_WORLD) m *= m_transforms[VLX_TRANSFORM_WORLD];
    if (flags & VLX_MATRIX_VIEW) m *= m_transforms[VLX_TRANSFORM_VIEW];
    if (flags & VLX_MATRIX_PROJECTION) m *= m_transforms[VLX_TRANSFORM_PROJECTION];
    if (flags & VLX_MATRIX_INVERSE) m = m.Inverse();
    if (flags & VLX_MATRIX_TRANSPOSE) m = m.Transpose();
    m_cache[flags] = m;
    m_cacheValid[flags] = 1;
  }
  if (out) *out = m_cache[flags];
  return 0;
}

HRESULT VlxBaseVideoManager::PushWorldMatrix(const VlxMatrix* m, int combine, VlxMatrix* out) {
  // Beyond the fixed stack the push is refused rather than written past it.
  if (!m || m_worldTop + 1 >= kStackSize) return E_FAIL;
  // With combine the new matrix is applied before the current top, so a child transform sits
  // inside its parent's.
  const VlxMatrix entry = combine ? *m * m_worldStack[m_worldTop] : *m;
  m_worldStack[++m_worldTop] = entry;
  SetTransform(VLX_TRANSFORM_WORLD, &m_worldStack[m_worldTop]);
  if (out) *out = entry;
  return 0;
}

HRESULT VlxBaseVideoManager::PopWorldMatrix(VlxMatrix* out) {
  if (m_worldTop == 0) return E_FAIL;  // the identity base stays
  --m_worldTop;
  SetTransform(VLX_TRANSFORM_WORLD, &m_worldStack[m_worldTop]);
  if (out) *out = m_worldStack[m_worldTop];
  return 0;
}

HRESULT VlxBaseVideoManager::PushViewport(const D3DVIEWPORT9* v) {
  if (m_viewportCount >= kStackSize) return E_FAIL;
  // Saves the current viewport before setting the new one, so PopViewport restores it.
  GetViewport(&m_viewportStack[m_viewportCount]);
  ++m_viewportCount;
  return SetViewport(v);
}

HRESULT VlxBaseVideoManager::PopViewport() {
  if (m_viewportCount == 0) return E_FAIL;
  --m_viewportCount;
  return SetViewport(&m_viewportStack[m_viewportCount]);
}

HRESULT VlxBaseVideoManager::GetFrustumPlanes(float out[24]) {
  if (!m_frustumValid) {
    VlxMatrix m;
    // Inverting view times projection carries clip-space corners back to world space.
    GetMatrix(VLX_MATRIX_VIEW | VLX_MATRIX_PROJECTION | VLX_MATRIX_INVERSE, &m);
    // Indices 0 to 3 lie on z 0 and 4 to 7 on z 1, with x and y at plus or minus 1.
    const VlxVector3 corners[8] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0},
                                   {-1, -1, 1}, {1, -1, 1}, {-1, 1, 1}, {1, 1, 1}};
    VlxVector3 c[8];
    for (int i = 0; i < 8; ++i) c[i] = corners[i] * m;
    // The rows take corners at z 0, z 1, x -1, x 1, y 1 and y -1 in turn, giving near, far, left,
    // right, top and bottom planes.
    const int order[6][3] = {{0, 1, 2}, {6, 7, 5}, {2, 6, 4}, {7, 3, 5}, {2, 3, 6}, {1, 0, 4}};
    for (int p = 0; p < 6; ++p) {
      VlxPlane plane;
      plane.FromPoints(c[order[p][0]], c[order[p][1]], c[order[p][2]]);
      m_frustum[4 * p + 0] = plane.a;
      m_frustum[4 * p + 1] = plane.b;
      m_frustum[4 * p + 2] = plane.c;
      m_frustum[4 * p + 3] = plane.d;
    }
    m_frustumValid = 1;
  }
  std::memcpy(out, m_frustum, sizeof m_frustum);
  return 0;
}

HRESULT VlxBaseVideoManager::CreateVertexDeclaration(const VlxVertexElement* list, _VlxVertexDeclaration** out) {
  // Fills a declaration the caller already made instead of creating one, so *out must be non-null.
  if (!list || !out || !*out) return E_POINTER;
  (*out)->SetElements(list);
  return 0;
}

HRESULT VlxBaseVideoManager::GetVertexDeclarationElements(_VlxVertexDeclaration* declaration, VlxVertexElement* out,
                                                          std::uint32_t* count) {
  if (!declaration || !out) return E_POINTER;
  const VlxVertexElement* e = declaration->GetElements();
  std::uint32_t i = 0;
  // Copies up to the 0xFF stream terminator, at most kMaxElements minus one entries; the line
  // after copies the terminator or the last slot. Two elements then the terminator give out[0..2]
  // and a count of 2.
  while (i + 1 < _VlxVertexDeclaration::kMaxElements && e[i].stream != 0xFF) {
    out[i] = e[i];
    ++i;
  }
  out[i] = e[i];
  if (count) *count = i;
  return 0;
}

std::uint32_t VlxBaseVideoManager::GetFloatElementSize(std::uint32_t type) {
  // Type n in 1 to 4 gives 4n bytes, for example 3 gives 12; anything else gives 0xFFFFFFFF.
  return type >= 1 && type <= 4 ? 4 * type : 0xFFFFFFFFu;
}

// Like the creation calls below it, nulls the out pointer so a caller never sees a stale object,
// then reports E_NOTIMPL.
HRESULT VlxBaseVideoManager::CreateVertexBuffer(std::uint32_t, _VlxVertexBuffer** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

HRESULT VlxBaseVideoManager::CreateIndexBuffer(std::uint32_t, int, _VlxIndexBuffer** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

HRESULT VlxBaseVideoManager::SetStreamSource(std::uint32_t, _VlxVertexBuffer*, std::uint32_t, std::uint32_t) {
  return E_NOTIMPL;
}

HRESULT VlxBaseVideoManager::SetIndices(_VlxIndexBuffer*) { return E_NOTIMPL; }

HRESULT VlxBaseVideoManager::SetVertexDeclaration(_VlxVertexDeclaration*) { return E_NOTIMPL; }

HRESULT VlxBaseVideoManager::DrawPrimitive(std::uint32_t, std::uint32_t, std::uint32_t) { return E_NOTIMPL; }

HRESULT VlxBaseVideoManager::DrawIndexedPrimitive(std::uint32_t, int, std::uint32_t, std::uint32_t, std::uint32_t,
                                                  std::uint32_t) {
  return E_NOTIMPL;
}

HRESULT VlxBaseVideoManager::CreateEffectFromFile(const char*, _VlxEffect** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

HRESULT VlxBaseVideoManager::CreateEffectFromBuffer(const char*, _VlxEffect** out, int) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

HRESULT VlxBaseVideoManager::CreateTexture(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                           _VlxTexture** out, std::uint32_t) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

HRESULT VlxBaseVideoManager::CreateTextureFromFile(const char*, _VlxTexture** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

HRESULT VlxBaseVideoManager::CreateTextureFromFileEx(const char*, std::uint32_t, std::uint32_t, std::uint32_t,
                                                     std::uint32_t, std::uint32_t, _VlxTexture** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

HRESULT VlxBaseVideoManager::CreateTextureFromFileInMemoryEx(const void*, std::uint32_t, std::uint32_t, std::uint32_t,
                                                             std::uint32_t, std::uint32_t, std::uint32_t,
                                                             _VlxTexture** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}
