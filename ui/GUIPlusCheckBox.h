// The expand box of a layer group in the layer panel; undo steps find it
// again through its group.
#pragma once

#include "model/ConvertInfo.h"
#include "render/VlxGUICheckBox.h"

class GUIPlusCheckBox : public VlxGUICheckBox {
 public:
  explicit GUIPlusCheckBox(VlxGUIDialog* dialog) : VlxGUICheckBox(dialog) {}
  void SetLayerGroup(ConvertInfo::LayerGroup* group) { m_group = group; }
  ConvertInfo::LayerGroup* GetLayerGroup() const { return m_group; }

 private:
  ConvertInfo::LayerGroup* m_group = nullptr;  // not owned
};
