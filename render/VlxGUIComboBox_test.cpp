// The combo box under synthetic keys and mouse messages: opening, picking,
// the events and their user flag, the previous index for undo, and
// indexes that stay valid while items go away.
#include "render/VlxGUIComboBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/VlxGUITestDialog.h"

namespace {

using gui_test::Event;

// This is the id under which the fixture's dialog reports the box's events; kSelectionChanged is
// the event every check compares against.
constexpr int kComboId = 4;
const Event kSelectionChanged{VLX_GUI_EVENT_COMBOBOX_SELECTION_CHANGED, kComboId};

class ComboBoxTest : public gui_test::GuiTest {
 protected:
  // At (10, 10), 200 x 30: field (10..180), button (180..210); the open
  // list's lines are 14 pixels from y 47, seven of them visible.
  void Make(int items, UINT hotkey = 0) {
    ASSERT_EQ(dialog->AddComboBox(kComboId, 10, 10, 200, 30, hotkey, false, &combo), 0);
    for (int i = 0; i < items; ++i) {
      const std::string name = "choice " + std::to_string(i);
      // Each item's data is 100 plus its index, so data 103 names item 3.
      ASSERT_EQ(combo->AddItem(name.c_str(), reinterpret_cast<void*>(static_cast<std::uintptr_t>(100 + i))), S_OK);
    }
    // Checks the fixture's premise that a 110-pixel text area over 14-pixel lines gives seven.
    // Setup events, such as the first item's selection, are then cleared so each test counts from
    // zero.
    ASSERT_EQ(combo->scrollBar.pageSize, 7);
    events.clear();
  }
  // Lays out the open list's lines, as a frame does.
  void Frame() { combo->Render(nullptr, 0.0f); }
  // Returns the vertical middle of line i: the first line spans 47..61, so Line(0) is 54 and
  // Line(4) is 110.
  static int Line(int i) { return 47 + 14 * i + 7; }

  VlxGUIComboBox* combo = nullptr;
};

// The drop-down of a 200 x 24 box: the list starts 90 % of the box's
// height down and is 100 pixels taller than a line; text margins of a
// tenth of those 100 pixels, and a scroll bar as tall as them less 2.
TEST_F(ComboBoxTest, DropDownGeometry) {
  // At height 24 the list drops int(21.6) = 21, ends at 24 + 21 + 100 = 145, and loses the
  // 16-pixel bar on the right, 176 - 16 = 160.
  ASSERT_EQ(dialog->AddComboBox(kComboId, 0, 0, 200, 24, 0, false, &combo), 0);
  const RECT& text = combo->textRect;
  EXPECT_EQ(text.left, 0);
  EXPECT_EQ(text.right, 176);
  const RECT& list = combo->dropDownRect;
  EXPECT_EQ(list.top, 21);
  EXPECT_EQ(list.bottom, 145);
  EXPECT_EQ(list.right, 160);
  const RECT& lines = combo->dropDownTextRect;
  // The vertical margins are 10, a tenth of the 100-pixel height field; the horizontal margins are
  // 16, a tenth of the 160-pixel list.
  EXPECT_EQ(lines.top, 31);
  EXPECT_EQ(lines.bottom, 135);
  EXPECT_EQ(lines.left, 16);
  EXPECT_EQ(lines.right, 144);
  // The bar stands right of the list, 2 pixels down, and is 100 - 2 = 98 tall.
  EXPECT_EQ(combo->scrollBar.x, 160);
  EXPECT_EQ(combo->scrollBar.y, 23);
  EXPECT_EQ(combo->scrollBar.width, 16);
  EXPECT_EQ(combo->scrollBar.height, 98);
}

TEST_F(ComboBoxTest, TheFirstItemIsSelectedByTheProgram) {
  ASSERT_EQ(dialog->AddComboBox(kComboId, 10, 10, 200, 30, 0, false, &combo), 0);
  // The box's four elements come from the dialog, and the embedded scroll bar gets its own through
  // OnInit.
  EXPECT_EQ(combo->elements.GetCount(), 4u);
  EXPECT_EQ(combo->scrollBar.elements.GetCount(), 4u) << "the list's scroll bar has the skin's elements";
  // While this flag is set, the test dialog also records events that are not user-triggered.
  dialog->nonUserEvents = true;
  EXPECT_EQ(combo->AddItem("first", nullptr), S_OK);
  EXPECT_EQ(combo->GetSelectedIndex(), 0);
  EXPECT_EQ(combo->focused, 0);
  // A fresh box had -1 selected, and that value becomes the previous index.
  EXPECT_EQ(combo->previousSelected, -1);
  EXPECT_EQ(events, std::vector<Event>{kSelectionChanged});
  EXPECT_EQ(combo->AddItem("second", nullptr), S_OK);
  EXPECT_EQ(events.size(), 1u) << "later items send nothing";
  EXPECT_EQ(combo->AddItem(nullptr, nullptr), E_INVALIDARG);
  dialog->nonUserEvents = false;
  combo->RemoveAllItems();
  EXPECT_EQ(combo->AddItem("again", nullptr), S_OK);
  // With the flag cleared, the new first item's event is not user-triggered, so it is dropped.
  EXPECT_EQ(events.size(), 1u) << "not user-triggered: filtered out";
}

TEST_F(ComboBoxTest, SelectionByIndexTextAndData) {
  Make(4);
  dialog->nonUserEvents = true;
  EXPECT_EQ(combo->SetSelectedByIndex(2), S_OK);
  EXPECT_EQ(combo->GetSelectedIndex(), 2);
  // Make already selected item 0, so item 0 becomes the previous index.
  EXPECT_EQ(combo->previousSelected, 0);
  EXPECT_EQ(combo->SetSelectedByIndex(2), S_OK) << "the same index";
  EXPECT_EQ(combo->previousSelected, 2);
  EXPECT_EQ(events.size(), 2u) << "reported even unchanged";
  // 4 equals the count and -1 wraps to the largest unsigned value, so both fail the same check.
  EXPECT_EQ(combo->SetSelectedByIndex(4), E_INVALIDARG);
  EXPECT_EQ(combo->SetSelectedByIndex(-1), E_INVALIDARG);
  EXPECT_EQ(combo->SetSelectedByText("Choice 1"), E_FAIL) << "case-sensitive";
  EXPECT_EQ(combo->SetSelectedByText(nullptr), E_INVALIDARG);
  EXPECT_EQ(combo->SetSelectedByText("choice 1"), S_OK);
  EXPECT_EQ(combo->GetSelectedIndex(), 1);
  EXPECT_EQ(combo->SetSelectedByData(reinterpret_cast<void*>(103)), S_OK);
  EXPECT_EQ(combo->GetSelectedIndex(), 3);
  EXPECT_EQ(combo->GetSelectedData(), reinterpret_cast<void*>(103));
  EXPECT_EQ(combo->SetSelectedByData(reinterpret_cast<void*>(7)), E_FAIL);
  EXPECT_EQ(combo->GetSelectedIndex(), 3) << "failures change nothing";
  // Four successful calls gave four events (index 2 twice, then by text and by data); the failed
  // calls reported nothing.
  EXPECT_EQ(events.size(), 4u);
  EXPECT_EQ(combo->FindItem("choice 2", 3), -1) << "only at or after the start";
  EXPECT_EQ(combo->FindItem("choice 2", -1), -1);
  EXPECT_EQ(combo->FindItem("choice 2", 9), -1);
  EXPECT_TRUE(combo->ContainsItem("choice 0"));
  EXPECT_EQ(combo->GetItemData(9), nullptr);
  EXPECT_EQ(combo->GetItemDataByText("choice 1"), reinterpret_cast<void*>(101));
  EXPECT_STREQ(combo->GetSelectedItem()->text, "choice 3");
}

TEST_F(ComboBoxTest, KeysMoveTheSelectionAndReportOnlyWhileClosed) {
  Make(5);
  // With keyboard input on, closing the list keeps the focus, so every step reaches the control.
  dialog->keyboardInput = true;
  dialog->RequestFocus(combo);
  struct Step {
    UINT key;
    LPARAM flags;
    bool opened;
    int selected, focused, previous;
    bool event;
  } steps[] = {
      {VK_DOWN, 0, false, 1, 1, 0, true},   // closed: every move reports
      {VK_F4, 0, true, 1, 1, 0, false},     // opens
      {VK_DOWN, 0, true, 2, 2, 1, false},   // open: highlight and selection move quietly
      {VK_RIGHT, 0, true, 3, 3, 2, false},
      {VK_RETURN, 0, false, 3, 3, 2, false},  // focused = selected: nothing to report
      {VK_F4, 0, true, 3, 3, 2, false},
      {VK_F4, KF_REPEAT_BIT, true, 3, 3, 2, false},  // a held key does not flap the list
      {VK_UP, 0, true, 2, 2, 3, false},
      {VK_F4, 0, false, 2, 2, 3, true},     // closing with F4 reports
      {VK_UP, 0, false, 1, 1, 2, true},     {VK_LEFT, 0, false, 0, 0, 1, true},
      {VK_UP, 0, false, 0, 0, 1, false},    // at the first item
      {VK_END, 0, false, 0, 0, 1, false},   // not a combo box key
  };
  // Each step sends one key-down through the dialog, then checks the open state, the three indexes
  // and whether exactly one event arrived.
  for (const Step& s : steps) {
    events.clear();
    Send(WM_KEYDOWN, s.key, s.flags);
    EXPECT_EQ(combo->opened, s.opened) << s.key;
    EXPECT_EQ(combo->GetSelectedIndex(), s.selected) << s.key;
    EXPECT_EQ(combo->focused, s.focused) << s.key;
    EXPECT_EQ(combo->previousSelected, s.previous) << s.key;
    EXPECT_EQ(events, s.event ? std::vector<Event>{kSelectionChanged} : std::vector<Event>{}) << s.key;
  }
  // Calls the handler directly so the return value shows that Enter is not consumed.
  EXPECT_FALSE(combo->HandleKeyboard(WM_KEYDOWN, VK_RETURN, 0)) << "Enter on a closed list is not the combo box's";
}

TEST_F(ComboBoxTest, ClosingWithoutKeyboardInputGivesTheFocusUp) {
  // Keyboard input is left off here, so the close hands the focus back to the dialog.
  Make(3);
  dialog->RequestFocus(combo);
  Send(WM_KEYDOWN, VK_F4, 0);
  ASSERT_TRUE(combo->opened);
  // The highlighted index differs from selection 0, so Enter commits it and reports.
  combo->focused = 1;  // as hovering over the second line does
  Send(WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_FALSE(combo->opened);
  EXPECT_EQ(VlxGUIDialog::GetFocusControl(), nullptr);
  EXPECT_EQ(events, std::vector<Event>{kSelectionChanged}) << "Enter picks the highlighted item";
  EXPECT_EQ(combo->GetSelectedIndex(), 1);
}

TEST_F(ComboBoxTest, HotKeyWrapsToTheFirstItem) {
  Make(3, 'H');
  // Selecting 2 makes 0 the previous index; the hot key then wraps 2 to 0 and leaves that previous
  // value untouched.
  combo->SetSelectedByIndex(2);
  events.clear();
  EXPECT_TRUE(Send(WM_KEYDOWN, 'H', 0));
  EXPECT_EQ(combo->GetSelectedIndex(), 0);
  EXPECT_EQ(combo->focused, 0);
  EXPECT_EQ(combo->previousSelected, 0) << "the hot key leaves the previous index alone";
  EXPECT_EQ(events, std::vector<Event>{kSelectionChanged});
  combo->opened = true;
  combo->OnHotkey();
  EXPECT_EQ(combo->GetSelectedIndex(), 0) << "not while open";
}

TEST_F(ComboBoxTest, TheWheelMovesOneItemPerMessageWhenClosedAndScrollsWhenOpen) {
  Make(20);
  combo->SetSelectedByIndex(5);
  events.clear();
  // Wheel(3) is three notches forward, yet the selection moves only from 5 to 4.
  EXPECT_TRUE(combo->HandleMouse(WM_MOUSEWHEEL, {50, 20}, gui_test::Wheel(3), 0));
  EXPECT_EQ(combo->GetSelectedIndex(), 4) << "one item whatever the notches";
  EXPECT_EQ(combo->previousSelected, 5);
  EXPECT_TRUE(combo->HandleMouse(WM_MOUSEWHEEL, {50, 20}, gui_test::Wheel(-2), 0));
  EXPECT_EQ(combo->GetSelectedIndex(), 5);
  EXPECT_EQ(events, (std::vector<Event>{kSelectionChanged, kSelectionChanged}));
  combo->opened = true;
  // One backward notch scrolls by the wheel-lines setting, which this test expects to be three,
  // taking the position from the top to 3.
  EXPECT_TRUE(combo->HandleMouse(WM_MOUSEWHEEL, {50, 20}, gui_test::Wheel(-1), 0));
  EXPECT_EQ(combo->scrollBar.position, 3);
  EXPECT_EQ(combo->GetSelectedIndex(), 5) << "an open list scrolls instead";
}

TEST_F(ComboBoxTest, ClicksOpenPickAndClose) {
  Make(10);
  // The point (50, 20) lies in the field, which spans x 10..180 and y 10..40.
  MouseDown(50, 20);
  EXPECT_TRUE(combo->opened);
  EXPECT_TRUE(combo->pressed);
  EXPECT_EQ(GetCapture(), window);
  EXPECT_EQ(VlxGUIDialog::GetFocusControl(), combo);
  MouseUp(50, 20);
  EXPECT_FALSE(combo->pressed);
  EXPECT_EQ(GetCapture(), nullptr);
  // Rendering lays out the lines. Seven fit between 47 and 145; the eighth would end at 159, past
  // the text area's bottom at 157.
  Frame();
  ASSERT_TRUE(combo->items[6]->visible);
  EXPECT_FALSE(combo->items[7]->visible) << "the eighth line does not fit";
  MouseMove(60, Line(3));
  EXPECT_EQ(combo->focused, 3) << "hovering highlights";
  EXPECT_EQ(combo->GetSelectedIndex(), 0);
  // Line(4) is inside the list but below the control's own box, so the click picks item 4 and
  // closes the list with a user-triggered event.
  MouseDown(60, Line(4));
  EXPECT_EQ(combo->GetSelectedIndex(), 4);
  EXPECT_EQ(combo->previousSelected, 0);
  EXPECT_FALSE(combo->opened);
  EXPECT_EQ(events, std::vector<Event>{kSelectionChanged});
  EXPECT_EQ(VlxGUIDialog::GetFocusControl(), nullptr) << "without keyboard input the pick gives the focus up";
  // The pick did not start a press, so this release is ignored.
  MouseUp(60, Line(4));

  // Open again and click elsewhere: closed, reported, nothing picked.
  events.clear();
  MouseDown(50, 20);
  MouseUp(50, 20);
  ASSERT_TRUE(combo->opened);
  MouseMove(60, Line(1));
  // A click outside both the control and the list resets the highlight from 1 back to selection 4
  // and still reports.
  MouseDown(400, 300);
  EXPECT_FALSE(combo->opened);
  EXPECT_EQ(combo->GetSelectedIndex(), 4);
  EXPECT_EQ(combo->focused, 4);
  EXPECT_EQ(events, std::vector<Event>{kSelectionChanged});
  EXPECT_EQ(VlxGUIDialog::GetFocusControl(), nullptr);
}

TEST_F(ComboBoxTest, AReleaseOutsideEndsThePressAndTheCapture) {
  Make(3);
  dialog->keyboardInput = true;
  MouseDown(50, 20);
  ASSERT_TRUE(combo->pressed);
  ASSERT_EQ(GetCapture(), window);
  // Straight to the combo box: the dialog's own scroll bars would let the
  // capture go before it.
  EXPECT_FALSE(combo->HandleMouse(WM_LBUTTONUP, {500, 400}, 0, 0));
  EXPECT_FALSE(combo->pressed);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ComboBoxTest, RemovingItemsKeepsEveryIndexInsideTheList) {
  Make(5);
  dialog->keyboardInput = true;
  dialog->RequestFocus(combo);
  // Selecting the last item and then removing it forces the clamp from 4 to 3.
  combo->SetSelectedByIndex(4);
  combo->RemoveItem(4);
  EXPECT_EQ(combo->GetSelectedIndex(), 3);
  EXPECT_EQ(combo->focused, 3);
  EXPECT_STREQ(combo->GetSelectedItem()->text, "choice 3");
  // Both indexes lie outside 0..3, so both calls are ignored.
  combo->RemoveItem(9);
  combo->RemoveItem(-1);
  EXPECT_EQ(combo->items.GetCount(), 4u) << "an index outside the list changes nothing";
  // The keys walk from the clamped index.
  Send(WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(combo->GetSelectedIndex(), 2);
  // The second Down lands on the last item's edge and is consumed without moving.
  Send(WM_KEYDOWN, VK_DOWN, 0);
  Send(WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(combo->GetSelectedIndex(), 3);

  combo->RemoveAllItems();
  // Clearing stores the old selection 3 as the previous index.
  EXPECT_EQ(combo->previousSelected, 3);
  EXPECT_EQ(combo->GetSelectedIndex(), -1);
  EXPECT_EQ(combo->focused, -1);
  EXPECT_EQ(combo->GetSelectedItem(), nullptr);
  EXPECT_EQ(combo->GetSelectedData(), nullptr);
  events.clear();
  // On the empty list the arrows are consumed without change, Enter on the closed list is ignored,
  // and F4 opens then closes the list. Frame draws no lines and the selection stays -1.
  for (UINT key : {VK_UP, VK_DOWN, VK_RETURN, VK_F4, VK_F4}) Send(WM_KEYDOWN, key, 0);
  Frame();
  EXPECT_EQ(combo->GetSelectedIndex(), -1);
  // Removes the items again through the dialog by id, this time on an already empty box.
  dialog->RemoveAllComboBoxItems(kComboId);
}

}  // namespace
