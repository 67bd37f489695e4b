// A layer group of the project: a list of layers behind a sentinel.
#pragma once

#include <cstdint>

#include "framework/VlxBaseObject.h"
#include "model/ConvertInfo.h"

class ConvertInfo::LayerGroup : public VlxBaseObject {
 public:
  // A new sentinel layer; no next group.
  LayerGroup();
  // Releases every layer of its list, the sentinel included.
  ~LayerGroup() override;

  Layer* Layers;              // sentinel head
  LayerGroup* Next = nullptr; // next group, null at the end
  // Bit 0 (kExpanded): the layer panel shows the group's layers in rows of
  // their own. Not stored in project files: every group starts collapsed.
  std::uint32_t Flags = 0;
  static constexpr std::uint32_t kExpanded = 1;
};
