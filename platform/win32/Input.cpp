/*
 * Emulates keyboard, mouse, capture and cursor calls on SDL. GetKeyState answers from the messages
 * the thread retrieved, as NoteRetrievedInput records them, while GetAsyncKeyState asks SDL for
 * the live state. Capture and the show count are process-wide. Cursors are created once and kept
 * in maps guarded by WindowLock. Calls that check VideoReady return 0, null or FALSE before SDL
 * video is initialised.
 */
#include "platform/win32/Input.h"

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/CursorFile.h"
#include "platform/win32/Resource.h"
#include "platform/win32/SdlEventTranslator.h"
#include "platform/win32/SdlWindow.h"
#include "platform/win32/WindowTable.h"

namespace {
// Key states as of the messages this thread retrieved: 0x80 down, 0x01
// toggled.
thread_local BYTE t_keys[256] = {};

HWND g_capture = nullptr;  // user-interface thread only
// The cursor is shown while this count is 0 or more.
int g_cursorCount = 0;
// System cursors keyed by the id given to LoadCursorA; created on first use and never freed.
std::map<std::uintptr_t, SDL_Cursor*>* g_cursors = nullptr;

void SetKey(UINT vk, bool down) {
  if (vk >= 256) return;
  if (down) {
    // Toggled flips only when a key that was up is pressed, so repeated key-down messages do not
    // flip it again. Example: a first press turns 0x00 into 0x81, and the release leaves 0x01.
    if (!(t_keys[vk] & 0x80)) t_keys[vk] ^= 0x01;
    t_keys[vk] |= 0x80;
  } else {
    t_keys[vk] &= static_cast<BYTE>(~0x80);
  }
}

bool VideoReady() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }
}  // namespace

namespace win32_internal {
void NoteRetrievedInput(const MSG& msg) {
  switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      SetKey(static_cast<UINT>(msg.wParam), true);
      return;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      SetKey(static_cast<UINT>(msg.wParam), false);
      return;
    default:
      break;
  }
  // Mouse messages carry the MK_ flags in wParam, so each message refreshes all three buttons. The
  // wheel message is left out.
  if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST && msg.message != WM_MOUSEWHEEL) {
    SetKey(VK_LBUTTON, (msg.wParam & MK_LBUTTON) != 0);
    SetKey(VK_RBUTTON, (msg.wParam & MK_RBUTTON) != 0);
    SetKey(VK_MBUTTON, (msg.wParam & MK_MBUTTON) != 0);
  }
}
}  // namespace win32_internal

SHORT GetKeyState(int virtualKey) {
  if (virtualKey < 0 || virtualKey >= 256) return 0;
  BYTE s = t_keys[virtualKey];
  // Example: a stored 0x81 gives 0x8001, which is negative while the key is down; the low bit
  // shows the toggle.
  return static_cast<SHORT>(((s & 0x80) ? 0x8000 : 0) | (s & 0x01));
}

SHORT GetAsyncKeyState(int vk) {
  if (!VideoReady()) return 0;
  bool down = false;
  // Buttons come from SDL's mouse state. Any other key is found by mapping each pressed scancode
  // through the event translator, stopping at the first match.
  if (vk == VK_LBUTTON || vk == VK_RBUTTON || vk == VK_MBUTTON || vk == VK_XBUTTON1 || vk == VK_XBUTTON2) {
    Uint32 b = SDL_GetMouseState(nullptr, nullptr);
    Uint32 mask = vk == VK_LBUTTON ? SDL_BUTTON_LMASK
                  : vk == VK_RBUTTON ? SDL_BUTTON_RMASK
                  : vk == VK_MBUTTON ? SDL_BUTTON_MMASK
                  : vk == VK_XBUTTON1 ? SDL_BUTTON_X1MASK
                                      : SDL_BUTTON_X2MASK;
    down = (b & mask) != 0;
  } else {
    int n = 0;
    const Uint8* keys = SDL_GetKeyboardState(&n);
    for (int sc = 0; sc < n && !down; ++sc) {
      if (!keys[sc]) continue;
      SDL_Keysym k{};
      k.scancode = static_cast<SDL_Scancode>(sc);
      k.sym = SDL_GetKeyFromScancode(k.scancode);
      down = win32_internal::SdlEventTranslator::MapKey(k).vk == static_cast<UINT>(vk);
    }
  }
  return static_cast<SHORT>(down ? 0x8000 : 0);
}

HWND SetCapture(HWND hwnd) {
  HWND previous = g_capture;
  // A window that does not exist leaves capture as it was, but the call still returns the previous
  // holder.
  if (!IsWindow(hwnd)) return previous;
  g_capture = hwnd;
  if (VideoReady()) SDL_CaptureMouse(SDL_TRUE);
  // The losing window learns the new holder through lParam; capturing the same window again sends
  // nothing.
  if (previous && previous != hwnd) SendMessageA(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return previous;
}

BOOL ReleaseCapture() {
  HWND previous = g_capture;
  g_capture = nullptr;
  if (VideoReady()) SDL_CaptureMouse(SDL_FALSE);
  // Release is announced with lParam 0, and only to a window that still exists.
  if (previous && IsWindow(previous)) SendMessageA(previous, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() { return g_capture; }

BOOL GetCursorPos(POINT* point) {
  if (!point) return FALSE;
  int x = 0, y = 0;
  // Without SDL video the position reads (0, 0), and the call still returns TRUE.
  if (VideoReady()) SDL_GetGlobalMouseState(&x, &y);
  *point = POINT{x, y};
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  if (!VideoReady()) return FALSE;
  return SDL_WarpMouseGlobal(x, y) == 0 ? TRUE : FALSE;
}

namespace {

std::map<std::string, SDL_Cursor*>* g_resourceCursors = nullptr;

// A cursor of the program's resources, made once per resource.
HCURSOR LoadResourceCursor(HINSTANCE instance, const char* name) {
  // Resource names match without regard to case.
  std::string key = IS_INTRESOURCE(name) ? std::to_string(reinterpret_cast<std::uintptr_t>(name)) : name;
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::lock_guard<std::recursive_mutex> g(win32_internal::WindowLock());
  if (!g_resourceCursors) g_resourceCursors = new std::map<std::string, SDL_Cursor*>;
  auto it = g_resourceCursors->find(key);
  if (it != g_resourceCursors->end()) return reinterpret_cast<HCURSOR>(it->second);
  win32_internal::CursorImage image;
  if (!win32_internal::ReadResourceCursor(instance, name, &image)) return nullptr;
  SDL_Cursor* cursor = nullptr;
  // Monochrome images use SDL's data and mask bitmaps; colour images use a 32-bit ARGB surface
  // with rows of width × 4 bytes.
  if (image.monochrome) {
    cursor = SDL_CreateCursor(image.data.data(), image.mask.data(), image.width, image.height, image.hotX, image.hotY);
  } else {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(image.argb.data(), image.width, image.height, 32,
                                                        image.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    cursor = SDL_CreateColorCursor(s, image.hotX, image.hotY);
    SDL_FreeSurface(s);
  }
  if (!cursor) return nullptr;
  g_resourceCursors->emplace(key, cursor);
  return reinterpret_cast<HCURSOR>(cursor);
}

}  // namespace

HCURSOR LoadCursorA(HINSTANCE instance, const char* name) {
  if (!EnsureSdlVideo()) return nullptr;
  // Any non-null instance loads from resources; only a null instance selects the system ids below.
  if (instance) return LoadResourceCursor(instance, name);
  std::uintptr_t id = reinterpret_cast<std::uintptr_t>(name);
  SDL_SystemCursor which;
  switch (id) {
    case 32512: which = SDL_SYSTEM_CURSOR_ARROW; break;
    case 32513: which = SDL_SYSTEM_CURSOR_IBEAM; break;
    case 32514: which = SDL_SYSTEM_CURSOR_WAIT; break;
    case 32515: which = SDL_SYSTEM_CURSOR_CROSSHAIR; break;
    case 32642: which = SDL_SYSTEM_CURSOR_SIZENWSE; break;
    case 32643: which = SDL_SYSTEM_CURSOR_SIZENESW; break;
    case 32644: which = SDL_SYSTEM_CURSOR_SIZEWE; break;
    case 32645: which = SDL_SYSTEM_CURSOR_SIZENS; break;
    case 32646: which = SDL_SYSTEM_CURSOR_SIZEALL; break;
    case 32648: which = SDL_SYSTEM_CURSOR_NO; break;
    case 32649: which = SDL_SYSTEM_CURSOR_HAND; break;
    // An unlisted id falls back to the resource lookup, still with a null instance.
    default: return LoadResourceCursor(instance, name);
  }
  std::lock_guard<std::recursive_mutex> g(win32_internal::WindowLock());
  if (!g_cursors) g_cursors = new std::map<std::uintptr_t, SDL_Cursor*>;
  auto it = g_cursors->find(id);
  if (it == g_cursors->end()) {
    SDL_Cursor* c = SDL_CreateSystemCursor(which);
    if (!c) return nullptr;
    it = g_cursors->emplace(id, c).first;
  }
  return reinterpret_cast<HCURSOR>(it->second);
}

HCURSOR SetCursor(HCURSOR cursor) {
  if (!VideoReady()) return nullptr;
  HCURSOR previous = reinterpret_cast<HCURSOR>(SDL_GetCursor());
  if (cursor) {
    SDL_SetCursor(reinterpret_cast<SDL_Cursor*>(cursor));
    // A non-null cursor is shown only while the ShowCursor count is 0 or more. A null cursor hides
    // without changing the count.
    if (g_cursorCount >= 0) SDL_ShowCursor(SDL_ENABLE);
  } else {
    SDL_ShowCursor(SDL_DISABLE);
  }
  return previous;
}

int ShowCursor(BOOL show) {
  // The count changes even before SDL video is ready. Example: from 0, ShowCursor(FALSE) gives -1
  // and hides the cursor; ShowCursor(TRUE) gives 0 and shows it again.
  g_cursorCount += show ? 1 : -1;
  if (VideoReady()) SDL_ShowCursor(g_cursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
  return g_cursorCount;
}
