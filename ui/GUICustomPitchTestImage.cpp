/*
 * Draws a custom image cell by picking one visual state from its flags, then blending the swatch
 * toward the cell's colour and the mark toward visible only while checked. Both sprites are drawn
 * into the same button rectangle.
 */
#include "ui/GUICustomPitchTestImage.h"

#include <initializer_list>

#include "render/VlxGUIDialog.h"

void GUICustomPitchTestImage::Render(VlxBaseVideoManager*, float elapsed) {
  std::uint32_t state = VLX_GUI_STATE_NORMAL;
  if (!visible) state = VLX_GUI_STATE_HIDDEN;
  else if (!enabled) state = VLX_GUI_STATE_DISABLED;
  else if (pressed) state = VLX_GUI_STATE_PRESSED;
  else if (mouseOver) state = VLX_GUI_STATE_MOUSEOVER;
  else if (hasFocus) state = VLX_GUI_STATE_FOCUS;
  const float rate = state == VLX_GUI_STATE_PRESSED ? 0.0f : 0.8f;
  if (VlxGUIElement* swatch = GetElement(0)) {
    const std::uint32_t rgb = GetColor();
    for (std::uint32_t s : {VLX_GUI_STATE_NORMAL, VLX_GUI_STATE_FOCUS, VLX_GUI_STATE_MOUSEOVER,
                            VLX_GUI_STATE_PRESSED})
      swatch->textureColor.states[s] = 0xFF000000u | rgb;
    // The hidden state keeps the colour but with alpha 0, so blending toward it fades the swatch
    // out; for example, 0x00FF8000 when hidden against 0xFFFF8000 otherwise.
    swatch->textureColor.states[VLX_GUI_STATE_HIDDEN] = rgb;
    swatch->textureColor.Blend(checked && hideBoxWhenChecked ? VLX_GUI_STATE_HIDDEN : state, elapsed, rate);
    dialog->DrawSprite(swatch, &buttonRect);
  }
  if (VlxGUIElement* mark = GetElement(1)) {
    mark->textureColor.Blend(checked ? state : VLX_GUI_STATE_HIDDEN, elapsed, rate);
    dialog->DrawSprite(mark, &buttonRect);
  }
}
