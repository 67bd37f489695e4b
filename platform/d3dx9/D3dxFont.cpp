#include "platform/d3dx9/D3dxFont.h"

HRESULT D3DXCreateFontA(IDirect3DDevice9* device, INT, UINT, UINT, UINT, BOOL, DWORD, DWORD, DWORD, DWORD,
                        const char*, ID3DXFont** font) {
  if (font) *font = nullptr;
  if (!device || !font) return E_INVALIDARG;
  return E_NOTIMPL;
}

BOOL D3dxFontGetMetrics(HDC, D3dxFontMetrics*) { return FALSE; }
INT D3dxFontGetCharAdvance(HDC, char32_t) { return -1; }
BOOL D3dxFontGetAdvances(HDC, const WCHAR*, INT, INT*) { return FALSE; }
