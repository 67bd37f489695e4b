// Undo element of a radio group: checks the radio that was checked before
// (undo) or after (redo) the change, clearing its group without events of
// the radios' own, and replays 769 for it with recording off.
#pragma once

#include <cstdint>

#include "model/HistoryElement.h"

class GUI;
class VlxGUIDialog;

class HistoryElementRadioGroup : public HistoryElement {
 public:
  // Radio id 0 (no radio was checked) checks nothing and fires 769 with id
  // 0 and no control. Nothing is owned.
  HistoryElementRadioGroup(GUI* gui, VlxGUIDialog* dialog, std::int32_t group, std::int32_t oldId,
                           std::int32_t newId)
      : m_gui(gui), m_dialog(dialog), m_group(group), m_oldId(oldId), m_newId(newId) {}

  void Undo() override { Replay(m_oldId); }
  void Redo() override { Replay(m_newId); }
  std::int32_t ChangesProject() override { return 1; }

  VlxGUIDialog* GetDialog() const { return m_dialog; }
  std::int32_t GetGroup() const { return m_group; }
  std::int32_t GetOldId() const { return m_oldId; }
  std::int32_t GetNewId() const { return m_newId; }

 private:
  void Replay(std::int32_t id);

  GUI* m_gui;
  VlxGUIDialog* m_dialog;
  std::int32_t m_group;
  std::int32_t m_oldId;
  std::int32_t m_newId;
};
