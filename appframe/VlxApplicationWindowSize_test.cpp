// Window sizes, maximise/restore and the full-screen switch against real
// (offscreen) windows and a video manager that records what it is told.
#include "appframe/VlxApplicationWINAPI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "framework/VlxBaseFileManager.h"
#include "platform/d3d9/D3d9Types.h"
#include "platform/win32/Monitor.h"
#include "platform/win32/Time.h"
#include "render/VlxBaseInputManager.h"
#include "render/VlxBaseVideoManager.h"

namespace {

// Shared call log in arrival order. The recorders and SizeApp's overrides append to it, and tests
// compare whole sequences.
std::vector<std::string> g_calls;
void Call(const std::string& s) { g_calls.push_back(s); }

class RecordingVideo : public VlxBaseVideoManager {
 public:
  // Results for successive TestCooperativeLevel calls, consumed front first. Once the queue is
  // empty every call returns 0, which lets the reset go ahead.
  std::deque<HRESULT> cooperative;
  // Returns head+1, so heads 0 and 1 give the distinct non-null handles 1 and 2.
  HMONITOR GetHeadMonitor(std::uint32_t head) override { return reinterpret_cast<HMONITOR>(std::uintptr_t{head} + 1); }
  HRESULT CreateDevice() override { return 0; }
  HRESULT Shutdown() override { return 0; }
  HRESULT BeginScene() override { return 0; }
  HRESULT EndScene() override { return 0; }
  HRESULT Present() override { return 0; }
  HRESULT TestCooperativeLevel() override {
    Call("Test");
    const HRESULT hr = cooperative.empty() ? 0 : cooperative.front();
    if (!cooperative.empty()) cooperative.pop_front();
    return hr;
  }
  // Logs the size and full-screen flag the manager holds at Reset, which is how the tests see what
  // the window code passed through SetParam.
  HRESULT Reset() override {
    Call("Reset " + std::to_string(m_width) + "x" + std::to_string(m_height) + " fs" + std::to_string(m_fullscreen));
    return 0;
  }
  HRESULT Clear(std::uint32_t, std::uint32_t, float, std::uint32_t) override { return 0; }
  HRESULT SetClipPlane(std::uint32_t, const float*) override { return 0; }
  HRESULT SetClipPlaneEnable(std::uint32_t) override { return 0; }
  HRESULT GetMaxTextureSize(std::uint32_t*, std::uint32_t*) override { return 0; }
  HRESULT GetShaderVersions(std::uint32_t*, std::uint32_t*, std::uint32_t*) override { return 1; }
  std::uint32_t GetMaxPrimitiveCount() override { return 0; }
  std::uint32_t GetMaxVertexIndex() override { return 0; }
  std::uint32_t GetAvailableVideoMemory() override { return 0; }
  HRESULT SetViewport(const D3DVIEWPORT9*) override { return 0; }
  HRESULT GetViewport(D3DVIEWPORT9*) override { return 0; }
};

class NoFiles : public VlxBaseFileManager {
 public:
  HRESULT Init() override { return 0; }
  HRESULT Shutdown() override { return 0; }
  // Every open fails with a null file.
  HRESULT OpenFile(const char*, int, VlxBaseFile** file) override {
    *file = nullptr;
    return E_FAIL;
  }
};

class RecordingInput : public VlxBaseInputManager {
 public:
  HRESULT Init() override { return 0; }
  HRESULT Shutdown() override { return 0; }
  // Logged so the tests can see WM_ACTIVATE reaching the input manager.
  HRESULT Activate() override { Call("Activate"); return 0; }
  HRESULT Deactivate() override { Call("Deactivate"); return 0; }
  HRESULT Update() override { return 0; }
};

class SizeApp : public VlxApplicationWINAPI {
 public:
  // The stored window is 320x240 at 10,20 before Create. kReset later expects this 320x240 as the
  // client size read back.
  SizeApp() : VlxApplicationWINAPI("Orvalen size test", nullptr) {
    m_width = 320;
    m_height = 240;
    m_x = 10;
    m_y = 20;
  }
  // Notifications and saving are only logged, so each size change shows up as a sequence in
  // g_calls.
  HRESULT OnLostDevice() override { Call("OnLostDevice"); return 0; }
  HRESULT OnResetDevice() override { Call("OnResetDevice"); return 0; }
  HRESULT SaveWindowSettings() override { Call("Save"); return 0; }
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  int Maximized() const { return m_maximized; }
  int Fullscreen() const { return m_fullscreen; }
  int DeviceLost() const { return m_deviceLost; }
  DWORD Style() const { return m_windowStyle; }
};

class WindowSizeTest : public ::testing::Test {
 protected:
  // g_calls is cleared again after Create, so only calls made by the test body are compared.
  void SetUp() override {
    g_calls.clear();
    video = new RecordingVideo;
    auto* files = new NoFiles;
    app.SetVideoManager(video);
    app.SetFileManager(files);
    // Release drops the references taken by new. The tests still use video afterwards, relying on
    // the app's own reference.
    video->Release();
    files->Release();
    ASSERT_EQ(app.Create(), 0);
    g_calls.clear();
  }
  void TearDown() override { app.Destroy(); }

  SizeApp app;
  RecordingVideo* video = nullptr;
};

// The log of one full size change with no scripted cooperative result and no second window.
// PlaceSecondWindow returns at once, so nothing follows Save.
const std::vector<std::string> kReset = {"Test", "OnLostDevice", "Reset 320x240 fs0", "OnResetDevice", "Save"};

TEST_F(WindowSizeTest, AMoveEndsWithAResetAndSavedSettings) {
  SendMessageA(app.GetMainWindow(), WM_ENTERSIZEMOVE, 0, 0);
  // Restored while dragging waits for the end of the drag.
  SendMessageA(app.GetMainWindow(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(320, 240));
  // Nothing ran, because WM_ENTERSIZEMOVE set m_inSizeMove.
  EXPECT_TRUE(g_calls.empty());
  SendMessageA(app.GetMainWindow(), WM_EXITSIZEMOVE, 0, 0);
  EXPECT_EQ(g_calls, kReset);
  EXPECT_EQ(app.Width(), 320);
}

TEST_F(WindowSizeTest, MaximizingStoresNoSizeAndRestoringDoes) {
  // SendMessageA doesn't resize the window, so the client area stays 320x240. SIZE_MAXIMIZED still
  // sets the flag, and the stored width stays 320.
  SendMessageA(app.GetMainWindow(), WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(1000, 700));
  EXPECT_EQ(app.Maximized(), 1);
  EXPECT_EQ(app.Width(), 320);
  // Minimizing is ignored. The log from maximizing is cleared so that only the restore is
  // compared.
  SendMessageA(app.GetMainWindow(), WM_SIZE, SIZE_MINIMIZED, 0);
  g_calls.clear();
  // The restore runs at once because no drag is in progress, and it clears the flag.
  SendMessageA(app.GetMainWindow(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(320, 240));
  EXPECT_EQ(app.Maximized(), 0);
  EXPECT_EQ(g_calls, kReset);
}

TEST_F(WindowSizeTest, ALostDeviceStopsBeforeTheReset) {
  // One scripted result, the value the window code treats as device lost. Later calls get 0.
  video->cooperative = {MakeResult(0x88760868)};
  SendMessageA(app.GetMainWindow(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(320, 240));
  // Only the test ran: no notifications, no reset and no save.
  EXPECT_EQ(g_calls, std::vector<std::string>{"Test"});
  EXPECT_EQ(app.DeviceLost(), 1);
}

TEST_F(WindowSizeTest, ActivationReachesTheInputManagerWithoutASecondWindow) {
  auto* input = new RecordingInput;
  app.SetInputManager(input);
  input->Release();
  // A low word of 0 deactivates and 1 activates. With no second window, only the input manager is
  // called.
  SendMessageA(app.GetMainWindow(), WM_ACTIVATE, 0, 0);
  SendMessageA(app.GetMainWindow(), WM_ACTIVATE, 1, 0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"Deactivate", "Activate"}));
  // Returns at the null second window without touching anything.
  app.PlaceSecondWindow();  // nothing to place
}

TEST_F(WindowSizeTest, FullScreenTwiceGivesTheWindowBack) {
  RECT before{};
  GetWindowRect(app.GetMainWindow(), &before);
  const DWORD style = static_cast<DWORD>(GetWindowLongA(app.GetMainWindow(), GWL_STYLE));
  EXPECT_EQ(app.ToggleFullscreen(), 0);
  EXPECT_EQ(app.Fullscreen(), 1);
  // Entering full screen turns the main window into a popup as wide as the desktop window.
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(app.GetMainWindow(), GWL_STYLE)) & WS_POPUP, WS_POPUP);
  RECT desktop{}, full{};
  GetWindowRect(GetDesktopWindow(), &desktop);
  GetWindowRect(app.GetMainWindow(), &full);
  EXPECT_EQ(full.right - full.left, desktop.right - desktop.left);
  bool fullscreenReset = false;
  // Looks for any Reset line with fs1, since the size in that line depends on the desktop.
  for (const std::string& c : g_calls) fullscreenReset |= c.rfind("Reset", 0) == 0 && c.find("fs1") != std::string::npos;
  EXPECT_TRUE(fullscreenReset);
  EXPECT_EQ(app.Width(), 320) << "full screen stores no size";
  g_calls.clear();
  // Leaving goes through ChangeDisplayMode(3) in window mode. It rebuilds the window from the
  // stored 10,20, 320x240 and saved style, so the outer rectangle matches the one from before.
  app.ToggleFullscreen();
  EXPECT_EQ(app.Fullscreen(), 0);
  RECT after{};
  GetWindowRect(app.GetMainWindow(), &after);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
  EXPECT_EQ(after.right - after.left, before.right - before.left);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(app.GetMainWindow(), GWL_STYLE)), style);
  EXPECT_EQ(g_calls.back(), "Save");
  EXPECT_NE(std::find(g_calls.begin(), g_calls.end(), "Reset 320x240 fs0"), g_calls.end());
}

}  // namespace
