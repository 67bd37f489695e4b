// A scrolling dialog of thumbnails (the layer list, the surface list and
// the custom image list). While one of its thumbnails is dragged it tracks
// the drag point in content coordinates and scrolls towards it when it
// leaves the visible part.
#pragma once

#include "ui/GUIDialogNewDesign.h"

class MoveImageDialog : public GUIDialogNewDesign {
 public:
  explicit MoveImageDialog(GUI* gui) : GUIDialogNewDesign(gui) {}

  // Invisible: 0. While the GUI's drag source is a control of this dialog,
  // mouse moves go to GUI::UpdateDropTarget (taken) and a release to
  // GUI::EndDrag (taken when it dropped, else routed on), in content
  // coordinates. Everything else: VlxGUIDialog::MsgProc.
  int MsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // While this dialog's thumbnail is dragged: scrolls by 200 pixels a
  // second (at least 1 a call) towards a drag point outside the visible
  // part, moving the point with the scroll.
  void AutoScroll(float elapsedSeconds);
  // Whether the GUI's drag source lies in this dialog.
  bool IsDraggingHere() const;

  int dragX = 0;  // content coordinates of the current drag
  int dragY = 0;
};
