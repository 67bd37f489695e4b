// Undo elements of the layer panel's own edit and check boxes. Each finds
// its control again through the layer or group it is bound to, since the
// panel makes and removes those controls as the project changes. A group
// without a plus box at that moment makes its element do nothing; the
// depth and the enabled state belong to the layer itself, so their
// elements restore them on the layer when its controls are gone, and the
// undo of those edits survives a rebuilt panel.
#pragma once

#include <cstdint>

#include "model/ConvertInfo.h"
#include "ui/history/HistoryElementCheckBox.h"
#include "ui/history/HistoryElementEditBox.h"

// A layer's depth box: the typed depth.
class HistoryElementEditBoxDepth final : public HistoryElementEditBoxBase {
 public:
  HistoryElementEditBoxDepth(GUI* gui, const char* oldText, const char* newText, ConvertInfo::Layer* layer)
      : HistoryElementEditBoxBase(gui, oldText, newText), m_layer(layer) {}
  // The depth box of the layer's control set, or null.
  VlxGUIEditBox* GetControl() override;

 protected:
  // The text read as the layer's depth (0 when it is no number), the
  // automatic depths laid out again and the depth boxes refreshed, as the
  // box's own edit does.
  void RestoreWithoutControl(const char* text) override;

 private:
  ConvertInfo::Layer* m_layer;  // not owned
};

// A layer's enable box.
class HistoryElementCheckBoxLayerEnable final : public HistoryElementCheckBoxBase {
 public:
  HistoryElementCheckBoxLayerEnable(GUI* gui, std::int32_t oldState, std::int32_t newState, ConvertInfo::Layer* layer)
      : HistoryElementCheckBoxBase(gui, oldState, newState), m_layer(layer) {}
  // The enable box of the layer's control set, or null.
  VlxGUICheckBox* GetControl() override;

 protected:
  // The layer is enabled when the state is nonzero.
  void RestoreWithoutControl(std::int32_t state) override;

 private:
  ConvertInfo::Layer* m_layer;  // not owned
};

// A group's plus box: whether the panel shows the group's layers. A view
// setting, not a change of the project.
class HistoryElementCheckBoxLayerGroupPlus final : public HistoryElementCheckBoxBase {
 public:
  HistoryElementCheckBoxLayerGroupPlus(GUI* gui, std::int32_t oldState, std::int32_t newState,
                                       ConvertInfo::LayerGroup* group)
      : HistoryElementCheckBoxBase(gui, oldState, newState), m_group(group) {}
  // The first visible plus box bound to the group, or null.
  VlxGUICheckBox* GetControl() override;
  std::int32_t ChangesProject() override { return 0; }

 private:
  ConvertInfo::LayerGroup* m_group;  // not owned
};

// The reversed order of a layer's surfaces (the right-click menu's item):
// reversing again restores it, so undo and redo do the same; the panel is
// laid out again.
class HistoryElementReverseSurfaces final : public HistoryElement {
 public:
  HistoryElementReverseSurfaces(GUI* gui, ConvertInfo* model, ConvertInfo::Layer* layer)
      : m_gui(gui), m_model(model), m_layer(layer) {}
  void Undo() override { Reverse(); }
  void Redo() override { Reverse(); }
  std::int32_t ChangesProject() override { return 1; }

 private:
  void Reverse();

  GUI* m_gui;
  ConvertInfo* m_model;         // not owned
  ConvertInfo::Layer* m_layer;  // not owned
};
