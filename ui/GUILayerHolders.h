// The control holders of the layer panel: what the GUI keeps for each
// thumbnail, each group's plus box and each layer's control set. The GUI
// makes and frees them (GUILayerPanel.cpp); the dialogs own the controls.
#pragma once

#include <cstdint>

#include "render/VlxGUIElement.h"
#include "ui/GUI.h"

class GUIImageButton;
class GUIPlusCheckBox;
class GUIDepthEditBox;
class GUIRadioButtonAutoDepth;
class GUILayerEnableCheckBox;
class VlxGUIStatic;

struct GUI::ImageButtonsHolder {
  // The thumbnail picture, copied into the button as its element 0.
  VlxGUIElement element{};
  GUIImageButton* button = nullptr;
  // The dialog texture slot the picture is bound to; 0 while it has none.
  std::uint32_t textureSlot = 0;
};

struct GUI::PlusButtonsHolder {
  GUIPlusCheckBox* button = nullptr;
};

struct GUI::DepthEditBoxHolder {
  GUIDepthEditBox* depthBox = nullptr;
  GUIRadioButtonAutoDepth* radio = nullptr;
  GUILayerEnableCheckBox* enableBox = nullptr;
  VlxGUIStatic* nameLabel = nullptr;
};
