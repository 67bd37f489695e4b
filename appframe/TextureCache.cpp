/*
 * Keeps one image's pixels in a single heap block that starts with an image-file header, so the
 * same block can be handed to the video manager as a file in memory. Allocate must come first:
 * every reader and writer returns E_FAIL while the block is null, and Free lets a later Allocate
 * make it again. Pixels are either 4-byte BGRA or 5-byte KYMCA, with alpha as the last byte in
 * both. Rectangles move in the cache's own type or are converted through ConvertPixelRow.
 * CreateTexture builds a texture from the block, going through a temporary RGBA cache for CMYK
 * images.
 */
#include "appframe/TextureCache.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <new>
#include <string>

#include "framework/VlxBitArray.h"
#include "framework/VlxRectEdges.h"
#include "render/VlxBaseVideoManager.h"
#include "render/VlxTexture.h"

namespace {

// Largest side the header's 16-bit width and height fields can hold.
constexpr std::int64_t kMaxTgaSide = 0xFFFF;

// Any other kind gives 0 bytes per pixel, which makes Allocate refuse with E_INVALIDARG.
int BytesPerPixelOfKind(int kind) {
  switch (kind) {
    case TextureCache::kRgba: return 4;
    case TextureCache::kCmykAlpha: return 5;
    default: return 0;
  }
}

// Bytes of one pixel in `type` as a destination of ReadRect; 0 for codes
// outside the table.
std::uint32_t DestinationSize(int type, int ownSize) {
  // Raw means the cache's own layout, so it takes the cache's pixel size.
  return type == VlxPixelType_Raw ? static_cast<std::uint32_t>(ownSize) : PixelTypeSize(type);
}

}  // namespace

// The reserved flag is ignored, and no memory is taken until Allocate.
TextureCache::TextureCache(VlxBaseVideoManager* video, const char* name, int width, int height,
                           int maxTextureWidth, int maxTextureHeight, BOOL reserved, int pixelKind)
    : m_video(video),
      m_width(width),
      m_height(height),
      m_maxTextureWidth(maxTextureWidth),
      m_maxTextureHeight(maxTextureHeight),
      m_pixelKind(pixelKind),
      m_bytesPerPixel(BytesPerPixelOfKind(pixelKind)) {
  (void)reserved;
  if (name) m_name = name;
}

// free does nothing on null, so a cache that was never allocated, or was freed, is destroyed
// without trouble.
TextureCache::~TextureCache() { std::free(m_block); }

std::uint64_t TextureCache::GetPixelBytes() const {
  // Counted in 64 bits so the product cannot overflow int: 640 x 480 RGBA gives 4 * 640 * 480 =
  // 1228800 bytes.
  if (m_width <= 0 || m_height <= 0) return 0;
  return std::uint64_t(m_bytesPerPixel) * std::uint64_t(m_width) * std::uint64_t(m_height);
}

// Every kind other than kRgba is treated as KYMCA.
int TextureCache::OwnType() const { return m_pixelKind == kRgba ? VlxPixelType_BGRA : VlxPixelType_KYMCA; }

BYTE* TextureCache::PixelAt(std::int64_t x, std::int64_t y) const {
  // Rows are packed with no padding, so the pitch is m_width * m_bytesPerPixel: (3, 2) in a
  // 10-wide RGBA image lies (2 * 10 + 3) * 4 = 92 bytes after the header. Nothing is
  // bounds-checked here; callers check first.
  return m_block + kHeaderSize + (std::uint64_t(y) * std::uint64_t(m_width) + std::uint64_t(x)) * m_bytesPerPixel;
}

bool TextureCache::PitchFits() const {
  // Pitches are passed to WriteRect and ReadRect as int, so one row's bytes must fit in int.
  return std::int64_t(m_width) * m_bytesPerPixel <= std::numeric_limits<int>::max();
}

HRESULT TextureCache::Allocate(BOOL writeHeader) {
  // A second call keeps the existing block and its pixels.
  if (m_block) return S_OK;
  if (m_width < 0 || m_height < 0 || m_bytesPerPixel == 0) return E_INVALIDARG;
  // The header's width and height are 16 bits: a larger image would be
  // described as a different one, so it gets none: such an image is never
  // made a texture (CreateTexture refuses it), only its pixels are used.
  if (m_width > kMaxTgaSide || m_height > kMaxTgaSide) writeHeader = FALSE;
  // Only the header is zeroed below; the pixels and the spare bytes start uninitialised until
  // written or cleared.
  const std::uint64_t size = GetPixelBytes() + kHeaderSize + kSpareBytes;
  // Only possible where size_t is narrower than 64 bits.
  if (size > std::numeric_limits<std::size_t>::max()) return E_OUTOFMEMORY;
  m_block = static_cast<BYTE*>(std::malloc(static_cast<std::size_t>(size)));
  if (!m_block) return E_OUTOFMEMORY;
  std::memset(m_block, 0, kHeaderSize);
  if (writeHeader) {
    m_block[2] = 2;  // uncompressed true colour
    m_block[7] = 2;
    // Low byte first: a width of 640 (0x280) is stored as 0x80, 0x02.
    m_block[12] = static_cast<BYTE>(m_width & 0xFF);
    m_block[13] = static_cast<BYTE>(m_width >> 8);
    m_block[14] = static_cast<BYTE>(m_height & 0xFF);
    m_block[15] = static_cast<BYTE>(m_height >> 8);
    m_block[16] = 32;    // also for CMYK: the loader only ever sees RGBA
    m_block[17] = 0x20;  // top-left origin
  }
  return S_OK;
}

HRESULT TextureCache::Free() {
  if (!m_block) return E_FAIL;
  std::free(m_block);
  m_block = nullptr;
  return S_OK;
}

void TextureCache::Clear() {
  // Zeroes the pixels and leaves the header untouched.
  if (m_block) std::memset(m_block + kHeaderSize, 0, static_cast<std::size_t>(GetPixelBytes()));
}

BYTE* TextureCache::GetPixels() { return m_block ? m_block + kHeaderSize : nullptr; }

HRESULT TextureCache::ReadBytes(std::uint64_t offset, std::uint64_t count, void* destination) const {
  if (!m_block) return E_FAIL;
  const std::uint64_t total = GetPixelBytes();
  // Compared as count > total - offset rather than offset + count > total, so a huge count cannot
  // wrap around. A zero count passes even with a null destination.
  if (offset > total || count > total - offset || (count && !destination)) return E_INVALIDARG;
  if (count) std::memcpy(destination, m_block + kHeaderSize + offset, static_cast<std::size_t>(count));
  return S_OK;
}

HRESULT TextureCache::WriteBytes(std::uint64_t offset, std::uint64_t count, const void* source) {
  if (!m_block) return E_FAIL;
  const std::uint64_t total = GetPixelBytes();
  if (offset > total || count > total - offset || (count && !source)) return E_INVALIDARG;
  // memmove, because the source may lie inside this block.
  if (count) std::memmove(m_block + kHeaderSize + offset, source, static_cast<std::size_t>(count));
  return S_OK;
}

HRESULT TextureCache::WriteRect(const RECT& rect, const void* source, int sourcePitch, int sourceType) {
  if (!m_block) return E_FAIL;
  // Callers keep the rectangle inside the image; one that is not would
  // write over other memory, so it is refused.
  if (rect.left < 0 || rect.top < 0 || rect.left > rect.right || rect.top > rect.bottom || rect.right > m_width ||
      rect.bottom > m_height)
    return E_INVALIDARG;
  // Raw or the own type is a plain byte copy; the only conversions are KYMCA into an RGBA cache
  // and BGRA, YMCA or 00KA into a CMYK cache.
  const bool straight = sourceType == VlxPixelType_Raw || sourceType == OwnType();
  const bool converts = (m_pixelKind == kRgba && sourceType == VlxPixelType_KYMCA) ||
                        (m_pixelKind == kCmykAlpha && (sourceType == VlxPixelType_BGRA ||
                                                       sourceType == VlxPixelType_YMCA ||
                                                       sourceType == VlxPixelType_00KA));
  if (!straight && !converts) return E_INVALIDARG;
  const std::int64_t n = std::int64_t(rect.right) - rect.left;
  const std::int64_t rows = std::int64_t(rect.bottom) - rect.top;
  // An empty rectangle succeeds before the source is checked, so a null source is accepted then.
  if (n == 0 || rows == 0) return S_OK;
  if (!source) return E_INVALIDARG;
  const BYTE* src = static_cast<const BYTE*>(source);
  // Size of one source pixel: the cache's own for a plain copy, otherwise the source type's, which
  // is 4 for YMCA and 00KA.
  const std::uint32_t s = straight ? std::uint32_t(m_bytesPerPixel) : PixelTypeSize(sourceType);
  for (std::int64_t j = 0; j < rows; ++j) {
    const BYTE* in = src + j * std::int64_t(sourcePitch);
    BYTE* out = PixelAt(rect.left, rect.top + j);
    if (straight) {
      // memmove: a copy within one image may overlap itself.
      std::memmove(out, in, static_cast<std::size_t>(n) * s);
      continue;
    }
    switch (sourceType) {
      case VlxPixelType_KYMCA:
        ConvertPixelRow(out, VlxPixelType_BGRA, const_cast<BYTE*>(in), VlxColourKind_Cmyk, TRUE,
                        static_cast<std::uint32_t>(n), FALSE);
        break;
      case VlxPixelType_BGRA:
        ConvertPixelRow(out, VlxPixelType_KYMCA, const_cast<BYTE*>(in), VlxColourKind_Rgb, TRUE,
                        static_cast<std::uint32_t>(n), FALSE);
        break;
      case VlxPixelType_YMCA:
        // Each 4-byte source pixel fills the last four of the five destination bytes, and the
        // black byte is set to 0.
        for (std::int64_t i = 0; i < n; ++i, in += 4, out += 5) {
          out[0] = 0;
          std::memcpy(out + 1, in, 4);
        }
        break;
      case VlxPixelType_00KA:
        // The K pass follows the CMY pass: only black changes.
        for (std::int64_t i = 0; i < n; ++i, in += 4, out += 5) out[0] = in[2];
        break;
    }
  }
  return S_OK;
}

HRESULT TextureCache::ReadRect(const RECT& rect, void* destination, int destinationPitch,
                               int destinationType) const {
  if (!m_block) return E_FAIL;
  // Unknown types give 0 and are refused.
  const std::uint32_t d = DestinationSize(destinationType, m_bytesPerPixel);
  if (d == 0 || !destination) return E_INVALIDARG;
  const std::int64_t left = rect.left, top = rect.top, right = rect.right, bottom = rect.bottom;
  // The requested rectangle is clipped to the image; it may reach beyond it on any side.
  const std::int64_t x0 = std::max<std::int64_t>(left, 0);
  const std::int64_t y0 = std::max<std::int64_t>(top, 0);
  const std::int64_t x1 = std::min<std::int64_t>(right, m_width);
  const std::int64_t y1 = std::min<std::int64_t>(bottom, m_height);
  // At least one image pixel: the edges are repeated from it.
  if (x0 >= x1 || y0 >= y1) return E_INVALIDARG;

  BYTE* out = static_cast<BYTE*>(destination);
  // Destination rows count from rect.top, not from the clipped top: with rect.top = -2, image row
  // 0 goes to destination row 2, leaving rows 0 and 1 for the edge fill.
  auto rowAt = [&](std::int64_t y) { return out + (y - top) * std::int64_t(destinationPitch); };
  const bool straight = destinationType == VlxPixelType_Raw || destinationType == OwnType();
  const std::uint64_t n = std::uint64_t(x1 - x0);
  for (std::int64_t y = y0; y < y1; ++y) {
    // Columns likewise start at (x0 - left) pixels into the destination row.
    BYTE* to = rowAt(y) + (x0 - left) * d;
    BYTE* from = PixelAt(x0, y);
    if (straight)
      std::memmove(to, from, static_cast<std::size_t>(n) * d);
    else
      ConvertPixelRow(to, destinationType, from, m_pixelKind, TRUE, static_cast<std::uint32_t>(n), FALSE);
  }
  // Given both the requested and the clipped rectangle, so it can fill the destination's rows and
  // columns that lay outside the image.
  VlxRepeatRectEdges(out, destinationPitch, d, left, top, right, bottom, x0, y0, x1, y1);
  return S_OK;
}

// rect is in the destination's coordinates and position in this image; WriteRect checks rect
// against the destination.
HRESULT TextureCache::CopyRectTo(const RECT& rect, TextureCache* destination, POINT position) const {
  if (!m_block) return E_FAIL;
  if (!destination) return E_INVALIDARG;
  const std::int64_t w = std::int64_t(rect.right) - rect.left, h = std::int64_t(rect.bottom) - rect.top;
  // Checks only that a w x h block at position lies inside this image.
  if (w < 0 || h < 0 || position.x < 0 || position.y < 0 || position.x + w > m_width ||
      position.y + h > m_height || !PitchFits())
    return E_INVALIDARG;
  // Passed as this image's own type, so the destination converts when it holds the other kind.
  return destination->WriteRect(rect, PixelAt(position.x, position.y), m_width * m_bytesPerPixel, OwnType());
}

// rect is in the source's coordinates and may reach beyond it, where ReadRect repeats edge pixels;
// position is where it lands in this image.
HRESULT TextureCache::CopyRectFrom(const RECT& rect, const TextureCache* source, POINT position,
                                   BOOL clearOutside) {
  if (!m_block) return E_FAIL;
  if (!source) return E_INVALIDARG;
  const std::int64_t w = std::int64_t(rect.right) - rect.left, h = std::int64_t(rect.bottom) - rect.top;
  // The source's ReadRect writes all of the rectangle here.
  if (w <= 0 || h <= 0 || position.x < 0 || position.y < 0 || position.x + w > m_width ||
      position.y + h > m_height || !PitchFits())
    return E_INVALIDARG;
  const HRESULT hr = source->ReadRect(rect, PixelAt(position.x, position.y), m_width * m_bytesPerPixel, OwnType());
  if (FAILED(hr)) return hr;
  if (!clearOutside) return S_OK;
  // Counts of rows and columns that came from outside the source: rect.top = -3 with h = 10 gives
  // above = 3, so rows 0 to 2 are cleared below.
  const std::int64_t above = std::clamp<std::int64_t>(-std::int64_t(rect.top), 0, h);
  const std::int64_t below = std::clamp<std::int64_t>(std::int64_t(rect.bottom) - source->GetHeight(), 0, h);
  const std::int64_t before = std::clamp<std::int64_t>(-std::int64_t(rect.left), 0, w);
  const std::int64_t after = std::clamp<std::int64_t>(std::int64_t(rect.right) - source->GetWidth(), 0, w);
  // Only alpha is zeroed, so the repeated edge colours stay but turn transparent.
  const int alpha = m_bytesPerPixel - 1;
  for (std::int64_t j = 0; j < h; ++j) {
    BYTE* row = PixelAt(position.x, position.y + j);
    if (j < above || j >= h - below) {
      for (std::int64_t i = 0; i < w; ++i) row[i * m_bytesPerPixel + alpha] = 0;
      continue;
    }
    for (std::int64_t i = 0; i < before; ++i) row[i * m_bytesPerPixel + alpha] = 0;
    for (std::int64_t i = w - after; i < w; ++i) row[i * m_bytesPerPixel + alpha] = 0;
  }
  return S_OK;
}

// testOnly only reports whether every alpha byte is 0. Otherwise transparent pixels take colour
// from opaque ones, spreading outward layer by layer in breadth-first order; their alpha stays 0.
HRESULT TextureCache::FillTransparentPixels(BOOL testOnly, BOOL* allTransparent) {
  if (!m_block) return E_FAIL;
  BOOL all = TRUE;
  // Guards the division when the pixel size is 0.
  const std::uint64_t count = GetPixelBytes() / (m_bytesPerPixel ? m_bytesPerPixel : 1);
  const std::uint32_t b = std::uint32_t(m_bytesPerPixel);
  BYTE* pixels = m_block + kHeaderSize;
  auto opaque = [&](std::uint64_t i) { return pixels[i * b + b - 1] != 0; };

  if (testOnly) {
    for (std::uint64_t i = 0; i < count; ++i)
      if (opaque(i)) {
        all = FALSE;
        break;
      }
    if (allTransparent) *allTransparent = all;
    return S_OK;
  }

  // The flag sets index pixels with 32 bits.
  if (count > std::numeric_limits<std::uint32_t>::max()) return E_OUTOFMEMORY;
  // Negative sizes count as 0.
  const std::uint32_t w = std::uint32_t(std::max(m_width, 0)), h = std::uint32_t(std::max(m_height, 0));
  // done marks pixels whose colour is final: opaque ones at once, transparent ones when taken from
  // the queue; queued marks pixels already pushed.
  VlxBitArray done, queued;
  HRESULT hr = done.Resize(std::uint32_t(count));
  if (SUCCEEDED(hr)) hr = queued.Resize(std::uint32_t(count));
  if (FAILED(hr)) return hr;

  // A pixel is marked when it enters the queue, so that it enters once and
  // the queue never holds more than the image's pixels.
  try {
    std::deque<std::uint32_t> queue;
    auto push = [&](std::uint32_t j) {
      queued.Set(j);
      queue.push_back(j);
    };
    // Neighbours in the order left, right, above, below.
    auto forEachNeighbour = [&](std::uint32_t i, auto&& visit) {
      const std::uint32_t x = i % w, y = i / w;
      if (x > 0) visit(i - 1);
      if (x + 1 < w) visit(i + 1);
      if (y > 0) visit(i - w);
      if (y + 1 < h) visit(i + w);
    };
    // The first pass seeds the queue with the transparent neighbours of opaque pixels. For a row
    // of three pixels where only the first is opaque, pixel 1 takes pixel 0's colour, then pixel 2
    // takes pixel 1's. An image with no opaque pixel queues nothing and is left as it was.
    for (std::uint32_t i = 0; i < count; ++i) {
      if (!opaque(i)) continue;
      all = FALSE;
      done.Set(i);
      forEachNeighbour(i, [&](std::uint32_t j) {
        if (!opaque(j) && !queued.Test(j)) push(j);
      });
    }
    while (!queue.empty()) {
      const std::uint32_t i = queue.front();
      queue.pop_front();
      const std::uint32_t x = i % w, y = i / w;
      // The colour comes from the first finished neighbour in the order
      // right, left, below, above; alpha stays 0.
      const std::int64_t from = (x + 1 < w && done.Test(i + 1))   ? std::int64_t(i) + 1
                                : (x > 0 && done.Test(i - 1))     ? std::int64_t(i) - 1
                                : (y + 1 < h && done.Test(i + w)) ? std::int64_t(i) + w
                                : (y > 0 && done.Test(i - w))     ? std::int64_t(i) - w
                                                                  : -1;
      // b - 1 bytes copy the colour and leave alpha alone.
      if (from >= 0) std::memcpy(pixels + std::uint64_t(i) * b, pixels + std::uint64_t(from) * b, b - 1);
      done.Set(i);
      forEachNeighbour(i, [&](std::uint32_t j) {
        if (!done.Test(j) && !queued.Test(j)) push(j);
      });
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (allTransparent) *allTransparent = all;
  return S_OK;
}

HRESULT TextureCache::CreateTexture(_VlxTexture** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!m_block || !m_video) return E_FAIL;
  // The loader reads the size from the 16-bit header fields and takes a
  // 32-bit byte count.
  if (m_width > kMaxTgaSide || m_height > kMaxTgaSide || !PitchFits() ||
      GetPixelBytes() + kHeaderSize > std::numeric_limits<std::uint32_t>::max())
    return E_INVALIDARG;
  // Each side doubles from 1 until it reaches the image side or the maximum: width 300 with
  // maximum 2048 gives 512, with maximum 256 gives 256, and width 1 stays 1.
  std::uint64_t tw = 1, th = 1;
  if (m_width >= 2)
    while (tw < std::uint64_t(std::max(m_maxTextureWidth, 0)) && tw < std::uint64_t(m_width)) tw *= 2;
  if (m_height >= 2)
    while (th < std::uint64_t(std::max(m_maxTextureHeight, 0)) && th < std::uint64_t(m_height)) th *= 2;

  // CMYK is converted into a temporary RGBA cache with a header, and that cache makes the texture;
  // it is freed when this returns.
  if (m_pixelKind == kCmykAlpha) {
    const std::string name = m_name + "_preview";
    TextureCache preview(m_video, name.c_str(), m_width, m_height, m_maxTextureWidth, m_maxTextureHeight, FALSE,
                         kRgba);
    HRESULT hr = preview.Allocate(TRUE);
    if (SUCCEEDED(hr))
      hr = preview.WriteRect(RECT{0, 0, m_width, m_height}, GetPixels(), m_width * m_bytesPerPixel,
                             VlxPixelType_KYMCA);
    if (SUCCEEDED(hr)) hr = preview.CreateTexture(out);
    return hr;
  }

  // The texture holds the picture edge to edge, its outermost texels the
  // picture's own edge pixels at their full alpha: a transparent frame in
  // the texture would eat the picture's edge, and all of a picture of one
  // or two pixels. What lies outside the picture is left to the effects
  // that sample it, which show nothing for coordinates outside 0..1.
  _VlxTexture* texture = nullptr;
  // The whole block, header included, is passed as the file; the check above keeps its byte count
  // within 32 bits.
  HRESULT hr = m_video->CreateTextureFromFileInMemoryEx(m_block, std::uint32_t(GetPixelBytes() + kHeaderSize),
                                                        std::uint32_t(tw), std::uint32_t(th), 1, 0,
                                                        1 /* A8R8G8B8 */, &texture);
  // Success with no texture is reported as E_FAIL.
  if (FAILED(hr) || !texture) return FAILED(hr) ? hr : E_FAIL;
  *out = texture;
  return S_OK;
}
