// The application skeleton with its desktop window: the main window (and
// a second window for a second monitor), the message pump, the window
// procedure and the device test and reset of every frame.
#pragma once

#include <atomic>

#include "appframe/VlxBaseApplication.h"
#include "platform/win32/Window.h"

class VlxApplicationWINAPI : public VlxBaseApplication {
 public:
  // The result of a frame's device test that skips the frame.
  static constexpr HRESULT kSkipFrame = 625;

  // Becomes the process-wide current application (the one the window
  // procedure calls).
  VlxApplicationWINAPI(const char* name, HINSTANCE instance);
  // Neither destroys windows nor releases managers (Destroy does).
  ~VlxApplicationWINAPI() override;

  // Takes every queued message and dispatches it (each one makes a frame
  // due); never waits. Returns 0.
  HRESULT PumpMessages() override;
  HRESULT OnPreInitVideoManager() override { return 0; }
  // Initialises the video manager, creates the main window (and the
  // second one on two heads), hands them to the managers, runs the base
  // Create, then shows the windows. A main window that cannot be created
  // fails with its error after shutting the managers down.
  HRESULT Create() override;
  // Destroys the windows, drains the queue up to WM_QUIT, shuts the
  // managers down; returns WM_QUIT's code.
  HRESULT Destroy() override;
  // Sleeps 50 ms while the device is lost or the program inactive, tests
  // the device (a skipped frame returns 0; a failed reset skips the frame
  // and is tried again on a later one), runs the base Frame; a lost device
  // there is remembered and 0 returned.
  HRESULT Frame() override;
  HRESULT OnCreate() override { return 0; }
  // Asks the main window to close unless WM_QUIT was already seen.
  HRESULT OnDestroy() override;
  int IsDeviceLost() override { return m_deviceLost; }
  // Sleeps in MsgWaitForMultipleObjects until a message comes or `ms` pass.
  bool WaitForMessages(DWORD ms) override;
  // Posts WM_NULL to the thread of the main window.
  void Wake() override;

  // The derived procedure passes what it does not take to this one.
  // WM_CLOSE requests the quit and returns 0; window-size messages of the
  // main window follow size and display-mode changes; everything else
  // goes to DefWindowProcA.
  virtual LRESULT MsgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  // The class icon; none.
  virtual HICON GetIcon() { return nullptr; }

  // The registered window procedure: follows WM_ACTIVATEAPP in the active
  // flag, then hands every message to the current application's MsgProc.
  static LRESULT StaticWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  // Tests the device: D3D_OK clears the lost flag and is returned; a lost
  // device gives kSkipFrame; a device ready for reset is reset (kSkipFrame,
  // or E_FAIL when the reset failed). 0 without a video manager.
  HRESULT CheckDevice();
  // OnLostDevice, the video Reset, OnResetDevice; the first failure. After
  // a failed Reset OnResetDevice is not called: the next try calls
  // OnLostDevice again, so the application must keep whatever it takes in
  // OnLostDevice balanced over repeated calls.
  HRESULT ResetDevice();

  // Window size, display mode and second monitor.
  HRESULT ChangeDisplayMode(int mode);
  HRESULT ToggleFullscreen();
  void PlaceSecondWindow();

  HWND GetMainWindow() const { return m_mainWindow; }
  HWND GetSecondWindow() const { return m_secondWindow; }
  int IsActive() const { return m_active; }
  const MSG& GetLastMessage() const { return m_lastMessage; }

 protected:
  // The handling of WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE, WM_ACTIVATE and
  // WM_SIZE of the main window.
  LRESULT OnWindowSizeMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  HINSTANCE m_instance;
  HWND m_mainWindow = nullptr;
  HWND m_secondWindow = nullptr;
  // The thread that made the main window and runs the loop; 0 before.
  std::atomic<DWORD> m_windowThread{0};
  MSG m_lastMessage = {};
  int m_deviceLost = 0;
  int m_inSizeMove = 0;
  int m_active = 1;
  int m_maximized = 0;
  DWORD m_windowStyle = WS_OVERLAPPEDWINDOW;
};
