/*
 * Loads D3DX textures and surfaces through one decode path. File bytes are read under a size limit
 * and decoded to top-down BGRA, first image only. The pixels are then scaled with GraphicsMagick
 * or copied unscaled, and colour-keyed. Last they are written into texture levels or a locked
 * surface rectangle in one of four formats. CreateTextureFromBytes serves both texture entry
 * points. It builds each mip level below the top by halving the previous one, so every level
 * derives from the keyed top level.
 */
#include "platform/d3dx9/D3dxTexture.h"

#include <magick/api.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/imagedecode/ImageDecode.h"
#include "platform/imagedecode/MagickSession.h"

namespace {

// A decoded image: B, G, R, A bytes, rows from the top.
struct Pixels {
  // Scale and HalfSize index bgra as width * height * 4 bytes.
  UINT width = 0;
  UINT height = 0;
  bool alpha = false;
  D3DXIMAGE_FILEFORMAT format = D3DXIFF_BMP;
  std::vector<BYTE> bgra;
};

// Any decoder format not named here is reported as BMP.
D3DXIMAGE_FILEFORMAT FileFormatOf(ImageFormat format) {
  switch (format) {
    case ImageFormat::Jpeg: return D3DXIFF_JPG;
    case ImageFormat::Tga: return D3DXIFF_TGA;
    case ImageFormat::Png: return D3DXIFF_PNG;
    default: return D3DXIFF_BMP;
  }
}

// Through the program's one safe decode path, its first image only. TGA
// carries no signature: it is taken from a file whose name says TGA, and
// from memory (the image buffer hands its pixels over as TGA).
HRESULT Decode(const void* data, size_t size, bool allowTga, Pixels* out) {
  ImageDecodeOptions options;
  // The same limits bound the file size read in ReadFile.
  options.limits = kTextureDecodeLimits;
  options.allowTga = allowTga;
  options.firstImageOnly = true;
  DecodedImageList list;
  const HRESULT hr = DecodeImage(static_cast<const std::uint8_t*>(data), size, options, &list);
  // Out of memory passes through; any other failure, or a decode with no image, becomes
  // D3DXERR_INVALIDDATA.
  if (hr == E_OUTOFMEMORY) return hr;
  if (FAILED(hr) || list.images.empty()) return D3DXERR_INVALIDDATA;
  DecodedImage& image = list.images.front();
  out->width = image.width;
  out->height = image.height;
  out->alpha = image.hasAlpha;
  out->format = FileFormatOf(list.format);
  out->bgra = std::move(image.pixels);
  return D3D_OK;
}

HRESULT ReadFile(const char* path, std::vector<std::uint8_t>* bytes) {
  // A null path is refused. A file that is not regular or is too large counts as invalid data;
  // other read errors pass through unchanged.
  if (!path) return D3DERR_INVALIDCALL;
  const HRESULT hr = ReadRegularFile(path, kTextureDecodeLimits.maxFileBytes, bytes);
  if (hr == IMAGEDECODE_E_NOT_REGULAR || hr == IMAGEDECODE_E_TOO_LARGE) return D3DXERR_INVALIDDATA;
  return hr;
}

// Smallest power of two at or above v, capped at 16384. 300 gives 512, 0 and 1 give 1, and 20000
// gives 16384.
UINT Pow2(UINT v) {
  UINT p = 1;
  while (p < v && p < 16384) p <<= 1;
  return p;
}

// Scales with GraphicsMagick's triangle filter (point for D3DX's point).
HRESULT Scale(const Pixels& src, UINT width, UINT height, DWORD filter, std::vector<BYTE>* out) {
  // Equal sizes copy the pixels without GraphicsMagick.
  if (src.width == width && src.height == height) {
    *out = src.bgra;
    return D3D_OK;
  }
  EnsureMagickReady();
  ExceptionInfo ex;
  GetExceptionInfo(&ex);
  Image* image = ConstituteImage(src.width, src.height, "BGRA", CharPixel, src.bgra.data(), &ex);
  // hr stays E_OUTOFMEMORY if any GraphicsMagick step returns nothing.
  HRESULT hr = E_OUTOFMEMORY;
  if (image) {
    // Only the low byte of the filter picks the filter. Point and box map to their GraphicsMagick
    // filters; every other value gets the triangle filter.
    const FilterTypes f = (filter & 0xFF) == D3DX_FILTER_POINT ? PointFilter
                          : (filter & 0xFF) == D3DX_FILTER_BOX ? BoxFilter
                                                               : TriangleFilter;
    Image* scaled = ResizeImage(image, width, height, f, 1.0, &ex);
    if (scaled) {
      // The buffer is sized before DispatchImage writes width * height * 4 bytes into it.
      out->resize(std::size_t{width} * height * 4);
      if (DispatchImage(scaled, 0, 0, width, height, "BGRA", CharPixel, out->data(), &ex)) hr = D3D_OK;
      DestroyImage(scaled);
    }
    DestroyImage(image);
  }
  DestroyExceptionInfo(&ex);
  return hr;
}

// Half size, each texel the mean of up to four below it.
std::vector<BYTE> HalfSize(const std::vector<BYTE>& src, UINT w, UINT h, UINT nw, UINT nh) {
  std::vector<BYTE> out(std::size_t{nw} * nh * 4);
  for (UINT y = 0; y < nh; ++y)
    for (UINT x = 0; x < nw; ++x)
      for (UINT c = 0; c < 4; ++c) {
        const UINT x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
        const UINT y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
        const UINT sum = src[(std::size_t{y0} * w + x0) * 4 + c] + src[(std::size_t{y0} * w + x1) * 4 + c] +
                         src[(std::size_t{y1} * w + x0) * 4 + c] + src[(std::size_t{y1} * w + x1) * 4 + c];
        // Adding 2 rounds to nearest: a sum of 6 gives 2, a sum of 5 gives 1.
        out[(std::size_t{y} * nw + x) * 4 + c] = static_cast<BYTE>((sum + 2) / 4);
      }
  return out;
}

// Writes B, G, R, A rows into a locked rectangle of `format`.
bool Store(const BYTE* bgra, UINT w, UINT h, D3DFORMAT format, const D3DLOCKED_RECT& lr) {
  for (UINT y = 0; y < h; ++y) {
    // Rows advance by the lock's Pitch, which may exceed the bytes of one row of texels.
    BYTE* row = static_cast<BYTE*>(lr.pBits) + static_cast<std::ptrdiff_t>(y) * lr.Pitch;
    const BYTE* s = bgra + std::size_t{y} * w * 4;
    for (UINT x = 0; x < w; ++x, s += 4) {
      switch (format) {
        case D3DFMT_A8R8G8B8:
        // A8R8G8B8 lies in memory as B, G, R, A, the order of the decoded bytes, so the texel is
        // copied as it is. X8R8G8B8 takes the alpha byte too.
        case D3DFMT_X8R8G8B8: std::memcpy(row + x * 4, s, 4); break;
        case D3DFMT_R5G6B5: {
          // Keeps the top 5, 6 and 5 bits of red, green and blue: white becomes 31<<11 | 63<<5 |
          // 31 = 0xFFFF.
          const WORD v = static_cast<WORD>(((s[2] >> 3) << 11) | ((s[1] >> 2) << 5) | (s[0] >> 3));
          std::memcpy(row + x * 2, &v, 2);
          break;
        }
        case D3DFMT_A4R4G4B4: {
          const WORD v = static_cast<WORD>(((s[3] >> 4) << 12) | ((s[2] >> 4) << 8) | ((s[1] >> 4) << 4) | (s[0] >> 4));
          std::memcpy(row + x * 2, &v, 2);
          break;
        }
        // For any other format nothing has been written yet when this returns, because it is hit
        // at the very first texel.
        default: return false;
      }
    }
  }
  return true;
}

void ApplyColorKey(std::vector<BYTE>* bgra, D3DCOLOR key) {
  // A key of 0 means no colour key. Only texels equal to the key in all four channels, alpha
  // included, become transparent black.
  if (!key) return;
  for (size_t i = 0; i + 3 < bgra->size(); i += 4) {
    const D3DCOLOR c = D3DCOLOR_ARGB((*bgra)[i + 3], (*bgra)[i + 2], (*bgra)[i + 1], (*bgra)[i]);
    if (c == key) std::memset(&(*bgra)[i], 0, 4);
  }
}

void FillInfo(const Pixels& p, D3DXIMAGE_INFO* info) {
  if (!info) return;
  *info = {p.width, p.height, 1, 1, p.alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8, D3DRTYPE_TEXTURE, p.format};
}

}  // namespace

namespace {

HRESULT CreateTextureFromBytes(IDirect3DDevice9* device, const void* data, UINT size, bool allowTga, UINT width,
                               UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                               D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo, IDirect3DTexture9** texture) {
  // The out-parameter is cleared first, so every failure below leaves it null.
  if (texture) *texture = nullptr;
  if (!device || !texture) return D3DERR_INVALIDCALL;
  if (pool != D3DPOOL_MANAGED && pool != D3DPOOL_SYSTEMMEM) return D3DERR_INVALIDCALL;
  Pixels img;
  HRESULT hr = Decode(data, size, allowTga, &img);
  if (FAILED(hr)) return hr;
  // The info is filled from the decoded image before any size or format check, so it is set even
  // when those checks fail.
  FillInfo(img, srcInfo);
  // 0 and D3DX_DEFAULT round up to a power of two; DEFAULT_NONPOW2 and FROM_FILE keep the image
  // size; anything else is taken as given. A 300x200 image defaults to 512x256.
  const UINT w = (width == 0 || width == D3DX_DEFAULT) ? Pow2(img.width)
                 : (width == D3DX_DEFAULT_NONPOW2 || width == D3DX_FROM_FILE) ? img.width
                                                                                : width;
  const UINT h = (height == 0 || height == D3DX_DEFAULT) ? Pow2(img.height)
                 : (height == D3DX_DEFAULT_NONPOW2 || height == D3DX_FROM_FILE) ? img.height
                                                                                  : height;
  if (w == 0 || h == 0 || w > 16384 || h > 16384) return D3DERR_INVALIDCALL;
  if (format == D3DFMT_UNKNOWN || format == static_cast<D3DFORMAT>(D3DX_FROM_FILE))
    format = img.alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
  if (format != D3DFMT_A8R8G8B8 && format != D3DFMT_X8R8G8B8 && format != D3DFMT_R5G6B5 && format != D3DFMT_A4R4G4B4)
    return D3DERR_INVALIDCALL;
  // D3DX_DEFAULT becomes 0, which asks CreateTexture for the full chain down to 1x1. FROM_FILE
  // becomes 1; other counts pass through.
  const UINT levels = (mipLevels == D3DX_DEFAULT) ? 0 : (mipLevels == D3DX_FROM_FILE ? 1 : mipLevels);

  std::vector<BYTE> level0;
  // With no filter the image is cropped or padded, never resampled.
  if ((filter & 0xFF) == D3DX_FILTER_NONE) {
    // Unscaled at the top-left; the rest stays transparent black.
    level0.assign(std::size_t{w} * h * 4, 0);
    for (UINT y = 0; y < std::min(h, img.height); ++y)
      std::memcpy(&level0[std::size_t{y} * w * 4], &img.bgra[std::size_t{y} * img.width * 4],
                  std::size_t{std::min(w, img.width)} * 4);
  } else {
    // The filter D3DX_DEFAULT becomes triangle. The mip-filter argument of the entry points is not
    // used; the levels below always come from HalfSize.
    hr = Scale(img, w, h, filter == D3DX_DEFAULT ? D3DX_FILTER_TRIANGLE : filter, &level0);
    if (FAILED(hr)) return hr;
  }
  // The key is applied to the scaled top level only, so halving averages keyed, transparent texels
  // into their neighbours.
  ApplyColorKey(&level0, colorKey);

  IDirect3DTexture9* t = nullptr;
  hr = device->CreateTexture(w, h, levels, usage, format, pool, &t, nullptr);
  if (FAILED(hr)) return hr;
  std::vector<BYTE> current = std::move(level0);
  UINT cw = w, ch = h;
  // The created texture's level count drives the loop. A 512x256 full chain has 10 levels, from
  // 512x256 down to 1x1.
  for (UINT level = 0; level < t->GetLevelCount(); ++level) {
    if (level > 0) {
      // A side that has reached 1 stays 1, so 2x1 halves to 1x1.
      const UINT nw = std::max(cw / 2, 1u), nh = std::max(ch / 2, 1u);
      current = HalfSize(current, cw, ch, nw, nh);
      cw = nw;
      ch = nh;
    }
    D3DLOCKED_RECT lr;
    hr = t->LockRect(level, &lr, nullptr, 0);
    // A failed lock stops the loop, and the partly filled texture is released below.
    if (FAILED(hr)) break;
    Store(current.data(), cw, ch, format, lr);
    t->UnlockRect(level);
  }
  if (FAILED(hr)) {
    t->Release();
    return hr;
  }
  *texture = t;
  return D3D_OK;
}

}  // namespace

HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT size, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            DWORD filter, DWORD, D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo,
                                            PALETTEENTRY*, IDirect3DTexture9** texture) {
  // Memory input always accepts TGA, since it carries no signature to check.
  return CreateTextureFromBytes(device, data, size, true, width, height, mipLevels, usage, format, pool, filter,
                                colorKey, srcInfo, texture);
}

HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice9* device, const char* path, UINT width, UINT height,
                                     UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                                     DWORD, D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo, PALETTEENTRY*,
                                     IDirect3DTexture9** texture) {
  // The out-parameter is cleared before reading, so a failed read also leaves it null.
  if (texture) *texture = nullptr;
  std::vector<std::uint8_t> bytes;
  const HRESULT hr = ReadFile(path, &bytes);
  if (FAILED(hr)) return hr;
  // From a file, TGA is accepted only when the file's name says TGA.
  return CreateTextureFromBytes(device, bytes.data(), static_cast<UINT>(bytes.size()), HasTgaExtension(path), width,
                                height, mipLevels, usage, format, pool, filter, colorKey, srcInfo, texture);
}

HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9* device, const char* path, IDirect3DTexture9** texture) {
  // Defaults: power-of-two sides, full mip chain, format from the image's alpha, managed pool,
  // triangle filter and no colour key.
  return D3DXCreateTextureFromFileExA(device, path, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                      D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, texture);
}

HRESULT D3DXLoadSurfaceFromFileA(IDirect3DSurface9* dst, const PALETTEENTRY*, const RECT* dstRect, const char* path,
                                 const RECT* srcRect, DWORD filter, D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo) {
  if (!dst) return D3DERR_INVALIDCALL;
  std::vector<std::uint8_t> bytes;
  HRESULT hr = ReadFile(path, &bytes);
  if (FAILED(hr)) return hr;
  Pixels img;
  hr = Decode(bytes.data(), bytes.size(), HasTgaExtension(path), &img);
  if (FAILED(hr)) return hr;
  FillInfo(img, srcInfo);
  // The source rectangle must have positive size and lie within the image. Its rows are copied out
  // into a new image that replaces the decoded one; the info filled above still describes the
  // whole file.
  if (srcRect) {
    if (srcRect->left < 0 || srcRect->top < 0 || srcRect->left >= srcRect->right || srcRect->top >= srcRect->bottom ||
        static_cast<UINT>(srcRect->right) > img.width || static_cast<UINT>(srcRect->bottom) > img.height)
      return D3DERR_INVALIDCALL;
    Pixels part;
    part.width = static_cast<UINT>(srcRect->right - srcRect->left);
    part.height = static_cast<UINT>(srcRect->bottom - srcRect->top);
    part.bgra.resize(std::size_t{part.width} * part.height * 4);
    for (UINT y = 0; y < part.height; ++y)
      std::memcpy(&part.bgra[std::size_t{y} * part.width * 4],
                  &img.bgra[(std::size_t{y + static_cast<UINT>(srcRect->top)} * img.width + static_cast<UINT>(srcRect->left)) * 4],
                  std::size_t{part.width} * 4);
    img = std::move(part);
  }
  D3DSURFACE_DESC d;
  dst->GetDesc(&d);
  // Without dstRect the whole surface is the target. Either way the rectangle must lie within the
  // surface.
  const RECT r = dstRect ? *dstRect : RECT{0, 0, static_cast<LONG>(d.Width), static_cast<LONG>(d.Height)};
  if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom || static_cast<UINT>(r.right) > d.Width ||
      static_cast<UINT>(r.bottom) > d.Height)
    return D3DERR_INVALIDCALL;
  const UINT w = static_cast<UINT>(r.right - r.left), h = static_cast<UINT>(r.bottom - r.top);
  std::vector<BYTE> scaled;
  // The image part is resized to the target rectangle; equal sizes copy it unchanged.
  hr = Scale(img, w, h, filter == D3DX_DEFAULT ? D3DX_FILTER_TRIANGLE : filter, &scaled);
  if (FAILED(hr)) return hr;
  ApplyColorKey(&scaled, colorKey);
  D3DLOCKED_RECT lr;
  // Only the target rectangle is locked, so pBits points at its top-left and Store writes from
  // there.
  hr = dst->LockRect(&lr, &r, 0);
  if (FAILED(hr)) return hr;
  const bool ok = Store(scaled.data(), w, h, d.Format, lr);
  dst->UnlockRect();
  // A surface format Store does not handle gives D3DERR_INVALIDCALL, with the surface unchanged.
  return ok ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT D3DXGetImageInfoFromFileA(const char* path, D3DXIMAGE_INFO* info) {
  // The whole file is read and decoded only to fill the info.
  if (!info) return D3DERR_INVALIDCALL;
  std::vector<std::uint8_t> bytes;
  HRESULT hr = ReadFile(path, &bytes);
  if (FAILED(hr)) return hr;
  Pixels img;
  hr = Decode(bytes.data(), bytes.size(), HasTgaExtension(path), &img);
  if (FAILED(hr)) return hr;
  FillInfo(img, info);
  return D3D_OK;
}
