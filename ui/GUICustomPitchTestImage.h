// A cell of the colour editor's custom image list: a radio button that
// shows its colour as a swatch in place of its box. The colour is held in
// both RGB and CMYK form; the colour editor keeps them in step.
#pragma once

#include <cstdint>

#include "render/VlxGUIRadioButton.h"

class GUICustomPitchTestImage : public VlxGUIRadioButton {
 public:
  explicit GUICustomPitchTestImage(VlxGUIDialog* dialog) : VlxGUIRadioButton(dialog) {}

  // The swatch (element 0) in the cell's colour, the mark (element 1) while
  // checked; no caption.
  void Render(VlxBaseVideoManager* video, float elapsedSeconds) override;
  // 0x00RRGGBB.
  std::uint32_t GetColor() const { return (std::uint32_t{red} << 16) | (std::uint32_t{green} << 8) | blue; }

  std::uint8_t red = 255, green = 255, blue = 255;
  std::uint8_t cyan = 0, magenta = 0, yellow = 0, black = 0;
};
