/*
 * Runs HiddenWindowsScope against a real VlxApplicationWINAPI subclass with two shown windows,
 * turning full screen on by hand. It checks the scope's lifetime, an early Restore, repeated Hide
 * and Restore calls, and the windowed case, where nothing changes.
 */
#include "app/HiddenWindowsScope.h"

#include <gtest/gtest.h>

#include "appframe/VlxApplicationWINAPI.h"

namespace {

// A skeleton with real (offscreen) windows and no video manager; counts
// the display-mode passes through the window-settings hook they end with.
class WindowedApp : public VlxApplicationWINAPI {
 public:
  WindowedApp() : VlxApplicationWINAPI("HiddenWindowsScopeTest", nullptr) {
    // RegisterClassA fails when the class name is already registered, so registration happens once
    // per process. If it fails, registered stays false and the next construction tries again.
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc{};
      wc.lpfnWndProc = DefWindowProcA;
      wc.lpszClassName = "HiddenWindowsScopeTest";
      registered = RegisterClassA(&wc) != 0;
    }
    m_width = 320;
    m_height = 200;
    m_mainWindow = Open();
    m_secondWindow = Open();
  }
  ~WindowedApp() override {
    DestroyWindow(m_secondWindow);
    DestroyWindow(m_mainWindow);
  }
  HRESULT SaveWindowSettings() override {
    ++displayModePasses;
    return 0;
  }
  void SetFullscreen(int on) { m_fullscreen = on; }
  void DropSecondWindow() {
    DestroyWindow(m_secondWindow);
    m_secondWindow = nullptr;
  }
  int displayModePasses = 0;

 private:
  // Each window is shown as soon as it is made, so every test starts with visible windows and
  // IsWindowVisible can tell whether Hide took effect.
  static HWND Open() {
    HWND h = CreateWindowA("HiddenWindowsScopeTest", "w", WS_OVERLAPPEDWINDOW, 0, 0, 320, 200, nullptr, nullptr,
                           nullptr, nullptr);
    ShowWindow(h, SW_SHOWNORMAL);
    return h;
  }
};

TEST(HiddenWindowsScope, InFullScreenBothWindowsHideForTheScopeAndComeBackInTheDisplayMode) {
  WindowedApp app;
  ASSERT_NE(app.GetMainWindow(), nullptr);
  app.SetFullscreen(1);
  {
    HiddenWindowsScope scope(&app);
    EXPECT_EQ(scope.IsHidden(), 1);
    EXPECT_FALSE(IsWindowVisible(app.GetMainWindow()));
    EXPECT_FALSE(IsWindowVisible(app.GetSecondWindow()));
    // Hiding applies no display mode. Only Restore counts a pass.
    EXPECT_EQ(app.displayModePasses, 0);
  }
  EXPECT_TRUE(IsWindowVisible(app.GetMainWindow()));
  EXPECT_TRUE(IsWindowVisible(app.GetSecondWindow()));
  EXPECT_EQ(app.displayModePasses, 1);
}

TEST(HiddenWindowsScope, AnEarlyRestoreIsNotRepeatedAtTheEndAndHideWorksAgain) {
  WindowedApp app;
  app.SetFullscreen(1);
  // With no second window, Hide and Restore act on the main window alone.
  app.DropSecondWindow();
  HiddenWindowsScope scope(&app);
  scope.Restore();
  EXPECT_EQ(scope.IsHidden(), 0);
  EXPECT_TRUE(IsWindowVisible(app.GetMainWindow()));
  // This second Restore sees m_hidden at 0 and returns at once, so the count stays 1. Likewise the
  // second Hide returns early, and the following Restore brings the count to 2.
  scope.Restore();
  EXPECT_EQ(app.displayModePasses, 1);
  scope.Hide();
  scope.Hide();
  EXPECT_FALSE(IsWindowVisible(app.GetMainWindow()));
  scope.Restore();
  EXPECT_EQ(app.displayModePasses, 2);
}

TEST(HiddenWindowsScope, InAWindowNothingIsHiddenOrReapplied) {
  // The app is left as constructed, which this test treats as windowed.
  WindowedApp app;
  {
    HiddenWindowsScope scope(&app);
    EXPECT_EQ(scope.IsHidden(), 0);
    EXPECT_TRUE(IsWindowVisible(app.GetMainWindow()));
    EXPECT_TRUE(IsWindowVisible(app.GetSecondWindow()));
  }
  EXPECT_EQ(app.displayModePasses, 0);
}

}  // namespace
