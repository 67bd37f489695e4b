/*
 * Wraps a D3DX effect. BindSemantics looks up, once per effect, the parameters whose semantics
 * appear in kVlxMatrixSemantics. Each Begin then copies the matching matrix combinations from the
 * video manager into those parameters before the native Begin. The array setters copy the caller's
 * matrices into one contiguous buffer for the native call, and the remaining members forward to
 * the wrapped ID3DXEffect.
 */
#include "render/VlxEffect.h"

#include <vector>

#include "render/VlxBaseVideoManager.h"
#include "render/VlxTexture.h"

// The index is the GetMatrix flag sum (world 1, view 2, projection 4, inverse 8, transpose 16), so
// 7 + 8 = 15 gives WorldViewProjectionInverse. Entries with no world, view or projection bit (0,
// 8, 16, 24), or with world and projection but no view (5, 13, 21, 29), stay null and are never
// bound.
const char* const kVlxMatrixSemantics[32] = {
    nullptr,                       "World",
    "View",                        "WorldView",
    "Projection",                  nullptr,
    "ViewProjection",              "WorldViewProjection",
    nullptr,                       "WorldInverse",
    "ViewInverse",                 "WorldViewInverse",
    "ProjectionInverse",           nullptr,
    "ViewProjectionInverse",       "WorldViewProjectionInverse",
    nullptr,                       "WorldTranspose",
    "ViewTranspose",               "WorldViewTranspose",
    "ProjectionTranspose",         nullptr,
    "ViewProjectionTranspose",     "WorldViewProjectionTranspose",
    nullptr,                       "WorldInverseTranspose",
    "ViewInverseTranspose",        "WorldViewInverseTranspose",
    "ProjectionInverseTranspose",  nullptr,
    "ViewProjectionInverseTranspose", "WorldViewProjectionInverseTranspose",
};

// A semantic the effect does not declare leaves a null handle, which Begin then skips; the result
// is 0 whatever is found.
HRESULT VlxEffectDirectGraphics::BindSemantics() {
  for (int i = 0; i < 32; ++i)
    m_semantic[i] = kVlxMatrixSemantics[i] ? m_effect->GetParameterBySemantic(nullptr, kVlxMatrixSemantics[i]) : nullptr;
  return 0;
}

HRESULT VlxEffectDirectGraphics::Begin(std::uint32_t* passes, std::uint32_t flags) {
  // Matrices are set before the native Begin, so a failing GetMatrix returns its error before any
  // pass is begun and leaves *passes unwritten.
  for (int i = 0; i < 32; ++i) {
    if (!m_semantic[i]) continue;
    VlxMatrix m;
    const HRESULT hr = m_video->GetMatrix(i, &m);
    if (FAILED(hr)) return hr;
    m_effect->SetMatrix(m_semantic[i], &m);
  }
  UINT n = 0;
  const HRESULT hr = m_effect->Begin(&n, flags);
  if (passes) *passes = n;
  return hr;
}

namespace {

// Stops at a null array or at the first null entry, so a result shorter than n marks a list the
// callers reject.
std::vector<D3DXMATRIX> Gather(const VlxMatrix** m, std::uint32_t n) {
  std::vector<D3DXMATRIX> all;
  for (std::uint32_t i = 0; i < n && m && m[i]; ++i) all.push_back(*m[i]);
  return all;
}

}  // namespace

HRESULT VlxEffectDirectGraphics::SetMatrixArray(D3DXHANDLE p, const VlxMatrix* m, std::uint32_t n) {
  // A null m gives an empty array, and the native call receives a count of 0.
  std::vector<D3DXMATRIX> all(m, m + (m ? n : 0));
  return m_effect->SetMatrixArray(p, all.data(), static_cast<UINT>(all.size()));
}

HRESULT VlxEffectDirectGraphics::SetMatrixPointerArray(D3DXHANDLE p, const VlxMatrix** m, std::uint32_t n) {
  const std::vector<D3DXMATRIX> all = Gather(m, n);
  // A null entry rejects the whole call before the effect is touched.
  if (all.size() != n) return D3DERR_INVALIDCALL;
  return m_effect->SetMatrixArray(p, all.data(), n);
}

HRESULT VlxEffectDirectGraphics::SetMatrixTransposeArray(D3DXHANDLE p, const VlxMatrix* m, std::uint32_t n) {
  std::vector<D3DXMATRIX> all(m, m + (m ? n : 0));
  return m_effect->SetMatrixTransposeArray(p, all.data(), static_cast<UINT>(all.size()));
}

HRESULT VlxEffectDirectGraphics::SetMatrixTransposePointerArray(D3DXHANDLE p, const VlxMatrix** m, std::uint32_t n) {
  const std::vector<D3DXMATRIX> all = Gather(m, n);
  if (all.size() != n) return D3DERR_INVALIDCALL;
  return m_effect->SetMatrixTransposeArray(p, all.data(), n);
}

HRESULT VlxEffectDirectGraphics::SetTexture(D3DXHANDLE p, _VlxTexture* texture) {
  return m_effect->SetTexture(p, texture ? texture->GetNativeTexture() : nullptr);
}

// Tolerates an effect that was never created; the native result is dropped and 0 is returned.
HRESULT VlxEffectDirectGraphics::OnLostDevice() {
  if (m_effect) m_effect->OnLostDevice();
  return 0;
}

HRESULT VlxEffectDirectGraphics::OnResetDevice() {
  if (m_effect) m_effect->OnResetDevice();
  return 0;
}
