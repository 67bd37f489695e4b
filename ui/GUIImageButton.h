// A thumbnail of the layer panel: a check box (checked = selected) bound to
// the layer group, layer or surface it shows, which starts a drag when it
// is pressed.
#pragma once

#include <cstdint>

#include "model/ConvertInfo.h"
#include "render/VlxGUICheckBox.h"

class GUI;

class GUIImageButton : public VlxGUICheckBox {
 public:
  // No binding; `gui` (not owned) receives the drag.
  GUIImageButton(GUI* gui, VlxGUIDialog* dialog) : VlxGUICheckBox(dialog), m_gui(gui) {}

  // Only while enabled and visible. A press inside: pressed, mouse
  // captured, focus taken, the GUI's drag source, GUI::UpdateDropTarget;
  // true. A release while pressed: capture released and, inside, the check
  // state inverted as a user action (0x401); true. Else false.
  bool HandleMouse(UINT message, POINT point, WPARAM wParam, LPARAM lParam) override;

  void SetLayerGroup(ConvertInfo::LayerGroup* group) { m_group = group; }
  void SetLayer(ConvertInfo::Layer* layer) { m_layer = layer; }
  void SetSurface(ConvertInfo::Surface* surface) { m_surface = surface; }
  ConvertInfo::LayerGroup* GetLayerGroup() const { return m_group; }
  ConvertInfo::Layer* GetLayer() const { return m_layer; }
  ConvertInfo::Surface* GetSurface() const { return m_surface; }

  // Written by the layer panel's layout: the row of a group or layer
  // thumbnail (-1 while hidden) or the column of a shown surface; the drag
  // code reads it.
  std::int32_t index = -1;

 private:
  GUI* m_gui;
  ConvertInfo::LayerGroup* m_group = nullptr;  // not owned
  ConvertInfo::Layer* m_layer = nullptr;
  ConvertInfo::Surface* m_surface = nullptr;
};
