/*
 * Loads icon bitmaps from the resource folder into SDL surfaces kept in a process-wide cache. It
 * also reports an icon's size and the icon a window's record holds. An HICON here is the
 * SDL_Surface pointer itself.
 */
#include "platform/win32/Icon.h"

#include <SDL.h>

#include <cctype>
#include <map>
#include <mutex>
#include <string>

#include "platform/win32/Resource.h"
#include "platform/win32/WindowTable.h"

HICON LoadIconA(HINSTANCE instance, const char* name) {
  // Numeric ids become their decimal text, and names are upper-cased so that differently cased
  // names share one entry.
  std::string key = IS_INTRESOURCE(name) ? std::to_string(reinterpret_cast<std::uintptr_t>(name)) : (name ? name : "");
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::lock_guard<std::recursive_mutex> g(win32_internal::WindowLock());
  // Created on first use and never deleted; it is used only under WindowLock.
  static auto* icons = new std::map<std::string, SDL_Surface*>;
  auto it = icons->find(key);
  if (it != icons->end()) return reinterpret_cast<HICON>(it->second);
  const std::string path = FindResourceFile(instance, name, ".bmp");
  // Failures are not cached, so a later call tries the file again.
  if (path.empty()) return nullptr;
  // SDL reads the alpha mask of a version-4 or -5 bitmap header.
  SDL_Surface* surface = SDL_LoadBMP(path.c_str());
  if (!surface) return nullptr;
  icons->emplace(key, surface);
  return reinterpret_cast<HICON>(surface);
}

bool GetIconSize(HICON icon, int* width, int* height) {
  if (!icon) return false;
  const auto* surface = reinterpret_cast<const SDL_Surface*>(icon);
  if (width) *width = surface->w;
  if (height) *height = surface->h;
  return true;
}

HICON GetWindowIcon(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> g(win32_internal::WindowLock());
  // A destroyed window has no record, so its icon reads as null.
  const win32_internal::WindowRecord* record = win32_internal::FindWindow(hwnd);
  return record ? record->icon : nullptr;
}
