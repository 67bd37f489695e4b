#include "framework/VlxMd5.h"

#include <cstdio>
#include <cstring>

namespace {

inline std::uint32_t Rotl(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }
inline std::uint32_t F(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return (x & y) | (~x & z); }
inline std::uint32_t G(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return (x & z) | (y & ~z); }
inline std::uint32_t H(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return x ^ y ^ z; }
inline std::uint32_t I(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return y ^ (x | ~z); }

// Per-step shift amounts and sine-derived constants of RFC 1321.
constexpr int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

void Md5Transform(std::uint32_t state[4], const std::uint8_t block[64]) {
  std::uint32_t x[16];
  for (int i = 0; i < 16; ++i) {
    x[i] = std::uint32_t(block[i * 4]) | (std::uint32_t(block[i * 4 + 1]) << 8) |
           (std::uint32_t(block[i * 4 + 2]) << 16) | (std::uint32_t(block[i * 4 + 3]) << 24);
  }
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (int i = 0; i < 64; ++i) {
    std::uint32_t f;
    int g;
    switch (i / 16) {
      case 0: f = F(b, c, d); g = i; break;
      case 1: f = G(b, c, d); g = (5 * i + 1) % 16; break;
      case 2: f = H(b, c, d); g = (3 * i + 5) % 16; break;
      default: f = I(b, c, d); g = (7 * i) % 16; break;
    }
    const std::uint32_t t = d;
    d = c;
    c = b;
    b = b + Rotl(a + f + kSine[i] + x[g], kShift[i]);
    a = t;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

void PutLe32(std::uint8_t* out, std::uint32_t v) {
  out[0] = std::uint8_t(v);
  out[1] = std::uint8_t(v >> 8);
  out[2] = std::uint8_t(v >> 16);
  out[3] = std::uint8_t(v >> 24);
}

}  // namespace

void Md5Init(Md5Context* ctx) {
  ctx->state[0] = 0x67452301;
  ctx->state[1] = 0xEFCDAB89;
  ctx->state[2] = 0x98BADCFE;
  ctx->state[3] = 0x10325476;
  ctx->count[0] = ctx->count[1] = 0;
}

void Md5Update(Md5Context* ctx, const void* data, std::uint32_t length) {
  const auto* input = static_cast<const std::uint8_t*>(data);
  std::uint32_t index = (ctx->count[0] >> 3) & 0x3F;
  const std::uint32_t bitsLow = length << 3;
  ctx->count[0] += bitsLow;
  if (ctx->count[0] < bitsLow) ++ctx->count[1];
  ctx->count[1] += length >> 29;

  const std::uint32_t partLen = 64 - index;
  std::uint32_t i = 0;
  if (length >= partLen) {
    std::memcpy(&ctx->buffer[index], input, partLen);
    Md5Transform(ctx->state, ctx->buffer);
    for (i = partLen; i + 63 < length; i += 64) Md5Transform(ctx->state, input + i);
    index = 0;
  }
  if (length > i) std::memcpy(&ctx->buffer[index], input + i, length - i);
}

void Md5Final(std::uint8_t digest[16], Md5Context* ctx) {
  std::uint8_t bits[8];
  PutLe32(bits, ctx->count[0]);
  PutLe32(bits + 4, ctx->count[1]);
  static const std::uint8_t kPadding[64] = {0x80};
  const std::uint32_t index = (ctx->count[0] >> 3) & 0x3F;
  const std::uint32_t padLen = index < 56 ? 56 - index : 120 - index;
  Md5Update(ctx, kPadding, padLen);
  Md5Update(ctx, bits, 8);
  for (int i = 0; i < 4; ++i) PutLe32(digest + i * 4, ctx->state[i]);
  // The context held the message's tail; leave nothing of it behind.
  volatile std::uint8_t* p = reinterpret_cast<volatile std::uint8_t*>(ctx);
  for (std::size_t i = 0; i < sizeof(*ctx); ++i) p[i] = 0;
}

void Md5ToHex(const std::uint8_t digest[16], char hex[33]) {
  static const char kDigits[] = "0123456789abcdef";
  for (int i = 0; i < 16; ++i) {
    hex[i * 2] = kDigits[digest[i] >> 4];
    hex[i * 2 + 1] = kDigits[digest[i] & 0x0F];
  }
  hex[32] = '\0';
}

void Md5OfBytes(const void* data, std::size_t length, char hex[33]) {
  Md5Context ctx;
  Md5Init(&ctx);
  // Inputs beyond 4 GiB are fed in runs the 32-bit length can carry.
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (length > 0) {
    const std::uint32_t run = length > 0x40000000u ? 0x40000000u : std::uint32_t(length);
    Md5Update(&ctx, p, run);
    p += run;
    length -= run;
  }
  std::uint8_t digest[16];
  Md5Final(digest, &ctx);
  Md5ToHex(digest, hex);
}

CMD5::CMD5(const char* text) : m_text(text) { Compute(); }

bool CMD5::SetText(const char* text) {
  m_text = text;
  Compute();
  return m_computed;
}

int CMD5::Compute() {
  if (!m_text) {
    m_computed = false;
    return 0;
  }
  Md5OfBytes(m_text, std::strlen(m_text), m_hex);
  m_computed = true;
  return 1;
}
