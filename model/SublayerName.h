// A sub-layer's name as the project keeps it: UTF-8 in a fixed 512-byte
// field, cut on a character boundary.
#pragma once

#include <cstddef>
#include <string>

#include "model/ConvertInfo.h"

// Copies `name` into `field`, cut to the field on a character boundary.
void CopySublayerName(const std::string& name, char (&field)[ConvertInfo::kNameSize]);
// 1 when `name`, cut as CopySublayerName cuts it, equals `field` exactly.
int IsSameSublayerName(const std::string& name, const char (&field)[ConvertInfo::kNameSize]);
