#include <algorithm>
#include <chrono>
#include <condition_variable>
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
  return true;
}

void ForgetWindowInput(HWND hwnd) { Translator().Forget(hwnd); }

void PumpDesktopEvents() {
  std::vector<TranslatedMessage> out;
  SDL_Event e;
  const DWORD now = timeGetTime();
  while (SDL_PollEvent(&e)) {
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
      // Desktop input arrives through SDL; posts from other threads are
      // seen at the next turn.
      SDL_WaitEventTimeout(nullptr, 10);
    } else {
      std::unique_lock<std::mutex> lock(Q().lock);
      ThreadQueue& q = Q().byThread[self];
      Q().changed.wait_for(lock, std::chrono::milliseconds(50),
                           [&] { return !q.posted.empty() || !q.sent.empty() || q.quit; });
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
  auto pending = [&] {
    ThreadQueue& q = Q().byThread[self];
    return !q.posted.empty() || !q.sent.empty() || q.quit;
  };
  for (;;) {
    std::unique_lock<std::mutex> lock(Q().lock);
    if (pending()) return WAIT_OBJECT_0;
    const auto waited = std::chrono::steady_clock::now() - start;
    if (ms != INFINITE && waited >= std::chrono::milliseconds(ms)) return WAIT_TIMEOUT;
    const long left = ms == INFINITE ? 10 : static_cast<long>(ms - std::chrono::duration_cast<std::chrono::milliseconds>(waited).count());
    // Desktop input arrives through SDL, posts from other threads through
    // the queue: the UI thread waits on SDL in short slices and looks at
    // the queue between them.
    const int slice = static_cast<int>(std::max(1L, std::min(left, 10L)));
    if (ui) {
      lock.unlock();
      if (SDL_WaitEventTimeout(nullptr, slice)) return WAIT_OBJECT_0;
    } else {
      ThreadQueue& q = Q().byThread[self];
      Q().changed.wait_for(lock, std::chrono::milliseconds(slice),
                           [&] { return !q.posted.empty() || !q.sent.empty() || q.quit; });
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
  // While waiting, messages sent to this thread still run, so two threads
  // sending to each other do not lock up.
  while (!s->done) {
    Q().changed.wait_for(lock, std::chrono::milliseconds(20));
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
