/*
 * Drives SdlEventTranslator with hand-built SDL events and checks the window messages it appends
 * against how Windows packs the same input. A Fixture owns three window records in a map and gives
 * the translator a lookup into that map. The translator therefore reads and updates those records
 * directly, and tests can inspect geometry afterwards. Small builders (Key, Text, Button,
 * WindowEvent) fill only the SDL fields of interest and zero the rest. The translator remembers
 * modifiers, buttons, focus and an open move/size run between calls. Tests that need a clean start
 * build a new Fixture per case; others feed a sequence into one Fixture.
 */
#include "platform/win32/SdlEventTranslator.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/win32/Window.h"

namespace {

using win32_internal::SdlEventTranslator;
using win32_internal::TranslatedMessage;
using win32_internal::TranslatedWindow;

// Distinct handle values that the translator echoes back in TranslatedMessage::hwnd; the
// assertions compare them by identity.
HWND const kMain = reinterpret_cast<HWND>(0x100);
HWND const kDbl = reinterpret_cast<HWND>(0x200);
HWND const kDisabled = reinterpret_cast<HWND>(0x300);

// Windows as the translator sees them: SDL ids 1, 2 and 3; the main window
// sits at (100, 50) with a 640 x 480 client area.
class Fixture {
 public:
  // The lookup returns a pointer into windows_, so geometry the translator updates lands in the
  // map and shows through Window(). An id not in the map, such as 99, yields null.
  Fixture()
      : translator_([this](Uint32 id) -> TranslatedWindow* {
          auto it = windows_.find(id);
          return it == windows_.end() ? nullptr : &it->second;
        }) {
    // Window 2 alone has CS_DBLCLKS, so only it can get double-click messages. Window 3 is
    // disabled, so input addressed to it is expected to be dropped.
    windows_[1] = TranslatedWindow{kMain, 0, true, 100, 50, 640, 480, SIZE_RESTORED};
    windows_[2] = TranslatedWindow{kDbl, CS_DBLCLKS, true, 0, 0, 100, 100, SIZE_RESTORED};
    windows_[3] = TranslatedWindow{kDisabled, 0, false, 0, 0, 100, 100, SIZE_RESTORED};
  }
  // Tests that time a move/size run pass now explicitly; the others take the default 1000.
  std::vector<TranslatedMessage> Feed(const SDL_Event& e, DWORD now = 1000) {
    std::vector<TranslatedMessage> out;
    translator_.Translate(e, now, out);
    return out;
  }
  // Idle with a chosen time lets tests step past the quiet interval without sleeping.
  std::vector<TranslatedMessage> Idle(DWORD now) {
    std::vector<TranslatedMessage> out;
    translator_.Idle(now, out);
    return out;
  }
  // operator[] would insert a zeroed record for an unknown id; the tests only ask for ids 1 to 3.
  TranslatedWindow& Window(Uint32 id) { return windows_[id]; }

 private:
  // Declared before translator_, so the map is constructed before the lookup that points into it.
  // std::map keeps element addresses stable, so pointers already handed out stay valid.
  std::map<Uint32, TranslatedWindow> windows_;
  SdlEventTranslator translator_;
};

// The defaults address window 1 with no modifiers and no repeat. mod is the SDL modifier state the
// translator records as of this key event.
SDL_Event Key(bool down, SDL_Scancode sc, SDL_Keycode sym, Uint16 mod = 0, Uint8 repeat = 0, Uint32 window = 1) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = window;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat;
  e.key.keysym.scancode = sc;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  return e;
}

// The 32 bits of the key data, zero-extended as 64-bit Windows delivers it.
constexpr LPARAM Lp(unsigned scan, bool ext = false, bool alt = false, bool prev = false, bool up = false) {
  // Bit 0 is the repeat count 1, bits 16 to 23 the scan code, bit 24 extended, bit 29 Alt held,
  // bit 30 key previously down and bit 31 released. Example: Lp(0x38, false, true) = 1 | 0x380000
  // | 0x20000000 = 0x20380001. Building the value in unsigned keeps a release's bit 31 from
  // sign-extending, so the LPARAM stays positive.
  return static_cast<LPARAM>(1u | (scan << 16) | (ext ? 1u << 24 : 0) | (alt ? 1u << 29 : 0) |
                             (prev ? 1u << 30 : 0) | (up ? 1u << 31 : 0));
}

struct KeyCase {
  const char* name;
  SDL_Event event;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

TEST(SdlEventTranslator, KeysBecomeVirtualKeyMessagesPackedAsWindowsPacksThem) {
  // Each case expects exactly one message to kMain. The layout cases pair a physical scan code
  // with a different symbol: the virtual key follows a Latin-letter symbol, and otherwise follows
  // the physical key. The scan code always follows the physical key. Alt (alone or with another
  // key) and F10 give SYS messages, but Ctrl with right Alt does not.
  const KeyCase cases[] = {
      {"letter", Key(true, SDL_SCANCODE_A, SDLK_a), WM_KEYDOWN, 'A', Lp(0x1E)},
      {"layout letter", Key(true, SDL_SCANCODE_Q, SDLK_a), WM_KEYDOWN, 'A', Lp(0x10)},
      {"non-Latin layout", Key(true, SDL_SCANCODE_Z, 0x44F), WM_KEYDOWN, 'Z', Lp(0x2C)},
      {"digit", Key(true, SDL_SCANCODE_7, SDLK_7), WM_KEYDOWN, '7', Lp(0x08)},
      {"zero", Key(true, SDL_SCANCODE_0, SDLK_0), WM_KEYDOWN, '0', Lp(0x0B)},
      {"F1", Key(true, SDL_SCANCODE_F1, SDLK_F1), WM_KEYDOWN, VK_F1, Lp(0x3B)},
      {"F12", Key(true, SDL_SCANCODE_F12, SDLK_F12), WM_KEYDOWN, VK_F12, Lp(0x58)},
      {"F10 is a system key", Key(true, SDL_SCANCODE_F10, SDLK_F10), WM_SYSKEYDOWN, VK_F10, Lp(0x44)},
      {"left", Key(true, SDL_SCANCODE_LEFT, SDLK_LEFT), WM_KEYDOWN, VK_LEFT, Lp(0x4B, true)},
      {"up", Key(true, SDL_SCANCODE_UP, SDLK_UP), WM_KEYDOWN, VK_UP, Lp(0x48, true)},
      {"right", Key(true, SDL_SCANCODE_RIGHT, SDLK_RIGHT), WM_KEYDOWN, VK_RIGHT, Lp(0x4D, true)},
      {"down", Key(true, SDL_SCANCODE_DOWN, SDLK_DOWN), WM_KEYDOWN, VK_DOWN, Lp(0x50, true)},
      {"home", Key(true, SDL_SCANCODE_HOME, SDLK_HOME), WM_KEYDOWN, VK_HOME, Lp(0x47, true)},
      {"end", Key(true, SDL_SCANCODE_END, SDLK_END), WM_KEYDOWN, VK_END, Lp(0x4F, true)},
      {"page up", Key(true, SDL_SCANCODE_PAGEUP, SDLK_PAGEUP), WM_KEYDOWN, VK_PRIOR, Lp(0x49, true)},
      {"page down", Key(true, SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN), WM_KEYDOWN, VK_NEXT, Lp(0x51, true)},
      {"insert", Key(true, SDL_SCANCODE_INSERT, SDLK_INSERT), WM_KEYDOWN, VK_INSERT, Lp(0x52, true)},
      {"delete", Key(true, SDL_SCANCODE_DELETE, SDLK_DELETE), WM_KEYDOWN, VK_DELETE, Lp(0x53, true)},
      {"escape", Key(true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE), WM_KEYDOWN, VK_ESCAPE, Lp(0x01)},
      {"tab", Key(true, SDL_SCANCODE_TAB, SDLK_TAB), WM_KEYDOWN, VK_TAB, Lp(0x0F)},
      {"space", Key(true, SDL_SCANCODE_SPACE, SDLK_SPACE), WM_KEYDOWN, VK_SPACE, Lp(0x39)},
      {"return", Key(true, SDL_SCANCODE_RETURN, SDLK_RETURN), WM_KEYDOWN, VK_RETURN, Lp(0x1C)},
      {"keypad enter", Key(true, SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER), WM_KEYDOWN, VK_RETURN, Lp(0x1C, true)},
      {"backspace", Key(true, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE), WM_KEYDOWN, VK_BACK, Lp(0x0E)},
      {"grave", Key(true, SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE), WM_KEYDOWN, VK_OEM_3, Lp(0x29)},
      {"left shift", Key(true, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT), WM_KEYDOWN, VK_SHIFT, Lp(0x2A)},
      {"right shift", Key(true, SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, KMOD_RSHIFT), WM_KEYDOWN, VK_SHIFT, Lp(0x36)},
      {"left control", Key(true, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL), WM_KEYDOWN, VK_CONTROL, Lp(0x1D)},
      {"right control", Key(true, SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL), WM_KEYDOWN, VK_CONTROL,
       Lp(0x1D, true)},
      {"alt alone", Key(true, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT), WM_SYSKEYDOWN, VK_MENU,
       Lp(0x38, false, true)},
      {"alt released", Key(false, SDL_SCANCODE_LALT, SDLK_LALT), WM_SYSKEYUP, VK_MENU,
       Lp(0x38, false, false, true, true)},
      {"alt+enter", Key(true, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT), WM_SYSKEYDOWN, VK_RETURN,
       Lp(0x1C, false, true)},
      {"alt+f4 up", Key(false, SDL_SCANCODE_F4, SDLK_F4, KMOD_LALT), WM_SYSKEYUP, VK_F4,
       Lp(0x3E, false, true, true, true)},
      {"ctrl+alt (AltGr) types", Key(true, SDL_SCANCODE_Q, SDLK_q, KMOD_LCTRL | KMOD_RALT), WM_KEYDOWN, 'Q',
       Lp(0x10)},
      {"repeat", Key(true, SDL_SCANCODE_A, SDLK_a, 0, 1), WM_KEYDOWN, 'A', Lp(0x1E, false, false, true)},
      {"release", Key(false, SDL_SCANCODE_A, SDLK_a), WM_KEYUP, 'A', Lp(0x1E, false, false, true, true)},
      {"ctrl+s", Key(true, SDL_SCANCODE_S, SDLK_s, KMOD_LCTRL), WM_KEYDOWN, 'S', Lp(0x1F)},
  };
  // A new Fixture per case, because the translator keeps the modifier state of the last key event;
  // a case with Alt or Ctrl held would otherwise change the next one.
  for (const KeyCase& c : cases) {
    Fixture f;
    auto out = f.Feed(c.event);
    ASSERT_EQ(out.size(), 1u) << c.name;
    EXPECT_EQ(out[0].hwnd, kMain) << c.name;
    EXPECT_EQ(out[0].message, c.message) << c.name;
    EXPECT_EQ(out[0].wParam, c.wParam) << c.name;
    // Hex output of the key data makes mismatched bits readable in a failure.
    EXPECT_EQ(out[0].lParam, c.lParam) << c.name << std::hex << " got " << out[0].lParam << " want " << c.lParam;
  }
}

TEST(SdlEventTranslator, KeysWithoutAVirtualKeyAndInputForDisabledWindowsAreDropped) {
  Fixture f;
  // Volume up has no virtual key, window 3 is disabled, and window 99 is not in the map, so the
  // lookup returns null; none of the three produces a message.
  EXPECT_TRUE(f.Feed(Key(true, SDL_SCANCODE_VOLUMEUP, SDLK_VOLUMEUP)).empty());
  EXPECT_TRUE(f.Feed(Key(true, SDL_SCANCODE_A, SDLK_a, 0, 0, 3)).empty());
  EXPECT_TRUE(f.Feed(Key(true, SDL_SCANCODE_A, SDLK_a, 0, 0, 99)).empty());
}

// SDL_strlcpy truncates to the event's fixed text buffer and terminates it.
SDL_Event Text(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  e.text.windowID = 1;
  SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
  return e;
}

// Each UTF-16 unit of the decoded text becomes its own WM_CHAR with lParam 1. A character beyond
// the BMP therefore yields two messages, high surrogate first.
TEST(SdlEventTranslator, TextBecomesOneCharMessagePerUtf16Unit) {
  struct Case {
    const char* utf8;
    std::vector<WPARAM> units;
  } cases[] = {
      {"a", {'a'}},
      {"\xD0\xAF", {0x42F}},                 // Cyrillic capital ya
      {"\xE2\x82\xAC!", {0x20AC, '!'}},      // euro sign
      {"\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},  // outside the BMP: a surrogate pair
      {"\x80z", {'z'}},                       // a stray continuation byte is skipped
      {"\xED\xA0\x80", {}},                   // an encoded surrogate is not a character
  };
  // A fresh fixture per case, so no modifier is held when the text arrives.
  for (const Case& c : cases) {
    Fixture f;
    auto out = f.Feed(Text(c.utf8));
    ASSERT_EQ(out.size(), c.units.size()) << c.utf8;
    for (std::size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i].message, WM_CHAR);
      EXPECT_EQ(out[i].wParam, c.units[i]);
      EXPECT_EQ(out[i].lParam, 1);
    }
  }
  // One fixture for both steps: text is filtered by the modifiers left by earlier key events. The
  // RALT press replaces them with Ctrl plus right Alt, which counts as AltGr.
  Fixture f;
  f.Feed(Key(true, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL));
  EXPECT_TRUE(f.Feed(Text("s")).empty());  // Ctrl+S is a command
  f.Feed(Key(true, SDL_SCANCODE_RALT, SDLK_RALT, KMOD_LCTRL | KMOD_RALT));
  EXPECT_EQ(f.Feed(Text("@")).size(), 1u);  // AltGr types
}

// Coordinates are client-relative as SDL reports them; clicks is SDL's click count, which selects
// double-click messages.
SDL_Event Button(bool down, Uint8 button, int x, int y, Uint8 clicks = 1, Uint32 window = 1) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = window;
  e.button.button = button;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = clicks;
  e.button.x = x;
  e.button.y = y;
  return e;
}

TEST(SdlEventTranslator, MouseMessagesCarryButtonAndModifierFlagsAndClientCoordinates) {
  // One fixture for the whole sequence, so the button mask carries over between steps. The right
  // button pressed in "right down" and "right double" is never released, which is why MK_RBUTTON
  // appears in the middle and X button steps.
  Fixture f;
  struct Case {
    const char* name;
    SDL_Event event;
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.windowID = 1;
  move.motion.x = 10;
  move.motion.y = 20;
  // Motion events carry their own button state, and the expected wParam is built from it rather
  // than from the mask left by button events. For the negative move, MK_RBUTTON is absent even
  // though right is still held.
  move.motion.state = SDL_BUTTON_LMASK | SDL_BUTTON_RMASK;
  SDL_Event negative = move;
  negative.motion.x = -5;  // outside the window while captured
  negative.motion.state = 0;
  // A second click on window 1 (no CS_DBLCLKS) stays a plain down. On window 2 a second click
  // gives DBLCLK, but a third goes back to a plain down. The X button names which button in the
  // high word of wParam, above the key flags.
  const Case steps[] = {
      {"left down", Button(true, SDL_BUTTON_LEFT, 3, 4), kMain, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 4)},
      {"second click without CS_DBLCLKS", Button(true, SDL_BUTTON_LEFT, 3, 4, 2), kMain, WM_LBUTTONDOWN,
       MK_LBUTTON, MAKELPARAM(3, 4)},
      {"left up", Button(false, SDL_BUTTON_LEFT, 3, 4), kMain, WM_LBUTTONUP, 0, MAKELPARAM(3, 4)},
      {"double click", Button(true, SDL_BUTTON_LEFT, 5, 6, 2, 2), kDbl, WM_LBUTTONDBLCLK, MK_LBUTTON,
       MAKELPARAM(5, 6)},
      {"third click", Button(true, SDL_BUTTON_LEFT, 5, 6, 3, 2), kDbl, WM_LBUTTONDOWN, MK_LBUTTON,
       MAKELPARAM(5, 6)},
      {"left up again", Button(false, SDL_BUTTON_LEFT, 5, 6, 1, 2), kDbl, WM_LBUTTONUP, 0, MAKELPARAM(5, 6)},
      {"right down", Button(true, SDL_BUTTON_RIGHT, 7, 8), kMain, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(7, 8)},
      {"right double", Button(true, SDL_BUTTON_RIGHT, 7, 8, 2, 2), kDbl, WM_RBUTTONDBLCLK, MK_RBUTTON,
       MAKELPARAM(7, 8)},
      {"middle down", Button(true, SDL_BUTTON_MIDDLE, 1, 1), kMain, WM_MBUTTONDOWN, MK_RBUTTON | MK_MBUTTON,
       MAKELPARAM(1, 1)},
      {"middle up", Button(false, SDL_BUTTON_MIDDLE, 1, 1), kMain, WM_MBUTTONUP, MK_RBUTTON, MAKELPARAM(1, 1)},
      {"x button", Button(true, SDL_BUTTON_X2, 2, 2), kMain, WM_XBUTTONDOWN,
       MK_RBUTTON | MK_XBUTTON2 | (WPARAM{XBUTTON2} << 16), MAKELPARAM(2, 2)},
      {"move with buttons", move, kMain, WM_MOUSEMOVE, MK_LBUTTON | MK_RBUTTON, MAKELPARAM(10, 20)},
      {"move left of the window", negative, kMain, WM_MOUSEMOVE, 0,
       MAKELPARAM(static_cast<WORD>(-5), 20)},
  };
  for (const Case& c : steps) {
    auto out = f.Feed(c.event);
    ASSERT_EQ(out.size(), 1u) << c.name;
    EXPECT_EQ(out[0].hwnd, c.hwnd) << c.name;
    EXPECT_EQ(out[0].message, c.message) << c.name;
    EXPECT_EQ(out[0].wParam, c.wParam) << c.name;
    EXPECT_EQ(out[0].lParam, c.lParam) << c.name;
  }
  // MAKELPARAM stores -5 as the low word 0xFFFB, and GET_X_LPARAM sign-extends it back.
  // Coordinates left of or above the client area therefore survive the packing.
  EXPECT_EQ(GET_X_LPARAM(f.Feed(negative)[0].lParam), -5);
  // Window 3 is disabled, so this press is dropped although earlier presses to other windows
  // produced messages.
  EXPECT_TRUE(f.Feed(Button(true, SDL_BUTTON_LEFT, 1, 1, 1, 3)).empty());  // disabled window
}

TEST(SdlEventTranslator, WheelGivesDeltaInTheHighWordKeysInTheLowWordAndScreenPosition) {
  Fixture f;
  // Shift, then Ctrl, are held through key events. The wheel message reports them from the
  // recorded modifiers as MK_SHIFT | MK_CONTROL in the low word.
  f.Feed(Key(true, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT));
  f.Feed(Key(true, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LSHIFT | KMOD_LCTRL));
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.windowID = 1;
  e.wheel.y = -2;
  e.wheel.mouseX = 30;
  e.wheel.mouseY = 40;
  auto out = f.Feed(e);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].message, WM_MOUSEWHEEL);
  // Worked numbers: y of -2 notches gives -2 * 120 = -240 in the high word. The position is on the
  // screen: client origin (100, 50) plus (30, 40) = (130, 90).
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(out[0].wParam), -240);
  EXPECT_EQ(GET_KEYSTATE_WPARAM(out[0].wParam), MK_SHIFT | MK_CONTROL);
  EXPECT_EQ(out[0].lParam, MAKELPARAM(130, 90));
  e.wheel.y = 1;
  e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  // A flipped direction reverses the sign, so y 1 gives -120.
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(f.Feed(e)[0].wParam), -120);
  e.wheel.y = 0;  // a horizontal scroll
  // Only vertical movement produces WM_MOUSEWHEEL, so a zero y yields no message.
  EXPECT_TRUE(f.Feed(e).empty());
}

// data1 and data2 carry the new position or size for MOVED and SIZE_CHANGED; other events leave
// them 0.
SDL_Event WindowEvent(Uint8 what, int a = 0, int b = 0, Uint32 window = 1) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = window;
  e.window.event = what;
  e.window.data1 = a;
  e.window.data2 = b;
  return e;
}

// Reduces output to message ids, so a whole sequence, order included, compares in one assertion.
std::vector<UINT> Messages(const std::vector<TranslatedMessage>& out) {
  std::vector<UINT> m;
  for (const auto& t : out) m.push_back(t.message);
  return m;
}

// A window whose picture was lost asks to be drawn again: the program draws
// only when something changed.
TEST(SdlEventTranslator, AnExposedWindowIsAskedToPaint) {
  Fixture f;
  const auto out = f.Feed(WindowEvent(SDL_WINDOWEVENT_EXPOSED));
  ASSERT_EQ(Messages(out), (std::vector<UINT>{WM_PAINT}));
  EXPECT_EQ(out[0].hwnd, kMain);
}

TEST(SdlEventTranslator, ActivationAndCloseBecomeTheirWindowMessages) {
  Fixture f;
  // Gaining focus yields app activation, window activation and keyboard focus in that order.
  // Losing it yields WM_ACTIVATE before WM_ACTIVATEAPP, then WM_KILLFOCUS.
  auto out = f.Feed(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
  EXPECT_EQ(Messages(out), (std::vector<UINT>{WM_ACTIVATEAPP, WM_ACTIVATE, WM_SETFOCUS}));
  EXPECT_EQ(out[0].wParam, static_cast<WPARAM>(TRUE));
  EXPECT_EQ(out[1].wParam, WA_ACTIVE);
  // A second gain for the window that already has focus produces nothing, since the translator
  // remembers the active window.
  EXPECT_TRUE(f.Feed(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)).empty());
  out = f.Feed(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
  EXPECT_EQ(Messages(out), (std::vector<UINT>{WM_ACTIVATE, WM_ACTIVATEAPP, WM_KILLFOCUS}));
  EXPECT_EQ(out[0].wParam, WA_INACTIVE);
  EXPECT_EQ(out[1].wParam, static_cast<WPARAM>(FALSE));
  out = f.Feed(WindowEvent(SDL_WINDOWEVENT_CLOSE));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].message, WM_CLOSE);
  EXPECT_EQ(out[0].hwnd, kMain);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  // SDL_QUIT names no window, so its WM_CLOSE goes out with a null hwnd.
  out = f.Feed(quit);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].message, WM_CLOSE);
  EXPECT_EQ(out[0].hwnd, nullptr);  // every top-level window
}

TEST(SdlEventTranslator, ARunOfResizesAndMovesIsBracketedBySizeMoveMessages) {
  Fixture f;
  // The first size change opens a run: WM_ENTERSIZEMOVE precedes WM_SIZE. The later move of the
  // same window at 1100 adds only its own message.
  auto out = f.Feed(WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 700, 500), 1000);
  EXPECT_EQ(Messages(out), (std::vector<UINT>{WM_ENTERSIZEMOVE, WM_SIZE}));
  EXPECT_EQ(out[1].wParam, SIZE_RESTORED);
  EXPECT_EQ(out[1].lParam, MAKELPARAM(700, 500));
  out = f.Feed(WindowEvent(SDL_WINDOWEVENT_MOVED, 120, 60), 1100);
  EXPECT_EQ(Messages(out), (std::vector<UINT>{WM_MOVE}));
  EXPECT_EQ(out[0].lParam, MAKELPARAM(120, 60));
  // The unchanged size at 1200 emits nothing and does not extend the run. The run is therefore due
  // at 1100 + 300 = 1400, and Idle at 1399 still emits nothing.
  EXPECT_TRUE(f.Feed(WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 700, 500), 1200).empty());  // no change
  EXPECT_TRUE(f.Idle(1100 + SdlEventTranslator::kSizeMoveQuietMs - 1).empty());
  out = f.Idle(1100 + SdlEventTranslator::kSizeMoveQuietMs);
  EXPECT_EQ(Messages(out), (std::vector<UINT>{WM_EXITSIZEMOVE}));
  // Once closed, the run stays closed, and the window record now holds the reported size and
  // position.
  EXPECT_TRUE(f.Idle(5000).empty());
  EXPECT_EQ(f.Window(1).width, 700);
  EXPECT_EQ(f.Window(1).x, 120);

  // Maximizing is not a drag: no run; the new size comes as SIZE_MAXIMIZED.
  out = f.Feed(WindowEvent(SDL_WINDOWEVENT_MAXIMIZED), 6000);
  EXPECT_EQ(Messages(out), (std::vector<UINT>{WM_SIZE}));
  EXPECT_EQ(out[0].wParam, SIZE_MAXIMIZED);
  // The recorded size state stays SIZE_MAXIMIZED, so the following size change carries it.
  // Minimizing reports a zero size.
  out = f.Feed(WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 1920, 1080), 6001);
  EXPECT_EQ(Messages(out), (std::vector<UINT>{WM_SIZE}));
  EXPECT_EQ(out[0].wParam, SIZE_MAXIMIZED);
  EXPECT_EQ(out[0].lParam, MAKELPARAM(1920, 1080));
  out = f.Feed(WindowEvent(SDL_WINDOWEVENT_MINIMIZED), 6002);
  EXPECT_EQ(out[0].wParam, SIZE_MINIMIZED);
  EXPECT_EQ(out[0].lParam, 0);
  out = f.Feed(WindowEvent(SDL_WINDOWEVENT_RESTORED), 6003);
  EXPECT_EQ(out[0].wParam, SIZE_RESTORED);
  // Maximize, minimize and restore opened no run, so Idle has nothing to close.
  EXPECT_TRUE(f.Idle(9000).empty());

  // A run on one window ends when another window starts moving.
  f.Feed(WindowEvent(SDL_WINDOWEVENT_MOVED, 1, 1, 1), 10000);
  // Window 1 opened a run at 10000. A move of window 2 closes that run at once with
  // WM_EXITSIZEMOVE to kMain, then opens one for kDbl, without waiting for the quiet interval.
  out = f.Feed(WindowEvent(SDL_WINDOWEVENT_MOVED, 2, 2, 2), 10001);
  ASSERT_EQ(Messages(out), (std::vector<UINT>{WM_EXITSIZEMOVE, WM_ENTERSIZEMOVE, WM_MOVE}));
  EXPECT_EQ(out[0].hwnd, kMain);
  EXPECT_EQ(out[1].hwnd, kDbl);
}

}  // namespace
