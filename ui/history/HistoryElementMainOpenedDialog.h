// Undo element of a panel switch: replays the click on the header button or
// check box of the panel that was open (undo) or is open (redo), with
// recording off. A view change: it does not make the project modified.
#pragma once

#include <cstdint>

#include "model/HistoryElement.h"

class GUI;
class ResizebleWindowManager;
class VlxGUIDialog;

class HistoryElementMainOpenedDialog : public HistoryElement {
 public:
  // panelManager is kept for reference only; dialog holds the header
  // controls. Ids 0 name no panel. Nothing is owned.
  HistoryElementMainOpenedDialog(GUI* gui, ResizebleWindowManager* panelManager, VlxGUIDialog* dialog,
                                 std::int32_t oldId, std::int32_t newId)
      : m_gui(gui), m_panelManager(panelManager), m_dialog(dialog), m_oldId(oldId), m_newId(newId) {}

  // With a button of that id in the dialog, 1025 is fired with the id and
  // no control; with a check box of that id, the box is toggled (without
  // its own event) and 1025 is fired the same way. Recording is off
  // meanwhile and on afterwards.
  void Undo() override { Replay(m_oldId); }
  void Redo() override { Replay(m_newId); }
  std::int32_t ChangesProject() override { return 0; }

  ResizebleWindowManager* GetPanelManager() const { return m_panelManager; }
  std::int32_t GetOldId() const { return m_oldId; }
  std::int32_t GetNewId() const { return m_newId; }

 private:
  void Replay(std::int32_t id);

  GUI* m_gui;
  ResizebleWindowManager* m_panelManager;
  VlxGUIDialog* m_dialog;
  std::int32_t m_oldId;
  std::int32_t m_newId;
};
