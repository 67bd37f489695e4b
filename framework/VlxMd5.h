// MD5 message digest (RFC 1321). Used to check downloaded program updates
// against the digest the update service announces.
#pragma once

#include <cstddef>
#include <cstdint>

struct Md5Context {
  std::uint32_t state[4];  // A, B, C, D
  std::uint32_t count[2];  // bits fed so far modulo 2^64, low word first
  std::uint8_t buffer[64]; // bytes of the unfinished block
};

// Starts a new digest.
void Md5Init(Md5Context* ctx);

// Feeds `length` bytes. May be called any number of times between Md5Init
// and Md5Final; the digest does not depend on how the input is split.
void Md5Update(Md5Context* ctx, const void* data, std::uint32_t length);

// Pads, writes the 16-byte digest and wipes the context (all zeros); the
// context must be initialised again before further use.
void Md5Final(std::uint8_t digest[16], Md5Context* ctx);

// The digest as 32 lower-case hexadecimal characters and a NUL, the form in
// which the service sends digests.
void Md5ToHex(const std::uint8_t digest[16], char hex[33]);

// The hexadecimal digest of `length` bytes at once.
void Md5OfBytes(const void* data, std::size_t length, char hex[33]);

// Digest of one C text (up to its NUL). Holds a pointer to the text, which
// stays the caller's.
class CMD5 {
 public:
  CMD5() = default;
  explicit CMD5(const char* text);
  virtual ~CMD5() = default;

  // Stores the text and computes its digest; returns the computed flag.
  bool SetText(const char* text);
  // Digest of the stored text; 1 once computed (0 without a text).
  int Compute();
  // The hexadecimal digest when computed, else null.
  const char* GetDigestText() const { return m_computed ? m_hex : nullptr; }

 private:
  bool m_computed = false;
  char m_hex[33] = {};
  const char* m_text = nullptr;
};
