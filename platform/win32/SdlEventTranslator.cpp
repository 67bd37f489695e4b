/*
 * Turns SDL events into the Windows messages the rest of the program handles, appending them to a
 * vector the caller supplies rather than sending them. Translate dispatches by event type to Key,
 * Text, Button and Window. Each of these looks its target up through m_lookup by SDL window id and
 * drops events for unknown windows; input events are also dropped for disabled windows. State
 * carries across calls: the modifiers and buttons from the latest events, the active window, and
 * the window of a running size/move sequence. Idle ends that sequence after kSizeMoveQuietMs
 * without movement, and Forget drops a window from this state.
 */
#include "platform/win32/SdlEventTranslator.h"

#include "platform/win32/Window.h"

namespace win32_internal {

namespace {

// One row of the key table: SDL's physical key, the virtual key Windows reports for it, its scan
// code, and whether the extended flag goes into lParam.
struct KeyEntry {
  SDL_Scancode sdl;
  UINT vk;
  BYTE scan;
  bool extended;
};

// Physical keys other than letters and digits, with the PC keyboard's
// set-1 scan codes that Windows puts in bits 16-23 of key messages.
constexpr KeyEntry kKeys[] = {
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE, 0x01, false},
    {SDL_SCANCODE_MINUS, VK_OEM_MINUS, 0x0C, false},
    {SDL_SCANCODE_EQUALS, VK_OEM_PLUS, 0x0D, false},
    {SDL_SCANCODE_BACKSPACE, VK_BACK, 0x0E, false},
    {SDL_SCANCODE_TAB, VK_TAB, 0x0F, false},
    {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4, 0x1A, false},
    {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6, 0x1B, false},
    {SDL_SCANCODE_RETURN, VK_RETURN, 0x1C, false},
    {SDL_SCANCODE_LCTRL, VK_CONTROL, 0x1D, false},
    {SDL_SCANCODE_SEMICOLON, VK_OEM_1, 0x27, false},
    {SDL_SCANCODE_APOSTROPHE, VK_OEM_7, 0x28, false},
    {SDL_SCANCODE_GRAVE, VK_OEM_3, 0x29, false},
    {SDL_SCANCODE_LSHIFT, VK_SHIFT, 0x2A, false},
    {SDL_SCANCODE_BACKSLASH, VK_OEM_5, 0x2B, false},
    {SDL_SCANCODE_COMMA, VK_OEM_COMMA, 0x33, false},
    {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD, 0x34, false},
    {SDL_SCANCODE_SLASH, VK_OEM_2, 0x35, false},
    {SDL_SCANCODE_RSHIFT, VK_SHIFT, 0x36, false},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, 0x37, false},
    {SDL_SCANCODE_LALT, VK_MENU, 0x38, false},
    {SDL_SCANCODE_SPACE, VK_SPACE, 0x39, false},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, 0x3A, false},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK, 0x45, true},
    {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL, 0x46, false},
    {SDL_SCANCODE_KP_7, VK_NUMPAD0 + 7, 0x47, false},
    {SDL_SCANCODE_KP_8, VK_NUMPAD0 + 8, 0x48, false},
    {SDL_SCANCODE_KP_9, VK_NUMPAD0 + 9, 0x49, false},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT, 0x4A, false},
    {SDL_SCANCODE_KP_4, VK_NUMPAD0 + 4, 0x4B, false},
    {SDL_SCANCODE_KP_5, VK_NUMPAD0 + 5, 0x4C, false},
    {SDL_SCANCODE_KP_6, VK_NUMPAD0 + 6, 0x4D, false},
    {SDL_SCANCODE_KP_PLUS, VK_ADD, 0x4E, false},
    {SDL_SCANCODE_KP_1, VK_NUMPAD0 + 1, 0x4F, false},
    {SDL_SCANCODE_KP_2, VK_NUMPAD0 + 2, 0x50, false},
    {SDL_SCANCODE_KP_3, VK_NUMPAD0 + 3, 0x51, false},
    {SDL_SCANCODE_KP_0, VK_NUMPAD0 + 0, 0x52, false},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, 0x53, false},
    {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102, 0x56, false},
    {SDL_SCANCODE_F11, VK_F11, 0x57, false},
    {SDL_SCANCODE_F12, VK_F12, 0x58, false},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN, 0x1C, true},
    {SDL_SCANCODE_RCTRL, VK_CONTROL, 0x1D, true},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, 0x35, true},
    {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT, 0x37, true},
    {SDL_SCANCODE_RALT, VK_MENU, 0x38, true},
    {SDL_SCANCODE_PAUSE, VK_PAUSE, 0x45, false},
    {SDL_SCANCODE_HOME, VK_HOME, 0x47, true},
    {SDL_SCANCODE_UP, VK_UP, 0x48, true},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR, 0x49, true},
    {SDL_SCANCODE_LEFT, VK_LEFT, 0x4B, true},
    {SDL_SCANCODE_RIGHT, VK_RIGHT, 0x4D, true},
    {SDL_SCANCODE_END, VK_END, 0x4F, true},
    {SDL_SCANCODE_DOWN, VK_DOWN, 0x50, true},
    {SDL_SCANCODE_PAGEDOWN, VK_NEXT, 0x51, true},
    {SDL_SCANCODE_INSERT, VK_INSERT, 0x52, true},
    {SDL_SCANCODE_DELETE, VK_DELETE, 0x53, true},
    {SDL_SCANCODE_LGUI, VK_LWIN, 0x5B, true},
    {SDL_SCANCODE_RGUI, VK_RWIN, 0x5C, true},
    {SDL_SCANCODE_APPLICATION, VK_APPS, 0x5D, true},
};

// Set-1 scan codes of the letter keys, in alphabetical order.
constexpr BYTE kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                  0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
// F1..F10 are 0x3B..0x44.
constexpr BYTE kF1Scan = 0x3B;

// Coordinates are truncated to signed 16 bits and packed as Windows packs them, so negative
// positions survive; for example, x = -3 becomes 0xFFFD in the low word.
LPARAM MakeLParam(LONG x, LONG y) {
  return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(x)), static_cast<WORD>(static_cast<SHORT>(y)));
}

// Ctrl with Alt is AltGr, so each of these counts its modifier only when the other is absent.
bool IsAltOnly(Uint16 mods) { return (mods & KMOD_ALT) && !(mods & KMOD_CTRL); }
bool IsCtrlOnly(Uint16 mods) { return (mods & KMOD_CTRL) && !(mods & KMOD_ALT); }

}  // namespace

SdlEventTranslator::KeyCode SdlEventTranslator::MapKey(const SDL_Keysym& key) {
  const SDL_Scancode sc = key.scancode;
  // Letters follow the keyboard layout (as Windows' virtual keys do) when
  // the layout gives a Latin letter, else the physical key.
  if (key.sym >= SDLK_a && key.sym <= SDLK_z) {
    // For example, when the layout gives 'a' on the physical Q key, vk is 'A' but the scan code
    // stays that of Q. If the layout puts the letter on a non-letter key, the scan code of the
    // letter's usual key stands in.
    int i = key.sym - SDLK_a;
    BYTE scan = (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) ? kLetterScan[sc - SDL_SCANCODE_A] : kLetterScan[i];
    return {static_cast<UINT>('A' + i), scan, false};
  }
  // Layouts that give no a..z keysym fall back to the physical letter position.
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
    int i = sc - SDL_SCANCODE_A;
    return {static_cast<UINT>('A' + i), kLetterScan[i], false};
  }
  // SDL orders the digits 1..9 then 0, matching scan codes 0x02..0x0B; for example, the 0 key has
  // i = 9, vk '0' and scan 0x0B.
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0) {
    int i = sc - SDL_SCANCODE_1;  // 1..9 then 0
    UINT vk = i == 9 ? '0' : static_cast<UINT>('1' + i);
    return {vk, static_cast<BYTE>(0x02 + i), false};
  }
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10) {
    int i = sc - SDL_SCANCODE_F1;
    // F1..F10 run consecutively in both SDL and virtual keys. F11 and F12 come from the table
    // because their scan codes do not continue this run.
    return {VK_F1 + i, static_cast<BYTE>(kF1Scan + i), false};
  }
  if (sc >= SDL_SCANCODE_F13 && sc <= SDL_SCANCODE_F24) {
    int i = sc - SDL_SCANCODE_F13;
    // F13 is VK_F1 + 12, and its scan codes count up from 0x64.
    return {VK_F1 + 12 + i, static_cast<BYTE>(0x64 + i), false};
  }
  // Linear search of the table; a key found nowhere gives vk 0, which Key drops.
  for (const KeyEntry& k : kKeys)
    if (k.sdl == sc) return {k.vk, k.scan, k.extended};
  return {0, 0, false};
}

void SdlEventTranslator::Translate(const SDL_Event& e, DWORD now, std::vector<TranslatedMessage>& out) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      Key(e.key, out);
      break;
    case SDL_TEXTINPUT:
      Text(e.text, out);
      break;
    case SDL_MOUSEMOTION: {
      TranslatedWindow* w = m_lookup(e.motion.windowID);
      if (!w || !w->enabled) break;
      // Motion events carry the full button state, and it replaces m_buttons.
      m_buttons = e.motion.state;
      out.push_back({w->hwnd, WM_MOUSEMOVE, MouseKeys(), MakeLParam(e.motion.x, e.motion.y)});
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      Button(e.button, out);
      break;
    case SDL_MOUSEWHEEL: {
      TranslatedWindow* w = m_lookup(e.wheel.windowID);
      if (!w || !w->enabled) break;
      // A flipped wheel reverses the sign, so that scrolling keeps its meaning regardless of the
      // device's direction setting.
      int notches = e.wheel.y;
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      if (notches == 0) break;
      // The total is clamped to the signed 16-bit high word of wParam; for example, 300 notches at
      // a WHEEL_DELTA of 120 would make 36000, which becomes 32767.
      int delta = notches * WHEEL_DELTA;
      if (delta > 32767) delta = 32767;
      if (delta < -32768) delta = -32768;
      // Windows gives the wheel's cursor position on the screen.
      WPARAM wp = MAKEWPARAM(static_cast<WORD>(MouseKeys()), static_cast<WORD>(static_cast<SHORT>(delta)));
      // The wheel position is window-relative, so the window's tracked position is added to reach
      // screen coordinates.
      out.push_back({w->hwnd, WM_MOUSEWHEEL, wp, MakeLParam(w->x + e.wheel.mouseX, w->y + e.wheel.mouseY)});
      break;
    }
    case SDL_WINDOWEVENT:
      Window(e.window, now, out);
      break;
    case SDL_QUIT:
      // SDL_QUIT names no window, so this close goes out with a null hwnd.
      out.push_back({nullptr, WM_CLOSE, 0, 0});
      break;
    default:
      break;
  }
}

void SdlEventTranslator::Key(const SDL_KeyboardEvent& k, std::vector<TranslatedMessage>& out) {
  // Modifiers are recorded before the window check, so Text and MouseKeys see them even for events
  // that reach no window.
  m_mods = k.keysym.mod;
  TranslatedWindow* w = m_lookup(k.windowID);
  if (!w || !w->enabled) return;
  KeyCode code = MapKey(k.keysym);
  if (code.vk == 0) return;
  const bool down = k.state == SDL_PRESSED;
  // Alt combinations (and Alt itself, and F10) are system keys; Ctrl+Alt
  // is AltGr, which types characters, so it is not.
  const bool altHeld = IsAltOnly(m_mods) || (code.vk == VK_MENU && !(m_mods & KMOD_CTRL));
  const bool sys = altHeld || code.vk == VK_F10;
  UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  // Repeat count 1 goes in the low word and the scan code in bits 16-23. For example, pressing
  // Right Alt gives scan 0x38 with the extended and Alt-down bits, sent as WM_SYSKEYDOWN.
  LPARAM lp = 1 | (static_cast<LPARAM>(code.scan) << 16);
  if (code.extended) lp |= KF_EXTENDED_BIT;
  // A released Alt key carries no Alt-down bit, since Alt is no longer down; other keys released
  // while Alt is held keep the bit.
  if (altHeld && (down || code.vk != VK_MENU)) lp |= KF_ALTDOWN_BIT;
  // Key-up messages always carry the previous-state and transition bits; on key-down, the
  // previous-state bit marks auto-repeat.
  if (!down) lp |= KF_REPEAT_BIT | KF_UP_BIT;
  else if (k.repeat) lp |= KF_REPEAT_BIT;
  out.push_back({w->hwnd, msg, code.vk, lp});
}

void SdlEventTranslator::Text(const SDL_TextInputEvent& t, std::vector<TranslatedMessage>& out) {
  TranslatedWindow* w = m_lookup(t.windowID);
  if (!w || !w->enabled) return;
  // Ctrl and Alt combinations are commands, not text (TranslateMessage
  // makes the control characters of Ctrl+letter).
  if (IsAltOnly(m_mods) || IsCtrlOnly(m_mods)) return;
  // Decodes SDL's UTF-8 text by hand into code points, then into the UTF-16 units that WM_CHAR
  // carries, each with a repeat count of 1.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(t.text);
  const unsigned char* end = p + SDL_strlen(t.text);
  while (p < end) {
    char32_t cp;
    int len;
    if (*p < 0x80) {
      cp = *p;
      len = 1;
    } else if ((*p & 0xE0) == 0xC0) {
      cp = *p & 0x1F;
      len = 2;
    } else if ((*p & 0xF0) == 0xE0) {
      cp = *p & 0x0F;
      len = 3;
    } else if ((*p & 0xF8) == 0xF0) {
      cp = *p & 0x07;
      len = 4;
    } else {
      ++p;  // a stray continuation byte: skip it
      continue;
    }
    // A sequence cut off by the end of the string stops decoding, and its partial bytes produce
    // nothing.
    if (end - p < len) break;
    bool valid = true;
    for (int i = 1; i < len; ++i) {
      if ((p[i] & 0xC0) != 0x80) valid = false;
      cp = (cp << 6) | (p[i] & 0x3F);
    }
    // On a bad continuation byte, only the lead byte is consumed, so the following bytes are read
    // again as possible lead bytes.
    p += valid ? len : 1;
    if (!valid || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) continue;
    // Code points above the basic plane become two WM_CHAR messages holding a surrogate pair. For
    // example, U+1F600 minus 0x10000 is 0xF600, which gives 0xD83D and then 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back({w->hwnd, WM_CHAR, static_cast<WPARAM>(0xD800 + (cp >> 10)), 1});
      out.push_back({w->hwnd, WM_CHAR, static_cast<WPARAM>(0xDC00 + (cp & 0x3FF)), 1});
    } else {
      out.push_back({w->hwnd, WM_CHAR, static_cast<WPARAM>(cp), 1});
    }
  }
}

// Builds the MK_ flags of wParam from the tracked buttons and modifiers as they stand after the
// event being translated.
WPARAM SdlEventTranslator::MouseKeys() const {
  WPARAM mk = 0;
  if (m_buttons & SDL_BUTTON_LMASK) mk |= MK_LBUTTON;
  if (m_buttons & SDL_BUTTON_RMASK) mk |= MK_RBUTTON;
  if (m_buttons & SDL_BUTTON_MMASK) mk |= MK_MBUTTON;
  if (m_buttons & SDL_BUTTON_X1MASK) mk |= MK_XBUTTON1;
  if (m_buttons & SDL_BUTTON_X2MASK) mk |= MK_XBUTTON2;
  if (m_mods & KMOD_SHIFT) mk |= MK_SHIFT;
  if (m_mods & KMOD_CTRL) mk |= MK_CONTROL;
  return mk;
}

void SdlEventTranslator::Button(const SDL_MouseButtonEvent& b, std::vector<TranslatedMessage>& out) {
  const bool down = b.state == SDL_PRESSED;
  // Button state is updated before the window check, so presses outside known windows still count.
  // The mask is a 32-bit shift, so only buttons 1..32 are tracked.
  if (b.button >= 1 && b.button <= 32) {
    Uint32 mask = SDL_BUTTON(b.button);
    m_buttons = down ? (m_buttons | mask) : (m_buttons & ~mask);
  }
  TranslatedWindow* w = m_lookup(b.windowID);
  if (!w || !w->enabled) return;
  UINT base;  // the button's DOWN message; UP is +1, DBLCLK +2
  WPARAM extra = 0;
  switch (b.button) {
    case SDL_BUTTON_LEFT: base = WM_LBUTTONDOWN; break;
    case SDL_BUTTON_RIGHT: base = WM_RBUTTONDOWN; break;
    case SDL_BUTTON_MIDDLE: base = WM_MBUTTONDOWN; break;
    // Both X buttons share one message; the high word of wParam says which one.
    case SDL_BUTTON_X1: base = WM_XBUTTONDOWN; extra = static_cast<WPARAM>(XBUTTON1) << 16; break;
    case SDL_BUTTON_X2: base = WM_XBUTTONDOWN; extra = static_cast<WPARAM>(XBUTTON2) << 16; break;
    default: return;
  }
  UINT msg = base;
  if (!down) {
    msg = base + 1;
  } else if ((w->classStyle & CS_DBLCLKS) && b.clicks >= 2 && b.clicks % 2 == 0) {
    // Only classes that ask for double clicks get them, as on Windows; a
    // third click is a plain press again.
    msg = base + 2;
  }
  out.push_back({w->hwnd, msg, MouseKeys() | extra, MakeLParam(b.x, b.y)});
}

// Closes the current size/move run, if there is one, with WM_EXITSIZEMOVE.
void SdlEventTranslator::EndRun(std::vector<TranslatedMessage>& out) {
  if (m_runWindow) out.push_back({m_runWindow, WM_EXITSIZEMOVE, 0, 0});
  m_runWindow = nullptr;
}

// Opens a run on a window's first move or resize, ending any run on another window first, and
// pushes back the run's quiet deadline on every step.
void SdlEventTranslator::SizeMoveStep(TranslatedWindow& win, DWORD now, std::vector<TranslatedMessage>& out) {
  if (m_runWindow != win.hwnd) {
    EndRun(out);
    m_runWindow = win.hwnd;
    out.push_back({win.hwnd, WM_ENTERSIZEMOVE, 0, 0});
  }
  m_lastRunEvent = now;
}

void SdlEventTranslator::Window(const SDL_WindowEvent& e, DWORD now, std::vector<TranslatedMessage>& out) {
  TranslatedWindow* w = m_lookup(e.windowID);
  if (!w) return;
  auto sizeMessage = [&](WPARAM state) {
    w->sizeState = state;
    // A minimized window reports size 0 in lParam; other states report the tracked width and
    // height.
    LPARAM lp = state == SIZE_MINIMIZED ? 0 : MAKELPARAM(static_cast<WORD>(w->width), static_cast<WORD>(w->height));
    out.push_back({w->hwnd, WM_SIZE, state, lp});
  };
  switch (e.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
      if (e.data1 == w->width && e.data2 == w->height) break;
      w->width = e.data1;
      w->height = e.data2;
      // A size change opens or extends a size/move run only in the restored state.
      if (w->sizeState == SIZE_RESTORED) {
        // A resize by the user: the frame is being dragged.
        SizeMoveStep(*w, now, out);
      }
      // While the window is minimized, the new size is stored without a message, and it goes out
      // with the WM_SIZE of the later restore.
      if (w->sizeState != SIZE_MINIMIZED) sizeMessage(w->sizeState);
      break;
    }
    case SDL_WINDOWEVENT_MOVED: {
      if (e.data1 == w->x && e.data2 == w->y) break;
      w->x = e.data1;
      w->y = e.data2;
      if (w->sizeState == SIZE_RESTORED) SizeMoveStep(*w, now, out);
      out.push_back({w->hwnd, WM_MOVE, 0, MakeLParam(w->x, w->y)});
      break;
    }
    case SDL_WINDOWEVENT_MAXIMIZED:
      if (w->sizeState != SIZE_MAXIMIZED) sizeMessage(SIZE_MAXIMIZED);
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      if (w->sizeState != SIZE_MINIMIZED) sizeMessage(SIZE_MINIMIZED);
      break;
    case SDL_WINDOWEVENT_RESTORED:
      if (w->sizeState != SIZE_RESTORED) sizeMessage(SIZE_RESTORED);
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      if (m_active == w->hwnd) break;
      // WM_ACTIVATEAPP TRUE goes out only when m_active is null, that is, when no window of the
      // program was active.
      if (!m_active) out.push_back({w->hwnd, WM_ACTIVATEAPP, TRUE, 0});
      m_active = w->hwnd;
      out.push_back({w->hwnd, WM_ACTIVATE, WA_ACTIVE, 0});
      out.push_back({w->hwnd, WM_SETFOCUS, 0, 0});
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      if (m_active != w->hwnd) break;
      // Clearing m_active means the next focus gain sends WM_ACTIVATEAPP again.
      m_active = nullptr;
      out.push_back({w->hwnd, WM_ACTIVATE, WA_INACTIVE, 0});
      out.push_back({w->hwnd, WM_ACTIVATEAPP, FALSE, 0});
      out.push_back({w->hwnd, WM_KILLFOCUS, 0, 0});
      break;
    case SDL_WINDOWEVENT_CLOSE:
      out.push_back({w->hwnd, WM_CLOSE, 0, 0});
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      // What the window showed is lost: a program that draws only on
      // change must draw again.
      out.push_back({w->hwnd, WM_PAINT, 0, 0});
      break;
    default:
      break;
  }
}

void SdlEventTranslator::Idle(DWORD now, std::vector<TranslatedMessage>& out) {
  // The unsigned subtraction stays correct when the millisecond counter wraps; for example, a last
  // event at 0xFFFFFFF0 and now = 0x10 give 0x20.
  if (m_runWindow && now - m_lastRunEvent >= kSizeMoveQuietMs) EndRun(out);
}

// Returns the time left before Idle would end the run: INFINITE with no run, and 0 once it is due.
DWORD SdlEventTranslator::IdleDueIn(DWORD now) const {
  if (!m_runWindow) return INFINITE;
  const DWORD quiet = now - m_lastRunEvent;
  return quiet >= kSizeMoveQuietMs ? 0 : kSizeMoveQuietMs - quiet;
}

// Clears a window from the run and active state without emitting messages, so no WM_EXITSIZEMOVE
// or deactivation is sent later for that handle.
void SdlEventTranslator::Forget(HWND hwnd) {
  if (m_runWindow == hwnd) m_runWindow = nullptr;
  if (m_active == hwnd) m_active = nullptr;
}

}  // namespace win32_internal
