/*
 * Maps the desktop's displays, as SDL numbers them, onto monitor handles: display i gets handle i
 * + 1, so a null handle never names a display. MonitorFromPoint and MonitorFromWindow look for the
 * display that holds the point or window, and otherwise hand over to Fallback, which applies the
 * flags. GetMonitorInfoA turns a handle back into an index and reads SDL's bounds for it. Each
 * call asks SDL afresh for the display count, so which handles are valid follows the current
 * displays.
 */
#include "platform/win32/Monitor.h"

#include <cstdio>

#include "platform/win32/SdlWindow.h"

namespace {
// Zero when EnsureSdlVideo fails, which makes every lookup fall back and every handle invalid.
int DisplayCount() { return EnsureSdlVideo() ? SDL_GetNumVideoDisplays() : 0; }

HMONITOR FromIndex(int i) { return reinterpret_cast<HMONITOR>(static_cast<std::uintptr_t>(i + 1)); }

HMONITOR Fallback(DWORD flags, POINT p) {
  if (flags == MONITOR_DEFAULTTONULL || DisplayCount() < 1) return nullptr;
  if (flags == MONITOR_DEFAULTTOPRIMARY) return FromIndex(0);
  // Nearest: the display whose rectangle is closest to the point.
  int best = 0;
  long long bestDistance = -1;
  for (int i = 0; i < DisplayCount(); ++i) {
    SDL_Rect r;
    if (SDL_GetDisplayBounds(i, &r) != 0) continue;
    // Distance on each axis to the nearest pixel of the rectangle, zero when the point lies within
    // that axis' span; the last pixel is r.x + r.w - 1 because the right edge is exclusive. For
    // example, x = -100000 against a display starting at x 0 gives dx = 100000.
    long long dx = p.x < r.x ? r.x - p.x : (p.x >= r.x + r.w ? p.x - (r.x + r.w - 1) : 0);
    long long dy = p.y < r.y ? r.y - p.y : (p.y >= r.y + r.h ? p.y - (r.y + r.h - 1) : 0);
    long long d = dx * dx + dy * dy;
    // Squared distances compare like distances. The first readable display sets the bar and ties
    // keep the earlier index; if no bounds can be read at all, best stays 0.
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return FromIndex(best);
}
}  // namespace

HMONITOR MonitorFromPoint(POINT p, DWORD flags) {
  for (int i = 0; i < DisplayCount(); ++i) {
    SDL_Rect r;
    if (SDL_GetDisplayBounds(i, &r) == 0 && p.x >= r.x && p.x < r.x + r.w && p.y >= r.y && p.y < r.y + r.h)
      return FromIndex(i);
  }
  return Fallback(flags, p);
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
  SDL_Window* sdl = GetSdlWindow(hwnd);
  if (sdl) {
    int i = SDL_GetWindowDisplayIndex(sdl);
    if (i >= 0) return FromIndex(i);
  }
  // With no SDL window, or no display for it, the origin stands in as the point, so
  // DEFAULTTONEAREST gives the display nearest (0,0).
  return Fallback(flags, POINT{0, 0});
}

BOOL GetMonitorInfoA(HMONITOR monitor, MONITORINFO* info) {
  if (!info || (info->cbSize != sizeof(MONITORINFO) && info->cbSize != sizeof(MONITORINFOEXA))) return FALSE;
  const std::uintptr_t handle = reinterpret_cast<std::uintptr_t>(monitor);
  // Handles 1..count are valid; 0 and anything past the current display count are refused.
  if (handle == 0 || handle > static_cast<std::uintptr_t>(DisplayCount())) return FALSE;
  const int i = static_cast<int>(handle - 1);
  SDL_Rect b, u;
  if (SDL_GetDisplayBounds(i, &b) != 0) return FALSE;
  // Without usable bounds the work area is the whole display.
  if (SDL_GetDisplayUsableBounds(i, &u) != 0) u = b;
  info->rcMonitor = RECT{b.x, b.y, b.x + b.w, b.y + b.h};
  info->rcWork = RECT{u.x, u.y, u.x + u.w, u.y + u.h};
  info->dwFlags = i == 0 ? MONITORINFOF_PRIMARY : 0;
  if (info->cbSize == sizeof(MONITORINFOEXA))
    std::snprintf(static_cast<MONITORINFOEXA*>(info)->szDevice, CCHDEVICENAME, "\\\\.\\DISPLAY%d", i + 1);
  return TRUE;
}
