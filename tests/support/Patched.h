// A copy of a file's bytes with some bytes overwritten at an offset: how
// tests make malformed variants of a good file. Header-only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

inline std::vector<std::uint8_t> Patched(const std::vector<std::uint8_t>& good, std::size_t at,
                                         const std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint8_t> f = good;
  if (at + bytes.size() <= f.size()) std::copy(bytes.begin(), bytes.end(), f.begin() + static_cast<std::ptrdiff_t>(at));
  return f;
}
