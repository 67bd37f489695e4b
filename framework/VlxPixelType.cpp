#include "framework/VlxPixelType.h"

#include <algorithm>
#include <cstring>

std::uint32_t PixelTypeSize(int type) {
  switch (type) {
    case VlxPixelType_BGR: return 3;
    case VlxPixelType_BGRA:
    case VlxPixelType_YMCA:
    case VlxPixelType_00KA: return 4;
    case VlxPixelType_KYMCA: return 5;
    default: return 0;
  }
}

std::uint32_t ColourKindPixelSize(int kind, BOOL hasAlpha) {
  switch (kind) {
    case VlxColourKind_Rgb: return hasAlpha ? 4 : 3;
    case VlxColourKind_Cmyk: return hasAlpha ? 5 : 4;
    default: return 0;
  }
}

void RgbToCmyk(BYTE* out, const BYTE* in) {
  const int iB = 255 - in[0];
  const int iG = 255 - in[1];
  const int iR = 255 - in[2];
  const int k = std::min({iB, iG, iR});
  if (k == 255) {
    out[0] = 255;
    out[1] = out[2] = out[3] = 0;
  } else {
    out[0] = static_cast<BYTE>(k);
    out[1] = static_cast<BYTE>((iB - k) * 255 / (255 - k));
    out[2] = static_cast<BYTE>((iG - k) * 255 / (255 - k));
    out[3] = static_cast<BYTE>((iR - k) * 255 / (255 - k));
  }
  out[4] = in[3];
}

namespace {

// One ink of a CMYK pixel seen through white paper: floor((255-K)(256-v)/256).
inline BYTE InkToRgb(int v, int k) {
  return static_cast<BYTE>((65280 - v * (255 - k) - 256 * k) >> 8);
}

// ceil(2^32 / d) for d = 1..255, and 0 for d = 0: (n x kRecip[d]) >> 32 is
// n / d rounded down for every n up to 255 x 255, so a row of pixels needs
// no division. Black (d = 0) gets no ink, as RgbToCmyk gives it.
struct Reciprocals {
  std::uint64_t v[256];
  constexpr Reciprocals() : v() {
    for (std::uint64_t d = 1; d < 256; ++d) v[d] = ((std::uint64_t(1) << 32) + d - 1) / d;
  }
};
constexpr Reciprocals kRecip;

// RgbToCmyk over a row of B, G, R, A pixels: the image buffer's conversion
// of every layer cache into a print's CMYK.
void BgraRowToKymca(BYTE* out, const BYTE* in, std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i, in += 4, out += 5) {
    const std::uint32_t iB = 255u - in[0], iG = 255u - in[1], iR = 255u - in[2];
    const std::uint32_t k = std::min(iB, std::min(iG, iR));
    const std::uint64_t r = kRecip.v[255 - k];
    out[0] = static_cast<BYTE>(k);
    out[1] = static_cast<BYTE>((std::uint64_t((iB - k) * 255) * r) >> 32);
    out[2] = static_cast<BYTE>((std::uint64_t((iG - k) * 255) * r) >> 32);
    out[3] = static_cast<BYTE>((std::uint64_t((iR - k) * 255) * r) >> 32);
    out[4] = in[3];
  }
}

// K, Y, M, C, A to B, G, R, A, the way back for display.
void KymcaRowToBgra(BYTE* out, const BYTE* in, std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i, in += 5, out += 4) {
    const int k = in[0];
    out[0] = InkToRgb(in[1], k);
    out[1] = InkToRgb(in[2], k);
    out[2] = InkToRgb(in[3], k);
    out[3] = in[4];
  }
}

}  // namespace

void ConvertPixelRow(void* dst, int dstType, void* src, int srcKind, BOOL srcHasAlpha,
                     std::uint32_t count, BOOL swap) {
  const std::uint32_t s = ColourKindPixelSize(srcKind, srcHasAlpha);
  const std::uint32_t d = PixelTypeSize(dstType);
  BYTE* out = static_cast<BYTE*>(dst);
  BYTE* in = static_cast<BYTE*>(src);
  if (dstType == VlxPixelType_Raw) {
    if (s != 0 && count != 0) std::memcpy(out, in, std::size_t(count) * s);
    return;
  }
  if (s == 0 || d == 0) return;
  // The two conversions between the image buffer's own layouts run as
  // loops of their own, without the per-pixel choice of layouts below.
  if (!swap && srcHasAlpha) {
    if (srcKind == VlxColourKind_Rgb && dstType == VlxPixelType_KYMCA) return BgraRowToKymca(out, in, count);
    if (srcKind == VlxColourKind_Cmyk && dstType == VlxPixelType_BGRA) return KymcaRowToBgra(out, in, count);
  }
  for (std::uint32_t i = 0; i < count; ++i, in += s, out += d) {
    if (swap) {
      if (s == 3) {
        std::swap(in[0], in[2]);
      } else if (s == 4) {
        std::swap(in[0], in[3]);
        std::swap(in[1], in[2]);
      }
    }
    if (srcKind == VlxColourKind_Rgb) {
      const BYTE a = srcHasAlpha ? in[3] : 255;
      const BYTE bgra[4] = {in[0], in[1], in[2], a};
      BYTE kymca[5];
      switch (dstType) {
        case VlxPixelType_BGR: std::memcpy(out, bgra, 3); break;
        case VlxPixelType_BGRA: std::memcpy(out, bgra, 4); break;
        case VlxPixelType_KYMCA: RgbToCmyk(out, bgra); break;
        case VlxPixelType_YMCA:
          RgbToCmyk(kymca, bgra);
          std::memcpy(out, kymca + 1, 4);
          break;
        case VlxPixelType_00KA:
          RgbToCmyk(kymca, bgra);
          out[0] = 0;
          out[1] = 0;
          out[2] = kymca[0];
          out[3] = kymca[4];
          break;
      }
    } else {  // CMYK: K, Y, M, C [, A]
      const int k = in[0];
      const BYTE a = srcHasAlpha ? in[4] : 255;
      switch (dstType) {
        case VlxPixelType_BGR:
        case VlxPixelType_BGRA:
          out[0] = InkToRgb(in[1], k);
          out[1] = InkToRgb(in[2], k);
          out[2] = InkToRgb(in[3], k);
          if (dstType == VlxPixelType_BGRA) out[3] = a;
          break;
        case VlxPixelType_KYMCA:
          std::memcpy(out, in, 4);
          out[4] = a;
          break;
        case VlxPixelType_YMCA:
          std::memcpy(out, in + 1, 3);
          out[3] = a;
          break;
        case VlxPixelType_00KA:
          out[0] = 0;
          out[1] = 0;
          out[2] = static_cast<BYTE>(k);
          out[3] = a;
          break;
      }
    }
  }
}
