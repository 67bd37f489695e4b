#include "platform/win32/WindowPixels.h"

#include <cstring>

#include "platform/win32/SdlWindow.h"

namespace {

// Pixels put into a window before the display has mapped it are lost, and
// a window that shows a fixed picture is not painted again. Waits (a
// bounded time) until the display reports the window exposed; the event
// stays queued for the message pump.
void WaitUntilExposed(SDL_Window* window) {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && std::strcmp(driver, "offscreen") == 0) return;  // nothing is ever mapped
  const Uint32 id = SDL_GetWindowID(window);
  for (int attempt = 0; attempt < 100; ++attempt) {
    SDL_PumpEvents();
    SDL_Event events[64];
    const int n = SDL_PeepEvents(events, 64, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
    for (int i = 0; i < n; ++i)
      if (events[i].window.windowID == id && events[i].window.event == SDL_WINDOWEVENT_EXPOSED) return;
    SDL_Delay(10);
  }
}

}  // namespace

BOOL PaintWindowPixels(HWND hwnd, const void* pixels, int width, int height, int pitch) {
  SDL_Window* window = GetSdlWindow(hwnd);
  if (!window || !pixels || width <= 0 || height <= 0) return FALSE;
  WaitUntilExposed(window);
  SDL_Surface* target = SDL_GetWindowSurface(window);
  if (!target) return FALSE;
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<void*>(pixels), width, height, 32, pitch,
                                                            SDL_PIXELFORMAT_XRGB8888);
  if (!source) return FALSE;
  const bool ok = SDL_BlitSurface(source, nullptr, target, nullptr) == 0 && SDL_UpdateWindowSurface(window) == 0;
  SDL_FreeSurface(source);
  return ok ? TRUE : FALSE;
}
