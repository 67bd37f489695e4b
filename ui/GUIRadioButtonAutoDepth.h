// The radio that makes a layer the reference of the automatic depths.
#pragma once

#include "model/ConvertInfo.h"
#include "render/VlxGUIRadioButton.h"

class GUIRadioButtonAutoDepth : public VlxGUIRadioButton {
 public:
  explicit GUIRadioButtonAutoDepth(VlxGUIDialog* dialog) : VlxGUIRadioButton(dialog) {}
  void SetLayer(ConvertInfo::Layer* layer) { m_layer = layer; }
  ConvertInfo::Layer* GetLayer() const { return m_layer; }

 private:
  ConvertInfo::Layer* m_layer = nullptr;  // not owned
};
