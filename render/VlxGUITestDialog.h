// For the control tests: a dialog on a GUI manager whose window is a real
// (offscreen) window, so mouse capture and the clipboard behave as in the
// program; an event log; synthetic messages; modifier keys held the way
// the program sees them (posted and retrieved, so GetKeyState knows).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "platform/win32/Input.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowMessages.h"
#include "render/VlxGUIDialog.h"
#include "render/VlxGUIManager.h"

namespace gui_test {

struct Event {
  std::uint32_t code;
  int id;
  bool operator==(const Event& o) const { return code == o.code && id == o.id; }
};

inline std::ostream& operator<<(std::ostream& out, const Event& e) {
  return out << "{0x" << std::hex << e.code << std::dec << ", " << e.id << "}";
}

inline void Record(std::uint32_t code, int id, VlxGUIControl*, void* context) {
  static_cast<std::vector<Event>*>(context)->push_back({code, id});
}

inline LRESULT TestWindowProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

inline LPARAM At(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

// Wheel notches (positive: away from the user) in a WM_MOUSEWHEEL wParam.
inline WPARAM Wheel(int notches) { return MAKEWPARAM(0, static_cast<WORD>(static_cast<SHORT>(notches * WHEEL_DELTA))); }

// Members are public so that tables of cases can act through them.
class GuiTest : public ::testing::Test {
 public:
  void SetUp() override {
    WNDCLASSA wc{};
    wc.lpfnWndProc = &TestWindowProc;
    wc.lpszClassName = "OrvalenGuiTestWindow";
    RegisterClassA(&wc);
    window = CreateWindowA("OrvalenGuiTestWindow", "gui test", 0, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    manager = std::make_unique<VlxGUIManager>(window);
    dialog = std::make_unique<VlxGUIDialog>();
    ASSERT_EQ(dialog->Init(manager.get()), 0);
    dialog->width = 600;
    dialog->height = 440;
    dialog->LayoutScrollBars();
    dialog->SetCallback(Record, &events);
  }
  void TearDown() override {
    HoldKey(VK_SHIFT, false);
    HoldKey(VK_CONTROL, false);
    ReleaseCapture();
    dialog.reset();
    manager.reset();
    if (window) DestroyWindow(window);
  }

  // Straight to the dialog, as the program's message pump hands it over.
  bool Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return dialog->MsgProc(window, message, wParam, lParam);
  }
  bool Key(UINT vk) {
    const bool used = Send(WM_KEYDOWN, vk, 0);
    Send(WM_KEYUP, vk, static_cast<LPARAM>(0xC0000000u));
    return used;
  }
  bool Char(WCHAR unit) { return Send(WM_CHAR, unit, 0); }
  void Type(const char16_t* text) {
    for (; *text; ++text) Char(*text);
  }
  // Presses or lets go of a key as far as GetKeyState can tell.
  void HoldKey(UINT vk, bool down) {
    PostMessageA(nullptr, down ? WM_KEYDOWN : WM_KEYUP, vk, 0);
    MSG msg{};
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  void MouseDown(int x, int y, WPARAM keys = MK_LBUTTON) { Send(WM_LBUTTONDOWN, keys, At(x, y)); }
  void MouseUp(int x, int y) { Send(WM_LBUTTONUP, 0, At(x, y)); }
  void MouseMove(int x, int y, WPARAM keys = 0) { Send(WM_MOUSEMOVE, keys, At(x, y)); }

  HWND window = nullptr;
  std::unique_ptr<VlxGUIManager> manager;
  std::unique_ptr<VlxGUIDialog> dialog;
  std::vector<Event> events;
};

}  // namespace gui_test
