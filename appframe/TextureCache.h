// One image held in memory as an uncompressed 32-bit TGA block (an 18-byte
// header, the pixels, 32 spare bytes), so that the texture loader can take
// the block unchanged. Pixels are either RGBA (B, G, R, A in memory) or CMYK
// with alpha (K, Y, M, C, A); rows are stored top row first without padding.
// Every loaded layer image and every cache of the conversion engine is one
// of these. Nothing is ever written to disk: the name only identifies it.
//
// No lock: callers see to it that one thread at a time uses an instance.
#pragma once

#include <cstdint>
#include <string>

#include "framework/VlxPixelType.h"
#include "platform/win32/BaseTypes.h"
#include "platform/win32/ResultCodes.h"

class VlxBaseVideoManager;
class _VlxTexture;

class TextureCache {
 public:
  static constexpr int kRgba = 1;         // B, G, R, A
  static constexpr int kCmykAlpha = 2;    // K, Y, M, C, A
  static constexpr std::uint32_t kHeaderSize = 18;
  static constexpr std::uint32_t kSpareBytes = 32;

  // Stores everything; no block yet. The name is cut to 259 characters;
  // `reserved` is ignored. Pixel kinds other than kRgba and kCmykAlpha have
  // 0 bytes per pixel and can never be allocated.
  TextureCache(VlxBaseVideoManager* video, const char* name, int width, int height, int maxTextureWidth,
               int maxTextureHeight, BOOL reserved, int pixelKind);
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  // Allocates the block (pixels not cleared) unless one is held (then 0).
  // With `writeHeader` the TGA header is written when its 16-bit fields
  // hold the width and height; otherwise its bytes are zero, which no
  // loader takes for an image. Sizes are computed in 64 bits. E_INVALIDARG
  // (no block) for a negative size or an unknown pixel kind; E_OUTOFMEMORY
  // (no block) when the memory cannot be had.
  HRESULT Allocate(BOOL writeHeader);
  // 0, or E_FAIL when no block is held.
  HRESULT Free();
  // Sets every pixel byte to 0 (nothing without a block).
  void Clear();

  // The first pixel (block + 18), or null without a block.
  BYTE* GetPixels();
  const char* GetName() const { return m_name.c_str(); }
  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  int GetPixelKind() const { return m_pixelKind; }
  int GetBytesPerPixel() const { return m_bytesPerPixel; }
  // Bytes of the pixels: bytes per pixel x width x height.
  std::uint64_t GetPixelBytes() const;

  // Copy `count` raw pixel bytes at `offset` from the first pixel. E_FAIL
  // without a block; E_INVALIDARG when the range leaves the pixels or a
  // buffer is null (nothing copied).
  HRESULT ReadBytes(std::uint64_t offset, std::uint64_t count, void* destination) const;
  HRESULT WriteBytes(std::uint64_t offset, std::uint64_t count, const void* source);

  // Writes `rect` of this image from `source` (row j of the rectangle at
  // source + j x pitch) given in layout `sourceType`:
  // - Raw, or the image's own layout (BGRA for kRgba, KYMCA for
  //   kCmykAlpha): copied straight;
  // - KYMCA into kRgba: each ink seen through white paper,
  //   floor((255 - K) x (256 - ink) / 256), alpha copied;
  // - BGRA into kCmykAlpha: RgbToCmyk;
  // - YMCA (the CMY pass) into kCmykAlpha: K 0, inks and alpha copied;
  // - 00KA (the K pass) into kCmykAlpha: K from the source, the inks and
  //   alpha already in the image kept.
  // Returns 0; E_FAIL without a block; E_INVALIDARG (nothing written) when
  // the rectangle is not inside the image, the source is null, or no
  // conversion exists (BGR into any image, YMCA or 00KA into kRgba).
  HRESULT WriteRect(const RECT& rect, const void* source, int sourcePitch, int sourceType);

  // Fills `destination` (row j of the rectangle at destination + j x pitch)
  // with `rect` of this image in layout `destinationType` (Raw: the image's
  // own bytes). Parts of the rectangle outside the image repeat the nearest
  // image pixel: columns first, then whole rows. Returns 0; E_FAIL without
  // a block; E_INVALIDARG (nothing written) when the rectangle does not
  // overlap the image by at least one pixel (so an edge rectangle such as
  // right = 0 or left = width reads nothing outside it), the destination is
  // null or the type is unknown.
  HRESULT ReadRect(const RECT& rect, void* destination, int destinationPitch, int destinationType) const;

  // The destination's WriteRect of `rect` (destination coordinates) from
  // this image's pixels starting at `position`, in this image's layout.
  // E_INVALIDARG when the pixels starting at `position` do not lie inside
  // this image or the destination is null.
  HRESULT CopyRectTo(const RECT& rect, TextureCache* destination, POINT position) const;

  // Reads `rect` of `source` (source coordinates, edges repeated outside
  // it) into this image at `position`, converted to this image's layout.
  // With `clearOutside` the alpha of every pixel that came from outside
  // the source becomes 0. Returns 0, the source's ReadRect failure, E_FAIL
  // without a block, or E_INVALIDARG when the rectangle placed at
  // `position` does not fit inside this image.
  HRESULT CopyRectFrom(const RECT& rect, const TextureCache* source, POINT position, BOOL clearOutside);

  // Spreads the colour of opaque pixels (alpha not 0) into the transparent
  // ones, nearest region first, keeping them transparent, so that filtered
  // sampling at the edge of a shape does not bleed black. With `testOnly`
  // nothing changes: the scan stops at the first opaque pixel.
  // *allTransparent (optional) receives 1 when no pixel is opaque, else 0.
  // Returns 0; E_FAIL without a block; E_OUTOFMEMORY when the flag sets or
  // the queue cannot be had (pixels may then be partly filled).
  HRESULT FillTransparentPixels(BOOL testOnly, BOOL* allTransparent);

  // A managed A8R8G8B8 texture of the image scaled to powers of two (at
  // most the maximum texture size, at least 1), the whole texture the whole
  // picture: texture coordinates 0..1 are the picture's edges, and its edge
  // pixels keep their alpha. Whoever samples it outside 0..1 must show
  // nothing there (the layer effects do). CMYK images go through a
  // temporary RGBA copy.
  // Needs a block allocated with its header. *out is null on failure:
  // E_FAIL without a block or video manager, E_INVALIDARG when the image is
  // too large for the loader, else the loader's or LockRect's error.
  HRESULT CreateTexture(_VlxTexture** out);

  // Fixed answers for the calls a disk-backed cache would need: callers
  // still make them at the right moments.
  // 0 when no block is held, E_INVALIDARG when one is.
  HRESULT CheckUnallocated() const { return m_block ? E_INVALIDARG : S_OK; }
  HRESULT Lock() { return S_OK; }
  HRESULT Unlock() { return S_OK; }
  void ReleasePixels() {}

 private:
  // The layout of this image's pixels: BGRA or KYMCA.
  int OwnType() const;
  BYTE* PixelAt(std::int64_t x, std::int64_t y) const;
  // Whether a row's bytes fit the int pitch of the rectangle copies.
  bool PitchFits() const;

  VlxBaseVideoManager* m_video;  // not owned
  std::string m_name;  // whole, whatever the temporary folder's length
  int m_width;
  int m_height;
  int m_maxTextureWidth;
  int m_maxTextureHeight;
  BYTE* m_block = nullptr;
  int m_pixelKind;
  int m_bytesPerPixel;
};
