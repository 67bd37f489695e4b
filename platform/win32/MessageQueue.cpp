#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/win32/ControlMap.h"
#include "platform/win32/Input.h"
#include "platform/win32/OsError.h"
#include "platform/win32/SdlWindow.h"
#include "platform/win32/Thread.h"
#include "platform/win32/Time.h"
#include "platform/win32/WindowTable.h"

namespace win32_internal {

namespace {

// A SendMessage from another thread, run by the owning thread's pump.
struct SentMessage {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result = 0;
  bool done = false;
};

struct ThreadQueue {
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<SentMessage>> sent;
  bool quit = false;
  int quitCode = 0;
};

struct Queues {
  std::mutex lock;
  std::condition_variable changed;
  std::unordered_map<DWORD, ThreadQueue> byThread;
  // The user-interface thread sleeps in SDL, where a condition variable
  // cannot reach it: other threads push it an SDL event of our own. One is
  // enough until the thread has taken it.
  std::atomic<bool> uiWakeQueued{false};
  std::atomic<unsigned long> waitTurns{0};
};

Queues& Q() {
  static auto* q = new Queues;
  return *q;
}

thread_local DWORD t_lastMessageTime = 0;

SdlEventTranslator& Translator() {
  static auto* translator = new SdlEventTranslator([](Uint32 id) -> TranslatedWindow* {
    WindowRecord* r = FindWindowBySdlId(id);
    return r ? &r->geometry : nullptr;
  });
  return *translator;
}

DWORD OwnerThread(HWND hwnd, bool* exists) {
  std::lock_guard<std::recursive_mutex> g(WindowLock());
  WindowRecord* r = FindWindow(hwnd);
  *exists = r != nullptr;
  return r ? r->threadId : 0;
}

WNDPROC ProcOf(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> g(WindowLock());
  WindowRecord* r = FindWindow(hwnd);
  return r ? r->proc : nullptr;
}

void RunSentMessages() {
  const DWORD self = GetCurrentThreadId();
  for (;;) {
    std::shared_ptr<SentMessage> s;
    {
      std::lock_guard<std::mutex> g(Q().lock);
      auto it = Q().byThread.find(self);
      if (it == Q().byThread.end() || it->second.sent.empty()) return;
      s = it->second.sent.front();
      it->second.sent.pop_front();
    }
    WNDPROC proc = ProcOf(s->hwnd);
    LRESULT result = proc ? proc(s->hwnd, s->message, s->wParam, s->lParam) : 0;
    {
      std::lock_guard<std::mutex> g(Q().lock);
      s->result = result;
      s->done = true;
    }
    Q().changed.notify_all();
  }
}

bool Matches(const MSG& m, HWND hwnd, UINT lo, UINT hi) {
  if (hwnd == reinterpret_cast<HWND>(-1)) {
    if (m.hwnd) return false;
  } else if (hwnd && m.hwnd != hwnd) {
    return false;
  }
  if (lo == 0 && hi == 0) return true;
  return m.message >= lo && m.message <= hi;
}

Uint32 WakeEventType() {
  static const Uint32 type = SDL_RegisterEvents(1);
  return type;
}

// Something was queued for `threadId` by the calling thread. A thread
// queueing for itself is not waiting; the user-interface thread may be.
void WakeThread(DWORD threadId) {
  const DWORD ui = UiThreadId();
  if (ui == 0 || threadId != ui || GetCurrentThreadId() == ui) return;
  if (WakeEventType() == static_cast<Uint32>(-1) || Q().uiWakeQueued.exchange(true)) return;
  SDL_Event e{};
  e.type = WakeEventType();
  // Without SDL's event queue (shut down) no wait can be under way either.
  if (SDL_PushEvent(&e) != 1) Q().uiWakeQueued = false;
}

bool Pending(const ThreadQueue& q) { return !q.posted.empty() || !q.sent.empty() || q.quit; }

int SdlTimeout(DWORD ms) { return ms == INFINITE ? -1 : static_cast<int>(std::min<DWORD>(ms, INT_MAX)); }

// SDL sleeps on the desktop connection only under X11 and Wayland. Other
// drivers (the headless one) poll it every millisecond instead, and SDL
// 2.26 leaves an end-of-poll marker in its queue at each turn: after a few
// minutes the queue is full and nothing, not even a wake, gets in. Their
// sleeps are cut into pieces; each piece ends with the queue emptied.
constexpr DWORD kPollingSleepMs = 1000;

bool DriverSleeps() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0);
}

// One sleep of the user-interface thread: until desktop input comes,
// another thread queues something, a run of moves and resizes is due to be
// closed, or `ms` pass. What came is then queued as messages. False when
// the sleep lasted its whole `ms` with nothing coming.
bool WaitForDesktop(DWORD ms) {
  DWORD wait;
  {
    std::lock_guard<std::recursive_mutex> g(WindowLock());
    wait = std::min(ms, Translator().IdleDueIn(timeGetTime()));
  }
  if (!DriverSleeps()) wait = std::min(wait, kPollingSleepMs);
  const bool came = SDL_WaitEventTimeout(nullptr, SdlTimeout(wait)) != 0;
  ++Q().waitTurns;
  PumpDesktopEvents();
  return came || wait < ms;
}

}  // namespace

POINT CursorPosition() {
  POINT p{0, 0};
  if (UiThreadId() == GetCurrentThreadId()) GetCursorPos(&p);
  return p;
}

bool PostToThread(DWORD threadId, const MSG& msg) {
  {
    std::lock_guard<std::mutex> g(Q().lock);
    Q().byThread[threadId].posted.push_back(msg);
  }
  Q().changed.notify_all();
  WakeThread(threadId);
  return true;
}

unsigned long QueueWaitTurns() { return Q().waitTurns.load(); }

void ForgetWindowInput(HWND hwnd) { Translator().Forget(hwnd); }

void PumpDesktopEvents() {
  std::vector<TranslatedMessage> out;
  SDL_Event e;
  const DWORD now = timeGetTime();
  while (SDL_PollEvent(&e)) {
    if (e.type == WakeEventType()) {
      // Taken before the queue is looked at: a later post pushes a new one.
      Q().uiWakeQueued = false;
      continue;
    }
    std::lock_guard<std::recursive_mutex> g(WindowLock());
    Translator().Translate(e, now, out);
  }
  {
    std::lock_guard<std::recursive_mutex> g(WindowLock());
    Translator().Idle(now, out);
  }
  for (const TranslatedMessage& m : out) {
    if (m.hwnd) {
      PostMessageA(m.hwnd, m.message, m.wParam, m.lParam);
      continue;
    }
    // The desktop asked the program to end (a signal, a session logout):
    // every top-level window is asked to close, as Windows does at logout.
    for (HWND top : TopLevelWindows()) PostMessageA(top, WM_CLOSE, 0, 0);
  }
}

}  // namespace win32_internal

using namespace win32_internal;

BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  if (!msg) return FALSE;
  RunSentMessages();
  const DWORD self = GetCurrentThreadId();
  if (UiThreadId() == self) PumpDesktopEvents();
  std::lock_guard<std::mutex> g(Q().lock);
  ThreadQueue& q = Q().byThread[self];
  for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
    if (!Matches(*it, hwnd, filterMin, filterMax)) continue;
    *msg = *it;
    if (removeFlags & PM_REMOVE) {
      q.posted.erase(it);
      NoteRetrievedInput(*msg);
      switch (msg->message) {
        case WM_KEYUP:
        case WM_SYSKEYUP:
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
          ControlMap::NoteRelease();
          break;
        default:
          break;
      }
    }
    t_lastMessageTime = msg->time;
    return TRUE;
  }
  if (q.quit && ((filterMin == 0 && filterMax == 0) || (WM_QUIT >= filterMin && WM_QUIT <= filterMax))) {
    *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(static_cast<LONG_PTR>(q.quitCode)), 0, timeGetTime(), {0, 0}};
    if (removeFlags & PM_REMOVE) q.quit = false;
    return TRUE;
  }
  return FALSE;
}

BOOL GetMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (!msg) return -1;
  if (hwnd && hwnd != reinterpret_cast<HWND>(-1) && !IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  const DWORD self = GetCurrentThreadId();
  for (;;) {
    if (PeekMessageA(msg, hwnd, filterMin, filterMax, PM_REMOVE)) return msg->message == WM_QUIT ? FALSE : TRUE;
    if (UiThreadId() == self) {
      // Posts from other threads wake the sleep; a message left in the
      // queue by the filter does not keep it awake.
      WaitForDesktop(INFINITE);
    } else {
      std::unique_lock<std::mutex> lock(Q().lock);
      ThreadQueue& q = Q().byThread[self];
      Q().changed.wait(lock, [&] { return Pending(q); });
      ++Q().waitTurns;
    }
  }
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE*, BOOL, DWORD ms, DWORD) {
  if (count != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  const DWORD self = GetCurrentThreadId();
  const bool ui = UiThreadId() == self;
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    std::unique_lock<std::mutex> lock(Q().lock);
    ThreadQueue& q = Q().byThread[self];
    if (Pending(q)) return WAIT_OBJECT_0;
    DWORD left = INFINITE;
    if (ms != INFINITE) {
      const auto waited =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
      if (waited >= static_cast<long long>(ms)) return WAIT_TIMEOUT;
      left = ms - static_cast<DWORD>(waited);
    }
    if (ui) {
      // Desktop input, turned into messages, and posts from other threads
      // (which push SDL an event) both end this sleep.
      lock.unlock();
      const bool woken = WaitForDesktop(left);
      lock.lock();
      if (!woken) return Pending(q) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    } else if (left == INFINITE) {
      Q().changed.wait(lock, [&] { return Pending(q); });
      ++Q().waitTurns;
    } else {
      const bool woken = Q().changed.wait_for(lock, std::chrono::milliseconds(left), [&] { return Pending(q); });
      ++Q().waitTurns;
      if (!woken) return WAIT_TIMEOUT;
    }
  }
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || msg->message != WM_KEYDOWN) return FALSE;
  WPARAM ch = 0;
  switch (msg->wParam) {
    case VK_BACK: ch = 8; break;
    case VK_TAB: ch = 9; break;
    case VK_RETURN: ch = 13; break;
    case VK_ESCAPE: ch = 27; break;
    default:
      if (msg->wParam >= 'A' && msg->wParam <= 'Z' && GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0)
        ch = msg->wParam - 'A' + 1;
      break;
  }
  if (ch == 0) return FALSE;
  MSG c = *msg;
  c.message = WM_CHAR;
  c.wParam = ch;
  {
    std::lock_guard<std::mutex> g(Q().lock);
    Q().byThread[GetCurrentThreadId()].posted.push_front(c);
  }
  return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg || !msg->hwnd) return 0;
  WNDPROC proc = ProcOf(msg->hwnd);
  return proc ? proc(msg->hwnd, msg->message, msg->wParam, msg->lParam) : 0;
}

LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SYSKEYDOWN:
      if (wParam == VK_F4 && (lParam & KF_ALTDOWN_BIT)) SendMessageA(hwnd, WM_CLOSE, 0, 0);
      return 0;
    default:
      return 0;
  }
}

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD thread = GetCurrentThreadId();
  if (hwnd) {
    bool exists;
    thread = OwnerThread(hwnd, &exists);
    if (!exists) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
  }
  PostToThread(thread, MSG{hwnd, message, wParam, lParam, timeGetTime(), CursorPosition()});
  return TRUE;
}

BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  if (threadId == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  PostToThread(threadId, MSG{nullptr, message, wParam, lParam, timeGetTime(), {0, 0}});
  return TRUE;
}

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  bool exists;
  DWORD owner = OwnerThread(hwnd, &exists);
  if (!exists) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (owner == GetCurrentThreadId()) {
    WNDPROC proc = ProcOf(hwnd);
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
  }
  auto s = std::make_shared<SentMessage>(SentMessage{hwnd, message, wParam, lParam});
  std::unique_lock<std::mutex> lock(Q().lock);
  Q().byThread[owner].sent.push_back(s);
  Q().changed.notify_all();
  lock.unlock();
  WakeThread(owner);
  lock.lock();
  // While waiting, messages sent to this thread still run, so two threads
  // sending to each other do not lock up.
  ThreadQueue& own = Q().byThread[GetCurrentThreadId()];
  while (!s->done) {
    Q().changed.wait(lock, [&] { return s->done || !own.sent.empty(); });
    lock.unlock();
    RunSentMessages();
    lock.lock();
  }
  return s->result;
}

void PostQuitMessage(int exitCode) {
  {
    std::lock_guard<std::mutex> g(Q().lock);
    ThreadQueue& q = Q().byThread[GetCurrentThreadId()];
    q.quit = true;
    q.quitCode = exitCode;
  }
  Q().changed.notify_all();
}

DWORD GetMessageTime() { return t_lastMessageTime; }
