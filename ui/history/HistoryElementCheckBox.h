// Undo elements of check boxes: the element sets its box to the old
// (undo) or new (redo) state without an event of the box's own, then
// replays the change through the GUI's dispatcher with recording off.
#pragma once

#include <cstdint>

#include "model/HistoryElement.h"

class GUI;
class VlxGUICheckBox;

class HistoryElementCheckBoxBase : public HistoryElement {
 public:
  // `gui` is not owned and must outlive the element.
  HistoryElementCheckBoxBase(GUI* gui, std::int32_t oldState, std::int32_t newState)
      : m_gui(gui), m_oldState(oldState), m_newState(newState) {}

  // The box is checked when the old (new) state is nonzero, else
  // unchecked; then the dispatcher is called with 1025, the box's id and
  // the box while recording is off; recording is on afterwards. When
  // GetControl finds no box, RestoreWithoutControl gets the state.
  void Undo() override { Replay(m_oldState); }
  void Redo() override { Replay(m_newState); }
  std::int32_t ChangesProject() override { return 1; }

  // The check box the element acts on at this moment, or null.
  virtual VlxGUICheckBox* GetControl() = 0;

  std::int32_t GetOldState() const { return m_oldState; }
  std::int32_t GetNewState() const { return m_newState; }
  GUI* GetGUI() const { return m_gui; }

 protected:
  // What the element does with the old (new) state while its box is gone:
  // nothing, unless the element stands for a value of its own.
  virtual void RestoreWithoutControl(std::int32_t state) { (void)state; }

 private:
  void Replay(std::int32_t state);

  GUI* m_gui;
  std::int32_t m_oldState;
  std::int32_t m_newState;
};

// A check box that lives as long as the GUI (a box of the catalogue).
class HistoryElementCheckBox : public HistoryElementCheckBoxBase {
 public:
  HistoryElementCheckBox(GUI* gui, std::int32_t oldState, std::int32_t newState, VlxGUICheckBox* box)
      : HistoryElementCheckBoxBase(gui, oldState, newState), m_box(box) {}
  VlxGUICheckBox* GetControl() override { return m_box; }

 private:
  VlxGUICheckBox* m_box;  // not owned
};
