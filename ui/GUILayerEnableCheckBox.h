// A layer's enable box in the layer panel, bound to its layer.
#pragma once

#include "model/ConvertInfo.h"
#include "render/VlxGUICheckBox.h"

class GUILayerEnableCheckBox : public VlxGUICheckBox {
 public:
  explicit GUILayerEnableCheckBox(VlxGUIDialog* dialog) : VlxGUICheckBox(dialog) {}
  void SetLayer(ConvertInfo::Layer* layer) { m_layer = layer; }
  ConvertInfo::Layer* GetLayer() const { return m_layer; }

 private:
  ConvertInfo::Layer* m_layer = nullptr;  // not owned
};
