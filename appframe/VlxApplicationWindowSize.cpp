// Window size, display-mode and second-monitor handling of the skeleton:
// after each change the back-buffer size and full-screen state go to the
// video manager, the device is reset between the application's lost and
// reset notifications, and the application saves its window settings.
#include "appframe/VlxApplicationWINAPI.h"
#include "platform/win32/Monitor.h"
#include "render/VlxBaseVideoManager.h"
#include "render/VlxBaseInputManager.h"

namespace {

// Compared only against TestCooperativeLevel results. On the size path, either value skips the
// device reset, and only kDeviceLost also sets m_deviceLost.
constexpr HRESULT kDeviceLost = MakeResult(0x88760868);
constexpr HRESULT kNoDevice = MakeResult(0x8876086A);
// The size-change steps after WM_EXITSIZEMOVE leave the maximized flag.
constexpr WPARAM kExitSizeMove = ~WPARAM{0};

}  // namespace

// Shows or hides the second window after a reset: hidden in full screen,
// shown (without activating it) in window mode.
static void FollowSecondWindow(HWND second, int fullscreen) {
  if (!second) return;
  // Visibility is checked first, so ShowWindow runs only when the second window's state actually
  // has to change.
  const bool visible = IsWindowVisible(second) != FALSE;
  if (fullscreen && visible) ShowWindow(second, SW_HIDE);
  if (!fullscreen && !visible) ShowWindow(second, SW_SHOWNA);
}

LRESULT VlxApplicationWINAPI::OnWindowSizeMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Size changes, shared by WM_EXITSIZEMOVE and WM_SIZE.
  auto sizeChanged = [&](WPARAM cause) {
    // The size comes from the real client rectangle and never from lParam, so a WM_SIZE sent
    // without resizing the window still reports the current client size.
    RECT rc{};
    GetClientRect(m_mainWindow, &rc);
    int width = rc.right - rc.left, height = rc.bottom - rc.top;
    // In window mode only SIZE_MAXIMIZED and SIZE_RESTORED touch m_maximized. Any other cause
    // keeps the flag set by an earlier WM_SIZE.
    if (!m_fullscreen) {
      if (cause == SIZE_MAXIMIZED) m_maximized = 1;
      if (cause == SIZE_RESTORED) m_maximized = 0;
    } else {
      // In full screen the window becomes a borderless popup over the desktop rectangle, and the
      // desktop's right and bottom become the back-buffer size.
      RECT desktop{};
      GetWindowRect(GetDesktopWindow(), &desktop);
      AdjustWindowRect(&desktop, WS_POPUP, FALSE);
      SetWindowLongA(m_mainWindow, GWL_STYLE, static_cast<LONG>(WS_POPUP));
      SetWindowPos(m_mainWindow, HWND_NOTOPMOST, desktop.left, desktop.top, desktop.right - desktop.left,
                   desktop.bottom - desktop.top, 0);
      UpdateWindow(m_mainWindow);
      width = desktop.right;
      height = desktop.bottom;
    }
    // The stored size is the normal window size, so a maximized or full-screen size never
    // overwrites it and a later restore returns to the last normal size.
    if (!m_maximized && !m_fullscreen) {
      SetWidth(width);
      SetHeight(height);
    }
    // Width, height and the full-screen flag reach the video manager before the cooperative test,
    // so the Reset below runs with them.
    if (m_videoManager) {
      const std::uint32_t w = static_cast<std::uint32_t>(width), h = static_cast<std::uint32_t>(height),
                          fs = static_cast<std::uint32_t>(m_fullscreen);
      m_videoManager->SetParam(VLX_VIDEO_WIDTH, &w);
      m_videoManager->SetParam(VLX_VIDEO_HEIGHT, &h);
      m_videoManager->SetParam(VLX_VIDEO_FULLSCREEN, &fs);
      const HRESULT hr = m_videoManager->TestCooperativeLevel();
      // A lost or missing device stops here: no notifications, no Reset and no save, but the
      // second window is still placed. Only the lost case sets m_deviceLost.
      if (hr == kDeviceLost || hr == kNoDevice) {
        if (hr == kDeviceLost) m_deviceLost = 1;
        PlaceSecondWindow();
        return;
      }
      // Reset is bracketed by the application's lost and reset notifications, and the second
      // window then follows the new full-screen state.
      OnLostDevice();
      m_videoManager->Reset();
      OnResetDevice();
      FollowSecondWindow(m_secondWindow, m_fullscreen);
    }
    SaveWindowSettings();
    PlaceSecondWindow();
  };

  switch (message) {
    case WM_ENTERSIZEMOVE:
      // While this is set, a restored WM_SIZE only moves the second window, so the size change
      // runs once at WM_EXITSIZEMOVE instead of at every drag step.
      m_inSizeMove = 1;
      break;
    case WM_EXITSIZEMOVE:
      m_inSizeMove = 0;
      sizeChanged(kExitSizeMove);
      break;
    case WM_ACTIVATE:
      // A zero low word means deactivation. The second window and the input manager follow the
      // main window's activation in both directions.
      if (LOWORD(wParam) != 0) {
        if (m_secondWindow) ShowWindow(m_secondWindow, SW_SHOWNA);
        if (m_inputManager) m_inputManager->Activate();
      } else {
        if (m_secondWindow) ShowWindow(m_secondWindow, SW_HIDE);
        if (m_inputManager) m_inputManager->Deactivate();
      }
      break;
    case WM_SIZE: {
      // Minimizing changes nothing, so the stored size, the maximized flag and the device keep
      // their state.
      if (wParam == SIZE_MINIMIZED) break;
      RECT rc{};
      GetClientRect(m_mainWindow, &rc);
      // A zero-height client area gives no usable back buffer, so only the second window is moved.
      if (rc.bottom - rc.top == 0) {
        PlaceSecondWindow();
      } else if (wParam == SIZE_MAXIMIZED || (wParam == SIZE_RESTORED && !m_inSizeMove)) {
        sizeChanged(wParam);
      } else {
        // Restored while dragging: handled at WM_EXITSIZEMOVE.
        PlaceSecondWindow();
      }
      break;
    }
    default:
      break;
  }
  // Every message, handled or not, is still passed to DefWindowProcA, and its result is returned.
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Mode 1 sets and mode 2 clears the maximized flag without moving the window. In window mode, any
// other mode rebuilds the window from the stored position, size and style. In full screen the
// popup setup runs whatever the mode is. Always returns 0.
HRESULT VlxApplicationWINAPI::ChangeDisplayMode(int mode) {
  RECT rc{};
  GetClientRect(m_mainWindow, &rc);
  int width = rc.right - rc.left, height = rc.bottom - rc.top;
  if (m_fullscreen) {
    RECT desktop{};
    GetWindowRect(GetDesktopWindow(), &desktop);
    AdjustWindowRect(&desktop, WS_POPUP, FALSE);
    SetWindowLongA(m_mainWindow, GWL_STYLE, static_cast<LONG>(WS_POPUP));
    SetWindowPos(m_mainWindow, HWND_NOTOPMOST, desktop.left, desktop.top, desktop.right - desktop.left,
                 desktop.bottom - desktop.top, 0);
    UpdateWindow(m_mainWindow);
    width = desktop.right;
    height = desktop.bottom;
  } else if (mode == 1) {
    m_maximized = 1;
  } else if (mode == 2) {
    m_maximized = 0;
  } else {
    // Worked example: stored 10,20 and 320x240 give 10,20-330,260. AdjustWindowRect grows this by
    // the frame, so the window placed at 10,20 gets a 320x240 client area.
    RECT outer{m_x, m_y, m_x + m_width, m_y + m_height};
    AdjustWindowRect(&outer, m_windowStyle, FALSE);
    SetWindowLongA(m_mainWindow, GWL_STYLE, static_cast<LONG>(m_windowStyle));
    SetWindowPos(m_mainWindow, HWND_NOTOPMOST, m_x, m_y, outer.right - outer.left, outer.bottom - outer.top, 0);
    ShowWindow(m_mainWindow, m_maximized ? SW_MAXIMIZE : SW_SHOW);
    UpdateWindow(m_mainWindow);
    // The client size is read back after ShowWindow, so a maximized show reports the maximized
    // size rather than the stored one.
    GetClientRect(m_mainWindow, &rc);
    width = rc.right - rc.left;
    height = rc.bottom - rc.top;
  }
  if (!m_maximized && !m_fullscreen) {
    SetWidth(width);
    SetHeight(height);
  }
  if (m_videoManager) {
    const std::uint32_t w = static_cast<std::uint32_t>(width), h = static_cast<std::uint32_t>(height),
                        fs = static_cast<std::uint32_t>(m_fullscreen);
    m_videoManager->SetParam(VLX_VIDEO_WIDTH, &w);
    m_videoManager->SetParam(VLX_VIDEO_HEIGHT, &h);
    m_videoManager->SetParam(VLX_VIDEO_FULLSCREEN, &fs);
    // Only the maximize and restore modes test the cooperative level. Other modes reset the device
    // without testing it.
    if (mode == 1 || mode == 2) {
      const HRESULT hr = m_videoManager->TestCooperativeLevel();
      if (hr == kDeviceLost) {
        m_deviceLost = 1;
        return 0;
      }
      if (hr == kNoDevice) return 0;
    }
    OnLostDevice();
    m_videoManager->Reset();
    OnResetDevice();
    FollowSecondWindow(m_secondWindow, m_fullscreen);
  }
  SaveWindowSettings();
  return 0;
}

HRESULT VlxApplicationWINAPI::ToggleFullscreen() {
  // The flag flips before ChangeDisplayMode(3), so that call takes the popup branch when entering
  // full screen and the stored-window branch when leaving it.
  m_fullscreen = !m_fullscreen;
  ChangeDisplayMode(3);
  return 0;
}

void VlxApplicationWINAPI::PlaceSecondWindow() {
  if (!m_secondWindow || !m_videoManager) return;
  MONITORINFOEXA first{}, second{};
  // cbSize must be set to the extended structure's size for GetMonitorInfoA to fill it.
  first.cbSize = second.cbSize = sizeof(MONITORINFOEXA);
  // Heads 0 and 1 come from the video manager. If either lookup fails, the second window stays
  // where it is.
  if (!GetMonitorInfoA(m_videoManager->GetHeadMonitor(0), &first) ||
      !GetMonitorInfoA(m_videoManager->GetHeadMonitor(1), &second))
    return;  // no second monitor to mirror onto
  RECT main{};
  GetWindowRect(m_mainWindow, &main);
  // Mirrored across the border between the monitors.
  const int x = first.rcMonitor.right - main.right + second.rcMonitor.left;
  // Worked example: first monitor right 1920, main window right 1800, second monitor left 1920
  // give x = 2040. The second window starts 120 pixels past the border, just as the main window
  // ends 120 before it. Top and size are copied unchanged.
  SetWindowPos(m_secondWindow, HWND_TOP, x, main.top, main.right - main.left, main.bottom - main.top, SWP_NOACTIVATE);
}
