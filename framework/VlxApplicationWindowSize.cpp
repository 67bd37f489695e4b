// Window size, display-mode and second-monitor handling of the skeleton.
#include "framework/VlxApplicationWINAPI.h"

// m_inSizeMove is 1 while the user drags or resizes the window and 0 otherwise. Every message,
// including these two, still goes on to DefWindowProcA.
LRESULT VlxApplicationWINAPI::OnWindowSizeMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ENTERSIZEMOVE:
      m_inSizeMove = 1;
      break;
    case WM_EXITSIZEMOVE:
      m_inSizeMove = 0;
      break;
    default:
      break;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

HRESULT VlxApplicationWINAPI::ChangeDisplayMode(int) { return 0; }

HRESULT VlxApplicationWINAPI::ToggleFullscreen() { return 0; }

void VlxApplicationWINAPI::PlaceSecondWindow() {}
