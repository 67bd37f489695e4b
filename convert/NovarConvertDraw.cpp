// The engine's one drawing primitive: a run of view quads through a
// technique of the stereo effect.
#include "convert/NovarConvert.h"

HRESULT NovarConvert::DrawQuad(NovarConvertJob*, IDirect3DTexture9*, IDirect3DTexture9*, IDirect3DSurface9*,
                               const QuadDraw&) {
  return E_NOTIMPL;
}
HRESULT NovarConvert::ClearTarget(IDirect3DTexture9*, IDirect3DSurface9*, DWORD, D3DCOLOR) { return E_NOTIMPL; }
