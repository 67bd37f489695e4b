// Undo element of a change of the automatic depths' reference layer made
// with a layer's automatic-depth radio: checks the radio of the old (Undo)
// or new (Redo) reference layer, clearing its group, and replays its event
// with recording off. A layer without a radio at that moment changes
// nothing. (The program records reference changes as plain values; this
// element is offered for the radios.)
#pragma once

#include <cstdint>

#include "model/ConvertInfo.h"
#include "model/HistoryElement.h"

class GUI;
class VlxGUIDialog;

class HistoryElementRadioGroupDepth final : public HistoryElement {
 public:
  HistoryElementRadioGroupDepth(GUI* gui, VlxGUIDialog* dialog, ConvertInfo::Layer* oldReference,
                                ConvertInfo::Layer* newReference)
      : m_gui(gui), m_dialog(dialog), m_old(oldReference), m_new(newReference) {}

  void Undo() override { Apply(m_old); }
  void Redo() override { Apply(m_new); }
  std::int32_t ChangesProject() override { return 1; }

  VlxGUIDialog* GetDialog() const { return m_dialog; }

 private:
  void Apply(ConvertInfo::Layer* reference);

  GUI* m_gui;
  VlxGUIDialog* m_dialog;  // not owned; the layer list
  ConvertInfo::Layer* m_old;
  ConvertInfo::Layer* m_new;
};
