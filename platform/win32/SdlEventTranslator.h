// Internal to the platform layer (includes SDL): turns SDL events into the
// window messages Windows would send for the same input, packed the same
// way. Pure apart from the per-window records it is handed, so tests can
// feed it events directly.
#pragma once

#include <SDL.h>

#include <functional>
#include <vector>

#include "platform/win32/WindowMessages.h"

namespace win32_internal {

// What the translator needs of a window; the geometry is what was last
// reported through WM_SIZE and WM_MOVE, and the translator updates it.
struct TranslatedWindow {
  HWND hwnd = nullptr;
  UINT classStyle = 0;
  bool enabled = true;
  LONG x = 0, y = 0;           // client origin on the screen
  LONG width = 0, height = 0;  // client size
  WPARAM sizeState = 0;        // SIZE_RESTORED, SIZE_MINIMIZED or SIZE_MAXIMIZED
};

struct TranslatedMessage {
  HWND hwnd;  // null with WM_CLOSE: close every top-level window (SDL_QUIT)
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

class SdlEventTranslator {
 public:
  // A run of moves and resizes (one drag of the frame) ends when no move
  // or resize arrived for this long; WM_EXITSIZEMOVE then closes it.
  static constexpr DWORD kSizeMoveQuietMs = 300;

  using Lookup = std::function<TranslatedWindow*(Uint32 sdlWindowId)>;
  explicit SdlEventTranslator(Lookup lookup) : m_lookup(std::move(lookup)) {}

  // Appends the messages for one event; now is timeGetTime.
  void Translate(const SDL_Event& e, DWORD now, std::vector<TranslatedMessage>& out);
  // Closes a run of moves and resizes once it has been quiet long enough.
  void Idle(DWORD now, std::vector<TranslatedMessage>& out);
  // Milliseconds from now until Idle has a run to close; INFINITE while no
  // run is open. A thread that sleeps until input comes must wake by then.
  DWORD IdleDueIn(DWORD now) const;
  // Forgets a destroyed window (an open run of it ends silently).
  void Forget(HWND hwnd);

  // The virtual key, set-1 scan code and extended flag of an SDL key; vk 0
  // for keys without a virtual key.
  struct KeyCode {
    UINT vk;
    BYTE scan;
    bool extended;
  };
  static KeyCode MapKey(const SDL_Keysym& key);

 private:
  void Key(const SDL_KeyboardEvent& k, std::vector<TranslatedMessage>& out);
  void Text(const SDL_TextInputEvent& t, std::vector<TranslatedMessage>& out);
  void Button(const SDL_MouseButtonEvent& b, std::vector<TranslatedMessage>& out);
  void Window(const SDL_WindowEvent& w, DWORD now, std::vector<TranslatedMessage>& out);
  void SizeMoveStep(TranslatedWindow& win, DWORD now, std::vector<TranslatedMessage>& out);
  void EndRun(std::vector<TranslatedMessage>& out);
  WPARAM MouseKeys() const;

  Lookup m_lookup;
  Uint16 m_mods = 0;      // SDL modifier state as of the last key event
  Uint32 m_buttons = 0;   // SDL button mask as of the last button event
  HWND m_active = nullptr;  // the window that has the keyboard focus
  HWND m_runWindow = nullptr;  // window inside a run of moves and resizes
  DWORD m_lastRunEvent = 0;
};

}  // namespace win32_internal
