#include "ui/history/HistoryElementLayerPanel.h"

#include "ui/GUI.h"
#include "ui/GUIDepthEditBox.h"
#include "ui/GUILayerEnableCheckBox.h"
#include "ui/GUILayerHolders.h"
#include "ui/GUIPlusCheckBox.h"

VlxGUIEditBox* HistoryElementEditBoxDepth::GetControl() {
  GUI::DepthEditBoxHolder* set = GetGUI()->FindLayerControls(m_layer);
  return set ? set->depthBox : nullptr;
}

VlxGUICheckBox* HistoryElementCheckBoxLayerEnable::GetControl() {
  GUI* gui = GetGUI();
  for (std::uint32_t i = 0; i < gui->depthBoxes.GetCount(); ++i)
    if (gui->depthBoxes[i]->enableBox->GetLayer() == m_layer) return gui->depthBoxes[i]->enableBox;
  return nullptr;
}

VlxGUICheckBox* HistoryElementCheckBoxLayerGroupPlus::GetControl() {
  GUI* gui = GetGUI();
  for (std::uint32_t i = 0; i < gui->plusButtons.GetCount(); ++i) {
    GUIPlusCheckBox* box = gui->plusButtons[i]->button;
    if (box->GetVisible() && box->GetLayerGroup() == m_group) return box;
  }
  return nullptr;
}

void HistoryElementReverseSurfaces::Reverse() {
  m_model->ReverseSurfaceOrder(m_layer);
  m_gui->rebuildLayers = 1;
}
