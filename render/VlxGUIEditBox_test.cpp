// The edit box under synthetic key, character and mouse messages: text,
// caret, selection and events, the input filters, the clipboard, the
// previous text and the size limits. Layout uses a stand-in font with
// fixed advances so that every pixel position is known.
#include "render/VlxGUIEditBox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/d3dx9/D3dxFont.h"
#include "platform/win32/Clipboard.h"
#include "render/VlxGUITestDialog.h"

namespace {

using gui_test::Event;

// The id the edit box is added with in SetUp; every expected event carries it, so an event from
// any other control fails the comparison.
constexpr int kEditId = 6;
const Event kChange{VLX_GUI_EVENT_EDITBOX_CHANGE, kEditId};
const Event kEnter{VLX_GUI_EVENT_EDITBOX_STRING, kEditId};

// A font that draws nothing and measures 'i' 3 pixels, 'W' 12, a blank 4
// and every other character 7.
class FixedFont : public ID3DXFont {
 public:
  // The font is a fixture member that outlives every use, so reference counting does nothing and
  // always reports 1.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  // There is no device behind this font: the out pointer is nulled and the call fails.
  HRESULT GetDevice(IDirect3DDevice9** device) override {
    *device = nullptr;
    return E_FAIL;
  }
  // The font's own address serves as its device context, which is how Measure tells calls meant
  // for this font from any other.
  HDC GetDC() override { return reinterpret_cast<HDC>(this); }
  INT DrawTextA(ID3DXSprite*, const char*, INT, RECT*, DWORD, D3DCOLOR) override { return 0; }
  HRESULT OnLostDevice() override { return S_OK; }
  HRESULT OnResetDevice() override { return S_OK; }

  // Advances for "Wi x" are 12, 3, 4 and 7, so from the text's left edge at 9 the glyph edges fall
  // at 21, 24, 28 and 35, the numbers the mouse test clicks against. A NUL measures 0.
  static int Advance(WCHAR c) { return c == u'i' ? 3 : c == u'W' ? 12 : c == u' ' ? 4 : c == 0 ? 0 : 7; }
  static FixedFont* s_font;
  // Fills cumulative right edges, so "ab" gives 7 and 14. Any other context is refused with FALSE,
  // so measuring through a different font fails instead of using these widths.
  static BOOL Measure(HDC dc, const WCHAR* text, int count, int* positions) {
    if (dc != reinterpret_cast<HDC>(s_font)) return FALSE;
    int x = 0;
    for (int i = 0; i < count; ++i) positions[i] = x += Advance(text[i]);
    return TRUE;
  }
};
FixedFont* FixedFont::s_font = nullptr;

class EditBoxTest : public gui_test::GuiTest {
 public:
  // The edit box is created before the measuring hook and font node are installed, and focus is
  // requested last. Clearing events afterwards keeps whatever setup reported out of every test's
  // expected list.
  void SetUp() override {
    GuiTest::SetUp();
    // 100 x 30 at (0, 0): text from x 9 to 91 (82 pixels wide).
    ASSERT_EQ(dialog->AddEditBox(kEditId, "", 0, 0, 100, 30, false, &edit), 0);
    FixedFont::s_font = &font;
    // From here on, text measurement goes through FixedFont::Measure. TearDown calls LoadUniscribe
    // before the base teardown.
    ScriptSetTextMeasure(&FixedFont::Measure);
    node.font = &font;
    node.height = 14;
    // The buffer lays text out with this node's font. Without it positions fail (see the font-less
    // test below).
    edit->buffer.SetFontNode(&node);
    dialog->RequestFocus(edit);
    events.clear();
  }
  void TearDown() override {
    VlxGUITextBuffer::LoadUniscribe();
    GuiTest::TearDown();
  }

  // Text as UTF-16, for comparisons.
  std::u16string Text() const { return std::u16string(edit->buffer.GetText()); }
  // Writes the buffer directly instead of calling SetText, so no caret placement or select-all
  // from SetText interferes. The view is reset before MoveCaret so scrolling starts from the left,
  // and the anchor is set after the caret, so the case's own anchor wins.
  void SetUp16(const std::u16string& text, int caret, int anchor) {
    edit->buffer.Assign(text.c_str());
    edit->firstVisible = 0;
    edit->MoveCaret(caret);
    edit->selectionStart = anchor;
  }
  // Ctrl+letter arrives as a control character: 'A' gives 1, 'C' 3, 'V' 22 and 'X' 24.
  void Ctrl(char letter) { Char(static_cast<WCHAR>(letter - 'A' + 1)); }
  // The modifier is released after the action, so later keys in the same test are plain.
  void WithKey(UINT modifier, const std::function<void()>& action) {
    HoldKey(modifier, true);
    action();
    HoldKey(modifier, false);
  }
  std::u16string Clipboard() {
    if (!OpenClipboard(nullptr)) return u"<busy>";
    std::u16string out = u"<none>";
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
      out = static_cast<const WCHAR*>(GlobalLock(h));
      GlobalUnlock(h);
    }
    CloseClipboard();
    return out;
  }
  // The buffer includes the terminator. Once SetClipboardData succeeds, the system owns the
  // memory, so it is not freed here.
  void PutOnClipboard(const std::u16string& text) {
    ASSERT_TRUE(OpenClipboard(window));
    EmptyClipboard();
    HGLOBAL m = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(WCHAR));
    std::memcpy(GlobalLock(m), text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    GlobalUnlock(m);
    ASSERT_EQ(SetClipboardData(CF_UNICODETEXT, m), m);
    CloseClipboard();
  }

  VlxGUIEditBox* edit = nullptr;
  FixedFont font;
  VlxGUIFontNode node{};
};

// One table row: start text, caret and anchor, an action, then the expected text, caret, anchor
// and the exact events in order.
struct Case {
  const char* name;
  std::u16string text;
  int caret, anchor;
  std::function<void(EditBoxTest*)> act;
  std::u16string expected;
  int expectedCaret, expectedAnchor;
  std::vector<Event> events;
};

class EditBoxCases : public EditBoxTest {
 protected:
  // Rows share one fixture, so insert mode and the filter are reset for each row; an overwrite or
  // filter row would otherwise leak into the rows after it.
  void Run(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SetUp16(c.text, c.caret, c.anchor);
      edit->insertMode = true;
      edit->SetInputFilter(0);
      events.clear();
      c.act(this);
      EXPECT_EQ(Text(), c.expected) << c.name;
      EXPECT_EQ(edit->caretPosition, c.expectedCaret) << c.name;
      EXPECT_EQ(edit->selectionStart, c.expectedAnchor) << c.name;
      EXPECT_EQ(events, c.events) << c.name;
    }
  }
};

// "type over a selection": caret 3, anchor 1 erases "bc", then X goes in at 1, giving "aXd" with
// the caret at 2. Backspace at the start and Delete at the end change nothing and report nothing.
TEST_F(EditBoxCases, TypingAndErasing) {
  const Event k = kChange;
  Run({
      {"type two", u"", 0, 0, [](EditBoxTest* t) { t->Type(u"ab"); }, u"ab", 2, 2, {k, k}},
      {"type in the middle", u"ac", 1, 1, [](EditBoxTest* t) { t->Type(u"b"); }, u"abc", 2, 2, {k}},
      {"type over a selection", u"abcd", 3, 1, [](EditBoxTest* t) { t->Type(u"X"); }, u"aXd", 2, 2, {k}},
      {"backspace", u"abc", 2, 2, [](EditBoxTest* t) { t->Char(8); }, u"ac", 1, 1, {k}},
      {"backspace at the start", u"abc", 0, 0, [](EditBoxTest* t) { t->Char(8); }, u"abc", 0, 0, {}},
      {"backspace a selection", u"abcd", 1, 3, [](EditBoxTest* t) { t->Char(8); }, u"ad", 1, 1, {k}},
      {"delete", u"abc", 1, 1, [](EditBoxTest* t) { t->Key(VK_DELETE); }, u"ac", 1, 1, {k}},
      {"delete at the end", u"abc", 3, 3, [](EditBoxTest* t) { t->Key(VK_DELETE); }, u"abc", 3, 3, {}},
      {"delete a selection", u"abcd", 3, 0, [](EditBoxTest* t) { t->Key(VK_DELETE); }, u"d", 0, 0, {k}},
      {"enter", u"abc", 1, 1, [](EditBoxTest* t) { t->Char(13); }, u"abc", 1, 1, {kEnter}},
      {"escape and tab are no text", u"abc", 1, 1, [](EditBoxTest* t) { t->Char(27), t->Char(9); }, u"abc", 1, 1, {}},
      {"a NUL would cut the text", u"abc", 1, 1, [](EditBoxTest* t) { t->Char(0); }, u"abc", 1, 1, {}},
      {"overwrite", u"abc", 1, 1,
       [](EditBoxTest* t) {
         // Insert switches to overwrite. From caret 1, X replaces b and Y replaces c; Z finds no
         // character to cover.
         t->Key(VK_INSERT);
         t->Type(u"XYZ");
       },
       u"aXYZ", 4, 4, {k, k, k}},  // the last one lands past the end: inserted
      {"unicode", u"", 0, 0, [](EditBoxTest* t) { t->Type(u"\u0416\U0001F600"); }, u"\u0416\U0001F600", 3, 3,
       {k, k, k}},
  });
}

// Only accepted characters report a change. Filter 1 keeps 1, 5 and 2 from "1.5-2,x", so three
// events; filter 3 drops only the '-'.
TEST_F(EditBoxCases, InputFilters) {
  const Event k = kChange;
  auto typed = [](int filter, const char16_t* text) {
    return [=](EditBoxTest* t) {
      t->edit->SetInputFilter(filter);
      t->Type(text);
    };
  };
  Run({
      {"digits", u"", 0, 0, typed(1, u"1.5-2,x"), u"152", 3, 3, {k, k, k}},
      {"signed", u"", 0, 0, typed(2, u"-1.5,2x"), u"-1.5,2", 6, 6, {k, k, k, k, k, k}},
      {"unsigned", u"", 0, 0, typed(3, u"-1.5,2"), u"1.5,2", 5, 5, {k, k, k, k, k}},
      {"none", u"", 0, 0, typed(0, u"a-"), u"a-", 2, 2, {k, k}},
  });
}

TEST_F(EditBoxCases, CaretKeysAndSelection) {
  auto keys = [](std::vector<UINT> list, UINT held = 0) {
    return [=](EditBoxTest* t) {
      if (held) t->HoldKey(held, true);
      for (UINT k : list) t->Key(k);
      if (held) t->HoldKey(held, false);
    };
  };
  //                 0    5    10   15
  const std::u16string words = u"one two  three";
  // In "one two  three", words start at 0, 4 and 9, and the end is 14. Ctrl+Left from 11 stops at
  // 9, from 9 at 4. Ctrl+Right from 5 passes both blanks to 9, and from 10 two presses reach 14.
  Run({
      {"home", u"abc", 2, 2, keys({VK_HOME}), u"abc", 0, 0, {}},
      {"end", u"abc", 1, 1, keys({VK_END}), u"abc", 3, 3, {}},
      {"left and right", u"abc", 1, 1, keys({VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_LEFT}), u"abc", 2, 2, {}},
      {"left at the start", u"abc", 0, 0, keys({VK_LEFT}), u"abc", 0, 0, {}},
      {"shift+end after home selects all", u"abc", 2, 2,
       [](EditBoxTest* t) {
         t->Key(VK_HOME);
         t->WithKey(VK_SHIFT, [t] { t->Key(VK_END); });
       },
       u"abc", 3, 0, {}},
      {"shift+left extends", u"abcd", 3, 3, keys({VK_LEFT, VK_LEFT}, VK_SHIFT), u"abcd", 1, 3, {}},
      {"an arrow collapses", u"abcd", 1, 3, keys({VK_RIGHT}), u"abcd", 2, 2, {}},
      {"up and down do nothing", u"abc", 1, 1, keys({VK_UP, VK_DOWN}), u"abc", 1, 1, {}},
      {"ctrl+left inside a word", words, 11, 11, keys({VK_LEFT}, VK_CONTROL), words, 9, 9, {}},
      {"ctrl+left from a word start", words, 9, 9, keys({VK_LEFT}, VK_CONTROL), words, 4, 4, {}},
      {"ctrl+left to the start", words, 2, 2, keys({VK_LEFT, VK_LEFT}, VK_CONTROL), words, 0, 0, {}},
      {"ctrl+right", words, 0, 0, keys({VK_RIGHT}, VK_CONTROL), words, 4, 4, {}},
      {"ctrl+right over two blanks", words, 5, 5, keys({VK_RIGHT}, VK_CONTROL), words, 9, 9, {}},
      {"ctrl+right to the end", words, 10, 10, keys({VK_RIGHT, VK_RIGHT}, VK_CONTROL), words, 14, 14, {}},
      {"ctrl+shift+right selects a word", words, 0, 0,
       [](EditBoxTest* t) {
         t->HoldKey(VK_CONTROL, true);
         t->WithKey(VK_SHIFT, [t] { t->Key(VK_RIGHT); });
         t->HoldKey(VK_CONTROL, false);
       },
       words, 4, 0, {}},
      {"ctrl+a selects all", u"abc", 1, 1, [](EditBoxTest* t) { t->Ctrl('A'); }, u"abc", 3, 0, {}},
      {"ctrl+a keeps a selection", u"abc", 1, 2, [](EditBoxTest* t) { t->Ctrl('A'); }, u"abc", 1, 2, {}},
  });
}

// The dialog's Send reports the message taken even for Tab, which HandleKeyboard itself declines.
// A disabled box takes neither keys nor characters, and the text stays empty.
TEST_F(EditBoxTest, EveryKeyMessageIsTheEditBoxs) {
  EXPECT_TRUE(Send(WM_KEYDOWN, 'Q', 0));
  EXPECT_TRUE(Send(WM_KEYUP, VK_ESCAPE, 0));
  EXPECT_TRUE(Send(WM_KEYDOWN, VK_TAB, 0)) << "the message is taken even when the key is not";
  EXPECT_FALSE(edit->HandleKeyboard(WM_KEYDOWN, VK_TAB, 0));
  EXPECT_FALSE(edit->HandleKeyboard(WM_KEYDOWN, VK_ESCAPE, 0));
  EXPECT_FALSE(edit->MsgProc(WM_MOUSEMOVE, 0, 0));
  edit->SetEnabled(false);
  EXPECT_FALSE(edit->MsgProc(WM_KEYDOWN, 'Q', 0));
  EXPECT_FALSE(edit->MsgProc(WM_CHAR, 'Q', 0));
  EXPECT_EQ(Text(), u"");
}

// The old text is stored both by SetText and before each message. So after two SetText calls it
// holds "first", and after typing it holds "second".
TEST_F(EditBoxTest, ThePreviousTextIsTheTextBeforeEachMessage) {
  edit->SetText("first");
  edit->SetText("second");
  EXPECT_STREQ(edit->previousText, "first");
  Type(u"!");
  EXPECT_STREQ(edit->previousText, "second");
  EXPECT_STREQ(edit->GetText(), "second!");
  edit->SetText(std::string(600, 'x').c_str());
  edit->MsgProc(WM_MOUSEMOVE, 0, 0);
  EXPECT_EQ(std::string(edit->previousText), std::string(511, 'x')) << "at most 511 bytes";
  // 510 bytes plus a two-byte UTF-8 character would need 512 bytes, one past the 511 limit. The
  // whole character is dropped rather than half of it.
  edit->SetText((std::string(510, 'x') + "\xD0\x96z").c_str());
  edit->MsgProc(WM_MOUSEMOVE, 0, 0);
  EXPECT_EQ(std::string(edit->previousText), std::string(510, 'x')) << "not half a character";
  edit->SetEnabled(false);
  edit->SetText("third");
  edit->MsgProc(WM_CHAR, 'a', 0);
  EXPECT_STREQ(edit->previousText, "third") << "remembered even when disabled";
}

// Three two-byte UTF-8 characters become three UTF-16 units; the caret ends at 3 and, without
// selectAll, the anchor too. A 4-byte buffer holds one character (2 bytes) and the terminator,
// since the second character plus the terminator would need 5 bytes.
TEST_F(EditBoxTest, SetTextPlacesTheCaretAndMaySelectAll) {
  edit->SetText("hello", true);
  EXPECT_EQ(edit->caretPosition, 5);
  EXPECT_EQ(edit->selectionStart, 0);
  edit->SetText("\xD0\x9F\xD1\x80\xD0\xB8", false);
  EXPECT_EQ(Text(), u"\u041F\u0440\u0438");
  EXPECT_EQ(edit->selectionStart, 3);
  EXPECT_STREQ(edit->GetText(), "\xD0\x9F\xD1\x80\xD0\xB8");
  char small[4];
  EXPECT_EQ(edit->CopyTextTo(small, sizeof small), 0);
  EXPECT_STREQ(small, "\xD0\x9F") << "cut on a character boundary";
  edit->SetText(nullptr);
  EXPECT_EQ(Text(), u"");
  EXPECT_TRUE(events.empty()) << "setting text sends nothing";
}

// Capacity counts the terminator. "a" fits in 2, "ab" needs 3 and doubles to 4, and "abcd" needs 5
// and doubles to 8. 65533 characters use a capacity of 65535; one more typed character fills it,
// and the next is refused but still reported.
TEST_F(EditBoxTest, TheBlockGrowsByDoublingUpToItsLimit) {
  EXPECT_EQ(edit->buffer.GetCapacity(), 2);
  Type(u"a");
  EXPECT_EQ(edit->buffer.GetCapacity(), 2);
  Type(u"b");
  EXPECT_EQ(edit->buffer.GetCapacity(), 4);
  Type(u"c");
  EXPECT_EQ(edit->buffer.GetCapacity(), 4);
  Type(u"d");
  EXPECT_EQ(edit->buffer.GetCapacity(), 8);

  // 65534 characters is one too many for SetText; the old text stays.
  edit->SetText(std::string(65534, '7').c_str());
  EXPECT_EQ(Text(), u"abcd");
  edit->SetText(std::string(65533, '7').c_str());
  EXPECT_EQ(edit->buffer.GetLength(), 65533);
  EXPECT_EQ(edit->buffer.GetCapacity(), 65535);
  events.clear();
  Type(u"8");
  EXPECT_EQ(edit->buffer.GetLength(), 65534);
  Type(u"9");
  EXPECT_EQ(edit->buffer.GetLength(), 65534) << "full: refused";
  EXPECT_EQ(events, (std::vector<Event>{kChange, kChange})) << "typing reports even when refused";
}

// After the cut the text is "hello". Pasting " world" over "h" gives " worldello" with the caret
// at 0 + 6.
TEST_F(EditBoxTest, CopyCutAndPasteGoThroughTheClipboard) {
  edit->SetText("hello world");
  edit->selectionStart = 0;
  edit->MoveCaret(5);
  Ctrl('C');
  EXPECT_EQ(Clipboard(), u"hello");
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(Text(), u"hello world");

  // Cut: on the clipboard first, then gone from the text.
  edit->selectionStart = 5;
  edit->MoveCaret(11);
  Ctrl('X');
  EXPECT_EQ(Clipboard(), u" world");
  EXPECT_EQ(Text(), u"hello");
  EXPECT_EQ(events, std::vector<Event>{kChange});

  events.clear();
  edit->selectionStart = 0;
  edit->MoveCaret(1);
  Ctrl('V');
  EXPECT_EQ(Text(), u" worldello") << "the paste replaces the selection";
  EXPECT_EQ(edit->caretPosition, 6);
  EXPECT_EQ(edit->selectionStart, 6);
  EXPECT_EQ(events, std::vector<Event>{kChange});

  // Ctrl+Insert copies, Shift+Insert pastes and reports like any edit.
  events.clear();
  edit->selectionStart = 0;
  edit->MoveCaret(3);
  WithKey(VK_CONTROL, [this] { Key(VK_INSERT); });
  EXPECT_EQ(Clipboard(), u" wo");
  EXPECT_TRUE(edit->insertMode) << "Ctrl+Insert does not switch the mode";
  edit->MoveCaret(edit->buffer.GetLength());
  edit->CollapseSelection();
  WithKey(VK_SHIFT, [this] { Key(VK_INSERT); });
  EXPECT_EQ(Text(), u" worldello wo");
  EXPECT_EQ(events, std::vector<Event>{kChange});
  EXPECT_TRUE(edit->insertMode);

  // Without a selection copying leaves the clipboard alone.
  Ctrl('C');
  EXPECT_EQ(Clipboard(), u" wo");
}

// Another thread holds the clipboard open, so the copy half of the cut fails and nothing is
// erased. Waiting on `opened` ensures the clipboard is held before Ctrl+X; `done` releases it
// before the join.
TEST_F(EditBoxTest, CutKeepsTheTextWhenTheClipboardRefusesIt) {
  edit->SetText("keep me");
  edit->selectionStart = 0;
  edit->MoveCaret(4);
  // Another thread holds the clipboard open.
  std::promise<void> opened, done;
  std::thread holder([&] {
    OpenClipboard(nullptr);
    opened.set_value();
    done.get_future().wait();
    CloseClipboard();
  });
  opened.get_future().wait();
  Ctrl('X');
  done.set_value();
  holder.join();
  EXPECT_EQ(Text(), u"keep me") << "nothing is lost";
  EXPECT_EQ(edit->selectionStart, 0);
  EXPECT_EQ(edit->caretPosition, 4);
  EXPECT_TRUE(events.empty());
}

// 30000 + 40000 = 70000 exceeds the limit and the paste is refused. 2 + 40000 = 40002 fits, with
// the caret at 1 + 40000.
TEST_F(EditBoxTest, PasteStaysWithinTheLimit) {
  PutOnClipboard(std::u16string(40000, u'p'));
  edit->SetText(std::string(30000, 'x').c_str());
  Ctrl('V');
  EXPECT_EQ(edit->buffer.GetLength(), 30000) << "the result would pass the limit";
  edit->SetText("ab");
  edit->MoveCaret(1);
  edit->CollapseSelection();
  Ctrl('V');
  EXPECT_EQ(edit->buffer.GetLength(), 40002);
  EXPECT_EQ(edit->caretPosition, 40001);
}

TEST_F(EditBoxTest, CaretScrollsIntoViewAndBack) {
  // 20 characters of 7 pixels: 140 pixels in an 82-pixel field.
  edit->SetText("01234567890123456789");
  // The caret at the end (x 140): the text starts where 140 - 82 = 58
  // falls, rounded up to a character start (63: character 9).
  EXPECT_EQ(edit->firstVisible, 9);
  Key(VK_HOME);
  EXPECT_EQ(edit->firstVisible, 0);
  // Twelve Rights put the caret at text x 84. The view cannot start at 0 (84 > 82) but can start
  // at character 2 (x 14).
  for (int i = 0; i < 12; ++i) Key(VK_RIGHT);
  // Caret 12, its character ends at 91: left edge 9 -> first visible 2.
  EXPECT_EQ(edit->caretPosition, 12);
  EXPECT_EQ(edit->firstVisible, 2);
  for (int i = 0; i < 3; ++i) Key(VK_LEFT);
  EXPECT_EQ(edit->firstVisible, 2) << "inside the view nothing scrolls";
  Key(VK_LEFT);
  Key(VK_LEFT);
  EXPECT_EQ(edit->caretPosition, 7);
  EXPECT_EQ(edit->firstVisible, 2);
  // Six Lefts from 7 reach caret 1, left of first visible 2.
  for (int i = 0; i < 6; ++i) Key(VK_LEFT);
  EXPECT_EQ(edit->firstVisible, 1) << "left of the view: the caret's character becomes the first";
}

// A click lands on the nearer edge of the character under it. W spans 9..21 with its middle at 15,
// so 14 gives 0 and 15 gives 1; i spans 21..24, so 22 gives 1 and 23 gives 2. Points past the end
// or left of the text clamp to 4 and 0. The initial MouseUp clears any drag state left over.
TEST_F(EditBoxTest, MouseClicksAndDragsByCharacterHalves) {
  edit->SetText("Wi x");  // edges from x 9: W 9..21, i 21..24, blank 24..28, x 28..35
  MouseUp(0, 0);
  struct Click {
    int x, caret;
  } clicks[] = {{9, 0}, {14, 0}, {15, 1}, {22, 1}, {23, 2}, {34, 4}, {90, 4}, {2, 0}};
  for (const Click& c : clicks) {
    MouseDown(c.x, 15);
    EXPECT_EQ(edit->caretPosition, c.caret) << c.x;
    EXPECT_EQ(edit->selectionStart, c.caret) << c.x;
    MouseUp(c.x, 15);
  }
  // A press captures the mouse so the drag keeps arriving; the release ends the selecting state
  // and the capture.
  MouseDown(10, 15);
  EXPECT_EQ(GetCapture(), window);
  MouseMove(25, 15, MK_LBUTTON);
  EXPECT_EQ(edit->caretPosition, 2);
  EXPECT_EQ(edit->selectionStart, 0) << "dragging extends the selection";
  MouseUp(25, 15);
  EXPECT_FALSE(edit->mouseSelecting);
  EXPECT_EQ(GetCapture(), nullptr);
  MouseMove(35, 15);
  EXPECT_EQ(edit->caretPosition, 2) << "no drag after the release";
  EXPECT_TRUE(events.empty());
}

// Without a font node, PositionToX fails and zeroes its output. Plain arrows still step one
// character, but Ctrl+Left finds no word stop and leaves the caret.
TEST_F(EditBoxTest, WithoutAFontPositionsAreZeroAndTypingGoesOn) {
  edit->buffer.SetFontNode(nullptr);
  int x = 5;
  EXPECT_EQ(edit->buffer.PositionToX(1, false, &x), E_FAIL);
  EXPECT_EQ(x, 0);
  Type(u"abc");
  Key(VK_LEFT);
  EXPECT_EQ(Text(), u"abc");
  EXPECT_EQ(edit->caretPosition, 2);
  HoldKey(VK_CONTROL, true);
  Key(VK_LEFT);
  HoldKey(VK_CONTROL, false);
  EXPECT_EQ(edit->caretPosition, 2) << "no word stops without a layout";
  node.font = nullptr;
  edit->buffer.SetFontNode(&node);
  EXPECT_EQ(edit->buffer.PositionToX(1, false, &x), E_PENDING) << "a font node whose font is not made yet";
}

// Each value is written with four decimals. Reading "2 x 5" stops at the x after one number.
TEST_F(EditBoxTest, FloatListsRoundTrip) {
  const float values[] = {1.5f, -0.25f, 3.0f};
  edit->SetFloatList(values, 3);
  EXPECT_STREQ(edit->GetText(), "1.5000 -0.2500 3.0000");
  float read[4] = {};
  EXPECT_EQ(edit->GetFloatList(read, 4), 3);
  EXPECT_FLOAT_EQ(read[0], 1.5f);
  EXPECT_FLOAT_EQ(read[1], -0.25f);
  EXPECT_FLOAT_EQ(read[2], 3.0f);
  edit->SetText("2 x 5");
  EXPECT_EQ(edit->GetFloatList(read, 4), 1) << "stops at what is no number";
}

}  // namespace
