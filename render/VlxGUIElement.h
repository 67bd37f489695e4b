// One drawing element of a control: a rectangle of a dialog texture slot
// and a dialog font slot, each with its animated colour. A plain record:
// controls and the dialog's default-element table copy it as a whole.
#pragma once

#include <cstdint>
#include <type_traits>

#include "platform/win32/BaseTypes.h"
#include "render/VlxGUIBlendColor.h"

struct VlxGUIElement {
  std::uint32_t textureIndex;  // slot in the owning dialog's texture table
  std::uint32_t fontIndex;     // slot in the owning dialog's font table
  std::uint32_t textFormat;    // DT_ flags for the font's DrawTextA
  RECT textureRect;            // source rectangle in texels
  VlxGUIBlendColor textureColor;
  VlxGUIBlendColor fontColor;

  // Stores the slot and the rectangle (empty for null) and sets the
  // texture colour: `color` for normal, focus, mouse-over and pressed,
  // 0xC8808080 disabled, 0 hidden; current (0, 0, 0, 0).
  void SetTexture(std::uint32_t textureSlot, const RECT* rect, std::uint32_t color = 0xFFFFFFFFu);
  // Stores the slot and the format and sets the font colour as SetTexture
  // sets the texture colour.
  void SetFont(std::uint32_t fontSlot, std::uint32_t color = 0xFFFFFFFFu, std::uint32_t format = 5);
  // Both current colours := their hidden-state colours.
  void Refresh();
};
static_assert(std::is_trivially_copyable_v<VlxGUIElement>);

// The dialog's default elements: element `elementIndex` of every new
// control of type `controlType` starts as a copy of `element`.
struct VlxGUIElementHolder {
  std::uint32_t controlType;
  std::uint32_t elementIndex;
  VlxGUIElement element;
};
