/*
 * Sets an element's texture and font slots, its rectangle and format, and both blend colours by
 * the header's state rule, and resets both current colours to the hidden state's colour.
 */
#include "render/VlxGUIElement.h"

void VlxGUIElement::SetTexture(std::uint32_t textureSlot, const RECT* rect, std::uint32_t color) {
  textureIndex = textureSlot;
  textureRect = rect ? *rect : RECT{0, 0, 0, 0};
  textureColor.Init(color, 0xC8808080u, 0);
}

void VlxGUIElement::SetFont(std::uint32_t fontSlot, std::uint32_t color, std::uint32_t format) {
  fontIndex = fontSlot;
  textFormat = format;
  fontColor.Init(color, 0xC8808080u, 0);
}

void VlxGUIElement::Refresh() {
  textureColor.SetCurrent(VLX_GUI_STATE_HIDDEN);
  fontColor.SetCurrent(VLX_GUI_STATE_HIDDEN);
}
