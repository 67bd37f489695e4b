#include "framework/AesCipher.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <memory>

#ifndef ORVALEN_CIPHER_KEY
#define ORVALEN_CIPHER_KEY "OrvalenCipherKey"
#endif

namespace {

static_assert(sizeof(ORVALEN_CIPHER_KEY) == 17, "the cipher key must be 16 characters");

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
  constexpr InverseSbox() : v() {
    for (int i = 0; i < 256; ++i) v[kSbox[i]] = uint8_t(i);
  }
};
constexpr InverseSbox kInvSbox;

constexpr uint8_t XTime(uint8_t x) { return uint8_t((x << 1) ^ ((x & 0x80) ? 0x1B : 0)); }

// Round key words are stored big-endian in the FIPS-197 sense: the first
// byte of a word is its most significant byte.
uint32_t Word(const uint8_t* b) { return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]; }

uint32_t ReadLe32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

void WriteLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

const uint8_t* CurrentKey() { return g_keySet ? g_key : AesBuiltInKey(); }

// The block transform of the buffer operations is libcrypto's: it runs
// eight blocks in flight with AES-NI and has a table-driven path for
// processors without it, and it reads the source and writes the container in
// one pass. Its output is the FIPS-197 cipher, the same as the block
// operations below; those stay the reference and the fallback when no
// provider offers AES-128-ECB.
const EVP_CIPHER* Aes128Ecb() {
  static EVP_CIPHER* const cipher = EVP_CIPHER_fetch(nullptr, "AES-128-ECB", nullptr);
  return cipher;
}

struct EvpContextFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using EvpContext = std::unique_ptr<EVP_CIPHER_CTX, EvpContextFree>;

// A thread's libcrypto context for one direction and the key it holds.
struct KeyedContext {
  EvpContext ctx;
  uint8_t key[16] = {};
  bool ready = false;
};

// The thread's context for the direction, keyed for ECB without padding, or
// null when libcrypto cannot give one. It is keyed again only when the key
// differs: the buffers always hold whole blocks, so a context carries
// nothing from one buffer into the next, and setting one up costs a fifth of
// enciphering 16 KiB.
KeyedContext* EvpEcb(const uint8_t* key, bool encrypt) {
  thread_local KeyedContext contexts[2];
  KeyedContext& k = contexts[encrypt ? 1 : 0];
  if (k.ready && std::memcmp(k.key, key, 16) == 0) return &k;
  k.ready = false;
  const EVP_CIPHER* cipher = Aes128Ecb();
  if (!cipher) return nullptr;
  if (!k.ctx) k.ctx.reset(EVP_CIPHER_CTX_new());
  if (!k.ctx || EVP_CipherInit_ex2(k.ctx.get(), cipher, key, nullptr, encrypt ? 1 : 0, nullptr) != 1 ||
      EVP_CIPHER_CTX_set_padding(k.ctx.get(), 0) != 1)
    return nullptr;
  std::memcpy(k.key, key, 16);
  k.ready = true;
  return &k;
}

// Runs the cipher over `blocks` whole blocks from `in` to `out` (the same
// buffer or apart, never partly overlapping). libcrypto takes lengths as
// int, so long buffers go in runs.
bool EvpBlocks(EVP_CIPHER_CTX* ctx, const uint8_t* in, uint8_t* out, uint64_t blocks) {
  constexpr uint64_t kRun = uint64_t(1) << 30;
  for (uint64_t done = 0, total = blocks * kAesBlockSize; done < total;) {
    const uint64_t n = std::min(kRun, total - done);
    int written = 0;
    if (EVP_CipherUpdate(ctx, out + done, &written, in + done, int(n)) != 1 || uint64_t(written) != n)
      return false;
    done += n;
  }
  return true;
}

// The same with the block operations of this file.
void SoftwareBlocks(const uint8_t* key, const uint8_t* in, uint8_t* out, uint64_t blocks, bool encrypt) {
  AesContext ctx;
  AesInitContext(&ctx, key);
  for (uint64_t b = 0; b < blocks; ++b) {
    uint8_t* block = out + kAesBlockSize * b;
    if (block != in + kAesBlockSize * b) std::memcpy(block, in + kAesBlockSize * b, kAesBlockSize);
    if (encrypt) AesEncryptBlock(&ctx, block);
    else AesDecryptBlock(&ctx, block);
  }
}

// Enciphers or deciphers `blocks` whole blocks from `in` to `out`.
void CipherBlocks(const uint8_t* key, const uint8_t* in, uint8_t* out, uint64_t blocks, bool encrypt) {
  if (blocks == 0) return;
  if (KeyedContext* k = EvpEcb(key, encrypt)) {
    if (EvpBlocks(k->ctx.get(), in, out, blocks)) return;
    k->ready = false;  // in an unknown state after the failure
  }
  SoftwareBlocks(key, in, out, blocks, encrypt);
}

}  // namespace

void AesSetKey(const uint8_t key[16]) {
  std::memcpy(g_key, key, 16);
  g_keySet = true;
}

const uint8_t* AesBuiltInKey() { return reinterpret_cast<const uint8_t*>(ORVALEN_CIPHER_KEY); }

uint64_t AesContainerSize(uint64_t plainLength) {
  return kAesContainerHeader + (plainLength + kAesBlockSize - 1) / kAesBlockSize * kAesBlockSize;
}

HRESULT AesEncryptBuffer(const uint8_t* data, uint8_t* out, uint32_t length, uint32_t* outLength) {
  // The container's size must fit the 32-bit out length.
  if (AesContainerSize(length) > UINT32_MAX) return E_INVALIDARG;
  if (!out || (!data && length)) return E_INVALIDARG;
  const uint8_t* key = CurrentKey();
  WriteLe32(out, length);
  uint8_t* blocks = out + kAesContainerHeader;
  const uint32_t whole = length / kAesBlockSize;
  const uint32_t rest = length % kAesBlockSize;
  CipherBlocks(key, data, blocks, whole, true);
  if (rest) {
    uint8_t last[kAesBlockSize] = {};
    std::memcpy(last, data + uint64_t(whole) * kAesBlockSize, rest);
    CipherBlocks(key, last, blocks + uint64_t(whole) * kAesBlockSize, 1, true);
  }
  if (outLength) *outLength = uint32_t(AesContainerSize(length));
  return S_OK;
}

HRESULT AesDecryptBuffer(const uint8_t* container, uint8_t* out, uint32_t containerLength, uint32_t* plainLength) {
  if (!container || !out || containerLength < kAesContainerHeader) return E_INVALIDARG;
  const uint32_t body = containerLength - kAesContainerHeader;
  const uint32_t length = ReadLe32(container);
  if (body % kAesBlockSize != 0 || length > body) return E_INVALIDARG;
  CipherBlocks(CurrentKey(), container + kAesContainerHeader, out, body / kAesBlockSize, false);
  if (plainLength) *plainLength = length;
  return S_OK;
}

void AesInitContext(AesContext* context, const uint8_t key[16]) {
  for (int i = 0; i < 4; ++i) context->words[i] = Word(key + 4 * i);
  AesExpandKey(context);
}

void AesExpandKey(AesContext* context) {
  uint32_t* w = context->words;
  uint8_t rcon = 1;
  for (int i = 4; i < 44; ++i) {
    uint32_t temp = w[i - 1];
    if (i % 4 == 0) {
      temp = (temp << 8) | (temp >> 24);  // RotWord
      temp = uint32_t(kSbox[temp >> 24]) << 24 | uint32_t(kSbox[(temp >> 16) & 0xFF]) << 16 |
             uint32_t(kSbox[(temp >> 8) & 0xFF]) << 8 | kSbox[temp & 0xFF];
      temp ^= uint32_t(rcon) << 24;
      rcon = XTime(rcon);
    }
    w[i] = w[i - 4] ^ temp;
  }
}

void AesAddRoundKey(uint8_t state[16], const uint32_t roundKey[4]) {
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
    a[0] = uint8_t(XTime(a0) ^ (XTime(a1) ^ a1) ^ a2 ^ a3);
    a[1] = uint8_t(a0 ^ XTime(a1) ^ (XTime(a2) ^ a2) ^ a3);
    a[2] = uint8_t(a0 ^ a1 ^ XTime(a2) ^ (XTime(a3) ^ a3));
    a[3] = uint8_t((XTime(a0) ^ a0) ^ a1 ^ a2 ^ XTime(a3));
  }
}

void AesInvMixColumns(uint8_t s[16]) {
  // {0e,0b,0d,09} x a equals {02,03,01,01} x (a + {04,00,05,00} x a): two
  // doublings ahead of MixColumns instead of general multiplications.
  for (int c = 0; c < 4; ++c) {
    uint8_t* a = s + 4 * c;
    const uint8_t u = XTime(XTime(uint8_t(a[0] ^ a[2])));
    const uint8_t v = XTime(XTime(uint8_t(a[1] ^ a[3])));
    a[0] ^= u;
    a[1] ^= v;
    a[2] ^= u;
    a[3] ^= v;
  }
  AesMixColumns(s);
}

void AesEncryptBlock(const AesContext* context, uint8_t state[16]) {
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
    AesAddRoundKey(state, context->words + 4 * round);
    AesInvMixColumns(state);
  }
  AesInvSubBytesShiftRows(state);
  AesAddRoundKey(state, context->words);
}
