/*
 * Hides the application's windows only in full screen, and shows them again either at the end of
 * the scope or on an earlier Restore. m_hidden makes sure each hiding is undone once.
 */
#include "app/HiddenWindowsScope.h"

#include "appframe/VlxApplicationWINAPI.h"

HiddenWindowsScope::HiddenWindowsScope(VlxApplicationWINAPI* application) : m_application(application) { Hide(); }

HiddenWindowsScope::~HiddenWindowsScope() { Restore(); }

void HiddenWindowsScope::Hide() {
  if (m_hidden || !m_application || !m_application->IsFullscreen()) return;
  if (HWND second = m_application->GetSecondWindow()) ShowWindow(second, SW_HIDE);
  ShowWindow(m_application->GetMainWindow(), SW_HIDE);
  m_hidden = 1;
}

void HiddenWindowsScope::Restore() {
  // Restore needs no null check on m_application: m_hidden only becomes 1 after Hide has checked
  // it.
  if (!m_hidden) return;
  if (HWND second = m_application->GetSecondWindow()) {
    ShowWindow(second, SW_SHOWNORMAL);
    UpdateWindow(second);
  }
  HWND main = m_application->GetMainWindow();
  ShowWindow(main, SW_SHOWNORMAL);
  UpdateWindow(main);
  m_application->ChangeDisplayMode(3);
  m_hidden = 0;
}
