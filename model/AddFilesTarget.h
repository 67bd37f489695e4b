// Where files added to the project go (ConvertInfo::AddFiles).
#pragma once

#include <cstdint>

#include "model/ConvertInfo.h"

struct AddFilesTarget {
  // What is made and where it goes:
  // 0 one new group, one new layer of every sub-layer of every file, after
  //   the last group;
  // 1 one new layer of every sub-layer, right before the target layer;
  // 2 one surface per sub-layer, right before the target surface;
  // 3 the same at the start of the target layer's surfaces;
  // 4 the same at the end of the target layer's surfaces;
  // 5 one new group per file holding its layers, after the last group;
  // 6 the layers of each file, right before the target layer.
  // A file's layers (modes 5 and 6): a new layer starts at its first
  // sub-layer and wherever the group number (LinkId) is 0 or changes; each
  // layer shows its sub-layers in reverse file order.
  static constexpr std::uint32_t kNewGroup = 0;
  static constexpr std::uint32_t kLayerBeforeLayer = 1;
  static constexpr std::uint32_t kSurfacesBeforeSurface = 2;
  static constexpr std::uint32_t kSurfacesAtStart = 3;
  static constexpr std::uint32_t kSurfacesAtEnd = 4;
  static constexpr std::uint32_t kGroupPerFile = 5;
  static constexpr std::uint32_t kFileLayersBeforeLayer = 6;

  std::uint32_t Mode = kNewGroup;
  ConvertInfo::Layer* Layer = nullptr;      // modes 1, 3, 4 and 6
  ConvertInfo::Surface* Surface = nullptr;  // mode 2
};
