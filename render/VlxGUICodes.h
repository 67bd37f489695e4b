// Codes shared by every control of the skinned GUI: control types (the
// dialog's default elements are keyed by them), element states (indexes of
// an element colour's state colours) and the events controls report to
// their dialog's callback.
#pragma once

#include <cstdint>

enum VlxGUIControlType : std::uint32_t {
  VLX_GUI_BUTTON = 0,
  VLX_GUI_STATIC = 1,
  VLX_GUI_CHECKBOX = 2,
  VLX_GUI_RADIOBUTTON = 3,
  VLX_GUI_COMBOBOX = 4,
  VLX_GUI_SLIDER = 5,
  VLX_GUI_EDITBOX = 6,
  // Has default elements and blocks hot keys while focused, like an edit
  // box; no class of the toolkit creates it.
  VLX_GUI_EDITBOX_SECOND = 7,
  VLX_GUI_LISTBOX = 8,
  VLX_GUI_SCROLLBAR = 9,
  VLX_GUI_STATIC_COLOR = 10,
  VLX_GUI_STATIC_TEXTURE = 11,
  VLX_GUI_PROGRESSBAR = 12,
};

enum VlxGUIState : std::uint32_t {
  VLX_GUI_STATE_NORMAL = 0,
  VLX_GUI_STATE_DISABLED = 1,
  VLX_GUI_STATE_HIDDEN = 2,
  VLX_GUI_STATE_FOCUS = 3,
  VLX_GUI_STATE_MOUSEOVER = 4,
  VLX_GUI_STATE_PRESSED = 5,
};
constexpr std::uint32_t VLX_GUI_STATE_COUNT = 6;

enum VlxGUIEvent : std::uint32_t {
  VLX_GUI_EVENT_BUTTON_CLICKED = 0x101,
  VLX_GUI_EVENT_COMBOBOX_SELECTION_CHANGED = 0x201,
  VLX_GUI_EVENT_RADIOBUTTON_CHANGED = 0x301,
  VLX_GUI_EVENT_CHECKBOX_CHANGED = 0x401,
  VLX_GUI_EVENT_SLIDER_VALUE_CHANGED = 0x501,
  VLX_GUI_EVENT_EDITBOX_STRING = 0x601,  // Enter typed
  VLX_GUI_EVENT_EDITBOX_CHANGE = 0x602,  // text changed
  VLX_GUI_EVENT_LISTBOX_ITEM_DBLCLK = 0x701,  // item activated
  VLX_GUI_EVENT_LISTBOX_SELECTION = 0x702,
  VLX_GUI_EVENT_LISTBOX_SELECTION_END = 0x703,
};
