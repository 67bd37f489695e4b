// A rectangle of the skin texture (markers). Element 0: its texture
// rectangle and tint, set by the dialog's AddStaticTexture.
#pragma once

#include "render/VlxGUIControl.h"

class VlxGUIStaticTexture : public VlxGUIControl {
 public:
  explicit VlxGUIStaticTexture(VlxGUIDialog* dialog);
  ~VlxGUIStaticTexture() override = default;

  // When visible, fades to the normal colours (enabled or not) and draws
  // element 0 over the bounding box.
  void Render(VlxBaseVideoManager* video, float elapsedSeconds) override;
};
