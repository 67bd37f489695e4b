/*
 * Forwards texture queries to the wrapped Direct3D texture and converts its level description and
 * lock result into the framework's structures.
 */
#include "render/VlxTexture.h"

#include "render/VlxBaseVideoManager.h"

HRESULT VlxTextureDirectGraphics::GetDesc(std::uint32_t level, VlxTextureDesc* out) {
  D3DSURFACE_DESC d;
  const HRESULT hr = m_texture->GetLevelDesc(level, &d);
  if (FAILED(hr)) return hr;
  // The format code comes from VlxFormatFromD3d, and out is written only after the level query
  // succeeds.
  if (out) *out = {VlxFormatFromD3d(d.Format), d.Width, d.Height};
  return hr;
}

HRESULT VlxTextureDirectGraphics::LockRect(std::uint32_t level, VlxLockedRect* out, const RECT* area) {
  D3DLOCKED_RECT lr{};
  const HRESULT hr = m_texture->LockRect(level, &lr, area, 0);
  if (out) *out = {lr.Pitch, lr.pBits};
  return hr;
}
