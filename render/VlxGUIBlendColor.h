// The animated colour of a drawing element: one ARGB target per element
// state and a current colour that eases towards the target of the control's
// present state frame by frame, so hovering, pressing and disabling fade
// instead of switching.
#pragma once

#include <cstdint>

#include "render/VlxGUICodes.h"

struct VlxGUIBlendColor {
  // ARGB (alpha in bits 24-31) indexed by VlxGUIState.
  std::uint32_t states[VLX_GUI_STATE_COUNT];
  // Red, green, blue, alpha, each 0..1: the colour actually drawn.
  float current[4];

  // Normal, focus, mouse-over and pressed := defaultColor; disabled and
  // hidden their own; current := the hidden colour.
  void Init(std::uint32_t defaultColor, std::uint32_t disabledColor = 0xC8808080u, std::uint32_t hiddenColor = 0);
  // current += (target - current) * (1 - rate^(30 * elapsed)) per channel,
  // in single precision: the motion does not depend on the frame rate.
  // Elapsed 0 keeps the colour (0^0 is 1); rate 0 jumps for elapsed > 0.
  // A state outside 0..5 changes nothing.
  void Blend(std::uint32_t state, float elapsedSeconds, float rate = 0.7f);
  // current := the state's colour. A state outside 0..5 changes nothing.
  void SetCurrent(std::uint32_t state);
  // The current colour as ARGB bytes: 255 at >= 1, 0 at <= 0, else
  // channel * 255 + 0.5 truncated.
  std::uint32_t GetCurrentArgb() const;
};

// An ARGB colour as four floats red, green, blue, alpha (c * 1/255).
void VlxGUIColorToFloats(std::uint32_t argb, float out[4]);
