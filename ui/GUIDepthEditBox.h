// A layer's depth box in the layer panel, bound to its layer.
#pragma once

#include "model/ConvertInfo.h"
#include "render/VlxGUIEditBox.h"

class GUIDepthEditBox : public VlxGUIEditBox {
 public:
  explicit GUIDepthEditBox(VlxGUIDialog* dialog) : VlxGUIEditBox(dialog) {}
  void SetLayer(ConvertInfo::Layer* layer) { m_layer = layer; }
  ConvertInfo::Layer* GetLayer() const { return m_layer; }

 private:
  ConvertInfo::Layer* m_layer = nullptr;  // not owned
};
