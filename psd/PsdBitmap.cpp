/*
 * Provides pixel operations on PsdBitmap, a row-major width × height array of 32-bit pixels with
 * alpha in the top byte and three 8-bit channels below. A bitmap gets its storage either from
 * PsdBitmapCreate, to be released with PsdBitmapFree, or on loan from the document's reusable
 * decode buffer through PsdBitmapFromScratch. Most operations go through ForEach or ForEachPair,
 * which check the arguments and rewrite each pixel. Alpha adjustments first build a 256-entry
 * lookup table and then map every pixel through it. Rectangle copy, padding, shifting, fixed-point
 * sampling and resizing build on one another, and every entry point returns a PsdStatus.
 */
#include "psd/PsdBitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "psd/PsdStatus.h"

namespace {

constexpr uint32_t A(uint32_t p) { return p >> 24; }
// a must be at most 255; every caller here passes a table entry or an alpha-derived value within
// that range.
constexpr uint32_t WithAlpha(uint32_t p, uint32_t a) { return (p & 0x00FFFFFF) | (a << 24); }

// Widened to 64 bits so that width × height cannot overflow for large bitmaps.
int64_t PixelCount(const PsdBitmap* b) { return int64_t(b->width) * b->height; }

bool Valid(const PsdBitmap* b) { return b && b->pixels && b->width > 0 && b->height > 0; }

// Invalid input is reported as NullBitmap before any size comparison.
int CheckPair(const PsdBitmap* dst, const PsdBitmap* src) {
  if (!Valid(dst) || !Valid(src)) return PsdStatus::NullBitmap;
  if (dst->width != src->width || dst->height != src->height) return PsdStatus::BitmapSizeMismatch;
  return PsdStatus::Ok;
}

// Applies f(pixel) to every pixel.
template <class F>
int ForEach(PsdBitmap* b, F f) {
  if (!Valid(b)) return PsdStatus::NullBitmap;
  const int64_t n = PixelCount(b);
  for (int64_t i = 0; i < n; ++i) b->pixels[i] = f(b->pixels[i]);
  return PsdStatus::Ok;
}

// Applies f(dst pixel, src pixel) to every pixel of two bitmaps of one size.
template <class F>
int ForEachPair(PsdBitmap* dst, const PsdBitmap* src, F f) {
  if (int s = CheckPair(dst, src)) return s;
  const int64_t n = PixelCount(dst);
  for (int64_t i = 0; i < n; ++i) dst->pixels[i] = f(dst->pixels[i], src->pixels[i]);
  return PsdStatus::Ok;
}

uint32_t MapAlpha(uint32_t p, const uint8_t table[256]) { return WithAlpha(p, table[A(p)]); }

// Factor 255 returns alpha unchanged because (255 * 255) >> 8 would give 254. Otherwise, for
// example, alpha 200 with factor 128 gives 25600 >> 8 = 100.
uint32_t ScaleByte(uint32_t alpha, uint32_t factor) {
  if (factor == 0) return 0;
  if (factor == 255) return alpha;
  return (alpha * factor) >> 8;
}

uint32_t Channel(uint32_t p, int shift) { return (p >> shift) & 0xFF; }

// Clips rect r to (0, 0, w, h), moving the other rectangle's matching edges.
void ClipAgainst(PsdRect* r, PsdRect* other, int32_t w, int32_t h) {
  if (r->left < 0) { other->left -= r->left; r->left = 0; }
  if (r->top < 0) { other->top -= r->top; r->top = 0; }
  if (r->right > w) { other->right -= r->right - w; r->right = w; }
  if (r->bottom > h) { other->bottom -= r->bottom - h; r->bottom = h; }
}

}  // namespace

const uint8_t kPsdContourRamp[256] = {
    0,   11,  22,  33,  44,  55,  66,  77,  88,  99,  110, 121, 132, 143, 154, 165, 176, 187, 198, 209,
    220, 242, 253, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};

// The bitmap is emptied first, so any failure leaves it with null pixels and zero size. The size
// is computed in 64 bits so the SIZE_MAX check also catches overflow where size_t is 32 bits.
int PsdBitmapCreate(PsdBitmap* bitmap, int32_t width, int32_t height) {
  if (!bitmap) return PsdStatus::NullBitmap;
  bitmap->pixels = nullptr;
  bitmap->width = bitmap->height = 0;
  if (width < 1 || height < 1) return PsdStatus::NullBitmap;
  const uint64_t bytes = uint64_t(width) * uint64_t(height) * 4;
  if (bytes > SIZE_MAX) return PsdStatus::OutOfMemory;
  bitmap->pixels = static_cast<uint32_t*>(std::malloc(size_t(bytes)));
  if (!bitmap->pixels) return PsdStatus::OutOfMemory;
  bitmap->width = width;
  bitmap->height = height;
  return PsdStatus::Ok;
}

// The bitmap borrows doc->decodeBuffer and does not own it. Every bitmap made this way shares that
// memory, and a later call that grows the buffer leaves earlier ones pointing at freed storage.
// The old buffer is freed before the new one is allocated, so its contents are lost. Growth takes
// the largest of the need, twice the capacity and 0x3000. For example, capacity 0x3000 and a need
// of 0x4000 give 0x6000.
int PsdBitmapFromScratch(PsdBitmap* bitmap, int32_t width, int32_t height, PsdDocument* doc) {
  if (!bitmap || width < 1 || height < 1) return PsdStatus::NullBitmap;
  if (!doc) return PsdStatus::NullDocument;
  const int64_t needed = int64_t(width) * height * 4;
  if (!doc->decodeBuffer || doc->decodeCapacity < needed) {
    std::free(doc->decodeBuffer);
    const int64_t capacity = std::max({needed, 2 * doc->decodeCapacity, int64_t(0x3000)});
    doc->decodeBuffer = uint64_t(capacity) <= SIZE_MAX
                            ? static_cast<uint8_t*>(std::malloc(size_t(capacity)))
                            : nullptr;
    // On allocation failure the document's capacity drops to 0 and the bitmap is emptied; the
    // early argument checks above leave the bitmap untouched.
    if (!doc->decodeBuffer) {
      doc->decodeCapacity = 0;
      bitmap->pixels = nullptr;
      bitmap->width = bitmap->height = 0;
      return PsdStatus::OutOfMemory;
    }
    doc->decodeCapacity = capacity;
  }
  bitmap->pixels = reinterpret_cast<uint32_t*>(doc->decodeBuffer);
  bitmap->width = width;
  bitmap->height = height;
  return PsdStatus::Ok;
}

int PsdBitmapFree(PsdBitmap* bitmap) {
  if (!bitmap) return PsdStatus::NullBitmap;
  std::free(bitmap->pixels);
  bitmap->pixels = nullptr;
  bitmap->width = bitmap->height = 0;
  return PsdStatus::Ok;
}

int PsdBitmapCopy(PsdBitmap* dst, const PsdBitmap* src) {
  if (int s = CheckPair(dst, src)) return s;
  // Copying a bitmap onto itself is skipped, since memcpy needs non-overlapping ranges.
  if (dst->pixels != src->pixels) std::memcpy(dst->pixels, src->pixels, size_t(PixelCount(dst)) * 4);
  return PsdStatus::Ok;
}

// A null rectangle stands for the whole bitmap. A rectangle lying entirely outside its bitmap
// makes the call a successful no-op. The destination is clipped first, shifting the source
// rectangle to match, and then the source is clipped in turn.
int PsdBitmapCopyRect(PsdBitmap* dst, const PsdBitmap* src, const PsdRect* dstRect, const PsdRect* srcRect) {
  if (!Valid(dst) || !Valid(src)) return PsdStatus::NullBitmap;
  const PsdRect dstBounds{0, 0, dst->width, dst->height};
  const PsdRect srcBounds{0, 0, src->width, src->height};
  PsdRect overlap;
  if (dstRect && !PsdRectIntersect(dstRect, &dstBounds, &overlap)) return PsdStatus::Ok;
  if (srcRect && !PsdRectIntersect(srcRect, &srcBounds, &overlap)) return PsdStatus::Ok;
  PsdRect d = dstRect ? *dstRect : dstBounds;
  PsdRect s = srcRect ? *srcRect : srcBounds;
  ClipAgainst(&d, &s, dst->width, dst->height);
  ClipAgainst(&s, &d, src->width, src->height);
  if (PsdRectIsEmpty(&d) || PsdRectIsEmpty(&s)) return PsdStatus::Ok;
  // Rectangles of different sizes copy only what both hold, so that no row
  // is read past the source rectangle.
  const int32_t w = std::min(PsdRectWidth(&d), PsdRectWidth(&s));
  const int32_t h = std::min(PsdRectHeight(&d), PsdRectHeight(&s));
  for (int32_t y = 0; y < h; ++y) {
    // memmove allows dst and src to be the same bitmap with overlapping rectangles.
    std::memmove(dst->pixels + int64_t(d.top + y) * dst->width + d.left,
                 src->pixels + int64_t(s.top + y) * src->width + s.left, size_t(w) * 4);
  }
  return PsdStatus::Ok;
}

int PsdBitmapFill(PsdBitmap* bitmap, uint32_t value) {
  if (!Valid(bitmap)) return PsdStatus::NullBitmap;
  std::fill_n(bitmap->pixels, PixelCount(bitmap), value);
  return PsdStatus::Ok;
}

int PsdBitmapSetColor(PsdBitmap* bitmap, uint32_t color) {
  // Replaces the three colour channels with those of color and keeps each pixel's own alpha.
  return ForEach(bitmap, [color](uint32_t p) { return (p & 0xFF000000) | (color & 0x00FFFFFF); });
}

int PsdBitmapCopyAlpha(PsdBitmap* dst, const PsdBitmap* src) {
  return ForEachPair(dst, src, [](uint32_t d, uint32_t s) { return WithAlpha(d, A(s)); });
}

int PsdBitmapCopyColor(PsdBitmap* dst, const PsdBitmap* src) {
  return ForEachPair(dst, src, [](uint32_t d, uint32_t s) { return (d & 0xFF000000) | (s & 0x00FFFFFF); });
}

int PsdBitmapMultiplyAlpha(PsdBitmap* dst, const PsdBitmap* src) {
  // The >> 8 is a division by 256, so two opaque alphas give (255 * 255) >> 8 = 254 rather than
  // 255.
  return ForEachPair(dst, src, [](uint32_t d, uint32_t s) { return WithAlpha(d, (A(d) * A(s)) >> 8); });
}

int PsdBitmapKnockOut(PsdBitmap* dst, const PsdBitmap* src) {
  // The destination alpha is scaled by the source's inverse alpha: source alpha 255 clears it, and
  // source alpha 0 gives (255 * d) >> 8.
  return ForEachPair(dst, src,
                     [](uint32_t d, uint32_t s) { return WithAlpha(d, ((255 - A(s)) * A(d)) >> 8); });
}

// Puts each source pixel over its destination pixel. A transparent source keeps the destination,
// and an opaque source or a transparent destination takes the source outright.
int PsdBitmapComposite(PsdBitmap* dst, const PsdBitmap* src) {
  return ForEachPair(dst, src, [](uint32_t d, uint32_t s) -> uint32_t {
    const uint32_t sa = A(s), da = A(d);
    if (sa == 0) return d;
    if (sa == 255 || da == 0) return s;
    uint32_t out = 0;
    if (da < 255) {
      // r is the source's share of the result, scaled to 256. With sa = 128 and da = 128: (128 *
      // 128) >> 8 = 64, r = 32768 / 192 = 170, and the result alpha is 128 + ((127 * 128) >> 8) =
      // 191.
      const uint32_t r = (sa * 256) / (sa + (((256 - sa) * da) >> 8));
      for (int shift = 0; shift < 24; shift += 8)
        out |= ((((256 - r) * Channel(d, shift) + r * Channel(s, shift)) >> 8) & 0xFF) << shift;
      return WithAlpha(out, da + (((255 - da) * sa) >> 8));
    }
    for (int shift = 0; shift < 24; shift += 8) {
      const int32_t dc = int32_t(Channel(d, shift)), sc = int32_t(Channel(s, shift));
      // With an opaque destination each channel moves from dc toward sc by sa/256. The arithmetic
      // is signed so that sc < dc works.
      out |= (uint32_t(((dc << 8) + int32_t(sa) * (sc - dc)) >> 8) & 0xFF) << shift;
    }
    return WithAlpha(out, 255);
  });
}

int PsdBitmapSetAlpha(PsdBitmap* bitmap, uint8_t alpha) {
  return ForEach(bitmap, [alpha](uint32_t p) { return WithAlpha(p, alpha); });
}

int PsdBitmapInvertAlpha(PsdBitmap* bitmap) {
  return ForEach(bitmap, [](uint32_t p) { return WithAlpha(p, 255 - A(p)); });
}

int PsdBitmapInvertCoveredAlpha(PsdBitmap* bitmap) {
  // Fully transparent pixels are left as they are; every other alpha becomes 255 minus itself.
  return ForEach(bitmap, [](uint32_t p) { return A(p) ? WithAlpha(p, 255 - A(p)) : p; });
}

int PsdBitmapHardenAlpha(PsdBitmap* bitmap, bool ramp) {
  uint8_t table[256];
  // Transparent stays transparent without the ramp too: hardening every
  // alpha, 0 included, would turn a choked inner shadow or glow into a flat
  // fill of the whole bitmap.
  for (int i = 0; i < 256; ++i) table[i] = i == 0 ? 0 : (ramp && i < 24) ? uint8_t(i * 10) : 255;
  return ForEach(bitmap, [&table](uint32_t p) { return MapAlpha(p, table); });
}

int PsdBitmapScaleAlpha(PsdBitmap* bitmap, int32_t percent) {
  if (!Valid(bitmap)) return PsdStatus::NullBitmap;
  // Only 1 to 100 is accepted, and 100 returns early as a no-op.
  if (percent < 1 || percent > 100) return PsdStatus::BadPercent;
  if (percent == 100) return PsdStatus::Ok;
  uint8_t table[256];
  // Dividing by the percentage raises alpha, capped at 255: at 50, alpha 100 becomes 200 and
  // anything from 128 up becomes 255.
  for (int i = 0; i < 256; ++i) table[i] = uint8_t(std::min(255, i * 100 / percent));
  return ForEach(bitmap, [&table](uint32_t p) { return MapAlpha(p, table); });
}

int PsdBitmapApplyContour(PsdBitmap* bitmap, const uint8_t* contour, bool antiAliased, bool ramp) {
  if (!Valid(bitmap)) return PsdStatus::NullBitmap;
  // A null contour is a successful no-op.
  if (!contour) return PsdStatus::Ok;
  uint8_t table[256];
  for (int i = 0; i < 256; ++i) {
    // Without anti-aliasing the contour is read at whole-percent steps.
    const int at = antiAliased ? i : int(std::trunc(std::trunc(i / 2.55) * 2.55 + 0.5));
    const uint32_t c = contour[std::min(at, 255)];
    // With the ramp, the contour value is scaled by the matching kPsdContourRamp entry as (c *
    // entry) >> 8.
    table[i] = ramp ? uint8_t((c * kPsdContourRamp[i]) >> 8) : uint8_t(c);
  }
  return ForEach(bitmap, [&table](uint32_t p) { return MapAlpha(p, table); });
}

int PsdBitmapApplyMask(PsdBitmap* bitmap, const PsdMask* mask) {
  if (!Valid(bitmap)) return PsdStatus::NullBitmap;
  if (!mask) return PsdStatus::NullMask;
  const int32_t w = bitmap->width, h = bitmap->height;
  // Each call rescales one pixel's alpha by a mask byte through ScaleByte, so factor 255 leaves
  // the pixel unchanged.
  auto scale = [bitmap, w](int32_t x, int32_t y, uint32_t factor) {
    uint32_t& p = bitmap->pixels[int64_t(y) * w + x];
    p = WithAlpha(p, ScaleByte(A(p), factor));
  };
  const uint32_t c = mask->defaultColor;
  if (c != 255) {
    // Corner pixels lie in a column pass and a row pass and are scaled twice.
    const int32_t leftEnd = std::min(mask->left, w), rightStart = std::max(mask->right, 0);
    const int32_t topEnd = std::min(mask->top, h), bottomStart = std::max(mask->bottom, 0);
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < leftEnd; ++x) scale(x, y, c);
      for (int32_t x = rightStart; x < w; ++x) scale(x, y, c);
    }
    for (int32_t y = 0; y < topEnd; ++y)
      for (int32_t x = 0; x < w; ++x) scale(x, y, c);
    for (int32_t y = bottomStart; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) scale(x, y, c);
  }
  if (!mask->plane) return PsdStatus::Ok;
  // The plane holds width x height bytes; never read past it even when the
  // rectangle claims more.
  const int32_t x0 = std::max(mask->left, 0);
  const int32_t y0 = std::max(mask->top, 0);
  const int32_t x1 = int32_t(std::min<int64_t>({mask->right, w, int64_t(mask->left) + mask->width}));
  const int32_t y1 = int32_t(std::min<int64_t>({mask->bottom, h, int64_t(mask->top) + mask->height}));
  for (int32_t y = y0; y < y1; ++y) {
    const uint8_t* row = mask->plane + int64_t(y - mask->top) * mask->width;
    for (int32_t x = x0; x < x1; ++x) scale(x, y, row[x - mask->left]);
  }
  return PsdStatus::Ok;
}

uint32_t PsdBitmapGetPixel(const PsdBitmap* bitmap, int32_t x, int32_t y) {
  // Any coordinate outside the bitmap, or an invalid bitmap, gives kPsdEmptyPixel.
  if (!Valid(bitmap) || x < 0 || y < 0 || x >= bitmap->width || y >= bitmap->height) return kPsdEmptyPixel;
  return bitmap->pixels[int64_t(y) * bitmap->width + x];
}

uint32_t PsdBitmapSample(const PsdBitmap* bitmap, int64_t x, int64_t y) {
  if (!Valid(bitmap)) return kPsdEmptyPixel;
  // Coordinates are 16.16 fixed point. Clamping to the last pixel keeps every neighbour read below
  // (p[1], p[w], p[w + 1]) inside the bitmap, since a nonzero fraction only occurs below the last
  // row or column.
  x = std::clamp<int64_t>(x, 0, int64_t(bitmap->width - 1) << 16);
  y = std::clamp<int64_t>(y, 0, int64_t(bitmap->height - 1) << 16);
  // Only the top 6 bits of each fraction are used, so positions resolve to 1/64 of a pixel.
  const uint32_t fx = (x >> 10) & 63, fy = (y >> 10) & 63;
  const int64_t w = bitmap->width;
  const uint32_t* p = bitmap->pixels + (y >> 16) * w + (x >> 16);
  if (fx == 0 && fy == 0) return p[0];
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t c00 = Channel(p[0], shift);
    uint32_t v;
    if (fy == 0) {
      v = (c00 * (64 - fx) + Channel(p[1], shift) * fx) >> 6;
    } else if (fx == 0) {
      v = (c00 * (64 - fy) + Channel(p[w], shift) * fy) >> 6;
    } else {
      // The four weights always sum to 256 and never go negative; at fx = fy = 32 each is 64,
      // giving the plain average. All four channels, alpha included, are blended.
      v = (c00 * (128 - fx - fy) + Channel(p[1], shift) * (64 + fx - fy) +
           Channel(p[w], shift) * (64 + fy - fx) + Channel(p[w + 1], shift) * (fx + fy)) >> 8;
    }
    out |= (v & 0xFF) << shift;
  }
  return out;
}

int PsdBitmapPad(PsdBitmap* dst, const PsdBitmap* src, int32_t dx, int32_t dy) {
  if (!Valid(dst) || !Valid(src)) return PsdStatus::NullBitmap;
  // dst must be exactly src grown by dx on each side and dy on top and bottom, for example a 10×10
  // source with dx = dy = 2 needs a 14×14 destination.
  if (int64_t(dst->width) != int64_t(src->width) + 2 * int64_t(dx) ||
      int64_t(dst->height) != int64_t(src->height) + 2 * int64_t(dy) || dx < 0 || dy < 0)
    return PsdStatus::BitmapSizeMismatch;
  PsdBitmapFill(dst, kPsdEmptyPixel);
  const PsdRect at{dx, dy, dx + src->width, dy + src->height};
  return PsdBitmapCopyRect(dst, src, &at, nullptr);
}

// Positive dx moves content right and positive dy moves it down, and the vacated pixels take fill.
// A shift of the full width or height or more fills the whole bitmap and returns at once.
int PsdBitmapShift(PsdBitmap* bitmap, int32_t dx, int32_t dy, uint32_t fill) {
  if (!Valid(bitmap)) return PsdStatus::NullBitmap;
  const int32_t w = bitmap->width, h = bitmap->height;
  if (dx != 0) {
    const int32_t n = std::abs(dx);
    if (n >= w) return PsdBitmapFill(bitmap, fill);
    for (int32_t y = 0; y < h; ++y) {
      uint32_t* row = bitmap->pixels + int64_t(y) * w;
      if (dx > 0) {
        std::memmove(row + n, row, size_t(w - n) * 4);
        std::fill_n(row, n, fill);
      } else {
        std::memmove(row, row + n, size_t(w - n) * 4);
        std::fill_n(row + w - n, n, fill);
      }
    }
  }
  if (dy != 0) {
    const int32_t n = std::abs(dy);
    if (n >= h) return PsdBitmapFill(bitmap, fill);
    const size_t moved = size_t(h - n) * size_t(w);
    const size_t vacated = size_t(n) * size_t(w);
    if (dy > 0) {
      std::memmove(bitmap->pixels + vacated, bitmap->pixels, moved * 4);
      std::fill_n(bitmap->pixels, vacated, fill);
    } else {
      std::memmove(bitmap->pixels, bitmap->pixels + vacated, moved * 4);
      std::fill_n(bitmap->pixels + moved, vacated, fill);
    }
  }
  return PsdStatus::Ok;
}

int PsdBitmapResize(PsdBitmap* dst, const PsdBitmap* src) {
  if (!Valid(dst) || !Valid(src)) return PsdStatus::NullBitmap;
  if (dst->width == src->width && dst->height == src->height) return PsdBitmapCopy(dst, src);
  // The step is the source size over the destination size in 16.16. A 100-wide source into 50
  // gives 2 << 16, which hits every other source pixel. A 50-wide source into 100 gives 0x8000,
  // which blends neighbours at half steps.
  const int64_t sx = (int64_t(src->width) << 16) / dst->width;
  const int64_t sy = (int64_t(src->height) << 16) / dst->height;
  for (int32_t y = 0; y < dst->height; ++y)
    for (int32_t x = 0; x < dst->width; ++x)
      dst->pixels[int64_t(y) * dst->width + x] = PsdBitmapSample(src, x * sx, y * sy);
  return PsdStatus::Ok;
}
