/*
 * Tests the clipboard calls with a real window created for each test. The tests cover text round
 * trips through SDL, the open and owner rules with their error codes, unterminated blocks, and the
 * one-thread rule. The helpers Put and Read each open and close the clipboard themselves, so the
 * process-wide clipboard state is closed between steps.
 */
#include "platform/win32/Clipboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "platform/win32/OsError.h"
#include "platform/win32/Window.h"

namespace {

// A real window as the clipboard's owner.
class ClipboardTest : public testing::Test {
 protected:
  // Every message is left to the default handling; the window exists only to own the clipboard.
  static LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }
  void SetUp() override {
    WNDCLASSA wc{};
    wc.lpfnWndProc = &Proc;
    wc.lpszClassName = "ClipboardTestWindow";
    RegisterClassA(&wc);
    window_ = CreateWindowA("ClipboardTestWindow", "clipboard", 0, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    if (window_) DestroyWindow(window_);
  }

  // Copies size() + 1 units, so the block ends in a NUL. Example: u"hi" makes a 6-byte block.
  static HGLOBAL Block(const std::u16string& text) {
    HGLOBAL m = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(WCHAR));
    auto* p = static_cast<WCHAR*>(GlobalLock(m));
    std::memcpy(p, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    GlobalUnlock(m);
    return m;
  }
  static std::u16string Read() {
    // Opens without a window because reading needs no owner. The sentinel strings make a failed
    // open or missing data stand out in EXPECT_EQ.
    if (!OpenClipboard(nullptr)) return u"<not open>";
    std::u16string out = u"<none>";
    HANDLE h = GetClipboardData(CF_UNICODETEXT);
    if (h != nullptr) {
      const auto* p = static_cast<const WCHAR*>(GlobalLock(h));
      // Copies up to the NUL before unlocking, since the block stays the clipboard's.
      out = p;
      GlobalUnlock(h);
    }
    CloseClipboard();
    return out;
  }
  bool Put(const std::u16string& text) {
    // Opened with window_, because SetClipboardData refuses a clipboard opened without a window.
    if (!OpenClipboard(window_)) return false;
    EmptyClipboard();
    HGLOBAL m = Block(text);
    bool ok = SetClipboardData(CF_UNICODETEXT, m) == m;
    // A refused block still belongs to the caller, so it is freed here; an accepted one must not
    // be.
    if (!ok) GlobalFree(m);
    CloseClipboard();
    return ok;
  }

  HWND window_ = nullptr;
};

// The offscreen driver has no desktop clipboard of its own; SDL keeps the
// text inside the process, so this is a round trip through SDL's clipboard.
TEST_F(ClipboardTest, TextRoundTripsThroughTheDesktopClipboard) {
  // The second string mixes Cyrillic with an emoji that needs a surrogate pair, which exercises
  // both conversions.
  for (std::u16string text : {std::u16string(u"hello"), std::u16string(u"\u041F\u0440\u0438\u0432\u0435\u0442 \U0001F600"),
                              std::u16string(u"two\nlines")}) {
    ASSERT_TRUE(Put(text));
    EXPECT_EQ(Read(), text);
  }
  ASSERT_TRUE(OpenClipboard(window_));
  EXPECT_TRUE(EmptyClipboard());
  // EmptyClipboard leaves SDL's text empty, and for that GetClipboardData makes no block.
  EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr) << "emptied";
  EXPECT_TRUE(CloseClipboard());
}

TEST_F(ClipboardTest, SettingNeedsAnOpenClipboardWithAnOwnerWindow) {
  ASSERT_TRUE(Put(u"before"));
  HGLOBAL m = Block(u"lost");
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, m), nullptr) << "not open";
  EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);

  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_TRUE(EmptyClipboard());
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, m), nullptr) << "opened without a window, so nobody owns it";
  EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);
  // CF_TEXT is refused too; its error code is not checked here.
  EXPECT_EQ(SetClipboardData(CF_TEXT, m), nullptr);
  EXPECT_TRUE(CloseClipboard());
  // GlobalFree is expected to give null here, which shows the clipboard never took m.
  EXPECT_EQ(GlobalFree(m), nullptr) << "a refused block stays the caller's";

  ASSERT_TRUE(OpenClipboard(window_));
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, nullptr), nullptr) << "no delayed rendering";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
  EXPECT_TRUE(CloseClipboard());
  // CloseClipboard keeps no nesting count, so the first close already ended the session.
  EXPECT_FALSE(CloseClipboard());
  EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);
  EXPECT_FALSE(EmptyClipboard());
  EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);
}

TEST_F(ClipboardTest, AnUnterminatedBlockIsReadUpToItsSize) {
  // Holds 3 units and no terminator, so UnitsOfBlock stops at size / 2 = 3 units.
  HGLOBAL m = GlobalAlloc(GMEM_MOVEABLE, 3 * sizeof(WCHAR));
  auto* p = static_cast<WCHAR*>(GlobalLock(m));
  p[0] = u'x', p[1] = u'y', p[2] = u'z';
  GlobalUnlock(m);
  ASSERT_TRUE(OpenClipboard(window_));
  EmptyClipboard();
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, m), m);
  CloseClipboard();
  // Read gets u"xyz" because GetClipboardData builds its own NUL-terminated block from SDL's text.
  EXPECT_EQ(Read(), u"xyz");
}

TEST_F(ClipboardTest, OneThreadAtATime) {
  ASSERT_TRUE(OpenClipboard(window_));
  BOOL other = TRUE;
  DWORD error = 0;
  std::thread([&] {
    other = OpenClipboard(nullptr);
    // The error is read inside the thread whose call failed, right after that call.
    error = GetLastError();
  }).join();
  EXPECT_FALSE(other);
  EXPECT_EQ(error, ERROR_ACCESS_DENIED);
  EXPECT_TRUE(OpenClipboard(window_)) << "the opener may open it again";
  EXPECT_TRUE(CloseClipboard());
  std::thread([&] {
    other = OpenClipboard(nullptr);
    // Closes again so the process-wide state is left closed for later tests.
    if (other) CloseClipboard();
  }).join();
  EXPECT_TRUE(other);
}

}  // namespace
