// Where image files added to the project go: the insert mode and its
// target layer or surface.
#pragma once

#include <cstdint>

#include "model/ConvertInfo.h"

struct AddFilesTarget {
  // 0 a new group after the last; 1 a new layer before Layer; 2 surfaces
  // before Surface; 3 at the start of Layer's surfaces; 4 at their end;
  // 5 a group per file after the last; 6 each file's layers before Layer.
  std::uint32_t Mode = 0;
  ConvertInfo::Layer* Layer = nullptr;
  ConvertInfo::Surface* Surface = nullptr;
};
