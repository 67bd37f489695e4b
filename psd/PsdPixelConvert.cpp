/*
 * Turns decoded PSD channel planes into packed 0xAARRGGBB pixels and, for CMYK, into optional
 * 5-byte ink records. The single function checks the depth, then switches on the colour mode, with
 * separate loops for the common 8-bit layouts. At 16 bits it reads only the first byte of each
 * two-byte sample. A missing alpha plane gives opaque pixels, and any mode and depth it does not
 * handle returns without writing.
 */
#include "psd/PsdPixelConvert.h"

#include "psd/PsdColor.h"
#include "psd/PsdDocument.h"

void PsdConvertPlanes(int mode, const PsdPlaneSet& p, uint32_t* argb, uint8_t* cmykAlpha) {
  const int64_t w = p.width, h = p.height;
  if (w <= 0 || h <= 0) return;
  const int64_t n = w * h;
  // Sample i sits at byte i * step, so at 16 bits the index skips the second byte of every sample.
  const int step = p.depth == 16 ? 2 : 1;
  const uint8_t* __restrict c0 = p.color[0];
  const uint8_t* __restrict c1 = p.color[1];
  const uint8_t* __restrict c2 = p.color[2];
  const uint8_t* __restrict c3 = p.color[3];
  const uint8_t* __restrict a = p.alpha;
  // Planes and pixels never overlap; saying so lets the loops vectorise.
  uint32_t* __restrict dst = argb;
  // With no alpha plane every pixel gets 255, which makes the output opaque.
  auto alphaAt = [a, step](int64_t i) -> uint32_t { return a ? a[i * step] : 255u; };

  if (mode == PsdColorMode::Bitmap) {
    if (p.depth != 1 || !argb) return;
    // Bitmap rows hold one bit per pixel and are padded to whole bytes, so a 10-pixel row takes
    // (10 + 7) / 8 = 2 bytes.
    const int64_t rowBytes = (w + 7) / 8;
    for (int64_t y = 0; y < h; ++y) {
      const uint8_t* row = c0 + y * rowBytes;
      uint32_t* out = argb + y * w;
      // Bits are read most significant first, and a set bit gives opaque black. For x = 9 the test
      // is row[1] & (0x80 >> 1) = 0x40.
      for (int64_t x = 0; x < w; ++x)
        out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 0xFF000000u : 0xFFFFFFFFu;
    }
    return;
  }
  if (p.depth != 8 && p.depth != 16) return;

  switch (mode) {
    case PsdColorMode::Grayscale:
    case PsdColorMode::Duotone:
      if (!argb) return;
      if (step == 1 && a) {
        // Multiplying by 0x010101 copies the grey into red, green and blue, so 0x80 becomes
        // 0x808080.
        for (int64_t i = 0; i < n; ++i) dst[i] = static_cast<uint32_t>(a[i]) << 24 | c0[i] * 0x010101u;
      } else if (step == 1) {
        for (int64_t i = 0; i < n; ++i) dst[i] = 0xFF000000u | c0[i] * 0x010101u;
      } else {
        for (int64_t i = 0; i < n; ++i) dst[i] = alphaAt(i) << 24 | c0[i * step] * 0x010101u;
      }
      return;
    case PsdColorMode::Indexed:
      if (!argb || p.depth != 8) return;
      for (int64_t i = 0; i < n; ++i) {
        int index = c0[i];
        // An index at or past usableCount, the transparent index, or a missing palette all give
        // transparent white. With usableCount 4, index 5 gives 0x00FFFFFF.
        dst[i] = (index < p.usableCount && index != p.transparentIndex && p.palette)
                      ? p.palette[index]
                      : 0x00FFFFFFu;
      }
      return;
    case PsdColorMode::Rgb:
      if (!argb) return;
      // The common layouts get loops of their own so the compiler can
      // vectorise them.
      if (step == 1 && a) {
        for (int64_t i = 0; i < n; ++i)
          dst[i] = static_cast<uint32_t>(a[i]) << 24 | static_cast<uint32_t>(c0[i]) << 16 |
                    static_cast<uint32_t>(c1[i]) << 8 | c2[i];
      } else if (step == 1) {
        for (int64_t i = 0; i < n; ++i)
          dst[i] = 0xFF000000u | static_cast<uint32_t>(c0[i]) << 16 | static_cast<uint32_t>(c1[i]) << 8 | c2[i];
      } else {
        for (int64_t i = 0; i < n; ++i)
          dst[i] = alphaAt(i) << 24 | static_cast<uint32_t>(c0[i * step]) << 16 |
                    static_cast<uint32_t>(c1[i * step]) << 8 | c2[i * step];
      }
      return;
    case PsdColorMode::Cmyk:
      for (int64_t i = 0; i < n; ++i) {
        // The stored values are inverted before use, so a stored 255 becomes 0 and a stored 0
        // becomes 255.
        int c = 255 - c0[i * step], m = 255 - c1[i * step], y = 255 - c2[i * step];
        int k = 255 - c3[i * step];
        uint8_t alpha = static_cast<uint8_t>(alphaAt(i));
        if (cmykAlpha) {
          // Each pixel owns five bytes at i * 5, in the order K, Y, M, C, alpha, written from the
          // inverted values.
          uint8_t* rec = cmykAlpha + i * 5;
          rec[0] = static_cast<uint8_t>(k);
          rec[1] = static_cast<uint8_t>(y);
          rec[2] = static_cast<uint8_t>(m);
          rec[3] = static_cast<uint8_t>(c);
          rec[4] = alpha;
        }
        // The alpha-aware ink conversion is used only when there is an alpha plane. Otherwise the
        // plain ink conversion gives opaque pixels.
        if (argb) dst[i] = a ? PsdInkAlphaToArgb(alpha, c, m, y, k) : PsdInkToArgb(c, m, y, k);
      }
      return;
    case PsdColorMode::Multichannel:
      if (!argb || p.depth != 8) return;
      for (int64_t i = 0; i < n; ++i)
        dst[i] = PsdInkToArgb(255 - c0[i], 255 - c1[i], 255 - c2[i], c3 ? 255 - c3[i] : 0);
      return;
    case PsdColorMode::Lab:
      if (!argb) return;
      for (int64_t i = 0; i < n; ++i)
        dst[i] = PsdLabToArgb(static_cast<uint8_t>(alphaAt(i)), c0[i * step] * 100 >> 8,
                               c1[i * step] - 128, c2[i * step] - 128);
      return;
    default:
      return;
  }
}
