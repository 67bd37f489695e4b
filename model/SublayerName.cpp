#include "model/SublayerName.h"

#include <algorithm>
#include <cstring>

namespace {

// The length of `name` cut to fit `size` bytes with its terminator, not
// splitting a UTF-8 sequence.
std::size_t CutLength(const std::string& name, std::size_t size) {
  std::size_t length = std::min(name.size(), size - 1);
  if (length < name.size()) {
    while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) --length;
  }
  return length;
}

}  // namespace

void CopySublayerName(const std::string& name, char (&field)[ConvertInfo::kNameSize]) {
  const std::size_t length = CutLength(name, sizeof field);
  std::memcpy(field, name.data(), length);
  field[length] = '\0';
}

int IsSameSublayerName(const std::string& name, const char (&field)[ConvertInfo::kNameSize]) {
  const std::size_t length = CutLength(name, sizeof field);
  return strnlen(field, sizeof field) == length && std::memcmp(field, name.data(), length) == 0 ? 1 : 0;
}
