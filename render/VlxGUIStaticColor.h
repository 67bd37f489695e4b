// A rectangle filled with one colour (swatches). Uses no elements.
#pragma once

#include "render/VlxGUIControl.h"

class VlxGUIStaticColor : public VlxGUIControl {
 public:
  explicit VlxGUIStaticColor(VlxGUIDialog* dialog);
  ~VlxGUIStaticColor() override = default;

  // When visible, fills the bounding box (derived swatches call it from
  // their own Render).
  void Render(VlxBaseVideoManager* video, float elapsedSeconds) override;
  void SetColor(std::uint32_t argb) { color = argb; }

  std::uint32_t color = 0;  // ARGB
};
