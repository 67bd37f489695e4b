/*
 * Keeps the program's text clipboard on top of SDL's clipboard. One process-wide ClipboardState,
 * read and changed only under its mutex, records which thread has the clipboard open and with
 * which window, and holds the two GlobalAlloc blocks the clipboard owns. SetClipboardData turns a
 * UTF-16 block into UTF-8 for SDL and keeps the block. GetClipboardData turns SDL's UTF-8 back
 * into a UTF-16 block, which is cached until the next open, empty or set. Every call but
 * OpenClipboard acts only on the thread that opened the clipboard.
 */
#include "platform/win32/Clipboard.h"

#include <SDL.h>

#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/win32/CodePage.h"
#include "platform/win32/OsError.h"
#include "platform/win32/SdlWindow.h"

namespace {

struct ClipboardState {
  std::mutex lock;
  bool open = false;
  // Meaningful only while `open` is true.
  std::thread::id opener;
  // Null when the clipboard was opened without a window and after closing; SetClipboardData
  // refuses in both cases.
  HWND openerWindow = nullptr;
  // The block the program handed over last, freed when the clipboard is
  // emptied or replaced; and the block GetClipboardData made, freed when
  // the clipboard is next opened or changes.
  HGLOBAL given = nullptr;
  HGLOBAL read = nullptr;
};

// A function-local static is built on first use, and C++ makes that first construction
// thread-safe.
ClipboardState& State() {
  static ClipboardState state;
  return state;
}

// An open clipboard held by another thread counts as not open here.
bool OpenedHere(const ClipboardState& s) { return s.open && s.opener == std::this_thread::get_id(); }

// The field is nulled after freeing, so a second call on the same field does nothing.
void FreeBlock(HGLOBAL* block) {
  if (*block != nullptr) GlobalFree(*block);
  *block = nullptr;
}

// UTF-16 from a block of the program: up to the first NUL or the block's
// end, whichever comes first.
std::vector<WCHAR> UnitsOfBlock(HGLOBAL block) {
  std::vector<WCHAR> units;
  const SIZE_T size = GlobalSize(block);
  const auto* p = static_cast<const WCHAR*>(GlobalLock(block));
  if (p == nullptr) return units;
  // The size bounds the loop when there is no NUL. Example: a 6-byte block holding x, y, z gives 6
  // / 2 = 3 units.
  for (SIZE_T i = 0; i < size / sizeof(WCHAR) && p[i] != 0; ++i) units.push_back(p[i]);
  GlobalUnlock(block);
  return units;
}

}  // namespace

BOOL OpenClipboard(HWND owner) {
  ClipboardState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  // The same thread reopening passes this test and replaces the owner window. There is no nesting
  // count, so one CloseClipboard closes it.
  if (s.open && s.opener != std::this_thread::get_id()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  s.open = true;
  s.opener = std::this_thread::get_id();
  s.openerWindow = owner;
  // Text from an earlier GetClipboardData is freed here, so it stays valid only until the next
  // open.
  FreeBlock(&s.read);
  return TRUE;
}

BOOL CloseClipboard() {
  ClipboardState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!OpenedHere(s)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  s.open = false;
  s.openerWindow = nullptr;
  return TRUE;
}

BOOL EmptyClipboard() {
  ClipboardState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!OpenedHere(s)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  FreeBlock(&s.given);
  FreeBlock(&s.read);
  // SDL is left with empty text, for which GetClipboardData makes no block.
  if (EnsureSdlVideo()) SDL_SetClipboardText("");
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  ClipboardState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!OpenedHere(s) || s.openerWindow == nullptr) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  if (format != CF_UNICODETEXT || data == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The lock test tells a GlobalAlloc block from any other handle before its contents are read.
  if (GlobalLock(data) == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  GlobalUnlock(data);
  std::vector<WCHAR> units = UnitsOfBlock(data);
  std::string text;
  // Empty text goes to SDL as "" without converting, because WideCharToMultiByte fails on 0 units.
  // Example: u"hi" gives n = 2 and text "hi", and the string's own terminator serves c_str().
  if (!units.empty()) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, units.data(), static_cast<int>(units.size()), nullptr, 0,
                                      nullptr, nullptr);
    text.resize(static_cast<std::size_t>(n));
    WideCharToMultiByte(CP_UTF8, 0, units.data(), static_cast<int>(units.size()), text.data(), n, nullptr,
                        nullptr);
  }
  // On failure the block is not stored, so it stays the caller's.
  if (!EnsureSdlVideo() || SDL_SetClipboardText(text.c_str()) != 0) {
    SetLastError(ERROR_GEN_FAILURE);
    return nullptr;
  }
  // Setting the same block twice must not free it just before keeping it.
  if (s.given != data) FreeBlock(&s.given);
  s.given = data;
  FreeBlock(&s.read);
  return data;
}

HANDLE GetClipboardData(UINT format) {
  ClipboardState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!OpenedHere(s)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  if (format != CF_UNICODETEXT) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Repeated reads within one open return the same block.
  if (s.read != nullptr) return s.read;
  if (!EnsureSdlVideo() || !SDL_HasClipboardText()) return nullptr;
  char* text = SDL_GetClipboardText();
  if (text == nullptr) return nullptr;
  HGLOBAL block = nullptr;
  // Empty text leaves the block null, and that null is what gets cached and returned. Example:
  // "hé" (68 C3 A9) gives n = 3 units with the NUL, a 6-byte block.
  if (text[0] != 0) {
    // -1 counts the terminator, so the block ends in a NUL unit.
    const int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (n > 0) block = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(n) * sizeof(WCHAR));
    if (block != nullptr) {
      auto* p = static_cast<WCHAR*>(GlobalLock(block));
      MultiByteToWideChar(CP_UTF8, 0, text, -1, p, n);
      GlobalUnlock(block);
    }
  }
  SDL_free(text);
  s.read = block;
  return block;
}
