/*
 * Tests for the window layer. Every test uses one registered class whose procedure records each
 * call into g_seen, so a test clears g_seen and then compares the message sequence its calls
 * produced. The tests cover creation messages and geometry, the order of posted messages and
 * filters, SendMessage from another thread, destroying owned windows on close, SDL events pushed
 * onto the desktop queue becoming messages and key state, and the wakeups of
 * MsgWaitForMultipleObjects. A last test covers the headless answers of the message box. Drain
 * pumps the queue the way a frame loop does.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "platform/win32/Input.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/SdlWindow.h"
#include "platform/win32/Thread.h"
#include "platform/win32/Window.h"

namespace {

// One recorded call of the window procedure, kept in arrival order.
struct Seen {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Seen> g_seen;
// What CALLBACK_Record answers to WM_CREATE; -1 makes CreateWindowExA fail, and SetUp puts it back
// to 0 before each test.
LRESULT g_createResult = 0;

// Records before handling, so messages that DefWindowProcA causes in turn (WM_DESTROY after
// WM_CLOSE) appear after the message that caused them. WM_USER + 1 answers twice wParam (4 gives
// 8, 21 gives 42), so tests can check what SendMessageA returns.
LRESULT CALLBACK_Record(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  g_seen.push_back({hwnd, message, wParam, lParam});
  if (message == WM_CREATE) return g_createResult;
  if (message == WM_USER + 1) return static_cast<LRESULT>(wParam * 2);
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

std::vector<UINT> Messages() {
  std::vector<UINT> out;
  for (const Seen& s : g_seen) out.push_back(s.message);
  return out;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registered once for the whole run: a second RegisterClassA with the same name returns 0,
    // which the next lines check.
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc{};
      wc.lpfnWndProc = CALLBACK_Record;
      wc.lpszClassName = "TestClass";
      wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
      ASSERT_NE(RegisterClassA(&wc), 0);
      EXPECT_EQ(RegisterClassA(&wc), 0);  // the name is taken
      registered = true;
    }
    g_seen.clear();
    g_createResult = 0;
  }

  // Skips WM_QUIT instead of stopping, so a quit left in the queue does not end the draining.
  // TranslateMessage runs before dispatch, so the WM_CHAR it queues is retrieved later in the same
  // loop.
  static void Drain() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) continue;
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  }
};

TEST_F(WindowTest, CreationSendsCreateSizeMoveAndGivesAnOpenGlSdlWindow) {
  HWND h = CreateWindowExA(0, "TestClass", "Title", WS_OVERLAPPEDWINDOW, 40, 30, 320, 200, nullptr, nullptr,
                           nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  // No message arrives from ShowWindow because the style lacks WS_VISIBLE.
  EXPECT_EQ(Messages(), (std::vector<UINT>{WM_CREATE, WM_SIZE, WM_MOVE}));
  EXPECT_EQ(g_seen[1].wParam, SIZE_RESTORED);
  EXPECT_EQ(g_seen[1].lParam, MAKELPARAM(320, 200));
  EXPECT_EQ(g_seen[2].lParam, MAKELPARAM(40, 30));
  SDL_Window* sdl = GetSdlWindow(h);
  ASSERT_NE(sdl, nullptr);
  EXPECT_EQ(GetHwndFromSdlWindowId(SDL_GetWindowID(sdl)), h);
  EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_OPENGL);
  RECT rc;
  ASSERT_TRUE(GetClientRect(h, &rc));
  EXPECT_EQ(rc.right, 320);
  EXPECT_EQ(rc.bottom, 200);
  ASSERT_TRUE(GetWindowRect(h, &rc));
  EXPECT_EQ(rc.left, 40);
  // 230 is y 30 plus height 200: with no frame, the window rectangle is the client rectangle on
  // the screen.
  EXPECT_EQ(rc.bottom, 230);
  EXPECT_FALSE(IsWindowVisible(h));
  EXPECT_EQ(GetWindowLongA(h, GWL_STYLE), static_cast<LONG>(WS_OVERLAPPEDWINDOW));

  g_seen.clear();
  // Returns the earlier visibility, which is FALSE here.
  EXPECT_FALSE(ShowWindow(h, SW_SHOW));
  EXPECT_TRUE(IsWindowVisible(h));
  EXPECT_EQ(Messages(), (std::vector<UINT>{WM_SHOWWINDOW}));  // size and place unchanged
  g_seen.clear();
  ASSERT_TRUE(SetWindowPos(h, HWND_NOTOPMOST, 10, 20, 300, 150, 0));
  EXPECT_EQ(Messages(), (std::vector<UINT>{WM_SIZE, WM_MOVE}));
  EXPECT_EQ(g_seen[0].lParam, MAKELPARAM(300, 150));
  EXPECT_EQ(g_seen[1].lParam, MAKELPARAM(10, 20));
  POINT p{15, 25};
  ASSERT_TRUE(ScreenToClient(h, &p));
  // After the move the client origin is (10, 20), so (15, 25) becomes (15 - 10, 25 - 20) = (5, 5).
  EXPECT_EQ(p.x, 5);
  EXPECT_EQ(p.y, 5);

  g_seen.clear();
  EXPECT_TRUE(DestroyWindow(h));
  EXPECT_EQ(Messages(), (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
  EXPECT_FALSE(IsWindow(h));
  EXPECT_FALSE(DestroyWindow(h));
  EXPECT_EQ(GetSdlWindow(h), nullptr);
}

TEST_F(WindowTest, CreateFailsWhenWmCreateRefusesOrTheClassIsUnknown) {
  g_createResult = -1;
  EXPECT_EQ(CreateWindowExA(0, "TestClass", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
            nullptr);
}

TEST_F(WindowTest, PostedMessagesArriveInOrderThenQuit) {
  HWND h = CreateWindowExA(0, "TestClass", "", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  Drain();
  g_seen.clear();
  ASSERT_TRUE(PostMessageA(h, WM_USER, 1, 2));
  ASSERT_TRUE(PostMessageA(h, WM_USER + 2, 3, 4));
  PostQuitMessage(5);
  MSG m;
  // The filter picks the later message first; the quit waits for the rest.
  ASSERT_TRUE(PeekMessageA(&m, h, WM_USER + 2, WM_USER + 2, PM_REMOVE));
  EXPECT_EQ(m.wParam, 3u);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_USER);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER);
  // WM_USER falls through to DefWindowProcA, which answers 0, and DispatchMessageA returns the
  // procedure's answer.
  EXPECT_EQ(DispatchMessageA(&m), 0);
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].lParam, 2);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 5u);
  // WM_QUIT is handed out once; after it the queue is empty.
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  DestroyWindow(h);
  EXPECT_FALSE(PostMessageA(h, WM_USER, 0, 0));
  // 0 rather than 8, because a window that does not exist has no procedure to call.
  EXPECT_EQ(SendMessageA(h, WM_USER + 1, 4, 0), 0);
}

struct CrossSend {
  HWND target;
  LRESULT result;
};

DWORD SendFromWorker(void* p) {
  auto* c = static_cast<CrossSend*>(p);
  c->result = SendMessageA(c->target, WM_USER + 1, 21, 0);
  return 0;
}

TEST_F(WindowTest, SendMessageFromAnotherThreadRunsOnTheOwnerDuringItsPump) {
  HWND h = CreateWindowExA(0, "TestClass", "", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(SendMessageA(h, WM_USER + 1, 4, 0), 8);
  CrossSend c{h, 0};
  HANDLE t = CreateThread(nullptr, 0, SendFromWorker, &c, 0, nullptr);
  MSG m;
  while (WaitForSingleObject(t, 1) == WAIT_TIMEOUT) PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);
  EXPECT_EQ(c.result, 42);
  CloseHandle(t);
  DestroyWindow(h);
}

TEST_F(WindowTest, DefaultCloseDestroysTheWindowAndItsOwnedWindows) {
  HWND main = CreateWindowExA(0, "TestClass", "main", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr, nullptr, nullptr,
                              nullptr);
  HWND owned = CreateWindowExA(0, "TestClass", "", WS_DISABLED, 0, 0, 64, 64, main, nullptr, nullptr, nullptr);
  ASSERT_NE(owned, nullptr);
  EXPECT_EQ(GetParent(owned), main);
  EXPECT_FALSE(IsWindowEnabled(owned));
  g_seen.clear();
  // Runs on this thread, so it returns only after DefWindowProcA has destroyed both windows.
  // g_seen[0] is main's WM_CLOSE and g_seen[1] is the owned window's WM_DESTROY.
  SendMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(main));
  EXPECT_FALSE(IsWindow(owned));
  // The owned window goes first.
  ASSERT_GE(g_seen.size(), 3u);
  EXPECT_EQ(g_seen[1].hwnd, owned);
  EXPECT_EQ(g_seen[1].message, WM_DESTROY);
}

TEST_F(WindowTest, DesktopInputBecomesMessagesAndKeyStateFollowsRetrieval) {
  HWND h = CreateWindowExA(0, "TestClass", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 64, 64, nullptr, nullptr,
                           nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  Drain();
  g_seen.clear();
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.windowID = SDL_GetWindowID(GetSdlWindow(h));
  e.key.state = SDL_PRESSED;
  e.key.keysym.scancode = SDL_SCANCODE_LCTRL;
  e.key.keysym.sym = SDLK_LCTRL;
  e.key.keysym.mod = KMOD_LCTRL;
  SDL_PushEvent(&e);
  e.key.keysym.scancode = SDL_SCANCODE_S;
  e.key.keysym.sym = SDLK_s;
  SDL_PushEvent(&e);
  // The events are only queued; GetKeyState changes when they are retrieved, so Ctrl is not yet
  // down (not negative).
  EXPECT_GE(GetKeyState(VK_CONTROL), 0);
  Drain();
  // Ctrl+S: the key, then the control character TranslateMessage makes.
  ASSERT_EQ(Messages(), (std::vector<UINT>{WM_KEYDOWN, WM_KEYDOWN, WM_CHAR}));
  EXPECT_EQ(g_seen[0].wParam, VK_CONTROL);
  EXPECT_EQ(g_seen[1].wParam, static_cast<WPARAM>('S'));
  // Ctrl with a letter gives its place in the alphabet; S is letter 19.
  EXPECT_EQ(g_seen[2].wParam, 19u);
  // Negative now that Drain has retrieved the Ctrl key-down.
  EXPECT_LT(GetKeyState(VK_CONTROL), 0);
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = SDL_GetWindowID(GetSdlWindow(h));
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  // The desktop's close request becomes WM_CLOSE for the window.
  SDL_PushEvent(&e);
  g_seen.clear();
  Drain();
  EXPECT_FALSE(IsWindow(h));  // DefWindowProc closed it
  EXPECT_EQ(g_seen[0].message, WM_CLOSE);
}

// The frame loop of a program that draws only on change sleeps here: it
// wakes for a post from another thread and for desktop input, and
// otherwise when the time is up.
TEST_F(WindowTest, MsgWaitWakesForPostsAndDesktopInputElseTimesOut) {
  HWND h = CreateWindowExA(0, "TestClass", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 64, 64, nullptr, nullptr,
                           nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  Drain();
  g_seen.clear();
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT), WAIT_TIMEOUT);
  // A zero timeout with nothing queued also gives WAIT_TIMEOUT, without sleeping.
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT), WAIT_TIMEOUT);
  HANDLE one = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(1));
  // Only count 0 is offered; any handle makes the call fail.
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &one, FALSE, 0, QS_ALLINPUT), WAIT_FAILED);

  std::thread poster([h] { PostMessageA(h, WM_USER + 3, 7, 0); });
  // An INFINITE wait returns only because the other thread's post wakes this thread.
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0);
  poster.join();
  Drain();
  ASSERT_EQ(Messages(), (std::vector<UINT>{WM_USER + 3}));

  g_seen.clear();
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = SDL_GetWindowID(GetSdlWindow(h));
  e.motion.x = 5;
  e.motion.y = 6;
  SDL_PushEvent(&e);
  // A pushed SDL event counts as desktop input, since this thread owns the windows.
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0);
  Drain();
  EXPECT_EQ(Messages(), (std::vector<UINT>{WM_MOUSEMOVE}));
  DestroyWindow(h);
}

int g_boxes = 0;
// Counts its calls, so g_boxes shows the handler ran only while it was installed.
int AnswerNo(HWND, const char*, const char*, UINT) {
  ++g_boxes;
  return IDNO;
}

TEST(MessageBox, HeadlessAnswersTheDefaultButtonAndTheSeamAnswersInstead) {
  // CTest runs headless (offscreen video), where nothing can be clicked.
  EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", MB_OK), IDOK);
  // With MB_DEFBUTTON2 the second of Yes, No and Cancel is the answer.
  EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", MB_YESNOCANCEL | MB_DEFBUTTON2), IDNO);
  // Retry/Cancel has no third button, yet the answer is IDRETRY, the first button.
  EXPECT_EQ(MessageBoxA(nullptr, "text", nullptr, MB_RETRYCANCEL | MB_DEFBUTTON3), IDRETRY);
  EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", 0x0F), 0);
  SetMessageBoxHandler(AnswerNo);
  EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", MB_YESNO), IDNO);
  SetMessageBoxHandler(nullptr);
  // Only the call made while AnswerNo was installed reached it; the calls before and after did
  // not.
  EXPECT_EQ(g_boxes, 1);
}

}  // namespace
