/*
 * Emulates Win32 top-level windows on SDL windows. Class records and window records live in one
 * table reached through T(), and the recursive WindowLock guards all of it. Handles are integer
 * keys that count up by 2 from 0x20000, and a fixed desktop handle stands for display 0. Windows
 * are made only on the thread that first brought up SDL video, and showing, placing, renaming,
 * restyling and destroying go through OwnWindow, which accepts only that thread's windows.
 * Messages such as WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW and WM_DESTROY are sent with the
 * lock not held, after the record has been updated.
 */
#include "platform/win32/Window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <unordered_map>
#include <vector>

#include "platform/win32/Input.h"
#include "platform/win32/OsError.h"
#include "platform/win32/SdlWindow.h"
#include "platform/win32/Thread.h"
#include "platform/win32/WindowTable.h"

namespace win32_internal {

namespace {
// A registered class: a copy of the caller's WNDCLASSA with its string pointers cleared, plus the
// name kept as an owned string.
struct ClassRecord {
  WNDCLASSA wc;
  std::string name;
};

// All window state of the process: classes keyed by exact name bytes, windows keyed by the
// handle's integer value.
struct Tables {
  std::map<std::string, ClassRecord> classes;
  std::unordered_map<std::uintptr_t, WindowRecord> windows;
  // Handles start here and step by 2 and are never reused, so they are never null, never equal
  // kDesktop, and sort in creation order.
  std::uintptr_t nextHandle = 0x20000;
  // Id of the thread that first brought up SDL video, or 0 until then; every window record takes
  // this as its thread.
  DWORD uiThread = 0;
  bool videoReady = false;
};

// Allocated once and never freed, so the table stays usable even from code that runs during static
// destruction.
Tables& T() {
  static auto* t = new Tables;
  return *t;
}

// The desktop window is not in the table; it stands for the first display.
HWND const kDesktop = reinterpret_cast<HWND>(std::uintptr_t{0x10010});

std::uintptr_t Key(HWND h) { return reinterpret_cast<std::uintptr_t>(h); }
}  // namespace

// Recursive, so a function holding it can call others here that take it again, as FindWindowA does
// through TopLevelWindows.
std::recursive_mutex& WindowLock() {
  static auto* lock = new std::recursive_mutex;
  return *lock;
}

// Callers hold WindowLock; the pointer stays valid until that record is erased.
WindowRecord* FindWindow(HWND hwnd) {
  auto it = T().windows.find(Key(hwnd));
  return it == T().windows.end() ? nullptr : &it->second;
}

// Linear search over every window; null when no record carries that SDL id.
WindowRecord* FindWindowBySdlId(Uint32 sdlId) {
  for (auto& [key, rec] : T().windows)
    if (rec.sdlId == sdlId) return &rec;
  return nullptr;
}

// Leaves out owned windows. Keys are copied under the lock and sorted afterwards, so the result is
// in creation order.
std::vector<HWND> TopLevelWindows() {
  std::vector<std::uintptr_t> keys;
  {
    std::lock_guard<std::recursive_mutex> g(WindowLock());
    for (auto& [key, rec] : T().windows)
      if (!rec.owner) keys.push_back(key);
  }
  std::sort(keys.begin(), keys.end());
  std::vector<HWND> out;
  for (auto k : keys) out.push_back(reinterpret_cast<HWND>(k));
  return out;
}

DWORD UiThreadId() {
  std::lock_guard<std::recursive_mutex> g(WindowLock());
  return T().uiThread;
}

namespace {

// The record of a window of the calling thread, with the lock held by the
// caller; sets the last error and returns null otherwise.
WindowRecord* OwnWindow(HWND hwnd) {
  WindowRecord* r = FindWindow(hwnd);
  if (!r) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // Every record's threadId is the UI thread, so in effect this limits these calls to that thread.
  if (r->threadId != GetCurrentThreadId()) {
    SetLastError(ERROR_WRONG_THREAD);
    return nullptr;
  }
  return r;
}

// Only a non-popup window with all bits of WS_CAPTION gets a border, and only WS_THICKFRAME makes
// it resizable; this matches the flags chosen in CreateWindowExA.
void ApplyFrame(WindowRecord& r) {
  if (!r.sdl) return;
  const bool popup = (r.style & WS_POPUP) != 0;
  const bool caption = (r.style & WS_CAPTION) == WS_CAPTION;
  SDL_SetWindowBordered(r.sdl, (!popup && caption) ? SDL_TRUE : SDL_FALSE);
  SDL_SetWindowResizable(r.sdl, (r.style & WS_THICKFRAME) ? SDL_TRUE : SDL_FALSE);
}

// Reads the window's size, position and state from SDL and sends WM_SIZE
// and WM_MOVE for what changed since they were last reported.
void ReportGeometry(HWND hwnd, WPARAM wantedState) {
  LONG w = 0, h = 0, x = 0, y = 0;
  WPARAM oldState;
  bool sizeChanged, moved;
  {
    std::lock_guard<std::recursive_mutex> g(WindowLock());
    WindowRecord* r = FindWindow(hwnd);
    if (!r || !r->sdl) return;
    int iw, ih, ix, iy;
    SDL_GetWindowSize(r->sdl, &iw, &ih);
    SDL_GetWindowPosition(r->sdl, &ix, &iy);
    w = iw;
    h = ih;
    x = ix;
    y = iy;
    TranslatedWindow& geo = r->geometry;
    oldState = geo.sizeState;
    // A change of state alone counts as a size change, so going from maximized to restored at the
    // same size still sends WM_SIZE.
    sizeChanged = oldState != wantedState || geo.width != w || geo.height != h;
    moved = geo.x != x || geo.y != y;
    geo.width = w;
    geo.height = h;
    geo.x = x;
    geo.y = y;
    // The record is updated before any message, so a nested report from the procedure finds
    // nothing new and sends nothing twice.
    geo.sizeState = wantedState;
  }
  if (sizeChanged) {
    // A minimized window reports 0 in WM_SIZE; otherwise the width is the low word and the height
    // the high word, so 800x600 gives 800 and 600.
    LPARAM lp = wantedState == SIZE_MINIMIZED ? 0 : MAKELPARAM(static_cast<WORD>(w), static_cast<WORD>(h));
    SendMessageA(hwnd, WM_SIZE, wantedState, lp);
  }
  // Coordinates are cut to 16 bits, so an x of -8 travels as 0xFFF8.
  if (moved) SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
}

}  // namespace
}  // namespace win32_internal

using namespace win32_internal;

// Holds only for the x11 and offscreen drivers; before video is up, SDL reports no driver and this
// is false.
bool WindowPixelsAreNative() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "offscreen") == 0);
}

// Does its work once; the first success records the calling thread as the UI thread. The hints are
// set before the subsystem starts so that they apply to it.
bool EnsureSdlVideo() {
  std::lock_guard<std::recursive_mutex> g(WindowLock());
  Tables& t = T();
  if (t.videoReady) return true;
  // Closing the last window must reach the program as WM_CLOSE, not end
  // the event loop behind its back; a click that activates a window is
  // also a click, as on Windows.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // On failure videoReady stays false and no thread is recorded, so a later call tries again.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  // Under X (and headless) a window's own pixels are the server's shared
  // image, not a texture SDL draws through a renderer and a second OpenGL
  // context of its own on the window. Other drivers (Wayland) have only
  // the latter, and keep it.
  if (WindowPixelsAreNative()) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // SDL unloads the GL library with the last OpenGL window; holding one
  // load of our own keeps it (and the device's state in it) for the whole
  // run. Without OpenGL this fails and windows are made without it.
  if (SDL_GL_LoadLibrary(nullptr) != 0) SDL_ClearError();
  t.videoReady = true;
  t.uiThread = GetCurrentThreadId();
  return true;
}

SDL_Window* GetSdlWindow(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> g(WindowLock());
  WindowRecord* r = FindWindow(hwnd);
  return r ? r->sdl : nullptr;
}

HWND GetHwndFromSdlWindowId(Uint32 windowId) {
  std::lock_guard<std::recursive_mutex> g(WindowLock());
  WindowRecord* r = FindWindowBySdlId(windowId);
  return r ? r->geometry.hwnd : nullptr;
}

// Class names match by exact bytes. A second class with the same name is refused and leaves the
// first one unchanged.
ATOM RegisterClassA(const WNDCLASSA* wc) {
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard<std::recursive_mutex> g(WindowLock());
  Tables& t = T();
  std::string name = wc->lpszClassName;
  if (t.classes.count(name)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  ClassRecord rec{*wc, name};
  rec.wc.lpszClassName = nullptr;  // the caller's text need not outlive the call
  rec.wc.lpszMenuName = nullptr;
  t.classes.emplace(name, rec);
  // The atom is 0xC000 plus the class count kept to 14 bits; with 3 classes registered, it is
  // 0xC003.
  return static_cast<ATOM>(0xC000 + (t.classes.size() & 0x3FFF));
}

BOOL UnregisterClassA(const char* className, HINSTANCE) {
  if (!className) return FALSE;
  std::lock_guard<std::recursive_mutex> g(WindowLock());
  Tables& t = T();
  // Refuses while any window of the class still exists, and checks this before erasing, so the
  // class stays registered.
  for (auto& [key, rec] : t.windows) {
    if (rec.className == className) {
      SetLastError(ERROR_INVALID_PARAMETER);  // windows of the class still exist
      return FALSE;
    }
  }
  if (t.classes.erase(className) == 0) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return FALSE;
  }
  return TRUE;
}

HWND CreateWindowExA(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
  // Only top-level and owned windows are made; a WS_CHILD style is rejected outright.
  if (!className || (style & WS_CHILD)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HWND hwnd;
  WNDPROC proc;
  {
    std::lock_guard<std::recursive_mutex> g(WindowLock());
    Tables& t = T();
    auto cls = t.classes.find(className);
    if (cls == t.classes.end()) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    // The first window brings up SDL video, and this thread becomes the UI thread if no earlier
    // call did.
    if (!EnsureSdlVideo()) {
      std::fprintf(stderr, "orvalen: no desktop to open a window on: %s\n", SDL_GetError());
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    if (t.uiThread != GetCurrentThreadId()) {
      SetLastError(ERROR_WRONG_THREAD);
      return nullptr;
    }
    // parent becomes the owner; it must have a record, so kDesktop is refused here.
    if (parent && !FindWindow(parent)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    // Created hidden; WS_VISIBLE, WS_MAXIMIZE and WS_MINIMIZE take effect later, through
    // ShowWindow, once WM_CREATE has succeeded.
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
    if ((style & WS_POPUP) || (style & WS_CAPTION) != WS_CAPTION) flags |= SDL_WINDOW_BORDERLESS;
    if (exStyle & WS_EX_TOPMOST) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    if (exStyle & WS_EX_TOOLWINDOW) flags |= SDL_WINDOW_SKIP_TASKBAR;
    // CW_USEDEFAULT in x defaults both coordinates, and in width both sizes (800x600); other sizes
    // are raised to at least 1. For example, x = CW_USEDEFAULT with y = 50 still lets SDL place
    // the window.
    int sx = x == CW_USEDEFAULT ? int(SDL_WINDOWPOS_UNDEFINED) : x;
    int sy = (x == CW_USEDEFAULT || y == CW_USEDEFAULT) ? int(SDL_WINDOWPOS_UNDEFINED) : y;
    int sw = width == CW_USEDEFAULT ? 800 : (width < 1 ? 1 : width);
    int sh = (width == CW_USEDEFAULT || height == CW_USEDEFAULT) ? 600 : (height < 1 ? 1 : height);
    const char* title = windowName ? windowName : "";
    // The OpenGL device draws into our windows; a desktop without OpenGL
    // still gets a window so that the program can tell the user. A window
    // with OpenGL shows nothing put into its plain pixel surface.
    const Uint32 gl = (exStyle & WS_EX_LAYERED) ? 0 : SDL_WINDOW_OPENGL;
    SDL_Window* sdl = SDL_CreateWindow(title, sx, sy, sw, sh, flags | gl);
    if (!sdl) sdl = SDL_CreateWindow(title, sx, sy, sw, sh, flags);
    if (!sdl) {
      std::fprintf(stderr, "orvalen: cannot create a window: %s\n", SDL_GetError());
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    // The class icon handle is passed to SDL as a surface pointer.
    if (HICON icon = cls->second.wc.hIcon) SDL_SetWindowIcon(sdl, reinterpret_cast<SDL_Surface*>(icon));
    hwnd = reinterpret_cast<HWND>(t.nextHandle);
    t.nextHandle += 2;
    WindowRecord rec;
    rec.geometry.hwnd = hwnd;
    rec.geometry.classStyle = cls->second.wc.style;
    rec.geometry.enabled = (style & WS_DISABLED) == 0;
    rec.geometry.sizeState = SIZE_RESTORED;
    rec.className = className;
    rec.title = windowName ? windowName : "";
    rec.proc = proc = cls->second.wc.lpfnWndProc;
    rec.instance = instance;
    rec.cursor = cls->second.wc.hCursor;
    rec.icon = cls->second.wc.hIcon;
    // The state bits are kept out of the stored style; visible and sizeState hold them, and
    // GetWindowLongPtrA adds them back.
    rec.style = style & ~(WS_VISIBLE | WS_MAXIMIZE | WS_MINIMIZE);
    rec.exStyle = exStyle;
    rec.owner = parent;
    rec.threadId = t.uiThread;
    rec.sdl = sdl;
    rec.sdlId = SDL_GetWindowID(sdl);
    // The stored geometry starts from where SDL actually put the window, which can differ from the
    // request, for example with CW_USEDEFAULT.
    int iw, ih, ix, iy;
    SDL_GetWindowSize(sdl, &iw, &ih);
    SDL_GetWindowPosition(sdl, &ix, &iy);
    rec.geometry.width = iw;
    rec.geometry.height = ih;
    rec.geometry.x = ix;
    rec.geometry.y = iy;
    t.windows.emplace(Key(hwnd), rec);
  }
  // The procedure gets the arguments as passed, CW_USEDEFAULT included, not the values used for
  // SDL.
  CREATESTRUCTA cs{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style), windowName,
                   className, exStyle};
  // The procedure runs after the record exists and after the lock is released; a result of -1
  // destroys the window and creation fails.
  if (proc(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    SetLastError(ERROR_CANCELLED);
    return nullptr;
  }
  // The first WM_SIZE and WM_MOVE are sent unconditionally; later ones come from ReportGeometry
  // only when something changed.
  RECT rc{};
  GetClientRect(hwnd, &rc);
  SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(static_cast<WORD>(rc.right), static_cast<WORD>(rc.bottom)));
  RECT wr{};
  GetWindowRect(hwnd, &wr);
  SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(wr.left), static_cast<WORD>(wr.top)));
  if (style & WS_MAXIMIZE) {
    ShowWindow(hwnd, SW_MAXIMIZE);
  } else if (style & WS_MINIMIZE) {
    ShowWindow(hwnd, SW_MINIMIZE);
  } else if (style & WS_VISIBLE) {
    ShowWindow(hwnd, SW_SHOW);
  }
  // The procedure may have destroyed the window while handling these messages, so the handle is
  // checked again.
  return IsWindow(hwnd) ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND hwnd) {
  // Owned windows are collected under the lock and destroyed first, without it; the recursive call
  // clears their own owned windows in turn.
  std::vector<HWND> owned;
  {
    std::lock_guard<std::recursive_mutex> g(WindowLock());
    if (!OwnWindow(hwnd)) return FALSE;
    for (auto& [key, rec] : T().windows)
      if (rec.owner == hwnd) owned.push_back(rec.geometry.hwnd);
  }
  for (HWND o : owned) DestroyWindow(o);
  // WM_DESTROY and then WM_NCDESTROY are sent while the record still exists, so the procedure can
  // still query the window.
  SendMessageA(hwnd, WM_DESTROY, 0, 0);
  SendMessageA(hwnd, WM_NCDESTROY, 0, 0);
  SDL_Window* sdl = nullptr;
  {
    std::lock_guard<std::recursive_mutex> g(WindowLock());
    WindowRecord* r = FindWindow(hwnd);
    if (!r) return TRUE;  // the procedure destroyed it already
    sdl = r->sdl;
    // The record goes before the SDL window, so events from the dying SDL window no longer map to
    // a handle.
    T().windows.erase(Key(hwnd));
  }
  ForgetWindowInput(hwnd);
  if (GetCapture() == hwnd) ReleaseCapture();
  if (sdl) SDL_DestroyWindow(sdl);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> g(WindowLock());
  // kDesktop counts as a window even though it has no record.
  return (hwnd == kDesktop || FindWindow(hwnd)) ? TRUE : FALSE;
}

BOOL ShowWindow(HWND hwnd, int command) {
  SDL_Window* sdl;
  bool wasVisible;
  WPARAM state;
  {
    std::lock_guard<std::recursive_mutex> g(WindowLock());
    WindowRecord* r = OwnWindow(hwnd);
    if (!r) return FALSE;
    sdl = r->sdl;
    wasVisible = r->visible;
    state = r->geometry.sizeState;
    // visible changes before WM_SHOWWINDOW is sent, so the procedure already sees the new
    // visibility.
    r->visible = command != SW_HIDE;
  }
  if (command == SW_HIDE) {
    if (wasVisible) {
      SDL_HideWindow(sdl);
      SendMessageA(hwnd, WM_SHOWWINDOW, FALSE, 0);
    }
    // For every command, the result tells whether the window was visible beforehand.
    return wasVisible ? TRUE : FALSE;
  }
  // WM_SHOWWINDOW is sent only when a hidden window becomes shown.
  if (!wasVisible) SendMessageA(hwnd, WM_SHOWWINDOW, TRUE, 0);
  switch (command) {
    case SW_MAXIMIZE:
      SDL_ShowWindow(sdl);
      SDL_MaximizeWindow(sdl);
      state = SIZE_MAXIMIZED;
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
      SDL_ShowWindow(sdl);
      SDL_MinimizeWindow(sdl);
      state = SIZE_MINIMIZED;
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
      SDL_ShowWindow(sdl);
      // SDL_RestoreWindow is called only when the window is leaving a maximized or minimized
      // state.
      if (state != SIZE_RESTORED) SDL_RestoreWindow(sdl);
      state = SIZE_RESTORED;
      break;
    default:  // SW_SHOW, SW_SHOWNA, SW_SHOWNOACTIVATE: as it was
      SDL_ShowWindow(sdl);
      break;
  }
  // Only these commands raise the window, and only when it was hidden; SW_SHOWNA and the
  // minimizing commands leave stacking alone.
  if (command == SW_SHOW || command == SW_SHOWNORMAL || command == SW_MAXIMIZE || command == SW_RESTORE) {
    if (!wasVisible) SDL_RaiseWindow(sdl);
  }
  // For example, SW_MAXIMIZE on a restored window always sends WM_SIZE with SIZE_MAXIMIZED,
  // because the state changed.
  ReportGeometry(hwnd, state);
  return wasVisible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> g(WindowLock());
  WindowRecord* r = FindWindow(hwnd);
  return (r && r->visible) ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> g(WindowLock());
  WindowRecord* r = FindWindow(hwnd);
  return (r && r->geometry.sizeState == SIZE_MINIMIZED) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> g(WindowLock());
  WindowRecord* r = FindWindow(hwnd);
  return (r && r->geometry.sizeState == SIZE_MAXIMIZED) ? TRUE : FALSE;
}

// Nothing is painted here; both only check the handle, and InvalidateRect also accepts null.
BOOL UpdateWindow(HWND hwnd) { return IsWindow(hwnd); }
BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL) { return hwnd == nullptr || IsWindow(hwnd); }

// Needs no owning thread. It returns TRUE when the window was disabled before, and sends WM_ENABLE
// only when the state really flips: wasDisabled equal to enable means disabled to enabled or
// enabled to disabled.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  bool wasDisabled;
  {
    std::lock_guard<std::recursive_mutex> g(WindowLock());
    WindowRecord* r = FindWindow(hwnd);
    if (!r) return FALSE;
    wasDisabled = !r->geometry.enabled;
    r->geometry.enabled = enable != FALSE;
    // The style bit follows the flag, so GWL_STYLE shows WS_DISABLED consistently.
    if (enable) r->style &= ~WS_DISABLED;
    else r->style |= WS_DISABLED;
  }
  if (wasDisabled == (enable != FALSE)) SendMessageA(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> g(WindowLock());
  WindowRecord* r = FindWindow(hwnd);
  return (r && r->geometry.enabled) ? TRUE : FALSE;
}

BOOL SetWindowTextA(HWND hwnd, const char* text) {
  std::lock_guard<std::recursive_mutex> g(WindowLock());
  WindowRecord* r = OwnWindow(hwnd);
  if (!r) return FALSE;
  // A null text gives an empty title.
  SDL_SetWindowTitle(r->sdl, text ? text : "");
  r->title = text ? text : "";
  return TRUE;
}

HWND FindWindowA(const char* className, const char* windowName) {
  std::lock_guard<std::recursive_mutex> g(WindowLock());
  // Searches top-level windows in creation order; a null class or name matches anything.
  for (HWND hwnd : TopLevelWindows()) {
    const WindowRecord* r = FindWindow(hwnd);
    if (r && (!className || r->className == className) && (!windowName || r->title == windowName)) return hwnd;
  }
  return nullptr;
}

namespace {
// Gives the bounds of display 0. It may bring up SDL video, which makes the calling thread the UI
// thread if none was recorded yet.
bool DesktopRect(RECT* rect) {
  SDL_Rect b{0, 0, 0, 0};
  if (!EnsureSdlVideo() || SDL_GetDisplayBounds(0, &b) != 0) return false;
  *rect = RECT{b.x, b.y, b.x + b.w, b.y + b.h};
  return true;
}
}  // namespace

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  if (!rect) return FALSE;
  if (hwnd == kDesktop) {
    RECT d;
    if (!DesktopRect(&d)) return FALSE;
    *rect = RECT{0, 0, d.right - d.left, d.bottom - d.top};
    return TRUE;
  }
  std::lock_guard<std::recursive_mutex> g(WindowLock());
  WindowRecord* r = FindWindow(hwnd);
  if (!r) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  int w, h;
  // The client size is SDL's window size, which is the same size GetWindowRect uses; no frame is
  // subtracted.
  SDL_GetWindowSize(r->sdl, &w, &h);
  *rect = RECT{0, 0, w, h};
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  if (!rect) return FALSE;
  if (hwnd == kDesktop) return DesktopRect(rect) ? TRUE : FALSE;
  std::lock_guard<std::recursive_mutex> g(WindowLock());
  WindowRecord* r = FindWindow(hwnd);
  if (!r) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  int w, h, x, y;
  SDL_GetWindowSize(r->sdl, &w, &h);
  SDL_GetWindowPosition(r->sdl, &x, &y);
  *rect = RECT{x, y, x + w, y + h};
  return TRUE;
}

// Window and client sizes are the same here, so the rect comes back unchanged.
BOOL AdjustWindowRect(RECT* rect, DWORD, BOOL) { return rect ? TRUE : FALSE; }
BOOL AdjustWindowRectEx(RECT* rect, DWORD, BOOL, DWORD) { return rect ? TRUE : FALSE; }

// The window's position is the client origin; a window at (100, 50) turns client point (10, 10)
// into (110, 60).
BOOL ClientToScreen(HWND hwnd, POINT* point) {
  RECT r;
  if (!point || !GetWindowRect(hwnd, &r)) return FALSE;
  point->x += r.left;
  point->y += r.top;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
  RECT r;
  if (!point || !GetWindowRect(hwnd, &r)) return FALSE;
  point->x -= r.left;
  point->y -= r.top;
  return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  SDL_Window* sdl;
  WPARAM state;
  {
    std::lock_guard<std::recursive_mutex> g(WindowLock());
    WindowRecord* r = OwnWindow(hwnd);
    if (!r) return FALSE;
    sdl = r->sdl;
    state = r->geometry.sizeState;
    // Only HWND_TOPMOST and HWND_NOTOPMOST change anything; any other insertAfter leaves stacking
    // as it is.
    if (!(flags & SWP_NOZORDER)) {
      if (insertAfter == HWND_TOPMOST) {
        r->exStyle |= WS_EX_TOPMOST;
        SDL_SetWindowAlwaysOnTop(sdl, SDL_TRUE);
      } else if (insertAfter == HWND_NOTOPMOST) {
        r->exStyle &= ~WS_EX_TOPMOST;
        SDL_SetWindowAlwaysOnTop(sdl, SDL_FALSE);
      }
    }
    // Reapplies the border and resizing from the stored style, as set earlier through GWL_STYLE.
    if (flags & SWP_FRAMECHANGED) ApplyFrame(*r);
  }
  if (!(flags & SWP_NOSIZE) || !(flags & SWP_NOMOVE)) {
    // Placing a maximized window explicitly restores it, as on Windows.
    if (state == SIZE_MAXIMIZED) {
      SDL_RestoreWindow(sdl);
      state = SIZE_RESTORED;
    }
  }
  // Sizes are raised to at least 1.
  if (!(flags & SWP_NOSIZE)) SDL_SetWindowSize(sdl, cx < 1 ? 1 : cx, cy < 1 ? 1 : cy);
  if (!(flags & SWP_NOMOVE)) SDL_SetWindowPosition(sdl, x, y);
  // Showing and hiding go through ShowWindow with the lock released, which sends WM_SHOWWINDOW and
  // reports geometry there.
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  if (!(flags & SWP_NOACTIVATE) && !(flags & SWP_HIDEWINDOW) && IsWindowVisible(hwnd)) SDL_RaiseWindow(sdl);
  // After a maximized window is placed, state is SIZE_RESTORED, so WM_SIZE reports the restore.
  ReportGeometry(hwnd, state);
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
  // The repaint flag is ignored; moving never changes stacking or activation.
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
  std::lock_guard<std::recursive_mutex> g(WindowLock());
  WindowRecord* r = FindWindow(hwnd);
  if (!r) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // Reading needs no owning thread.
  switch (index) {
    case GWL_STYLE: {
      // Rebuilds the state bits; a visible, maximized window stored as WS_CAPTION reads as
      // WS_CAPTION | WS_VISIBLE | WS_MAXIMIZE.
      DWORD s = r->style;
      if (r->visible) s |= WS_VISIBLE;
      if (r->geometry.sizeState == SIZE_MAXIMIZED) s |= WS_MAXIMIZE;
      if (r->geometry.sizeState == SIZE_MINIMIZED) s |= WS_MINIMIZE;
      return static_cast<LONG>(s);
    }
    case GWL_EXSTYLE: return static_cast<LONG>(r->exStyle);
    case GWLP_USERDATA: return r->userData;
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(r->proc);
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
  }
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  std::lock_guard<std::recursive_mutex> g(WindowLock());
  WindowRecord* r = OwnWindow(hwnd);
  if (!r) return 0;
  // The previous value is read before the change; the recursive lock allows the nested lock here,
  // and an unknown index already sets the error.
  LONG_PTR previous = GetWindowLongPtrA(hwnd, index);
  switch (index) {
    case GWL_STYLE:
      // State bits in the new value are dropped, so setting WS_VISIBLE here does not show the
      // window.
      r->style = static_cast<DWORD>(value) & ~(WS_VISIBLE | WS_MAXIMIZE | WS_MINIMIZE);
      r->geometry.enabled = (r->style & WS_DISABLED) == 0;
      // The frame follows the new style at once, without needing SWP_FRAMECHANGED.
      ApplyFrame(*r);
      break;
    // The extended style is only stored; SDL's topmost or taskbar settings stay as they were.
    case GWL_EXSTYLE: r->exStyle = static_cast<DWORD>(value); break;
    case GWLP_USERDATA: r->userData = value; break;
    case GWLP_WNDPROC:
      // A null procedure is ignored, yet the old one is still returned.
      if (value) r->proc = reinterpret_cast<WNDPROC>(value);
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
  }
  return previous;
}

LONG GetWindowLongA(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtrA(hwnd, index)); }
LONG SetWindowLongA(HWND hwnd, int index, LONG value) {
  LONG_PTR v = value;
  // Styles pass through DWORD, so a LONG with its top bit set is zero-extended rather than
  // sign-extended; user data keeps its sign.
  if (index == GWL_STYLE || index == GWL_EXSTYLE) v = static_cast<LONG_PTR>(static_cast<DWORD>(value));
  return static_cast<LONG>(SetWindowLongPtrA(hwnd, index, v));
}

HWND GetDesktopWindow() { return kDesktop; }

HWND GetActiveWindow() {
  // SDL_WasInit is checked first so that asking never brings up video; the window with keyboard
  // focus stands for active, foreground and focus alike.
  SDL_Window* focus = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetKeyboardFocus() : nullptr;
  return focus ? GetHwndFromSdlWindowId(SDL_GetWindowID(focus)) : nullptr;
}
HWND GetForegroundWindow() { return GetActiveWindow(); }
HWND GetFocus() { return GetActiveWindow(); }

BOOL SetForegroundWindow(HWND hwnd) {
  SDL_Window* sdl = GetSdlWindow(hwnd);
  if (!sdl) return FALSE;
  // Only raises the window; there is no other notion of foreground here.
  SDL_RaiseWindow(sdl);
  return TRUE;
}

HWND SetFocus(HWND hwnd) {
  // The previous focus is read before the raise changes it.
  HWND previous = GetFocus();
  if (hwnd) SetForegroundWindow(hwnd);
  return previous;
}

HWND GetParent(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> g(WindowLock());
  WindowRecord* r = FindWindow(hwnd);
  // Returns the owner given at creation.
  return r ? r->owner : nullptr;
}

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
      RECT d;
      if (!DesktopRect(&d)) return 0;
      // Both sizes are those of display 0; an unknown index or a failure gives 0.
      return index == SM_CXSCREEN ? d.right - d.left : d.bottom - d.top;
    }
    case SM_CMONITORS:
      return EnsureSdlVideo() ? SDL_GetNumVideoDisplays() : 0;
    default:
      return 0;
  }
}
