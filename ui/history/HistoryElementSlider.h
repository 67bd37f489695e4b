// Undo element of a slider: sets the value pair before (undo) or after
// (redo) the change, not as a user action, and replays 1281 with recording
// off.
#pragma once

#include <cstdint>

#include "model/HistoryElement.h"

class GUI;
class VlxGUISlider;

class HistoryElementSlider : public HistoryElement {
 public:
  struct ValuePair {
    std::int32_t x = 0;
    std::int32_t y = 0;
  };
  HistoryElementSlider(GUI* gui, VlxGUISlider* slider, ValuePair oldValue, ValuePair newValue)
      : m_gui(gui), m_slider(slider), m_old(oldValue), m_new(newValue) {}

  void Undo() override { Replay(m_old); }
  void Redo() override { Replay(m_new); }
  std::int32_t ChangesProject() override { return 1; }

  ValuePair GetOldValue() const { return m_old; }
  ValuePair GetNewValue() const { return m_new; }

 private:
  void Replay(ValuePair value);

  GUI* m_gui;
  VlxGUISlider* m_slider;  // not owned
  ValuePair m_old;
  ValuePair m_new;
};
