#include "platform/d3dx9/D3dxSprite.h"

HRESULT D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** sprite) {
  if (sprite) *sprite = nullptr;
  if (!device || !sprite) return D3DERR_INVALIDCALL;
  return E_NOTIMPL;
}
