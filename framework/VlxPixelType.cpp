#include "framework/VlxPixelType.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

void BgraToKymcaScalar(BYTE* out, const BYTE* in, std::uint32_t count) {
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

void KymcaToBgraScalar(BYTE* out, const BYTE* in, std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i, in += 5, out += 4) {
    const int k = in[0];
    out[0] = InkToRgb(in[1], k);
    out[1] = InkToRgb(in[2], k);
    out[2] = InkToRgb(in[3], k);
    out[3] = in[4];
  }
}

#if defined(__x86_64__)
// Four pixels at a time with SSE4.1. Each ink is (i - K) x (255 / d) in
// single precision, where the exact quotient of (i - K) x 255 by d is either
// a whole number or at least 1/255 below the next one. The rounding of the
// reciprocal and the product stays under 4e-5 for quotients up to 255, so
// adding 1/1000 before truncating gives floor((i - K) x 255 / d) exactly.
__attribute__((target("sse4.1"))) std::uint32_t BgraToKymcaSse41(BYTE* out, const BYTE* in, std::uint32_t count) {
  const __m128i byteMask = _mm_set1_epi32(0xFF);
  const __m128i m255 = _mm_set1_epi32(255);
  const __m128i one = _mm_set1_epi32(1);
  const __m128 f255 = _mm_set1_ps(255.0f);
  const __m128 nudge = _mm_set1_ps(0.001f);
  // Words K Y M C of four pixels, and their alphas, into 20 bytes.
  const __m128i spreadHead = _mm_setr_epi8(0, 1, 2, 3, -1, 4, 5, 6, 7, -1, 8, 9, 10, 11, -1, 12);
  const __m128i alphaHead = _mm_setr_epi8(-1, -1, -1, -1, 3, -1, -1, -1, -1, 7, -1, -1, -1, -1, 11, -1);
  const __m128i spreadTail = _mm_setr_epi8(13, 14, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i alphaTail = _mm_setr_epi8(-1, -1, -1, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  std::uint32_t i = 0;
  for (; i + 4 <= count; i += 4, in += 16, out += 20) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i inv = _mm_xor_si128(v, _mm_set1_epi32(-1));
    const __m128i b = _mm_and_si128(inv, byteMask);
    const __m128i g = _mm_and_si128(_mm_srli_epi32(inv, 8), byteMask);
    const __m128i r = _mm_and_si128(_mm_srli_epi32(inv, 16), byteMask);
    const __m128i k = _mm_min_epi32(b, _mm_min_epi32(g, r));
    // 255 / d, so that each ink is one product.
    const __m128 scale = _mm_div_ps(f255, _mm_cvtepi32_ps(_mm_max_epi32(_mm_sub_epi32(m255, k), one)));
    const __m128i y = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(_mm_sub_epi32(b, k)), scale), nudge));
    const __m128i m = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(_mm_sub_epi32(g, k)), scale), nudge));
    const __m128i c = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(_mm_sub_epi32(r, k)), scale), nudge));
    const __m128i words = _mm_or_si128(_mm_or_si128(k, _mm_slli_epi32(y, 8)),
                                       _mm_or_si128(_mm_slli_epi32(m, 16), _mm_slli_epi32(c, 24)));
    const __m128i head = _mm_or_si128(_mm_shuffle_epi8(words, spreadHead), _mm_shuffle_epi8(v, alphaHead));
    const __m128i tail = _mm_or_si128(_mm_shuffle_epi8(words, spreadTail), _mm_shuffle_epi8(v, alphaTail));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), head);
    const int last = _mm_cvtsi128_si32(tail);
    std::memcpy(out + 16, &last, 4);
  }
  return i;
}

// The same eight pixels at a time with AVX2; each 128-bit half is four
// pixels laid out as above.
__attribute__((target("avx2"))) std::uint32_t BgraToKymcaAvx2(BYTE* out, const BYTE* in, std::uint32_t count) {
  const __m256i byteMask = _mm256_set1_epi32(0xFF);
  const __m256i m255 = _mm256_set1_epi32(255);
  const __m256i one = _mm256_set1_epi32(1);
  const __m256 f255 = _mm256_set1_ps(255.0f);
  const __m256 nudge = _mm256_set1_ps(0.001f);
  const __m256i spreadHead = _mm256_broadcastsi128_si256(
      _mm_setr_epi8(0, 1, 2, 3, -1, 4, 5, 6, 7, -1, 8, 9, 10, 11, -1, 12));
  const __m256i alphaHead = _mm256_broadcastsi128_si256(
      _mm_setr_epi8(-1, -1, -1, -1, 3, -1, -1, -1, -1, 7, -1, -1, -1, -1, 11, -1));
  const __m256i spreadTail = _mm256_broadcastsi128_si256(
      _mm_setr_epi8(13, 14, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1));
  const __m256i alphaTail = _mm256_broadcastsi128_si256(
      _mm_setr_epi8(-1, -1, -1, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1));
  std::uint32_t i = 0;
  for (; i + 8 <= count; i += 8, in += 32, out += 40) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    const __m256i inv = _mm256_xor_si256(v, _mm256_set1_epi32(-1));
    const __m256i b = _mm256_and_si256(inv, byteMask);
    const __m256i g = _mm256_and_si256(_mm256_srli_epi32(inv, 8), byteMask);
    const __m256i r = _mm256_and_si256(_mm256_srli_epi32(inv, 16), byteMask);
    const __m256i k = _mm256_min_epi32(b, _mm256_min_epi32(g, r));
    const __m256 scale = _mm256_div_ps(f255, _mm256_cvtepi32_ps(_mm256_max_epi32(_mm256_sub_epi32(m255, k), one)));
    const __m256i y =
        _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_sub_epi32(b, k)), scale), nudge));
    const __m256i m =
        _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_sub_epi32(g, k)), scale), nudge));
    const __m256i c =
        _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_sub_epi32(r, k)), scale), nudge));
    const __m256i words = _mm256_or_si256(_mm256_or_si256(k, _mm256_slli_epi32(y, 8)),
                                          _mm256_or_si256(_mm256_slli_epi32(m, 16), _mm256_slli_epi32(c, 24)));
    const __m256i head = _mm256_or_si256(_mm256_shuffle_epi8(words, spreadHead), _mm256_shuffle_epi8(v, alphaHead));
    const __m256i tail = _mm256_or_si256(_mm256_shuffle_epi8(words, spreadTail), _mm256_shuffle_epi8(v, alphaTail));
    const int tail0 = _mm_cvtsi128_si32(_mm256_castsi256_si128(tail));
    const int tail1 = _mm_cvtsi128_si32(_mm256_extracti128_si256(tail, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(head));
    std::memcpy(out + 16, &tail0, 4);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 20), _mm256_extracti128_si256(head, 1));
    std::memcpy(out + 36, &tail1, 4);
  }
  return i;
}

// (65280 - ink x (255 - K) - 256 K) >> 8 in 16-bit lanes for the inks and
// blacks that `inks` and `black` pick out of src: the result lies in
// 0..65280, so the arithmetic may wrap on the way.
__attribute__((target("sse4.1"))) inline __m128i InksToRgb16(__m128i src, __m128i inks, __m128i black) {
  const __m128i v = _mm_shuffle_epi8(src, inks);
  const __m128i k = _mm_shuffle_epi8(src, black);
  const __m128i t = _mm_sub_epi16(
      _mm_sub_epi16(_mm_set1_epi16(static_cast<short>(65280)), _mm_mullo_epi16(v, _mm_sub_epi16(_mm_set1_epi16(255), k))),
      _mm_slli_epi16(k, 8));
  return _mm_srli_epi16(t, 8);
}

__attribute__((target("sse4.1"))) std::uint32_t KymcaToBgraSse41(BYTE* out, const BYTE* in, std::uint32_t count) {
  // Pixels 0 and 1 from the bytes at in, pixels 2 and 3 from those at in + 4.
  const __m128i inks01 = _mm_setr_epi8(1, -1, 2, -1, 3, -1, -1, -1, 6, -1, 7, -1, 8, -1, -1, -1);
  const __m128i black01 = _mm_setr_epi8(0, -1, 0, -1, 0, -1, -1, -1, 5, -1, 5, -1, 5, -1, -1, -1);
  const __m128i inks23 = _mm_setr_epi8(7, -1, 8, -1, 9, -1, -1, -1, 12, -1, 13, -1, 14, -1, -1, -1);
  const __m128i black23 = _mm_setr_epi8(6, -1, 6, -1, 6, -1, -1, -1, 11, -1, 11, -1, 11, -1, -1, -1);
  const __m128i alpha0 = _mm_setr_epi8(-1, -1, -1, 4, -1, -1, -1, 9, -1, -1, -1, 14, -1, -1, -1, -1);
  const __m128i alpha1 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 15);
  const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
  std::uint32_t i = 0;
  for (; i + 4 <= count; i += 4, in += 20, out += 16) {
    const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4));
    const __m128i bgr = _mm_packus_epi16(InksToRgb16(v0, inks01, black01), InksToRgb16(v1, inks23, black23));
    const __m128i alpha = _mm_or_si128(_mm_shuffle_epi8(v0, alpha0), _mm_shuffle_epi8(v1, alpha1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(_mm_and_si128(bgr, colour), alpha));
  }
  return i;
}

bool HaveSse41() {
  static const bool have = __builtin_cpu_supports("sse4.1");
  return have;
}

bool HaveAvx2() {
  static const bool have = __builtin_cpu_supports("avx2");
  return have;
}
#endif

// RgbToCmyk over a row of B, G, R, A pixels: the image buffer's conversion
// of every layer cache into a print's CMYK.
void BgraRowToKymca(BYTE* out, const BYTE* in, std::uint32_t count) {
  std::uint32_t done = 0;
#if defined(__x86_64__)
  if (HaveAvx2()) done = BgraToKymcaAvx2(out, in, count);
  if (HaveSse41()) done += BgraToKymcaSse41(out + 5 * std::size_t(done), in + 4 * std::size_t(done), count - done);
#endif
  BgraToKymcaScalar(out + 5 * std::size_t(done), in + 4 * std::size_t(done), count - done);
}

// K, Y, M, C, A to B, G, R, A, the way back for display.
void KymcaRowToBgra(BYTE* out, const BYTE* in, std::uint32_t count) {
  std::uint32_t done = 0;
#if defined(__x86_64__)
  if (HaveSse41()) done = KymcaToBgraSse41(out, in, count);
#endif
  KymcaToBgraScalar(out + 4 * std::size_t(done), in + 5 * std::size_t(done), count - done);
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
