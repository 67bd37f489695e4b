// Keeps the program's full-screen windows out of the way of a desktop
// modal dialog (file dialogs, system dialogs): in full screen the windows
// are hidden while the scope lives and shown again, with the display mode
// applied again, when it ends. In a window nothing is hidden.
#pragma once

class VlxApplicationWINAPI;

class HiddenWindowsScope {
 public:
  // Hides the second-monitor window (when there is one) and the main
  // window when `application` is in full screen.
  explicit HiddenWindowsScope(VlxApplicationWINAPI* application);
  // Restore.
  ~HiddenWindowsScope();
  HiddenWindowsScope(const HiddenWindowsScope&) = delete;
  HiddenWindowsScope& operator=(const HiddenWindowsScope&) = delete;

  // Hides as the constructor does, when not hidden already.
  void Hide();
  // When hidden: shows and updates the second window and the main window,
  // applies the display mode again and forgets the hiding. Callers may
  // call it as soon as their dialog has closed.
  void Restore();
  int IsHidden() const { return m_hidden; }

 private:
  VlxApplicationWINAPI* m_application;
  int m_hidden = 0;
};
