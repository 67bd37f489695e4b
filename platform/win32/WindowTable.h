// Internal to the platform layer: the records behind HWND values, the
// message queues of threads, and the desktop input pump.
#pragma once

#include <SDL.h>

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/SdlEventTranslator.h"
#include "platform/win32/Window.h"

namespace win32_internal {

struct WindowRecord {
  TranslatedWindow geometry;  // hwnd, class style, enabled flag, reported geometry
  std::string className;
  std::string title;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  HCURSOR cursor = nullptr;
  HICON icon = nullptr;  // the class's, shown by the desktop
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND owner = nullptr;
  DWORD threadId = 0;
  SDL_Window* sdl = nullptr;
  Uint32 sdlId = 0;
  LONG_PTR userData = 0;
  bool visible = false;
};

// Guards the window table and every record in it. Never held while a
// window procedure runs.
std::recursive_mutex& WindowLock();
// The record of hwnd, or null; call with WindowLock() held.
WindowRecord* FindWindow(HWND hwnd);
WindowRecord* FindWindowBySdlId(Uint32 sdlId);

// Windows without an owner, oldest first.
std::vector<HWND> TopLevelWindows();

// The thread that owns the desktop connection (0 before the first window).
DWORD UiThreadId();

// Queues msg for its window's thread (or threadId when hwnd is null) and
// wakes that thread if it sleeps waiting for its queue.
bool PostToThread(DWORD threadId, const MSG& msg);

// How often a thread's sleep waiting for its queue (GetMessageA,
// MsgWaitForMultipleObjects) has ended, all threads together: what a wait
// costs is counted here, not timed.
unsigned long QueueWaitTurns();

// Reads pending SDL events into window messages (user-interface thread).
void PumpDesktopEvents();
// The translator keeps per-window state that must go with the window.
void ForgetWindowInput(HWND hwnd);

// Marks the key-state table of the calling thread for a retrieved
// message (GetKeyState reflects retrieved input, as on Windows).
void NoteRetrievedInput(const MSG& msg);

// The current cursor position (screen) for MSG::pt.
POINT CursorPosition();

}  // namespace win32_internal
