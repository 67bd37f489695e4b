// The colour editor's hue strip: six vertical gradients red, magenta,
// blue, cyan, green, yellow and back to red, top to bottom.
#pragma once

#include <cstdint>

#include "render/VlxGUIControl.h"

class GUIColorChangeBackground0 : public VlxGUIControl {
 public:
  // Its own control kind, apart from the toolkit's.
  static constexpr std::uint32_t kType = 13;

  explicit GUIColorChangeBackground0(VlxGUIDialog* dialog) : VlxGUIControl(dialog) { type = kType; }
  // Six bands of equal height (f32 bounds), each a four-colour rectangle.
  void Render(VlxBaseVideoManager* video, float elapsedSeconds) override;
};
