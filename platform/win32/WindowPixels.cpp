#include "platform/win32/WindowPixels.h"

#include <cstring>

#include "platform/win32/SdlWindow.h"

BOOL PaintWindowPixels(HWND hwnd, const void* pixels, int width, int height, int pitch) {
  SDL_Window* window = GetSdlWindow(hwnd);
  if (!window || !pixels || width <= 0 || height <= 0) return FALSE;
  SDL_Surface* target = SDL_GetWindowSurface(window);
  if (!target) return FALSE;
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<void*>(pixels), width, height, 32, pitch,
                                                            SDL_PIXELFORMAT_XRGB8888);
  if (!source) return FALSE;
  const bool ok = SDL_BlitSurface(source, nullptr, target, nullptr) == 0 && SDL_UpdateWindowSurface(window) == 0;
  SDL_FreeSurface(source);
  return ok ? TRUE : FALSE;
}
