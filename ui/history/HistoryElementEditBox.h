// Undo elements of edit boxes: the element puts the old (undo) or new
// (redo) text back into its edit box and replays the edit through the
// GUI's dispatcher with recording off, so the project changes exactly as
// it did when the user typed, without recording the replay.
#pragma once

#include <cstdint>

#include "model/HistoryElement.h"

class GUI;
class VlxGUIEditBox;

class HistoryElementEditBoxBase : public HistoryElement {
 public:
  static constexpr std::size_t kTextSize = 512;

  // Texts are copied (null as empty), cut to 511 bytes on a character
  // boundary. `gui` is not owned and must outlive the element.
  HistoryElementEditBoxBase(GUI* gui, const char* oldText, const char* newText);

  // The box gets the old (new) text, caret at its end and nothing
  // selected; then the GUI's dispatcher is called with 1538, the box's id
  // and the box while recording is off; recording is on afterwards.
  // When GetControl finds no box, RestoreWithoutControl gets the text.
  void Undo() override { Replay(m_oldText); }
  void Redo() override { Replay(m_newText); }
  std::int32_t ChangesProject() override { return 1; }

  // The edit box the element acts on at this moment, or null when it has
  // none (its owner is gone from the panels).
  virtual VlxGUIEditBox* GetControl() = 0;

  const char* GetOldText() const { return m_oldText; }
  const char* GetNewText() const { return m_newText; }
  GUI* GetGUI() const { return m_gui; }

 protected:
  // What the element does with the old (new) text while its box is gone:
  // nothing, unless the element stands for a value of its own.
  virtual void RestoreWithoutControl(const char* text) { (void)text; }

 private:
  void Replay(const char* text);

  GUI* m_gui;
  char m_oldText[kTextSize];
  char m_newText[kTextSize];
};

// An edit box that lives as long as the GUI (a box of the catalogue).
class HistoryElementEditBox : public HistoryElementEditBoxBase {
 public:
  HistoryElementEditBox(GUI* gui, const char* oldText, const char* newText, VlxGUIEditBox* box)
      : HistoryElementEditBoxBase(gui, oldText, newText), m_box(box) {}
  VlxGUIEditBox* GetControl() override { return m_box; }

 private:
  VlxGUIEditBox* m_box;  // not owned
};
