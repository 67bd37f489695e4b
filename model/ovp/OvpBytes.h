// Little-endian u32 fields of the project file's plain parts.
#pragma once

#include <cstdint>
#include <vector>

#include "model/ovp/OvpSource.h"

// Reads the u32 at `offset` and moves `offset` past it; false when the
// source ends first.
inline bool OvpReadU32(const OvpSource& source, std::uint64_t& offset, std::uint32_t& value) {
  std::uint8_t b[4];
  if (!source.ReadAt(offset, b, sizeof b)) return false;
  value = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
  offset += 4;
  return true;
}

inline void OvpAppendU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
