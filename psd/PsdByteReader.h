#pragma once
// Bounded big-endian reads from a block already held in memory. Reads past
// the end answer zero and set `overrun`; nothing is ever read outside
// [data, data + size).

#include <cstddef>
#include <cstdint>
#include <cstring>

struct PsdByteReader {
  const uint8_t* data;
  int64_t size;
  int64_t pos;
  bool overrun;

  PsdByteReader(const uint8_t* d, int64_t n) : data(d), size(n < 0 ? 0 : n), pos(0), overrun(false) {}

  int64_t remaining() const { return pos < size ? size - pos : 0; }
  bool has(int64_t n) const { return n >= 0 && n <= remaining(); }
  void skip(int64_t n) {
    if (!has(n)) { overrun = true; pos = size; return; }
    pos += n;
  }
  // Copies n bytes; on overrun copies nothing and zero-fills.
  bool bytes(void* out, int64_t n) {
    if (!has(n)) { overrun = true; if (n > 0) memset(out, 0, static_cast<size_t>(n)); pos = size; return false; }
    memcpy(out, data + pos, static_cast<size_t>(n));
    pos += n;
    return true;
  }
  uint8_t u8() { uint8_t b[1] = {0}; bytes(b, 1); return b[0]; }
  uint16_t u16() { uint8_t b[2]; bytes(b, 2); return static_cast<uint16_t>(b[0] << 8 | b[1]); }
  uint32_t u32() {
    uint8_t b[4];
    bytes(b, 4);
    return static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 |
           static_cast<uint32_t>(b[2]) << 8 | b[3];
  }
};
