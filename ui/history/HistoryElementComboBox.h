// Undo element of a combo box: selects the index before (undo) or after
// (redo) the change, not as a user action, and replays 513 with recording
// off. Indexes, not item data, are kept: items may point at records that
// move (the lens database), an index stays meaningful.
#pragma once

#include <cstdint>

#include "model/HistoryElement.h"

class GUI;
class VlxGUIComboBox;

class HistoryElementComboBox : public HistoryElement {
 public:
  HistoryElementComboBox(GUI* gui, std::int32_t oldIndex, std::int32_t newIndex, VlxGUIComboBox* combo)
      : m_gui(gui), m_combo(combo), m_old(oldIndex), m_new(newIndex) {}

  // An index outside the combo's items selects nothing new; the event is
  // replayed all the same, so the handler sees the combo as it is.
  void Undo() override { Replay(m_old); }
  void Redo() override { Replay(m_new); }
  std::int32_t ChangesProject() override { return 1; }

  std::int32_t GetOldIndex() const { return m_old; }
  std::int32_t GetNewIndex() const { return m_new; }

 private:
  void Replay(std::int32_t index);

  GUI* m_gui;
  VlxGUIComboBox* m_combo;  // not owned
  std::int32_t m_old;
  std::int32_t m_new;
};
