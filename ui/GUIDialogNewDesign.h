// The dialog class of the program: a toolkit dialog that installs the
// program's skin (GUISkin.h) over the GUI texture when it is attached to
// the GUI manager.
#pragma once

#include "render/VlxGUIDialog.h"

class GUI;

class GUIDialogNewDesign : public VlxGUIDialog {
 public:
  // `gui` (not owned) supplies the GUI texture; it may be null in tests,
  // which then draw without texture.
  explicit GUIDialogNewDesign(GUI* gui) : m_gui(gui) {}

  // Texture 0 becomes the GUI texture, then the skin.
  void InitDefaultElements() override;

  GUI* GetGUI() const { return m_gui; }

 protected:
  GUI* m_gui;
};

// The skin with the message font (Arial 16) and centred, word-wrapped white
// captions and statics. The GUI builds its message box as a plain
// GUIDialogNewDesign; this class is kept for dialogs that want the look.
class GUIMessageDialog : public GUIDialogNewDesign {
 public:
  using GUIDialogNewDesign::GUIDialogNewDesign;
  void InitDefaultElements() override;
};

// The right-click menu's class; it draws exactly as the base.
class RightClickDialog : public GUIDialogNewDesign {
 public:
  using GUIDialogNewDesign::GUIDialogNewDesign;
};
