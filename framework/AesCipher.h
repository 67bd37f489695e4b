#pragma once
// AES-128 (FIPS-197) and the enciphered container that protects the assets
// and the project file's table and pixel data:
//
//   offset 0: u32 little-endian plain length L
//   offset 4: ceil(L / 16) blocks of 16 bytes, each enciphered alone (ECB)
//             under the program-wide key; the last block zero-filled.
//
// The cipher is a file format, not protection: the key is a build setting.
// Every buffer operation expands the key into its own schedule, so the main
// thread and the print worker may encipher and decipher at the same time.

#include <cstdint>

#include "platform/win32/ResultCodes.h"

constexpr uint32_t kAesBlockSize = 16;
constexpr uint32_t kAesContainerHeader = 4;

// Installs the program-wide key (16 bytes). Called once at start, before any
// asset is read.
void AesSetKey(const uint8_t key[16]);
// The program-wide key as built (the ORVALEN_CIPHER_KEY build setting).
const uint8_t* AesBuiltInKey();

// The container size for a plain length: 4 + 16 * ceil(length / 16).
uint64_t AesContainerSize(uint64_t plainLength);

// Writes the container of data[0..length) into out, which must hold
// AesContainerSize(length) bytes; *outLength receives that size. data is not
// changed. Answers S_OK, or E_INVALIDARG, touching nothing, for a null
// buffer or a length whose container would not fit 32 bits (above
// 0xFFFFFFF0).
HRESULT AesEncryptBuffer(const uint8_t* data, uint8_t* out, uint32_t length, uint32_t* outLength);

// Deciphers a container of containerLength bytes into out, which must hold
// containerLength - 4 bytes; *plainLength receives L. The container is
// checked first: fewer than 4 bytes, a block part that is not whole blocks,
// or an L beyond the blocks answers E_INVALIDARG and writes nothing.
HRESULT AesDecryptBuffer(const uint8_t* container, uint8_t* out, uint32_t containerLength, uint32_t* plainLength);

// Block operations over a caller's context.
struct AesContext {
  uint32_t words[44];  // the key, then its expansion: 11 round keys
};
void AesInitContext(AesContext* context, const uint8_t key[16]);
void AesEncryptBlock(const AesContext* context, uint8_t state[16]);
void AesDecryptBlock(const AesContext* context, uint8_t state[16]);

// The FIPS-197 steps on a 16-byte state (byte i is row i mod 4, column i / 4).
void AesExpandKey(AesContext* context);
void AesAddRoundKey(uint8_t state[16], const uint32_t roundKey[4]);
void AesSubBytesShiftRows(uint8_t state[16]);
void AesMixColumns(uint8_t state[16]);
void AesInvSubBytesShiftRows(uint8_t state[16]);
void AesInvMixColumns(uint8_t state[16]);
