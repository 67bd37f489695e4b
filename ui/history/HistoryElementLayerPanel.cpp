/*
 * Finds each layer-panel element's control again through its layer or group, and restores the
 * layer's own value when none is found. The depth restore parses the text, lays out the automatic
 * depths again and refreshes the depth boxes; reversing surfaces flags the panel for a rebuild.
 */
#include "ui/history/HistoryElementLayerPanel.h"

#include <cstdio>

#include "model/ConvertInfoLayer.h"
#include "ui/GUI.h"
#include "ui/GUIApplication.h"
#include "ui/GUIDepthEditBox.h"
#include "ui/GUILayerEnableCheckBox.h"
#include "ui/GUILayerHolders.h"
#include "ui/GUIPlusCheckBox.h"

VlxGUIEditBox* HistoryElementEditBoxDepth::GetControl() {
  GUI::DepthEditBoxHolder* set = GetGUI()->FindLayerControls(m_layer);
  return set ? set->depthBox : nullptr;
}

void HistoryElementEditBoxDepth::RestoreWithoutControl(const char* text) {
  float depth = 0.0f;
  // Text that doesn't parse as a number gives depth 0; "12.5" gives 12.5.
  if (std::sscanf(text, "%f", &depth) != 1) depth = 0.0f;
  m_layer->Depth = depth;
  GUI* gui = GetGUI();
  if (ConvertInfo* model = gui->GetApplication()->GetConvertInfo()) model->DistributeDepths();
  gui->RefreshDepthBoxes(nullptr);
}

void HistoryElementCheckBoxLayerEnable::RestoreWithoutControl(std::int32_t state) {
  m_layer->Enabled = state != 0 ? 1 : 0;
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
    // A hidden plus box bound to the group is skipped, so the element may then act on no box.
    if (box->GetVisible() && box->GetLayerGroup() == m_group) return box;
  }
  return nullptr;
}

void HistoryElementReverseSurfaces::Reverse() {
  m_model->ReverseSurfaceOrder(m_layer);
  m_gui->rebuildLayers = 1;
}
