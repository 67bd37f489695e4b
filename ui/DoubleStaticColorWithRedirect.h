// The highlight behind a row of a panel: a coloured bar that lights up
// under the mouse and passes a left click on to its target control (a
// button is clicked, a check box toggled, an edit box focused). While its
// target is hidden it is neither drawn nor hit.
#pragma once

#include "render/VlxGUIStaticColor.h"

class DoubleStaticColorWithRedirect : public VlxGUIStaticColor {
 public:
  // No target; colours 0.
  explicit DoubleStaticColorWithRedirect(VlxGUIDialog* dialog) : VlxGUIStaticColor(dialog) {}

  // Nothing while the target is hidden; else the hover colour while the
  // GUI manager's last mouse position lies in the control's rectangle
  // moved by the dialog's position, the normal colour otherwise.
  void Render(VlxBaseVideoManager* video, float elapsedSeconds) override;
  // Inside the rectangle, unless the target is hidden.
  bool ContainsPoint(POINT point) override;
  // A left press passes the click on to a visible target (enabled button
  // or check box: its hot-key action; edit box: the focus). Always false,
  // so the dialog goes on routing the message.
  bool HandleMouse(UINT message, POINT point, WPARAM wParam, LPARAM lParam) override;

  void SetRedirect(VlxGUIControl* target) { m_target = target; }
  VlxGUIControl* GetRedirect() const { return m_target; }
  void SetColors(std::uint32_t normal, std::uint32_t hover) {
    colors[0] = normal;
    colors[1] = hover;
  }

  std::uint32_t colors[2] = {0, 0};  // normal, hover

 private:
  bool TargetHidden() const;

  VlxGUIControl* m_target = nullptr;  // not owned
};
