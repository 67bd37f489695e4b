// The D3DX texture loaders. Pictures go through the safe decode path
// (platform/imagedecode): PNG, JPEG, TIFF, BMP, GIF, WebP, and TGA from a
// file named .tga or from memory; at most 16384 pixels a side.
#pragma once

#include "platform/d3d9/Direct3D9.h"

constexpr UINT D3DX_DEFAULT = 0xFFFFFFFFu;
constexpr UINT D3DX_DEFAULT_NONPOW2 = 0xFFFFFFFEu;
constexpr UINT D3DX_FROM_FILE = 0xFFFFFFFDu;

constexpr DWORD D3DX_FILTER_NONE = 1;
constexpr DWORD D3DX_FILTER_POINT = 2;
constexpr DWORD D3DX_FILTER_LINEAR = 3;
constexpr DWORD D3DX_FILTER_TRIANGLE = 4;
constexpr DWORD D3DX_FILTER_BOX = 5;
constexpr DWORD D3DX_FILTER_MIRROR = 0x70000;
constexpr DWORD D3DX_FILTER_DITHER = 0x80000;

constexpr HRESULT D3DXERR_INVALIDDATA = MAKE_D3DHRESULT(2905);

enum D3DXIMAGE_FILEFORMAT : DWORD {
  D3DXIFF_BMP = 0,
  D3DXIFF_JPG = 1,
  D3DXIFF_TGA = 2,
  D3DXIFF_PNG = 3,
  D3DXIFF_DDS = 4,
  D3DXIFF_PPM = 5,
  D3DXIFF_DIB = 6,
  D3DXIFF_HDR = 7,
  D3DXIFF_PFM = 8,
};

struct D3DXIMAGE_INFO {
  UINT Width;
  UINT Height;
  UINT Depth;
  UINT MipLevels;
  D3DFORMAT Format;  // A8R8G8B8 when the image has alpha, else X8R8G8B8
  D3DRESOURCETYPE ResourceType;
  D3DXIMAGE_FILEFORMAT ImageFileFormat;
};

struct PALETTEENTRY {
  BYTE peRed, peGreen, peBlue, peFlags;
};

// width/height: D3DX_DEFAULT (or 0) rounds the image size up to powers of
// two, D3DX_DEFAULT_NONPOW2 and D3DX_FROM_FILE keep it. mipLevels:
// D3DX_DEFAULT (or 0) makes the whole chain, D3DX_FROM_FILE one level.
// format D3DFMT_UNKNOWN takes A8R8G8B8 or X8R8G8B8 from the image;
// A8R8G8B8, X8R8G8B8, R5G6B5 and A4R4G4B4 are made. pool MANAGED or
// SYSTEMMEM. filter D3DX_FILTER_NONE puts the image at the top-left
// without scaling; any other scales it to the texture. A non-zero colour
// key (ARGB) turns matching pixels into transparent black.
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT size, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            DWORD filter, DWORD mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo,
                                            PALETTEENTRY* palette, IDirect3DTexture9** texture);
HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice9* device, const char* path, UINT width, UINT height,
                                     UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                                     DWORD mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo,
                                     PALETTEENTRY* palette, IDirect3DTexture9** texture);
// All defaults, managed pool.
HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9* device, const char* path, IDirect3DTexture9** texture);
// Scales the image (or srcRect of it) into dstRect (or all) of a lockable
// surface.
HRESULT D3DXLoadSurfaceFromFileA(IDirect3DSurface9* dst, const PALETTEENTRY* dstPalette, const RECT* dstRect,
                                 const char* path, const RECT* srcRect, DWORD filter, D3DCOLOR colorKey,
                                 D3DXIMAGE_INFO* srcInfo);
HRESULT D3DXGetImageInfoFromFileA(const char* path, D3DXIMAGE_INFO* info);

// The loaders above for a resource of the program (platform/win32/
// Resource.h): the image file "Resources/<id or name>.<any extension>"
// beside the program. D3DXERR_INVALIDDATA when there is no such file.
HRESULT D3DXCreateTextureFromResourceExA(IDirect3DDevice9* device, HMODULE module, const char* resource, UINT width,
                                         UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                         DWORD filter, DWORD mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo,
                                         PALETTEENTRY* palette, IDirect3DTexture9** texture);
HRESULT D3DXCreateTextureFromResourceA(IDirect3DDevice9* device, HMODULE module, const char* resource,
                                       IDirect3DTexture9** texture);
