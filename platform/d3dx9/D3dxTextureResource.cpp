/*
 * Finds the program's image file for a resource and passes its path, with every option unchanged,
 * to the file loader. The short form fills in the defaults: sizes and mip levels D3DX_DEFAULT,
 * format from the image, managed pool and no colour key.
 */
#include <string>

#include "platform/d3dx9/D3dxTexture.h"
#include "platform/win32/Resource.h"

HRESULT D3DXCreateTextureFromResourceExA(IDirect3DDevice9* device, HMODULE module, const char* resource, UINT width,
                                         UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                         DWORD filter, DWORD mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo,
                                         PALETTEENTRY* palette, IDirect3DTexture9** texture) {
  // The output is cleared before any check, so every failure, a null device included, leaves the
  // caller holding null and not a stale pointer.
  if (texture) *texture = nullptr;
  if (!device || !texture) return D3DERR_INVALIDCALL;
  const std::string path = FindResourceFile(module, resource, nullptr);
  // An empty path means no file matched the resource.
  if (path.empty()) return D3DXERR_INVALIDDATA;
  return D3DXCreateTextureFromFileExA(device, path.c_str(), width, height, mipLevels, usage, format, pool, filter,
                                      mipFilter, colorKey, srcInfo, palette, texture);
}

HRESULT D3DXCreateTextureFromResourceA(IDirect3DDevice9* device, HMODULE module, const char* resource,
                                       IDirect3DTexture9** texture) {
  return D3DXCreateTextureFromResourceExA(device, module, resource, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                          D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                          nullptr, texture);
}
