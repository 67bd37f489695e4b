/*
 * Computes MD5 digests as described in RFC 1321. A context accumulates input in 64-byte blocks,
 * compresses each full block into four 32-bit state words, and counts the bits fed so far. Callers
 * go Init, then Update any number of times, then Final, which pads, appends the bit count, writes
 * the digest and zeroes the context. Md5OfBytes runs that sequence over one buffer and converts
 * the digest to hex. CMD5 applies it to a NUL-terminated text and remembers whether a digest
 * exists.
 */
#include "framework/VlxMd5.h"

#include <cstdio>
#include <cstring>

namespace {

// Every shift used below lies between 4 and 23, so x >> (32 - n) never shifts by 32.
inline std::uint32_t Rotl(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// One step of RFC 1321: a = b + ((a + f(b, c, d) + x + t) <<< s). The four
// rounds are written out step by step so that the shifts, constants and
// word indices are constants the compiler folds in; a loop with a switch
// over the round costs half as much again.
#define MD5_STEP(f, a, b, c, d, x, t, s) (a) = (b) + Rotl((a) + (f) + (x) + (t), (s))
// Bitwise select: where b is 1 it takes c, where b is 0 it takes d, using one fewer operation than
// the or-of-ands form.
#define MD5_F(b, c, d) ((d) ^ ((b) & ((c) ^ (d))))
// G as the sum of two halves that share no bits: both depend only on the
// step's inputs, not on each other, so they issue side by side.
#define MD5_G(b, c, d) (((b) & (d)) + ((c) & ~(d)))
// Parity of the three words, used in round three.
#define MD5_H(b, c, d) ((b) ^ (c) ^ (d))
// Round four's mixing function; ~d flips every bit of d before the or.
#define MD5_I(b, c, d) ((c) ^ ((b) | ~(d)))

// Compresses one 64-byte block into state. Each step updates one of a, d, c, b in turn, and the
// other three take shifted roles in the next call.
void Md5Transform(std::uint32_t state[4], const std::uint8_t block[64]) {
  std::uint32_t x[16];
  // Words are read little-endian byte by byte, so the result does not depend on the host's byte
  // order.
  for (int i = 0; i < 16; ++i) {
    x[i] = std::uint32_t(block[i * 4]) | (std::uint32_t(block[i * 4 + 1]) << 8) |
           (std::uint32_t(block[i * 4 + 2]) << 16) | (std::uint32_t(block[i * 4 + 3]) << 24);
  }
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

  MD5_STEP(MD5_F(b, c, d), a, b, c, d, x[0], 0xd76aa478, 7);
  MD5_STEP(MD5_F(a, b, c), d, a, b, c, x[1], 0xe8c7b756, 12);
  MD5_STEP(MD5_F(d, a, b), c, d, a, b, x[2], 0x242070db, 17);
  MD5_STEP(MD5_F(c, d, a), b, c, d, a, x[3], 0xc1bdceee, 22);
  MD5_STEP(MD5_F(b, c, d), a, b, c, d, x[4], 0xf57c0faf, 7);
  MD5_STEP(MD5_F(a, b, c), d, a, b, c, x[5], 0x4787c62a, 12);
  MD5_STEP(MD5_F(d, a, b), c, d, a, b, x[6], 0xa8304613, 17);
  MD5_STEP(MD5_F(c, d, a), b, c, d, a, x[7], 0xfd469501, 22);
  MD5_STEP(MD5_F(b, c, d), a, b, c, d, x[8], 0x698098d8, 7);
  MD5_STEP(MD5_F(a, b, c), d, a, b, c, x[9], 0x8b44f7af, 12);
  MD5_STEP(MD5_F(d, a, b), c, d, a, b, x[10], 0xffff5bb1, 17);
  MD5_STEP(MD5_F(c, d, a), b, c, d, a, x[11], 0x895cd7be, 22);
  MD5_STEP(MD5_F(b, c, d), a, b, c, d, x[12], 0x6b901122, 7);
  MD5_STEP(MD5_F(a, b, c), d, a, b, c, x[13], 0xfd987193, 12);
  MD5_STEP(MD5_F(d, a, b), c, d, a, b, x[14], 0xa679438e, 17);
  MD5_STEP(MD5_F(c, d, a), b, c, d, a, x[15], 0x49b40821, 22);

  // Round two takes the words in the order (1 + 5k) mod 16: 1, 6, 11, 0, 5, ...
  MD5_STEP(MD5_G(b, c, d), a, b, c, d, x[1], 0xf61e2562, 5);
  MD5_STEP(MD5_G(a, b, c), d, a, b, c, x[6], 0xc040b340, 9);
  MD5_STEP(MD5_G(d, a, b), c, d, a, b, x[11], 0x265e5a51, 14);
  MD5_STEP(MD5_G(c, d, a), b, c, d, a, x[0], 0xe9b6c7aa, 20);
  MD5_STEP(MD5_G(b, c, d), a, b, c, d, x[5], 0xd62f105d, 5);
  MD5_STEP(MD5_G(a, b, c), d, a, b, c, x[10], 0x02441453, 9);
  MD5_STEP(MD5_G(d, a, b), c, d, a, b, x[15], 0xd8a1e681, 14);
  MD5_STEP(MD5_G(c, d, a), b, c, d, a, x[4], 0xe7d3fbc8, 20);
  MD5_STEP(MD5_G(b, c, d), a, b, c, d, x[9], 0x21e1cde6, 5);
  MD5_STEP(MD5_G(a, b, c), d, a, b, c, x[14], 0xc33707d6, 9);
  MD5_STEP(MD5_G(d, a, b), c, d, a, b, x[3], 0xf4d50d87, 14);
  MD5_STEP(MD5_G(c, d, a), b, c, d, a, x[8], 0x455a14ed, 20);
  MD5_STEP(MD5_G(b, c, d), a, b, c, d, x[13], 0xa9e3e905, 5);
  MD5_STEP(MD5_G(a, b, c), d, a, b, c, x[2], 0xfcefa3f8, 9);
  MD5_STEP(MD5_G(d, a, b), c, d, a, b, x[7], 0x676f02d9, 14);
  MD5_STEP(MD5_G(c, d, a), b, c, d, a, x[12], 0x8d2a4c8a, 20);

  // Round three uses (5 + 3k) mod 16: 5, 8, 11, 14, 1, ...
  MD5_STEP(MD5_H(b, c, d), a, b, c, d, x[5], 0xfffa3942, 4);
  MD5_STEP(MD5_H(a, b, c), d, a, b, c, x[8], 0x8771f681, 11);
  MD5_STEP(MD5_H(d, a, b), c, d, a, b, x[11], 0x6d9d6122, 16);
  MD5_STEP(MD5_H(c, d, a), b, c, d, a, x[14], 0xfde5380c, 23);
  MD5_STEP(MD5_H(b, c, d), a, b, c, d, x[1], 0xa4beea44, 4);
  MD5_STEP(MD5_H(a, b, c), d, a, b, c, x[4], 0x4bdecfa9, 11);
  MD5_STEP(MD5_H(d, a, b), c, d, a, b, x[7], 0xf6bb4b60, 16);
  MD5_STEP(MD5_H(c, d, a), b, c, d, a, x[10], 0xbebfbc70, 23);
  MD5_STEP(MD5_H(b, c, d), a, b, c, d, x[13], 0x289b7ec6, 4);
  MD5_STEP(MD5_H(a, b, c), d, a, b, c, x[0], 0xeaa127fa, 11);
  MD5_STEP(MD5_H(d, a, b), c, d, a, b, x[3], 0xd4ef3085, 16);
  MD5_STEP(MD5_H(c, d, a), b, c, d, a, x[6], 0x04881d05, 23);
  MD5_STEP(MD5_H(b, c, d), a, b, c, d, x[9], 0xd9d4d039, 4);
  MD5_STEP(MD5_H(a, b, c), d, a, b, c, x[12], 0xe6db99e5, 11);
  MD5_STEP(MD5_H(d, a, b), c, d, a, b, x[15], 0x1fa27cf8, 16);
  MD5_STEP(MD5_H(c, d, a), b, c, d, a, x[2], 0xc4ac5665, 23);

  // Round four uses 7k mod 16: 0, 7, 14, 5, 12, ...
  MD5_STEP(MD5_I(b, c, d), a, b, c, d, x[0], 0xf4292244, 6);
  MD5_STEP(MD5_I(a, b, c), d, a, b, c, x[7], 0x432aff97, 10);
  MD5_STEP(MD5_I(d, a, b), c, d, a, b, x[14], 0xab9423a7, 15);
  MD5_STEP(MD5_I(c, d, a), b, c, d, a, x[5], 0xfc93a039, 21);
  MD5_STEP(MD5_I(b, c, d), a, b, c, d, x[12], 0x655b59c3, 6);
  MD5_STEP(MD5_I(a, b, c), d, a, b, c, x[3], 0x8f0ccc92, 10);
  MD5_STEP(MD5_I(d, a, b), c, d, a, b, x[10], 0xffeff47d, 15);
  MD5_STEP(MD5_I(c, d, a), b, c, d, a, x[1], 0x85845dd1, 21);
  MD5_STEP(MD5_I(b, c, d), a, b, c, d, x[8], 0x6fa87e4f, 6);
  MD5_STEP(MD5_I(a, b, c), d, a, b, c, x[15], 0xfe2ce6e0, 10);
  MD5_STEP(MD5_I(d, a, b), c, d, a, b, x[6], 0xa3014314, 15);
  MD5_STEP(MD5_I(c, d, a), b, c, d, a, x[13], 0x4e0811a1, 21);
  MD5_STEP(MD5_I(b, c, d), a, b, c, d, x[4], 0xf7537e82, 6);
  MD5_STEP(MD5_I(a, b, c), d, a, b, c, x[11], 0xbd3af235, 10);
  MD5_STEP(MD5_I(d, a, b), c, d, a, b, x[2], 0x2ad7d2bb, 15);
  MD5_STEP(MD5_I(c, d, a), b, c, d, a, x[9], 0xeb86d391, 21);

  // The block's result is added to the state it started from, not written over it.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

#undef MD5_STEP
#undef MD5_F
#undef MD5_G
#undef MD5_H
#undef MD5_I

void PutLe32(std::uint8_t* out, std::uint32_t v) {
  out[0] = std::uint8_t(v);
  out[1] = std::uint8_t(v >> 8);
  out[2] = std::uint8_t(v >> 16);
  out[3] = std::uint8_t(v >> 24);
}

}  // namespace

// These are RFC 1321's fixed starting words. Both count words start at zero, so the buffer starts
// empty.
void Md5Init(Md5Context* ctx) {
  ctx->state[0] = 0x67452301;
  ctx->state[1] = 0xEFCDAB89;
  ctx->state[2] = 0x98BADCFE;
  ctx->state[3] = 0x10325476;
  ctx->count[0] = ctx->count[1] = 0;
}

// The counts are in bits while length is in bytes. length << 3 supplies the low word, a wrap of
// count[0] carries one into count[1], and length >> 29 carries the bits that the shift pushed out.
void Md5Update(Md5Context* ctx, const void* data, std::uint32_t length) {
  const auto* input = static_cast<const std::uint8_t*>(data);
  // The number of bytes already waiting in the buffer, which is the byte count mod 64.
  std::uint32_t index = (ctx->count[0] >> 3) & 0x3F;
  const std::uint32_t bitsLow = length << 3;
  ctx->count[0] += bitsLow;
  if (ctx->count[0] < bitsLow) ++ctx->count[1];
  ctx->count[1] += length >> 29;

  // Bytes needed to complete the buffered block. For example, with index 10 and length 100, 54
  // bytes fill the block, the loop test 54 + 63 < 100 fails, and the remaining 46 bytes go to
  // buffer[0].
  const std::uint32_t partLen = 64 - index;
  std::uint32_t i = 0;
  if (length >= partLen) {
    std::memcpy(&ctx->buffer[index], input, partLen);
    Md5Transform(ctx->state, ctx->buffer);
    // Full blocks are compressed straight from the input without copying them into the buffer.
    for (i = partLen; i + 63 < length; i += 64) Md5Transform(ctx->state, input + i);
    index = 0;
  }
  // The leftover bytes, always fewer than 64, wait in the buffer for the next call.
  if (length > i) std::memcpy(&ctx->buffer[index], input + i, length - i);
}

void Md5Final(std::uint8_t digest[16], Md5Context* ctx) {
  std::uint8_t bits[8];
  // The length must be captured before padding, because the two Update calls below advance the
  // count.
  PutLe32(bits, ctx->count[0]);
  PutLe32(bits + 4, ctx->count[1]);
  // A single 1 bit, then zeros; only the first byte is set.
  static const std::uint8_t kPadding[64] = {0x80};
  const std::uint32_t index = (ctx->count[0] >> 3) & 0x3F;
  // Pads to 56 mod 64 so the 8 length bytes end a block. With index 50 it adds 6 bytes; with index
  // 60 it adds 60 bytes, since 60 + 60 + 8 = 128.
  const std::uint32_t padLen = index < 56 ? 56 - index : 120 - index;
  Md5Update(ctx, kPadding, padLen);
  Md5Update(ctx, bits, 8);
  for (int i = 0; i < 4; ++i) PutLe32(digest + i * 4, ctx->state[i]);
  // The context held the message's tail; leave nothing of it behind.
  volatile std::uint8_t* p = reinterpret_cast<volatile std::uint8_t*>(ctx);
  // Volatile writes keep the compiler from dropping the wipe as stores to an object that is never
  // read again.
  for (std::size_t i = 0; i < sizeof(*ctx); ++i) p[i] = 0;
}

void Md5ToHex(const std::uint8_t digest[16], char hex[33]) {
  static const char kDigits[] = "0123456789abcdef";
  for (int i = 0; i < 16; ++i) {
    // The high nibble comes first, so the byte 0xa5 becomes "a5".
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
    // Each run is at most 2^30 bytes, which fits the 32-bit length parameter.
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

// A null text clears the computed flag, so GetDigestText then returns null even if an earlier
// digest is still in m_hex.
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
  // strlen reads up to the NUL, so the terminator is not part of the digest.
  Md5OfBytes(m_text, std::strlen(m_text), m_hex);
  m_computed = true;
  return 1;
}
