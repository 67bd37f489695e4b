/*
 * Runs the application in a desktop window. Create initialises the video manager, builds the main
 * window (plus a disabled second window on two heads), hands both to the managers, and shows them
 * only after the base Create succeeds. The registered window procedure finds the instance through
 * a file-level pointer, tracks activation, and forwards to MsgProc, whose WM_CLOSE asks the loop
 * to quit. Each Frame tests the device, resetting it when the device allows, before the base Frame
 * runs. Destroy removes the windows, posts WM_QUIT and dispatches everything queued ahead of it.
 */
#include "appframe/VlxApplicationWINAPI.h"

#include <cstdio>

#include "platform/d3d9/D3d9Types.h"
#include "platform/win32/Input.h"
#include "platform/win32/OsError.h"
#include "platform/win32/Thread.h"
#include "platform/win32/Time.h"
#include "render/VlxBaseInputManager.h"
#include "render/VlxBaseVideoManager.h"

namespace {
// The instance StaticWndProc forwards to; the last one constructed wins, and a destructor clears
// it only while it still points at itself.
VlxApplicationWINAPI* g_application = nullptr;
}

VlxApplicationWINAPI::VlxApplicationWINAPI(const char* name, HINSTANCE instance)
    : VlxBaseApplication(name), m_instance(instance) {
  g_application = this;
}

VlxApplicationWINAPI::~VlxApplicationWINAPI() {
  // The window procedure must not reach a destroyed application.
  if (g_application == this) g_application = nullptr;
}

LRESULT VlxApplicationWINAPI::StaticWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  VlxApplicationWINAPI* app = g_application;
  if (!app) return DefWindowProcA(hwnd, message, wParam, lParam);
  // Only the exact values 1 and 0 change the flag; the message still goes on to MsgProc either
  // way.
  if (message == WM_ACTIVATEAPP) {
    if (wParam == 1) app->m_active = 1;
    else if (wParam == 0) app->m_active = 0;
  }
  return app->MsgProc(hwnd, message, wParam, lParam);
}

HRESULT VlxApplicationWINAPI::PumpMessages() {
  while (PeekMessageA(&m_lastMessage, nullptr, 0, 0, PM_REMOVE)) {
    // Only Destroy posts WM_QUIT; one taken here still ends the loop
    // rather than being lost.
    if (m_lastMessage.message == WM_QUIT) {
      RequestQuit();
      break;
    }
    TranslateMessage(&m_lastMessage);
    DispatchMessageA(&m_lastMessage);
    NoteMessage();
  }
  return 0;
}

bool VlxApplicationWINAPI::WaitForMessages(DWORD ms) {
  // A timeout and an arriving message both give true; only WAIT_FAILED gives false, so a caller
  // cannot tell the two apart.
  return MsgWaitForMultipleObjects(0, nullptr, FALSE, ms, QS_ALLINPUT) != WAIT_FAILED;
}

void VlxApplicationWINAPI::Wake() {
  // A thread message, not one for the window: the window may already be
  // gone while a worker still reports.
  if (const DWORD thread = m_windowThread.load()) PostThreadMessageA(thread, WM_NULL, 0, 0);
}

HRESULT VlxApplicationWINAPI::Create() {
  // A failed Init shuts the managers down before any window exists, so no window is made and no
  // hook runs on that path.
  if (m_videoManager) {
    HRESULT hr = m_videoManager->Init();
    if (FAILED(hr)) {
      ShutdownManagers();
      return hr;
    }
    const std::uint32_t multi = static_cast<std::uint32_t>(m_multiMonitor);
    const std::uint32_t two = static_cast<std::uint32_t>(m_forceTwoHeads);
    m_videoManager->SetParam(VLX_VIDEO_MULTIHEAD, &multi);
    m_videoManager->SetParam(VLX_VIDEO_FORCE_TWO_HEADS, &two);
  }
  if (!m_mainWindow) {
    WNDCLASSA wc{};
    wc.style = 0;
    wc.lpfnWndProc = StaticWndProc;
    wc.hInstance = m_instance;
    wc.hIcon = GetIcon();
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = m_name;
    RegisterClassA(&wc);  // already registered by an earlier Create: fine
    // The rectangle starts as the wanted client area and AdjustWindowRect grows it by the frame of
    // m_windowStyle, so a 320x240 request yields a 320x240 client area inside a larger outer
    // window.
    RECT rc{0, 0, m_width, m_height};
    AdjustWindowRect(&rc, m_windowStyle, FALSE);
    const int outerWidth = rc.right - rc.left;
    const int outerHeight = rc.bottom - rc.top;
    m_mainWindow = CreateWindowExA(0, m_name, m_name, m_windowStyle, m_x, m_y, outerWidth, outerHeight, nullptr,
                                   nullptr, m_instance, nullptr);
    // Recorded before the creation check, so Wake has a thread to post to even on the failure
    // path.
    m_windowThread = GetCurrentThreadId();
    if (!m_mainWindow) {
      // Without a window the program could neither draw nor be closed.
      DWORD err = GetLastError();
      std::fprintf(stderr, "orvalen: the main window cannot be created (error %u)\n", static_cast<unsigned>(err));
      ShutdownManagers();
      HRESULT hr = HRESULT_FROM_WIN32(err);
      // HRESULT_FROM_WIN32 of error 0 is 0, a success code, so a failure with no last error still
      // reports E_FAIL.
      return FAILED(hr) ? hr : E_FAIL;
    }
    // Made only when multi-monitor is on and the video manager reports at least two heads; the
    // main window is its owner and WS_DISABLED keeps input off it.
    if (m_multiMonitor && m_videoManager && m_videoManager->GetHeadCount(1) >= 2) {
      m_secondWindow = CreateWindowExA(0, m_name, "", WS_DISABLED, m_x, m_y, outerWidth, outerHeight, m_mainWindow,
                                       nullptr, m_instance, nullptr);
    }
  }
  if (m_videoManager) {
    m_videoManager->SetParam(VLX_VIDEO_HEAD0_WINDOW, m_mainWindow);
    m_videoManager->SetParam(VLX_VIDEO_HEAD1_WINDOW, m_secondWindow);
  }
  if (m_inputManager) m_inputManager->SetParam(1, m_mainWindow);
  HRESULT hr = VlxBaseApplication::Create();
  if (SUCCEEDED(hr)) {
    if (m_maximized) {
      if (m_secondWindow) ShowWindow(m_secondWindow, SW_SHOW);
      ShowWindow(m_mainWindow, SW_MAXIMIZE);
    } else {
      // The WM_SIZE that showing sends must not reset the new device.
      m_inSizeMove = 1;
      ShowWindow(m_mainWindow, SW_SHOW);
      if (m_secondWindow) ShowWindow(m_secondWindow, SW_SHOW);
      m_inSizeMove = 0;
    }
  }
  return hr;
}

HRESULT VlxApplicationWINAPI::Destroy() {
  if (m_mainWindow) {
    DestroyWindow(m_mainWindow);
    m_mainWindow = nullptr;
  }
  if (m_secondWindow) {
    DestroyWindow(m_secondWindow);  // normally gone with its owner already
    m_secondWindow = nullptr;
  }
  // WM_QUIT is posted after the windows are gone, so every message their destruction queued lies
  // ahead of it in the drain below.
  PostQuitMessage(0);
  // When the pump already took a WM_QUIT the drain is skipped, and the result comes from that
  // earlier message.
  if (m_lastMessage.message != WM_QUIT) {
    for (;;) {
      // Polls without waiting until the posted WM_QUIT comes out, dispatching what lies before it.
      if (!PeekMessageA(&m_lastMessage, nullptr, 0, 0, PM_REMOVE)) continue;
      if (m_lastMessage.message == WM_QUIT) break;
      TranslateMessage(&m_lastMessage);
      DispatchMessageA(&m_lastMessage);
    }
  }
  VlxBaseApplication::Destroy();
  return static_cast<HRESULT>(m_lastMessage.wParam);
}

HRESULT VlxApplicationWINAPI::Frame() {
  // The flag tested is the one the previous frame left: the frame that first finds the device lost
  // does not sleep, the following ones do.
  if (m_deviceLost || !m_active) Sleep(50);
  // A device whose reset failed is not drawn on: the lost flag stays, so
  // the next frame tests it again and retries the reset.
  const HRESULT device = CheckDevice();
  // A failing test result while the flag is clear (any code other than the two device codes) falls
  // through to the base Frame.
  if (device == kSkipFrame || (FAILED(device) && m_deviceLost)) return 0;
  HRESULT hr = VlxBaseApplication::Frame();
  if (hr == D3DERR_DEVICELOST) {
    m_deviceLost = 1;
    return 0;
  }
  return hr;
}

HRESULT VlxApplicationWINAPI::OnDestroy() {
  if (m_lastMessage.message != WM_QUIT && m_mainWindow) SendMessageA(m_mainWindow, WM_CLOSE, 0, 0);
  return 0;
}

HRESULT VlxApplicationWINAPI::CheckDevice() {
  if (!m_videoManager) return 0;
  HRESULT hr = m_videoManager->TestCooperativeLevel();
  // Any other code, success or failure, clears the flag.
  m_deviceLost = (hr == D3DERR_DEVICELOST || hr == D3DERR_DEVICENOTRESET) ? 1 : 0;
  if (!m_deviceLost) return hr;
  if (hr == D3DERR_DEVICELOST) return kSkipFrame;
  // Even a successful reset skips this frame and leaves the flag set, so the next frame sleeps,
  // tests again and draws only once the test answers D3D_OK.
  return FAILED(ResetDevice()) ? E_FAIL : kSkipFrame;
}

HRESULT VlxApplicationWINAPI::ResetDevice() {
  HRESULT hr = OnLostDevice();
  if (FAILED(hr)) return hr;
  if (m_videoManager && FAILED(hr = m_videoManager->Reset())) return hr;
  if (FAILED(hr = OnResetDevice())) return hr;
  return 0;
}

LRESULT VlxApplicationWINAPI::MsgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      RequestQuit();
      return 0;
    case WM_ENTERSIZEMOVE:
    case WM_EXITSIZEMOVE:
    case WM_ACTIVATE:
    case WM_SIZE:
      // Only the main window's size messages are handled; the second window's go to
      // DefWindowProcA.
      if (hwnd == m_mainWindow && hwnd) return OnWindowSizeMessage(hwnd, message, wParam, lParam);
      break;
    default:
      break;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}
