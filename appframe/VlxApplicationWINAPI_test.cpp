/*
 * Tests the windowed skeleton and the console variant by giving them scripted managers and an
 * application subclass that log every call into one shared list, then comparing that list with the
 * expected sequences. Managers are heap objects whose creator reference is released once handed
 * over, so their destructor entries show when the application drops its own. Sleeps go to a hook
 * that logs instead of waiting, and a message box handler can record text and caption. Loop tests
 * run Run on the test thread while a second thread posts messages, flips flags and wakes the loop,
 * sampling its frame counter.
 */
#include "appframe/VlxApplicationWINAPI.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "appframe/VlxApplicationConsole.h"
#include "framework/VlxBaseFileManager.h"
#include "framework/VlxFrameRequests.h"
#include "framework/VlxNetManager.h"
#include "framework/VlxStringTable.h"
#include "framework/VlxTimer.h"
#include "platform/d3d9/D3d9Types.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Time.h"
#include "render/VlxBaseInputManager.h"
#include "render/VlxBaseVideoManager.h"

namespace {

// Everything the skeleton calls, in order.
std::vector<std::string> g_log;
void Log(const std::string& s) { g_log.push_back(s); }

// Keeps the entries that start with the prefix, in log order; rfind from position 0 is a
// starts-with test, so "input." picks "input.Init" but not "OnPostInitVideoManager".
std::vector<std::string> Only(const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& s : g_log)
    if (s.rfind(prefix, 0) == 0) out.push_back(s);
  return out;
}

// Each exact match adds 1 through the bool-to-number conversion.
std::size_t Count(const std::string& entry) {
  std::size_t n = 0;
  for (const auto& s : g_log) n += s == entry;
  return n;
}

// Installed as the sleep hook, so a frame's 50 ms pause shows up as "Sleep(50)" in the log instead
// of delaying the test.
void RecordSleep(DWORD ms) { Log("Sleep(" + std::to_string(ms) + ")"); }

// A video manager whose device answers as the test scripts it.
class ScriptedVideo : public VlxBaseVideoManager {
 public:
  // Results returned by Init, CreateDevice and Reset; the default 0 lets each succeed.
  HRESULT initResult = 0, createResult = 0, resetResult = 0;
  std::deque<HRESULT> cooperative;  // TestCooperativeLevel answers; D3D_OK when empty
  std::deque<HRESULT> presents;     // Present answers; 0 when empty
  // Returned for any head index; setting it to 2 lets a multi-monitor Create make the second
  // window.
  int heads = 1;
  ~ScriptedVideo() override { Log("video.~"); }
  HRESULT Init() override { Log("video.Init"); return initResult; }
  HMONITOR GetHeadMonitor(std::uint32_t) override { return nullptr; }
  int GetHeadCount(std::uint32_t) override { return heads; }
  HRESULT CreateDevice() override {
    // The entry encodes size, fullscreen flag, multihead flag and which of the two head windows
    // are set, e.g. "win10" for the main window only.
    Log("video.CreateDevice " + std::to_string(m_width) + "x" + std::to_string(m_height) + " fs" +
        std::to_string(m_fullscreen) + " multi" + std::to_string(m_multiHead) + " win" +
        (m_headWindow[0] ? "1" : "0") + (m_headWindow[1] ? "1" : "0"));
    return createResult;
  }
  HRESULT Shutdown() override { Log("video.Shutdown"); return 0; }
  HRESULT BeginScene() override { return 0; }
  HRESULT EndScene() override { return 0; }
  HRESULT Present() override {
    Log("video.Present");
    // Scripted answers are used one per call; once the queue is empty every call succeeds.
    HRESULT hr = presents.empty() ? 0 : presents.front();
    if (!presents.empty()) presents.pop_front();
    return hr;
  }
  HRESULT TestCooperativeLevel() override {
    Log("video.Test");
    HRESULT hr = cooperative.empty() ? 0 : cooperative.front();
    if (!cooperative.empty()) cooperative.pop_front();
    return hr;
  }
  HRESULT Reset() override { Log("video.Reset"); return resetResult; }
  HRESULT Clear(std::uint32_t flags, std::uint32_t colour, float z, std::uint32_t) override {
    // std::to_string prints the float with six decimals, which is why the expected entry reads
    // "1.000000".
    Log("video.Clear " + std::to_string(flags) + " " + std::to_string(colour) + " " + std::to_string(z));
    return 0;
  }
  HRESULT SetClipPlane(std::uint32_t, const float*) override { return 0; }
  // Resources: the skeleton never asks for any.
  HRESULT CreateVertexBuffer(std::uint32_t, _VlxVertexBuffer**) override { return E_NOTIMPL; }
  HRESULT CreateIndexBuffer(std::uint32_t, int, _VlxIndexBuffer**) override { return E_NOTIMPL; }
  HRESULT SetStreamSource(std::uint32_t, _VlxVertexBuffer*, std::uint32_t, std::uint32_t) override { return 0; }
  HRESULT SetIndices(_VlxIndexBuffer*) override { return 0; }
  HRESULT SetVertexDeclaration(_VlxVertexDeclaration*) override { return 0; }
  HRESULT DrawPrimitive(std::uint32_t, std::uint32_t, std::uint32_t) override { return 0; }
  HRESULT DrawIndexedPrimitive(std::uint32_t, int, std::uint32_t, std::uint32_t, std::uint32_t,
                               std::uint32_t) override {
    return 0;
  }
  HRESULT CreateEffectFromFile(const char*, _VlxEffect**) override { return E_NOTIMPL; }
  HRESULT CreateEffectFromBuffer(const char*, _VlxEffect**, int) override { return E_NOTIMPL; }
  HRESULT CreateTexture(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, _VlxTexture**,
                        std::uint32_t) override {
    return E_NOTIMPL;
  }
  HRESULT CreateTextureFromFile(const char*, _VlxTexture**) override { return E_NOTIMPL; }
  HRESULT CreateTextureFromFileEx(const char*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                  std::uint32_t, _VlxTexture**) override {
    return E_NOTIMPL;
  }
  HRESULT CreateTextureFromFileInMemoryEx(const void*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                          std::uint32_t, std::uint32_t, _VlxTexture**) override {
    return E_NOTIMPL;
  }
  HRESULT SetClipPlaneEnable(std::uint32_t) override { return 0; }
  HRESULT GetMaxTextureSize(std::uint32_t*, std::uint32_t*) override { return 0; }
  HRESULT GetShaderVersions(std::uint32_t*, std::uint32_t*, std::uint32_t*) override { return 1; }
  std::uint32_t GetMaxPrimitiveCount() override { return 0; }
  std::uint32_t GetMaxVertexIndex() override { return 0; }
  std::uint32_t GetAvailableVideoMemory() override { return 0; }
  HRESULT SetViewport(const D3DVIEWPORT9*) override { return 0; }
  HRESULT GetViewport(D3DVIEWPORT9*) override { return 0; }
};

class ScriptedFiles : public VlxBaseFileManager {
 public:
  HRESULT initResult = 0;
  ~ScriptedFiles() override { Log("file.~"); }
  HRESULT Init() override { Log("file.Init"); return initResult; }
  HRESULT Shutdown() override { Log("file.Shutdown"); return 0; }
  HRESULT OpenFile(const char*, int, VlxBaseFile** file) override {
    *file = nullptr;
    return E_FAIL;
  }
};

class ScriptedInput : public VlxBaseInputManager {
 public:
  ~ScriptedInput() override { Log("input.~"); }
  HRESULT Init() override { Log("input.Init"); return 0; }
  HRESULT Shutdown() override { Log("input.Shutdown"); return 0; }
  HRESULT Activate() override { Log("input.Activate"); return 0; }
  HRESULT Deactivate() override { Log("input.Deactivate"); return 0; }
  HRESULT Update() override { Log("input.Update"); return 0; }
};

class ScriptedManager : public VlxBaseManager {
 public:
  // The name prefixes every log entry; shutdownResult lets a test make Shutdown fail.
  explicit ScriptedManager(std::string name, HRESULT shutdownResult = 0)
      : m_name(std::move(name)), m_shutdownResult(shutdownResult) {}
  ~ScriptedManager() override { Log(m_name + ".~"); }
  HRESULT Init() override { Log(m_name + ".Init"); return 0; }
  HRESULT Shutdown() override { Log(m_name + ".Shutdown"); return m_shutdownResult; }
  void SetParam(int kind, void* value) override {
    // Logs only whether a value came, not the value itself, so tests check kinds and presence.
    Log(m_name + ".SetParam " + std::to_string(kind) + (value ? " set" : " null"));
  }

 private:
  std::string m_name;
  HRESULT m_shutdownResult;
};

// An application that logs its hooks and answers as scripted.
class TestApp : public VlxApplicationWINAPI {
 public:
  // Null instance handle; the client size and position fixed here are what later checks rely on,
  // e.g. CreateDevice logging 320x240.
  explicit TestApp(const char* name = "Orvalen test") : VlxApplicationWINAPI(name, nullptr) {
    m_width = 320;
    m_height = 240;
    m_x = 10;
    m_y = 20;
  }
  HRESULT onCreate = 0, onPreCreate = 0, frameMove = 0, enterLock = 0;
  // The default -1 never equals the counter, which starts at 0 and only grows, so by default no
  // close is posted.
  int framesUntilClose = -1;  // posts WM_CLOSE to itself after this many frames
  int frames = 0;
  bool animate = false;  // every frame asks for the next one
  std::atomic<bool> working{false};
  std::atomic<bool> blinking{false};  // every frame asks for one 20 ms later

  void SetMaximized(int m) { m_maximized = m; }
  void SetMultiMonitor(int m) { m_multiMonitor = m; }

  HRESULT OnPreCreate() override { Log("OnPreCreate"); return onPreCreate; }
  HRESULT OnCreate() override { Log("OnCreate"); return onCreate; }
  HRESULT OnDestroy() override {
    Log("OnDestroy");
    return VlxApplicationWINAPI::OnDestroy();
  }
  HRESULT OnPostInitFileManager() override { Log("OnPostInitFileManager"); return 0; }
  HRESULT OnPreInitVideoManager() override { Log("OnPreInitVideoManager"); return 0; }
  HRESULT OnPostInitVideoManager() override {
    Log("OnPostInitVideoManager");
    return VlxApplicationWINAPI::OnPostInitVideoManager();
  }
  HRESULT OnPostInitNetManager() override { Log("OnPostInitNetManager"); return 0; }
  HRESULT OnPreShutdownUpdateManager() override { Log("OnPreShutdownUpdateManager"); return 0; }
  HRESULT OnPreShutdownNetManager() override { Log("OnPreShutdownNetManager"); return 0; }
  HRESULT OnFrameMove() override {
    Log("OnFrameMove");
    // Posted, not sent, so it is handled after this frame; with 3 the third frame posts it and Run
    // ends with frames at 3.
    if (++frames == framesUntilClose) PostMessageA(m_mainWindow, WM_CLOSE, 0, 0);
    return frameMove;
  }
  HRESULT OnFrameRender() override {
    Log("OnFrameRender");
    if (animate) VlxRequestFrame();
    // Asks for a frame 0.02 s past the frame timer's current time, so the loop has a timed wait
    // rather than a message to wake for.
    if (blinking) VlxRequestFrameAt(GetFrameTimer().GetTime() + 0.02);
    return 0;
  }
  int IsWorkPending() override { return working ? 1 : 0; }
  bool WaitForMessages(DWORD ms) override {
    const bool waited = VlxApplicationWINAPI::WaitForMessages(ms);
    // Counted each time a wait returns, by timeout or by message, so a test can see how often the
    // resting loop woke.
    ++waitsEnded;
    return waited;
  }
  std::atomic<unsigned> waitsEnded{0};
  HRESULT OnLostDevice() override { Log("OnLostDevice"); return 0; }
  HRESULT OnResetDevice() override { Log("OnResetDevice"); return 0; }
  HRESULT EnterRenderLock() override { Log("EnterRenderLock"); return enterLock; }
  HRESULT LeaveRenderLock() override { Log("LeaveRenderLock"); return 0; }
  LRESULT MsgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override {
    // Only these three messages are logged, by number (WM_CLOSE 16, WM_ACTIVATEAPP 28, WM_DESTROY
    // 2), with " main" when they hit the main window; every message still reaches the base
    // MsgProc.
    if (message == WM_CLOSE || message == WM_ACTIVATEAPP || message == WM_DESTROY)
      Log("MsgProc " + std::to_string(message) + (hwnd == m_mainWindow ? " main" : ""));
    return VlxApplicationWINAPI::MsgProc(hwnd, message, wParam, lParam);
  }
  int InSizeMove() const { return m_inSizeMove; }
};

std::string g_boxText, g_boxCaption;
// Records what would have been shown and answers IDOK without a dialog.
int RecordBox(HWND, const char* text, const char* caption, UINT) {
  g_boxText = text;
  g_boxCaption = caption;
  return IDOK;
}

class SkeletonTest : public ::testing::Test {
 protected:
  // Each test starts with an empty log and logged sleeps; TearDown removes both hooks so the next
  // test sees the defaults.
  void SetUp() override {
    g_log.clear();
    SetSleepHook(RecordSleep);
  }
  void TearDown() override {
    SetSleepHook(nullptr);
    SetMessageBoxHandler(nullptr);
  }
};

TEST_F(SkeletonTest, CreateRunsTheStepsInOrderAndOpensTheMainWindow) {
  TestApp app;
  auto* video = new ScriptedVideo;
  auto* files = new ScriptedFiles;
  app.SetVideoManager(video);
  app.SetFileManager(files);
  // Two references: the creator's and the one the setter took.
  EXPECT_EQ(video->GetRefCount(), 2u);
  video->Release();  // the creator hands its reference over
  files->Release();
  ASSERT_EQ(app.Create(), 0);
  // video.Init comes first, from the windowed Create before the base Create; a Clear and a Present
  // run between OnPostInitVideoManager and OnCreate.
  const std::vector<std::string> expected = {
      "video.Init",          "OnPreCreate",  "file.Init",         "OnPostInitFileManager",
      "OnPreInitVideoManager", "video.CreateDevice 320x240 fs0 multi0 win10", "OnPostInitVideoManager",
      "video.Clear 1 0 1.000000", "video.Present", "OnCreate"};
  std::vector<std::string> seen;
  // Window messages during creation are filtered out, since how many arrive is up to the system.
  for (const auto& s : g_log)
    if (s.rfind("MsgProc", 0) != 0) seen.push_back(s);
  EXPECT_EQ(seen, expected);
  HWND main = app.GetMainWindow();
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(IsWindowVisible(main));
  EXPECT_EQ(app.GetSecondWindow(), nullptr);
  EXPECT_EQ(app.InSizeMove(), 0);
  RECT rc;
  GetClientRect(main, &rc);
  // The client area matches the requested 320x240 because Create enlarged the outer rectangle by
  // the frame.
  EXPECT_EQ(rc.right, 320);
  EXPECT_EQ(rc.bottom, 240);
  EXPECT_EQ(app.GetVideoManager(), video);

  // Closing the window: the loop runs OnDestroy, then Destroy, exit code 0.
  g_log.clear();
  PostMessageA(main, WM_CLOSE, 0, 0);
  // Run returns Destroy's result, the WM_QUIT code 0.
  EXPECT_EQ(app.Run(), 0);
  EXPECT_FALSE(IsWindow(main));
  EXPECT_EQ(app.GetMainWindow(), nullptr);
  EXPECT_EQ(app.GetLastMessage().message, WM_QUIT);
  // The video manager is shut down and released before the file manager.
  const std::vector<std::string> tail = {"OnDestroy", "video.Shutdown", "video.~", "file.Shutdown", "file.~"};
  std::vector<std::string> end;
  for (const auto& s : g_log)
    if (s.rfind("MsgProc", 0) != 0) end.push_back(s);
  EXPECT_EQ(end, tail);
  EXPECT_EQ(app.GetVideoManager(), nullptr);
  EXPECT_EQ(app.GetFileManager(), nullptr);
}

TEST_F(SkeletonTest, AFailingOnCreateUndoesEverythingAndRunIsNotEntered) {
  TestApp app;
  app.onCreate = E_ABORT;
  auto* video = new ScriptedVideo;
  auto* update = new ScriptedManager("update");
  app.SetVideoManager(video);
  app.SetUpdateManager(update);
  video->Release();
  update->Release();
  EXPECT_EQ(app.Create(), E_ABORT);
  // Create's own failure path runs OnDestroy once and drops each manager's last reference.
  EXPECT_EQ(Count("OnDestroy"), 1u);
  EXPECT_EQ(Count("video.~"), 1u);
  EXPECT_EQ(Count("update.~"), 1u);
  EXPECT_EQ(app.GetVideoManager(), nullptr);
  EXPECT_EQ(app.GetUpdateManager(), nullptr);
  // The window stays hidden: it is shown only after a successful start.
  EXPECT_FALSE(IsWindowVisible(app.GetMainWindow()));
  // The hidden window still exists, so Destroy is needed to remove it and drain the queue.
  app.Destroy();
}

TEST_F(SkeletonTest, AFailedDeviceShowsTheVideoMessageAndFailsCreate) {
  SetMessageBoxHandler(RecordBox);
  TestApp app;
  auto* video = new ScriptedVideo;
  video->createResult = D3DERR_NOTAVAILABLE;
  app.SetVideoManager(video);
  video->Release();
  EXPECT_EQ(app.Create(), D3DERR_NOTAVAILABLE);
  // The English text carries the failing code in lowercase hex.
  EXPECT_EQ(g_boxText, "Error initializing video system(code 8876086a)");
  // The failure comes from CreateDevice, so no hook after it runs, yet OnDestroy still does.
  EXPECT_EQ(Count("OnPostInitVideoManager"), 0u);
  EXPECT_EQ(Count("OnCreate"), 0u);
  EXPECT_EQ(Count("OnDestroy"), 1u);
  EXPECT_EQ(Count("video.~"), 1u);
  app.Destroy();
}

TEST_F(SkeletonTest, TheVideoMessageComesFromTheLanguageTableWhenThereIsOne) {
  SetMessageBoxHandler(RecordBox);
  struct Case {
    const char* caption;
    const char* text;
    const char* wantCaption;
    const char* wantText;
  } cases[] = {
      {"Ошибка", "Видеосистема: %08x", "Ошибка", "Видеосистема: 8876086a"},
      {"", "", "Error", "Error initializing video system(code 8876086a)"},  // no translation
  };
  // Each case builds its own table and application: the first translates both strings and formats
  // the code through %08x, the second leaves them empty, which falls back to the English caption
  // and text.
  for (const Case& c : cases) {
    VlxStringTable table;
    int lang = table.AddLanguage("Russian");
    int caption = table.AddIdentifier("message_text_error");
    int text = table.AddIdentifier("message_error_initializing_video_system");
    table.SetText(lang, caption, c.caption);
    table.SetText(lang, text, c.text);
    // Selecting the language makes this table the one GetStringTable returns, as the next check
    // asserts.
    ASSERT_EQ(table.SelectLanguage("Russian"), 1);
    ASSERT_EQ(GetStringTable(), &table);
    TestApp app;
    auto* video = new ScriptedVideo;
    video->createResult = D3DERR_NOTAVAILABLE;
    app.SetVideoManager(video);
    video->Release();
    EXPECT_EQ(app.Create(), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(g_boxCaption, c.wantCaption);
    EXPECT_EQ(g_boxText, c.wantText);
    app.Destroy();
  }
}

TEST_F(SkeletonTest, AFailedVideoInitShutsDownWithoutOnDestroyOrWindow) {
  TestApp app;
  auto* video = new ScriptedVideo;
  video->initResult = E_FAIL;
  app.SetVideoManager(video);
  video->Release();
  EXPECT_EQ(app.Create(), E_FAIL);
  // A failed Init gives no hooks at all, only the video manager's shutdown and release.
  EXPECT_EQ(g_log, (std::vector<std::string>{"video.Init", "video.Shutdown", "video.~"}));
  EXPECT_EQ(app.GetMainWindow(), nullptr);
}

TEST_F(SkeletonTest, ShutdownRunsTheFixedOrderAndKeepsTheNetManager) {
  TestApp app;
  auto* video = new ScriptedVideo;
  auto* files = new ScriptedFiles;
  auto* input = new ScriptedInput;
  auto* m3 = new ScriptedManager("m3");
  auto* m5 = new ScriptedManager("m5");
  auto* scene = new ScriptedManager("scene");
  auto* update = new ScriptedManager("update");
  auto* net = new VlxNetManager("Orvalen test");
  app.SetVideoManager(video);
  app.SetFileManager(files);
  app.SetInputManager(input);
  app.SetManager3(m3);
  app.SetManager5(m5);
  app.SetSceneManager(scene);
  app.SetUpdateManager(update);
  app.SetNetManager(net);
  // The net manager is left out: the test keeps its creator reference to inspect it after
  // shutdown.
  for (VlxBaseObject* o : std::initializer_list<VlxBaseObject*>{video, files, input, m3, m5, scene, update})
    o->Release();
  ASSERT_EQ(app.Create(), 0);
  // The scene and update managers each get kinds 1 and 2 with non-null values during Create.
  EXPECT_EQ(Only("scene.SetParam"), (std::vector<std::string>{"scene.SetParam 1 set", "scene.SetParam 2 set"}));
  EXPECT_EQ(Only("update.SetParam"), (std::vector<std::string>{"update.SetParam 1 set", "update.SetParam 2 set"}));
  // The net manager opens an internet handle during Create.
  EXPECT_NE(net->GetInternetHandle(), nullptr);
  EXPECT_EQ(Only("input."), (std::vector<std::string>{"input.Init", "input.Activate", "input.Update"}));
  const std::vector<std::string> inits = {"file.Init", "m3.Init", "input.Init", "m5.Init", "scene.Init",
                                          "update.Init"};
  std::vector<std::string> seen;
  for (const auto& s : g_log)
    if (s.find(".Init") != std::string::npos && s != "video.Init") seen.push_back(s);
  EXPECT_EQ(seen, inits);

  g_log.clear();
  EXPECT_EQ(app.ShutdownManagers(), 0);
  // The update manager is shut down twice, each time after its hook: first without release, last
  // with it. The net manager appears only through its hook, and scene through file run in reverse
  // of their Init order, with video between m3 and file.
  const std::vector<std::string> order = {
      "OnPreShutdownUpdateManager", "update.Shutdown", "OnPreShutdownNetManager", "scene.Shutdown", "scene.~",
      "m5.Shutdown", "m5.~", "input.Shutdown", "input.~", "m3.Shutdown", "m3.~", "video.Shutdown", "video.~",
      "file.Shutdown", "file.~", "OnPreShutdownUpdateManager", "update.Shutdown", "update.~"};
  EXPECT_EQ(g_log, order);
  EXPECT_EQ(app.GetNetManager(), net);  // the slot keeps its reference
  // The handle is closed although the slot keeps the manager.
  EXPECT_EQ(net->GetInternetHandle(), nullptr);
  // The creator's reference plus the slot's.
  EXPECT_EQ(net->GetRefCount(), 2u);
  net->Release();
  app.Destroy();
  EXPECT_EQ(app.GetNetManager(), net);
  net->Release();  // the application's own reference: nothing releases it
}

TEST_F(SkeletonTest, AFailingShutdownSkipsTheRemainingSteps) {
  TestApp app;
  auto* m5 = new ScriptedManager("m5", E_FAIL);
  auto* m3 = new ScriptedManager("m3");
  app.SetManager5(m5);
  app.SetManager3(m3);
  m5->Release();
  m3->Release();
  EXPECT_EQ(app.ShutdownManagers(), E_FAIL);
  // With no update or scene manager set, m5 is the first step logged, and its failure stops the
  // rest, so m3 is never shut down.
  EXPECT_EQ(g_log, (std::vector<std::string>{"m5.Shutdown"}));
  EXPECT_EQ(app.GetManager5(), m5);  // not released: the step stopped
  // Clean up through a second, now succeeding path is not possible;
  // release the references the failed shutdown left.
  m5->Release();
  m3->Release();
}

TEST_F(SkeletonTest, AFrameRunsTheHooksInOrderAndTicksTheFrameTimer) {
  TestApp app;
  auto* video = new ScriptedVideo;
  auto* input = new ScriptedInput;
  app.SetVideoManager(video);
  app.SetInputManager(input);
  video->Release();
  input->Release();
  ASSERT_EQ(app.Create(), 0);
  g_log.clear();
  // Timer reading before the frame; the frame must not move it backwards.
  float before = GetFrameTimer().GetTime();
  Sleep(0);
  g_log.clear();
  EXPECT_EQ(app.Frame(), 0);
  // Order within a frame: device test, move, render, Present inside the render lock, then input.
  EXPECT_EQ(g_log, (std::vector<std::string>{"video.Test", "OnFrameMove", "OnFrameRender", "EnterRenderLock",
                                             "video.Present", "LeaveRenderLock", "input.Update"}));
  EXPECT_GE(GetFrameTimer().GetTime(), before);

  // A failing hook ends the frame there; the loop then quits.
  app.frameMove = E_FAIL;
  g_log.clear();
  // A failing OnFrameMove ends the frame before rendering, and its error becomes the frame's
  // result.
  EXPECT_EQ(app.Frame(), E_FAIL);
  EXPECT_EQ(g_log, (std::vector<std::string>{"video.Test", "OnFrameMove"}));
  app.frameMove = 0;
  app.enterLock = E_ACCESSDENIED;
  g_log.clear();
  // A failed lock skips Present, and the lock's error is returned.
  EXPECT_EQ(app.Frame(), E_ACCESSDENIED);
  EXPECT_EQ(Count("video.Present"), 0u);
  app.enterLock = 0;
  video->presents.push_back(E_OUTOFMEMORY);
  g_log.clear();
  // A failing Present still leaves the lock, but input is not updated and the error is returned.
  EXPECT_EQ(app.Frame(), E_OUTOFMEMORY);
  EXPECT_EQ(Count("LeaveRenderLock"), 1u);  // the lock is left whatever Present gave
  EXPECT_EQ(Count("input.Update"), 0u);
  app.Destroy();
}

TEST_F(SkeletonTest, ALostDeviceSleepsSkipsFramesAndIsResetWhenReady) {
  TestApp app;
  auto* video = new ScriptedVideo;
  app.SetVideoManager(video);
  video->Release();
  ASSERT_EQ(app.Create(), 0);
  // Two lost answers, one ready-for-reset, then D3D_OK.
  video->cooperative = {D3DERR_DEVICELOST, D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET, 0};
  struct Step {
    std::vector<std::string> log;
    int lost;
  } steps[] = {
      {{"video.Test"}, 1},                                       // lost: skipped, no sleep yet
      {{"Sleep(50)", "video.Test"}, 1},                          // still lost
      {{"Sleep(50)", "video.Test", "OnLostDevice", "video.Reset", "OnResetDevice"}, 1},  // reset
      {{"Sleep(50)", "video.Test", "OnFrameMove", "OnFrameRender", "EnterRenderLock", "video.Present",
        "LeaveRenderLock"},
       0},  // answers D3D_OK: the flag clears and the frame renders
      {{"video.Test", "OnFrameMove", "OnFrameRender", "EnterRenderLock", "video.Present", "LeaveRenderLock"}, 0},
  };
  // Traced: the first frame enters with the flag clear, so it does not sleep, and the test sets
  // the flag; the next two frames sleep; the reset frame still skips drawing and keeps the flag;
  // the fourth sleeps on that flag, then D3D_OK clears it and the frame draws; the fifth runs
  // without a sleep. No input.Update appears because no input manager is set.
  for (const Step& s : steps) {
    g_log.clear();
    EXPECT_EQ(app.Frame(), 0);
    EXPECT_EQ(g_log, s.log);
    EXPECT_EQ(app.IsDeviceLost(), s.lost);
  }

  // Present reporting the loss marks the device lost for the next frame.
  video->presents.push_back(D3DERR_DEVICELOST);
  // A loss reported by Present does not fail the frame.
  EXPECT_EQ(app.Frame(), 0);
  EXPECT_EQ(app.IsDeviceLost(), 1);

  // A failed reset is not fatal: it gives no OnResetDevice, the frame is
  // not drawn on the device that was never reset, and the next frame tries
  // the reset again until it succeeds.
  video->cooperative = {D3DERR_DEVICENOTRESET};
  video->resetResult = E_FAIL;
  g_log.clear();
  // Called directly, a failed reset reports E_FAIL and never reaches OnResetDevice.
  EXPECT_EQ(app.CheckDevice(), E_FAIL);
  EXPECT_EQ(Count("OnResetDevice"), 0u);
  struct Retry {
    HRESULT reset;
    std::vector<std::string> log;
    int lost;
  } retries[] = {
      {E_FAIL, {"Sleep(50)", "video.Test", "OnLostDevice", "video.Reset"}, 1},
      {E_FAIL, {"Sleep(50)", "video.Test", "OnLostDevice", "video.Reset"}, 1},
      {0, {"Sleep(50)", "video.Test", "OnLostDevice", "video.Reset", "OnResetDevice"}, 1},
      {0, {"Sleep(50)", "video.Test", "OnFrameMove", "OnFrameRender", "EnterRenderLock", "video.Present",
           "LeaveRenderLock"},
       0},
  };
  video->cooperative = {D3DERR_DEVICENOTRESET, D3DERR_DEVICENOTRESET, D3DERR_DEVICENOTRESET, 0};
  // Each retry sleeps on the flag left before it and repeats OnLostDevice; only the succeeding
  // reset reaches OnResetDevice, and drawing resumes on the frame whose test answers D3D_OK.
  for (const Retry& r : retries) {
    video->resetResult = r.reset;
    g_log.clear();
    EXPECT_EQ(app.Frame(), 0);
    EXPECT_EQ(g_log, r.log);
    EXPECT_EQ(app.IsDeviceLost(), r.lost);
  }
  app.Destroy();
}

TEST_F(SkeletonTest, AnInactiveProgramSleepsEachFrame) {
  TestApp app;
  ASSERT_EQ(app.Create(), 0);
  EXPECT_EQ(app.IsActive(), 1);
  // Calls the registered procedure directly: FALSE (0) clears the active flag before MsgProc sees
  // the message.
  VlxApplicationWINAPI::StaticWndProc(app.GetMainWindow(), WM_ACTIVATEAPP, FALSE, 0);
  EXPECT_EQ(app.IsActive(), 0);
  EXPECT_EQ(Count("MsgProc 28 main"), 1u);  // the application still sees it
  g_log.clear();
  app.Frame();
  // An inactive program sleeps before anything else in the frame.
  EXPECT_EQ(g_log.front(), "Sleep(50)");
  VlxApplicationWINAPI::StaticWndProc(app.GetMainWindow(), WM_ACTIVATEAPP, TRUE, 0);
  g_log.clear();
  app.Frame();
  EXPECT_EQ(Count("Sleep(50)"), 0u);
  app.Destroy();
}

TEST_F(SkeletonTest, RunPumpsAndRendersUntilTheWindowIsClosed) {
  TestApp app;
  app.animate = true;
  app.framesUntilClose = 3;
  ASSERT_EQ(app.Create(), 0);
  HWND main = app.GetMainWindow();
  EXPECT_EQ(app.Run(), 0);
  // The third frame posts WM_CLOSE, and the loop quits before a fourth.
  EXPECT_EQ(app.frames, 3);
  // WM_CLOSE: the posted one, then the one OnDestroy sends.
  EXPECT_EQ(Count("MsgProc 16 main"), 2u);
  EXPECT_EQ(Count("MsgProc 2 main"), 1u);   // WM_DESTROY while Destroy drains
  EXPECT_FALSE(IsWindow(main));
}

// Frames counted by the loop, once they stayed the same over a while.
unsigned QuietFrames(const VlxBaseApplication& app) {
  // Polls every 150 ms and returns once the count stayed equal on three polls in a row, so at
  // least 450 ms passed with no frame.
  unsigned last = app.GetFramesRun();
  for (int same = 0; same < 3;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const unsigned now = app.GetFramesRun();
    same = now == last ? same + 1 : 0;
    last = now;
  }
  return last;
}

// Frames come only when one is due: a message handed out gives one frame,
// pending work gives frames as long as it lasts and one more; otherwise
// the loop waits.
TEST_F(SkeletonTest, RunDrawsOnlyWhenAFrameIsDue) {
  TestApp app;
  ASSERT_EQ(app.Create(), 0);
  const HWND main = app.GetMainWindow();
  unsigned started = 0, afterMessage = 0, working = 0, afterWork = 0;
  bool restingStarted = false, restingWhileWorking = true, restingWhileBlinking = true, restingAfterBlink = false;
  // The loop runs in Run on the test thread, and this thread drives it by posting messages,
  // setting flags, waking it and reading the frame counter; its closing WM_CLOSE lets Run return
  // before the join.
  std::thread user([&] {
    started = QuietFrames(app);
    restingStarted = app.IsResting();
    // One message handed out gives exactly one frame, as the check against started + 1 expects.
    PostMessageA(main, WM_USER, 0, 0);
    afterMessage = QuietFrames(app);
    // Work that starts on another thread wakes the resting loop.
    app.working = true;
    app.Wake();
    while (app.GetFramesRun() < afterMessage + 5) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    restingWhileWorking = app.IsResting();
    // Once the work flag is cleared, frames stop within two more, as the final checks allow.
    app.working = false;
    working = app.GetFramesRun();
    afterWork = QuietFrames(app);
    // A frame asked for at a later time: the loop waits for it, not for a
    // message.
    app.blinking = true;
    // The posted message starts the chain; each frame then asks for the next one 20 ms ahead, so
    // the loop does not rest.
    PostMessageA(main, WM_USER, 0, 0);
    while (app.GetFramesRun() < afterWork + 5) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    restingWhileBlinking = app.IsResting();
    app.blinking = false;
    QuietFrames(app);
    restingAfterBlink = app.IsResting();
    PostMessageA(main, WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(app.Run(), 0);
  user.join();
  // The loop drew at least one frame on its own before going quiet.
  EXPECT_GE(started, 1u);
  EXPECT_EQ(afterMessage, started + 1);
  EXPECT_GE(afterWork, working);
  EXPECT_LE(afterWork, working + 2) << "frames stop once the work ended";
  EXPECT_TRUE(restingStarted);
  EXPECT_FALSE(restingWhileWorking);
  EXPECT_FALSE(restingWhileBlinking);
  EXPECT_TRUE(restingAfterBlink);
}

// At rest the loop sleeps in one wait however long nothing happens; a Wake
// from another thread (a worker with results for the frames) ends it, one
// frame is drawn, and the loop sleeps again.
TEST_F(SkeletonTest, ARestingLoopSleepsInOneWaitUntilAnotherThreadWakesIt) {
  TestApp app;
  ASSERT_EQ(app.Create(), 0);
  unsigned wokenAtRest = 0, atRest = 0, afterWake = 0;
  bool resting = false;
  std::thread worker([&] {
    atRest = QuietFrames(app);
    resting = app.IsResting();
    // Snapshot of completed waits, compared after half a second in which nothing happens.
    const unsigned waits = app.waitsEnded;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    wokenAtRest = app.waitsEnded - waits;
    // Wake posts a thread message, which ends the wait and makes one frame due.
    app.Wake();
    while (app.GetFramesRun() == atRest) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    afterWake = QuietFrames(app);
    PostMessageA(app.GetMainWindow(), WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(app.Run(), 0);
  worker.join();
  EXPECT_TRUE(resting);
  EXPECT_EQ(wokenAtRest, 0u) << "the resting loop woke with nothing to do";
  // Exactly one frame for the wake, then the loop rests again.
  EXPECT_EQ(afterWake, atRest + 1);
}

TEST_F(SkeletonTest, TwoHeadsGetASecondDisabledWindowOwnedByTheMain) {
  TestApp app;
  app.SetMultiMonitor(1);
  auto* video = new ScriptedVideo;
  video->heads = 2;
  app.SetVideoManager(video);
  video->Release();
  ASSERT_EQ(app.Create(), 0);
  // multi1 and win11: the multi-monitor flag and both windows reached the device set-up.
  EXPECT_EQ(Only("video.CreateDevice"), (std::vector<std::string>{"video.CreateDevice 320x240 fs0 multi1 win11"}));
  HWND second = app.GetSecondWindow();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GetParent(second), app.GetMainWindow());
  EXPECT_FALSE(IsWindowEnabled(second));
  // Visible although disabled: the normal start shows it right after the main window.
  EXPECT_TRUE(IsWindowVisible(second));
  PostMessageA(app.GetMainWindow(), WM_CLOSE, 0, 0);
  EXPECT_EQ(app.Run(), 0);
  // After Run the second window no longer exists.
  EXPECT_FALSE(IsWindow(second));
}

TEST_F(SkeletonTest, AMaximizedStartShowsTheWindowMaximized) {
  TestApp app;
  app.SetMaximized(1);
  ASSERT_EQ(app.Create(), 0);
  // SW_MAXIMIZE leaves the main window zoomed.
  EXPECT_TRUE(IsZoomed(app.GetMainWindow()));
  app.Destroy();
}

class CountingConsole : public VlxApplicationConsole {
 public:
  CountingConsole() : VlxApplicationConsole("console") {}
  int frames = 0;
  HRESULT OnFrameMove() override {
    // The fourth frame asks the loop to quit.
    if (++frames == 4) RequestQuit();
    return 0;
  }
};

TEST_F(SkeletonTest, TheConsoleVariantRunsFramesWithoutWindows) {
  CountingConsole app;
  // The constructor made it the current application.
  EXPECT_EQ(GetCurrentApplication(), &app);
  auto* m3 = new ScriptedManager("m3", E_FAIL);
  app.SetManager3(m3);
  m3->Release();
  ASSERT_EQ(app.Create(), 0);
  EXPECT_EQ(app.Run(), 0);  // Destroy answers 0 although the shutdown failed
  EXPECT_EQ(app.frames, 4);
  EXPECT_EQ(Count("m3.Shutdown"), 1u);
  // Drops the application's reference, which the failed shutdown kept.
  m3->Release();
}

}  // namespace
