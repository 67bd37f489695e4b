/*
 * Stores and compares sub-layer names in the fixed field. Both functions cut at the same UTF-8
 * boundary, one byte short for the terminator, so a long name equals its stored copy.
 */
#include "model/SublayerName.h"

#include <cstring>

#include "framework/VlxUtf8Cut.h"

void CopySublayerName(const std::string& name, char (&field)[ConvertInfo::kNameSize]) {
  Utf8CopyCut(field, sizeof field, name.c_str());
}

int IsSameSublayerName(const std::string& name, const char (&field)[ConvertInfo::kNameSize]) {
  const std::size_t length = Utf8CutLength(name.c_str(), sizeof field - 1);
  return strnlen(field, sizeof field) == length && std::memcmp(field, name.data(), length) == 0 ? 1 : 0;
}
