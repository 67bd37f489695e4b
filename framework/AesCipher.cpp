/*
 * Implements AES-128 in software, plus an AES-NI path for whole buffers on x86 when the CPU
 * reports the feature, and the length-prefixed ECB container built on top of it. A buffer call
 * picks the current key (the one passed to AesSetKey, else the built-in one). It expands that key
 * into a context on its own stack with AesInitContext, copies the input into the output, and
 * ciphers the blocks there in place through CipherBlocks. The hardware path reads the same 44-word
 * schedule, rewritten in byte order and, for deciphering, reversed with InvMixColumns applied to
 * the inner round keys. The only state shared between calls is the installed key and the cached
 * CPU check.
 */
#include "framework/AesCipher.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// When defined, this compiles in the hardware path; CipherBlocks still checks the running CPU
// before taking it.
#define ORVALEN_HAVE_AESNI 1
#endif

#ifndef ORVALEN_CIPHER_KEY
// Used only when the build passes no key of its own.
#define ORVALEN_CIPHER_KEY "OrvalenCipherKey"
#endif

namespace {

// sizeof a string literal counts its terminating NUL, so 17 means exactly 16 key bytes; only those
// 16 are ever read.
static_assert(sizeof(ORVALEN_CIPHER_KEY) == 17, "the cipher key must be 16 characters");

// Holds the key installed by AesSetKey; g_keySet stays false until then, and CurrentKey falls back
// to the built-in key.
uint8_t g_key[16];
bool g_keySet = false;

constexpr uint8_t kSbox[256] = {
    0x63, 0x7c, 0x77, 0x7b, 0xf2, 0x6b, 0x6f, 0xc5, 0x30, 0x01, 0x67, 0x2b, 0xfe, 0xd7, 0xab, 0x76,
    0xca, 0x82, 0xc9, 0x7d, 0xfa, 0x59, 0x47, 0xf0, 0xad, 0xd4, 0xa2, 0xaf, 0x9c, 0xa4, 0x72, 0xc0,
    0xb7, 0xfd, 0x93, 0x26, 0x36, 0x3f, 0xf7, 0xcc, 0x34, 0xa5, 0xe5, 0xf1, 0x71, 0xd8, 0x31, 0x15,
    0x04, 0xc7, 0x23, 0xc3, 0x18, 0x96, 0x05, 0x9a, 0x07, 0x12, 0x80, 0xe2, 0xeb, 0x27, 0xb2, 0x75,
    0x09, 0x83, 0x2c, 0x1a, 0x1b, 0x6e, 0x5a, 0xa0, 0x52, 0x3b, 0xd6, 0xb3, 0x29, 0xe3, 0x2f, 0x84,
    0x53, 0xd1, 0x00, 0xed, 0x20, 0xfc, 0xb1, 0x5b, 0x6a, 0xcb, 0xbe, 0x39, 0x4a, 0x4c, 0x58, 0xcf,
    0xd0, 0xef, 0xaa, 0xfb, 0x43, 0x4d, 0x33, 0x85, 0x45, 0xf9, 0x02, 0x7f, 0x50, 0x3c, 0x9f, 0xa8,
    0x51, 0xa3, 0x40, 0x8f, 0x92, 0x9d, 0x38, 0xf5, 0xbc, 0xb6, 0xda, 0x21, 0x10, 0xff, 0xf3, 0xd2,
    0xcd, 0x0c, 0x13, 0xec, 0x5f, 0x97, 0x44, 0x17, 0xc4, 0xa7, 0x7e, 0x3d, 0x64, 0x5d, 0x19, 0x73,
    0x60, 0x81, 0x4f, 0xdc, 0x22, 0x2a, 0x90, 0x88, 0x46, 0xee, 0xb8, 0x14, 0xde, 0x5e, 0x0b, 0xdb,
    0xe0, 0x32, 0x3a, 0x0a, 0x49, 0x06, 0x24, 0x5c, 0xc2, 0xd3, 0xac, 0x62, 0x91, 0x95, 0xe4, 0x79,
    0xe7, 0xc8, 0x37, 0x6d, 0x8d, 0xd5, 0x4e, 0xa9, 0x6c, 0x56, 0xf4, 0xea, 0x65, 0x7a, 0xae, 0x08,
    0xba, 0x78, 0x25, 0x2e, 0x1c, 0xa6, 0xb4, 0xc6, 0xe8, 0xdd, 0x74, 0x1f, 0x4b, 0xbd, 0x8b, 0x8a,
    0x70, 0x3e, 0xb5, 0x66, 0x48, 0x03, 0xf6, 0x0e, 0x61, 0x35, 0x57, 0xb9, 0x86, 0xc1, 0x1d, 0x9e,
    0xe1, 0xf8, 0x98, 0x11, 0x69, 0xd9, 0x8e, 0x94, 0x9b, 0x1e, 0x87, 0xe9, 0xce, 0x55, 0x28, 0xdf,
    0x8c, 0xa1, 0x89, 0x0d, 0xbf, 0xe6, 0x42, 0x68, 0x41, 0x99, 0x2d, 0x0f, 0xb0, 0x54, 0xbb, 0x16};

// The inverse S-box, derived once from the S-box.
struct InverseSbox {
  uint8_t v[256];
  // The v() initializer zeroes the table, which a constexpr constructor needs; each slot is then
  // written once, because the S-box maps the 256 byte values one to one.
  constexpr InverseSbox() : v() {
    for (int i = 0; i < 256; ++i) v[kSbox[i]] = uint8_t(i);
  }
};
constexpr InverseSbox kInvSbox;

// Multiplies by 2 in GF(2^8): shift left and, when the top bit falls out, reduce with 0x1B;
// XTime(0x80) is 0x1B.
constexpr uint8_t XTime(uint8_t x) { return uint8_t((x << 1) ^ ((x & 0x80) ? 0x1B : 0)); }

// Shift-and-add multiplication in GF(2^8): for each set bit of b, a times that power of two is
// XORed into r; b = 14 takes three XORs of a·2, a·4 and a·8.
uint8_t Mul(uint8_t a, uint8_t b) {
  uint8_t r = 0;
  while (b) {
    if (b & 1) r ^= a;
    a = XTime(a);
    b >>= 1;
  }
  return r;
}

// Round key words are stored big-endian in the FIPS-197 sense: the first
// byte of a word is its most significant byte.
uint32_t Word(const uint8_t* b) { return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]; }

uint32_t ReadLe32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

void WriteLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// Re-read on every buffer call, so a key installed later takes effect on the next call.
const uint8_t* CurrentKey() { return g_keySet ? g_key : AesBuiltInKey(); }

#ifdef ORVALEN_HAVE_AESNI
bool HaveAesNi() {
  // The function-local static is initialized once and thread-safely, so the CPU is queried only on
  // the first call.
  static const bool have = __builtin_cpu_supports("aes") && __builtin_cpu_supports("sse2");
  return have;
}

// Hardware rounds over the same schedule; the inverse cipher needs the
// decryption round keys passed through InvMixColumns (aesimc).
struct HardwareKeys {
  __m128i enc[11];
  __m128i dec[11];
};

// Rewrites each schedule word most significant byte first into bytes 4c..4c+3, the same layout
// AesAddRoundKey uses. The deciphering keys run from round 10 down to 0, and the nine inner ones
// pass through aesimc, as aesdec expects.
__attribute__((target("aes,sse2"))) void LoadHardwareKeys(const AesContext& ctx, HardwareKeys* keys) {
  for (int r = 0; r < 11; ++r) {
    uint8_t bytes[16];
    for (int c = 0; c < 4; ++c) {
      const uint32_t w = ctx.words[4 * r + c];
      bytes[4 * c] = uint8_t(w >> 24), bytes[4 * c + 1] = uint8_t(w >> 16);
      bytes[4 * c + 2] = uint8_t(w >> 8), bytes[4 * c + 3] = uint8_t(w);
    }
    keys->enc[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  }
  keys->dec[0] = keys->enc[10];
  for (int r = 1; r < 10; ++r) keys->dec[r] = _mm_aesimc_si128(keys->enc[10 - r]);
  keys->dec[10] = keys->enc[0];
}

// Four blocks at a time keep the AES unit's pipeline full.
template <bool kEncrypt>
__attribute__((target("aes,sse2"))) inline __m128i Round(__m128i s, __m128i k) {
  return kEncrypt ? _mm_aesenc_si128(s, k) : _mm_aesdec_si128(s, k);
}

template <bool kEncrypt>
__attribute__((target("aes,sse2"))) inline __m128i LastRound(__m128i s, __m128i k) {
  return kEncrypt ? _mm_aesenclast_si128(s, k) : _mm_aesdeclast_si128(s, k);
}

template <bool kEncrypt>
__attribute__((target("aes,sse2"))) void CipherBlocksHw(const __m128i* k, uint8_t* data, uint64_t blocks) {
  __m128i* p = reinterpret_cast<__m128i*>(data);
  uint64_t b = 0;
  // Four independent states go through each round together; the loop after this one takes the 0 to
  // 3 blocks left over, so 6 blocks run as one group of four and then two single blocks.
  for (; b + 4 <= blocks; b += 4) {
    // Round 0 is a plain XOR with the first key of the chosen set, which is enc[10] when
    // deciphering.
    __m128i s0 = _mm_xor_si128(_mm_loadu_si128(p + b), k[0]);
    __m128i s1 = _mm_xor_si128(_mm_loadu_si128(p + b + 1), k[0]);
    __m128i s2 = _mm_xor_si128(_mm_loadu_si128(p + b + 2), k[0]);
    __m128i s3 = _mm_xor_si128(_mm_loadu_si128(p + b + 3), k[0]);
    for (int r = 1; r < 10; ++r) {
      s0 = Round<kEncrypt>(s0, k[r]);
      s1 = Round<kEncrypt>(s1, k[r]);
      s2 = Round<kEncrypt>(s2, k[r]);
      s3 = Round<kEncrypt>(s3, k[r]);
    }
    _mm_storeu_si128(p + b, LastRound<kEncrypt>(s0, k[10]));
    _mm_storeu_si128(p + b + 1, LastRound<kEncrypt>(s1, k[10]));
    _mm_storeu_si128(p + b + 2, LastRound<kEncrypt>(s2, k[10]));
    _mm_storeu_si128(p + b + 3, LastRound<kEncrypt>(s3, k[10]));
  }
  for (; b < blocks; ++b) {
    __m128i s = _mm_xor_si128(_mm_loadu_si128(p + b), k[0]);
    for (int r = 1; r < 10; ++r) s = Round<kEncrypt>(s, k[r]);
    _mm_storeu_si128(p + b, LastRound<kEncrypt>(s, k[10]));
  }
}
#endif

// Runs the cipher over `blocks` whole blocks in place.
void CipherBlocks(const AesContext& ctx, uint8_t* data, uint64_t blocks, bool encrypt) {
#ifdef ORVALEN_HAVE_AESNI
  if (HaveAesNi()) {
    // The hardware keys are built on this call's stack from ctx, so nothing is shared between
    // threads.
    HardwareKeys keys;
    LoadHardwareKeys(ctx, &keys);
    if (encrypt) CipherBlocksHw<true>(keys.enc, data, blocks);
    else CipherBlocksHw<false>(keys.dec, data, blocks);
    return;
  }
#endif
  // Block b starts at byte 16·b; each block is ciphered alone, with no chaining.
  for (uint64_t b = 0; b < blocks; ++b) {
    if (encrypt) AesEncryptBlock(&ctx, data + 16 * b);
    else AesDecryptBlock(&ctx, data + 16 * b);
  }
}

}  // namespace

void AesSetKey(const uint8_t key[16]) {
  std::memcpy(g_key, key, 16);
  g_keySet = true;
}

const uint8_t* AesBuiltInKey() { return reinterpret_cast<const uint8_t*>(ORVALEN_CIPHER_KEY); }

uint64_t AesContainerSize(uint64_t plainLength) {
  // Computed in 64 bits so that no 32-bit length overflows: 17 gives 4 + 32 = 36, and 0xFFFFFFF1
  // gives 0x100000004, which AesEncryptBuffer refuses.
  return kAesContainerHeader + (plainLength + kAesBlockSize - 1) / kAesBlockSize * kAesBlockSize;
}

HRESULT AesEncryptBuffer(const uint8_t* data, uint8_t* out, uint32_t length, uint32_t* outLength) {
  // Data may be null only when length is 0; both checks come before anything is written.
  if (!out || (!data && length)) return E_INVALIDARG;
  // Its size must fit the 32-bit out length.
  if (AesContainerSize(length) > UINT32_MAX) return E_INVALIDARG;
  AesContext ctx;
  AesInitContext(&ctx, CurrentKey());
  // The header holds the plain length, not the padded one.
  WriteLe32(out, length);
  uint8_t* blocks = out + kAesContainerHeader;
  const uint64_t count = (uint64_t(length) + 15) / 16;
  if (length) std::memcpy(blocks, data, length);
  // Zero-fills the tail of the last block: length 17 gives count 2 and 15 zero bytes, and a
  // multiple of 16 gives none. The input has already been copied into out, so ciphering in place
  // never touches data.
  std::memset(blocks + length, 0, size_t(count * 16 - length));
  CipherBlocks(ctx, blocks, count, true);
  // outLength is optional; the size written here always fits, because of the earlier check.
  if (outLength) *outLength = uint32_t(AesContainerSize(length));
  return S_OK;
}

HRESULT AesDecryptBuffer(const uint8_t* container, uint8_t* out, uint32_t containerLength, uint32_t* plainLength) {
  if (!container || !out || containerLength < kAesContainerHeader) return E_INVALIDARG;
  const uint32_t body = containerLength - kAesContainerHeader;
  const uint32_t length = ReadLe32(container);
  // Refuses a body that is not whole blocks, and an L larger than the body: 20 bytes with L = 17
  // leave a 16-byte body and fail.
  if (body % kAesBlockSize != 0 || length > body) return E_INVALIDARG;
  AesContext ctx;
  AesInitContext(&ctx, CurrentKey());
  // The whole body, zero fill included, is deciphered into out, so out needs body bytes even when
  // L is smaller.
  std::memcpy(out, container + kAesContainerHeader, body);
  CipherBlocks(ctx, out, body / kAesBlockSize, false);
  if (plainLength) *plainLength = length;
  return S_OK;
}

void AesInitContext(AesContext* context, const uint8_t key[16]) {
  // The key becomes words 0..3, most significant byte first, and these words are round key 0.
  for (int i = 0; i < 4; ++i) context->words[i] = Word(key + 4 * i);
  AesExpandKey(context);
}

void AesExpandKey(AesContext* context) {
  uint32_t* w = context->words;
  uint8_t rcon = 1;
  // Each of words 4..43 is the word four back XOR the previous one; on every fourth word the
  // previous one is first rotated, passed through the S-box and XORed with rcon.
  for (int i = 4; i < 44; ++i) {
    uint32_t temp = w[i - 1];
    if (i % 4 == 0) {
      temp = (temp << 8) | (temp >> 24);  // RotWord
      temp = uint32_t(kSbox[temp >> 24]) << 24 | uint32_t(kSbox[(temp >> 16) & 0xFF]) << 16 |
             uint32_t(kSbox[(temp >> 8) & 0xFF]) << 8 | kSbox[temp & 0xFF];
      temp ^= uint32_t(rcon) << 24;
      // rcon doubles in GF(2^8) over the ten uses, running 1, 2, 4 up to 0x80, then 0x1B and 0x36.
      rcon = XTime(rcon);
    }
    w[i] = w[i - 4] ^ temp;
  }
}

void AesAddRoundKey(uint8_t state[16], const uint32_t roundKey[4]) {
  // Byte r of column c takes byte r of word c, counted from the top: r = 0 uses bits 31..24.
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) state[4 * c + r] ^= uint8_t(roundKey[c] >> (24 - 8 * r));
}

void AesSubBytesShiftRows(uint8_t s[16]) {
  uint8_t t[16];
  // Row r of column c moves to column c - r.
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) t[4 * c + r] = kSbox[s[4 * ((c + r) % 4) + r]];
  std::memcpy(s, t, 16);
}

void AesInvSubBytesShiftRows(uint8_t s[16]) {
  uint8_t t[16];
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) t[4 * ((c + r) % 4) + r] = kInvSbox.v[s[4 * c + r]];
  std::memcpy(s, t, 16);
}

void AesMixColumns(uint8_t s[16]) {
  for (int c = 0; c < 4; ++c) {
    uint8_t* a = s + 4 * c;
    const uint8_t a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
    // XTime(a) ^ a is 3·a, so each output byte is 2·a_i ^ 3·a_(i+1) ^ a_(i+2) ^ a_(i+3), indices
    // taken mod 4.
    a[0] = uint8_t(XTime(a0) ^ (XTime(a1) ^ a1) ^ a2 ^ a3);
    a[1] = uint8_t(a0 ^ XTime(a1) ^ (XTime(a2) ^ a2) ^ a3);
    a[2] = uint8_t(a0 ^ a1 ^ XTime(a2) ^ (XTime(a3) ^ a3));
    a[3] = uint8_t((XTime(a0) ^ a0) ^ a1 ^ a2 ^ XTime(a3));
  }
}

void AesInvMixColumns(uint8_t s[16]) {
  for (int c = 0; c < 4; ++c) {
    uint8_t* a = s + 4 * c;
    const uint8_t a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
    // This is the inverse matrix with coefficients 14, 11, 13 and 9. Those need general
    // multiplication, so Mul replaces XTime here.
    a[0] = uint8_t(Mul(a0, 14) ^ Mul(a1, 11) ^ Mul(a2, 13) ^ Mul(a3, 9));
    a[1] = uint8_t(Mul(a0, 9) ^ Mul(a1, 14) ^ Mul(a2, 11) ^ Mul(a3, 13));
    a[2] = uint8_t(Mul(a0, 13) ^ Mul(a1, 9) ^ Mul(a2, 14) ^ Mul(a3, 11));
    a[3] = uint8_t(Mul(a0, 11) ^ Mul(a1, 13) ^ Mul(a2, 9) ^ Mul(a3, 14));
  }
}

void AesEncryptBlock(const AesContext* context, uint8_t state[16]) {
  // Runs nine full rounds and then a final round without MixColumns; round key k starts at word
  // 4k, so words + 40 is the last one.
  AesAddRoundKey(state, context->words);
  for (int round = 1; round < 10; ++round) {
    AesSubBytesShiftRows(state);
    AesMixColumns(state);
    AesAddRoundKey(state, context->words + 4 * round);
  }
  AesSubBytesShiftRows(state);
  AesAddRoundKey(state, context->words + 40);
}

void AesDecryptBlock(const AesContext* context, uint8_t state[16]) {
  AesAddRoundKey(state, context->words + 40);
  for (int round = 9; round >= 1; --round) {
    AesInvSubBytesShiftRows(state);
    // The plain inverse cipher adds the round key before InvMixColumns, so it uses the schedule as
    // expanded, unlike the hardware path, which needs keys run through aesimc.
    AesAddRoundKey(state, context->words + 4 * round);
    AesInvMixColumns(state);
  }
  AesInvSubBytesShiftRows(state);
  AesAddRoundKey(state, context->words);
}
