#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/ConvertDXAppTestSupport.h"
#include "platform/win32/Input.h"
#include "platform/win32/Window.h"

namespace {

// Counts the commands that later steps of the program fill in.
class ShortcutApp : public ConvertDXApp {
 public:
  explicit ShortcutApp(CallLog* log) : ConvertDXApp("Orvalen(x64) 3.6.1.1", nullptr, ""), m_log(log) {}
  int SaveProjectAs(int saveInPlace) override {
    m_log->Add("SaveProjectAs " + std::to_string(saveInPlace));
    return 1;
  }
  int ReloadChangedImages(int shift) override {
    m_log->Add("ReloadChangedImages " + std::to_string(shift));
    return 1;
  }

 private:
  CallLog* m_log;
};

ShortcutApp* g_app = nullptr;

// A step of the real history that tells the log when it is undone or redone.
class LoggedStep : public HistoryElement {
 public:
  explicit LoggedStep(CallLog* log) : m_log(log) {}
  void Undo() override { m_log->Add("Undo"); }
  void Redo() override { m_log->Add("Redo"); }
  std::int32_t ChangesProject() override { return 1; }

 private:
  CallLog* m_log;
};

LRESULT TestWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return g_app ? g_app->MsgProc(hwnd, message, wParam, lParam) : DefWindowProcA(hwnd, message, wParam, lParam);
}

// Key messages go through the queue, as the user's do, so the input
// layer's key state follows them.
class Messages : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc{};
    wc.lpfnWndProc = TestWndProc;
    wc.lpszClassName = "ShortcutTest";
    RegisterClassA(&wc);
    window = CreateWindowExA(0, "ShortcutTest", "", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    g_app = &app;
    ReleaseAll();
    ConvertDXAppTestAccess::SetParts(app, nullptr, &gui, &workPlace, &history);
  }
  void TearDown() override {
    // Let go of every key, so the next test starts with none down.
    for (WPARAM key : {VK_CONTROL, VK_SHIFT, VK_MENU}) Post(WM_KEYUP, key);
    Pump();
    ConvertDXAppTestAccess::ClearParts(app);
    g_app = nullptr;
    DestroyWindow(window);
  }
  void Post(UINT message, WPARAM wParam) { PostMessageA(window, message, wParam, 0); }
  void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }
  // Presses the keys in order, then the last one alone is released.
  void Chord(std::initializer_list<WPARAM> keys) {
    for (WPARAM k : keys) Post(WM_KEYDOWN, k);
    Pump();
  }
  void ReleaseAll() {
    for (WPARAM key : {VK_CONTROL, VK_SHIFT, VK_MENU}) Post(WM_KEYUP, key);
    Pump();
    // One step to undo and one to redo.
    history.Clear();
    history.AddElement(std::make_unique<LoggedStep>(&log), 0);
    history.AddElement(std::make_unique<LoggedStep>(&log), 0);
    history.Undo();
    log.calls.clear();
  }

  CallLog log;
  ShortcutApp app{&log};
  GUIDouble gui{&log};
  WorkPlaceDouble workPlace{&log};
  History history;
  HWND window = nullptr;
};

TEST_F(Messages, EachShortcutReachesItsCommand) {
  struct {
    std::initializer_list<WPARAM> keys;
    std::vector<std::string> calls;
  } rows[] = {
      {{VK_CONTROL, 'N'}, {"Command 0 16"}},
      {{VK_CONTROL, 'O'}, {"Command 0 17"}},
      {{VK_CONTROL, 'R'}, {"ReloadChangedImages 0", "OnImagesReloaded"}},
      {{VK_CONTROL, VK_SHIFT, 'R'}, {"ReloadChangedImages 1", "OnImagesReloaded"}},
      {{VK_CONTROL, 'S'}, {"SaveProjectAs 1", "GUI key 83", "WorkPlace key 83"}},
      {{VK_CONTROL, VK_SHIFT, 'S'}, {"SaveProjectAs 0", "GUI key 83", "WorkPlace key 83"}},
      {{VK_CONTROL, 'Z'}, {"Undo"}},
      {{VK_CONTROL, VK_SHIFT, 'Z'}, {"Redo"}},
      {{VK_CONTROL, 'Y'}, {"Redo"}},
      // Without Ctrl: O and R are swallowed, the others routed on.
      {{'O'}, {}},
      {{'R'}, {}},
      {{'N'}, {"GUI key 78", "WorkPlace key 78"}},
      {{'Z'}, {"GUI key 90", "WorkPlace key 90"}},
  };
  for (const auto& row : rows) {
    ReleaseAll();
    Chord(row.keys);
    std::vector<std::string> keyCalls;
    for (const auto& c : log.calls)
      if (c.rfind("GUI key 1", 0) != 0 && c.rfind("WorkPlace key 1", 0) != 0) keyCalls.push_back(c);  // modifiers
    std::string name;
    for (WPARAM k : row.keys) name += std::to_string(k) + " ";
    EXPECT_EQ(keyCalls, row.calls) << name;
  }
}

TEST_F(Messages, CtrlLostToADialogIsNotStuck) {
  Chord({VK_CONTROL});
  EXPECT_EQ(app.IsCtrlPressed(), 1);
  // A modal dialog takes the key-up: the input layer sees it, the
  // application's procedure does not.
  Post(WM_KEYUP, VK_CONTROL);
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(app.IsCtrlPressed(), 1);
  log.calls.clear();
  Chord({'Z'});
  EXPECT_EQ(app.IsCtrlPressed(), 0);
  EXPECT_FALSE(log.Has("Undo"));
  // The flag stays settable for replayed Ctrl-clicks.
  app.SetCtrlPressed(1);
  EXPECT_EQ(app.IsCtrlPressed(), 1);
  app.SetCtrlPressed(0);
}

TEST_F(Messages, AMouseActionDropsKeysAndCharacters) {
  workPlace.dragging = 1;
  Chord({VK_CONTROL, 'Z'});
  Post(WM_CHAR, 'a');
  Pump();
  EXPECT_FALSE(log.Has("Undo"));
  EXPECT_FALSE(log.Has("GUI key 97"));
  EXPECT_FALSE(log.Has("GUI key 90"));
}

TEST_F(Messages, AModalDialogKeepsTheShortcutsButGetsTheKeys) {
  gui.modal = 1;
  for (std::initializer_list<WPARAM> keys : {std::initializer_list<WPARAM>{VK_CONTROL, 'Z'}, {VK_CONTROL, 'Y'},
                                             {VK_CONTROL, 'N'}, {VK_CONTROL, 'S'}, {VK_MENU, '1'}}) {
    ReleaseAll();
    Chord(keys);
    EXPECT_FALSE(log.Has("Undo"));
    EXPECT_FALSE(log.Has("Redo"));
    EXPECT_FALSE(log.Has("Command 0 16"));
    EXPECT_FALSE(log.Has("SaveProjectAs 1"));
  }
  EXPECT_TRUE(log.Has("GUI key 49")) << "the dialog's own keys still reach it";
  gui.modal = 0;
}

TEST_F(Messages, DuringAGenerationOnlyTheGUISeesMessages) {
  ConvertDXAppTestAccess::SetGenerationRunning(app, 1);
  Chord({VK_CONTROL, 'S'});
  Chord({VK_CONTROL, 'Z'});
  EXPECT_TRUE(log.Has("GUI key 83"));
  EXPECT_FALSE(log.Has("SaveProjectAs 1"));
  EXPECT_FALSE(log.Has("Undo"));
  EXPECT_FALSE(log.Has("WorkPlace key 83"));
  ConvertDXAppTestAccess::SetGenerationRunning(app, 0);
}

TEST_F(Messages, TheCloseBoxFiresTheQuitCommand) {
  Post(WM_CLOSE, 0);
  Pump();
  EXPECT_TRUE(log.Has("Command 0 31"));
  EXPECT_EQ(app.IsQuitRequested(), 0);
  // Without a GUI (before OnCreate made it) the framework closes at once.
  ConvertDXAppTestAccess::ClearParts(app);
  Post(WM_CLOSE, 0);
  Pump();
  EXPECT_EQ(app.IsQuitRequested(), 1);
}

TEST_F(Messages, AltEnterLeavesStereoGlassesPreviewAndGoesOn) {
  workPlace.previewMode = 7;
  Chord({VK_MENU, VK_RETURN});
  EXPECT_TRUE(log.Has("SelectPreviewOff"));
  EXPECT_TRUE(log.Has("GUI key 13"));
}

TEST(KeyboardEvent, F1EndsTheProgramOnlyForKindOne) {
  ConvertDXApp app("t", nullptr, "");
  EXPECT_EQ(app.OnKeyboardEvent(2, 112), 1);
  EXPECT_EQ(app.IsQuitRequested(), 0);
  EXPECT_EQ(app.OnKeyboardEvent(1, 113), 0);
  EXPECT_EQ(app.OnKeyboardEvent(1, 112), 1);
  EXPECT_EQ(app.IsQuitRequested(), 1);
}

}  // namespace
