// The list box under synthetic keys and mouse messages: single and multiple
// selection, the events of each step, scrolling, and indexes that stay
// valid while items go away.
#include "render/VlxGUIListBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/VlxGUITestDialog.h"

namespace {

using gui_test::Event;

// Each expected event carries this id, the one AddListBox gives the list box.
constexpr int kListId = 9;
// The three events the list box reports: selection changed, item activated, and left button
// released after a selection.
const Event kChanged{VLX_GUI_EVENT_LISTBOX_SELECTION, kListId};
const Event kActivated{VLX_GUI_EVENT_LISTBOX_ITEM_DBLCLK, kListId};
const Event kReleased{VLX_GUI_EVENT_LISTBOX_SELECTION_END, kListId};

// Each test builds one list box with Make, then drives it with keys and mouse messages through the
// test dialog, comparing the recorded events with these constants.
class ListBoxTest : public gui_test::GuiTest {
 protected:
  // At (10, 10), 200 x 100: rows of 14 pixels from y 16, six to a page.
  void Make(std::uint32_t style, int items) {
    ASSERT_EQ(dialog->AddListBox(kListId, 10, 10, 200, 100, style, &list), 0);
    for (int i = 0; i < items; ++i) ASSERT_EQ(list->AddItem(("item " + std::to_string(i)).c_str(), 100 + i), i);
    // Drawing learns the line height (no device: nothing is drawn).
    list->Render(nullptr, 0.0f);
    // The page size is expected to be six whatever the item count, while the line height below is
    // checked only when there are items.
    ASSERT_EQ(list->scrollBar.pageSize, 6);
    if (items > 0) {
      ASSERT_EQ(list->lineHeight, 14);
    }
    // Key() reaches HandleKeyboard only through the focused control, so the list takes the focus
    // before any test sends keys.
    dialog->RequestFocus(list);
    // Adding items and the setup can record events; clearing them leaves each test only the events
    // of its own steps.
    events.clear();
  }
  // y of the middle of visible row r.
  static int Row(int r) { return 16 + 14 * r + 7; }
  // The walk starts at -1 and passes each result back until -1. This gives the selected items in
  // ascending order, and every caller here uses a multiple-selection list.
  std::vector<int> Selected() {
    std::vector<int> out;
    for (int i = list->GetSelectedIndex(-1); i != -1; i = list->GetSelectedIndex(i)) out.push_back(i);
    return out;
  }

  VlxGUIListBox* list = nullptr;
};

TEST_F(ListBoxTest, ItemsKeepTheirTextDataAndOrder) {
  Make(0, 3);
  EXPECT_EQ(list->GetItem(1)->data, 101u);
  EXPECT_STREQ(list->GetItem(2)->text, "item 2");
  EXPECT_EQ(list->GetItem(3), nullptr);
  EXPECT_EQ(list->GetItem(-1), nullptr);
  // The two-byte character takes bytes 255 and 256, across the 255-byte limit, so the text is cut
  // before it and keeps only the 254 'a's.
  const std::string longText = std::string(254, 'a') + "\xC3\xA9" + std::string(44, 'b');
  EXPECT_EQ(list->AddItem(longText.c_str(), 7), 3);
  EXPECT_EQ(std::string(list->GetItem(3)->text), std::string(254, 'a')) << "cut at 255 bytes, not inside a character";
  // Four items (0..3) exist before this insertion, so the result is 4, not the new index 1.
  EXPECT_EQ(list->InsertItem(1, "between", 5), 4) << "the count before";
  EXPECT_STREQ(list->GetItem(1)->text, "between");
  EXPECT_STREQ(list->GetItem(2)->text, "item 1");
  EXPECT_EQ(list->InsertItem(6, "far", 0), E_INVALIDARG) << "beyond the end is refused";
  EXPECT_EQ(list->InsertItem(-1, "before", 0), E_INVALIDARG);
  EXPECT_EQ(list->InsertItem(5, "last", 0), 5);
  EXPECT_EQ(list->items.GetCount(), 6u);
  // The scroll bar's end follows the item count.
  EXPECT_EQ(list->scrollBar.end, 6);
  EXPECT_TRUE(events.empty()) << "adding sends nothing";
}

// With a page of six, Page Down from 0 lands on 5 and again on 10: page keys move by the page size
// minus one. Up at 0 and Down at 19 are clamped and report nothing.
TEST_F(ListBoxTest, KeysWalkTheSingleSelection) {
  Make(0, 20);
  struct Step {
    UINT key;
    int selected;
    bool event;
  } steps[] = {
      {VK_DOWN, 0, true},  {VK_DOWN, 1, true},  {VK_UP, 0, true},    {VK_UP, 0, false},  // clamped: no event
      {VK_NEXT, 5, true},  {VK_NEXT, 10, true}, {VK_END, 19, true},  {VK_DOWN, 19, false},
      {VK_PRIOR, 14, true}, {VK_HOME, 0, true}, {VK_HOME, 0, false},
  };
  for (const Step& s : steps) {
    events.clear();
    EXPECT_TRUE(Key(s.key));
    EXPECT_EQ(list->selected, s.selected) << s.key;
    EXPECT_EQ(list->GetSelectedIndex(), s.selected);
    EXPECT_EQ(events, s.event ? std::vector<Event>{kChanged} : std::vector<Event>{}) << s.key;
    // The selected item must lie in position .. position + pageSize - 1 after every key.
    EXPECT_GE(list->selected, list->scrollBar.position) << "kept in view";
    EXPECT_LT(list->selected, list->scrollBar.position + list->scrollBar.pageSize);
  }
  events.clear();
  EXPECT_TRUE(Key(VK_SPACE));
  EXPECT_EQ(events, std::vector<Event>{kActivated});
  // Left and right arrows are refused, so the dialog can still use them.
  EXPECT_FALSE(list->HandleKeyboard(WM_KEYDOWN, VK_LEFT, 0)) << "left and right are not the list's";
}

TEST_F(ListBoxTest, KeysOnAnEmptyListDoNothing) {
  Make(0, 0);
  // On an empty list the keys count as used but select nothing.
  for (UINT key : {VK_DOWN, VK_UP, VK_END, VK_HOME, VK_NEXT, VK_PRIOR}) EXPECT_TRUE(Key(key));
  EXPECT_EQ(list->selected, -1);
  EXPECT_TRUE(events.empty());
  list->SelectItem(3);
  EXPECT_TRUE(events.empty()) << "selecting in an empty list sends nothing";
}

TEST_F(ListBoxTest, ShiftExtendsTheMultipleSelectionFromTheAnchor) {
  Make(VLX_GUI_LISTBOX_MULTISELECTION, 10);
  // The first Down selects 0 and the second selects 1, which also becomes the anchor.
  Key(VK_DOWN);
  Key(VK_DOWN);
  EXPECT_EQ(Selected(), (std::vector<int>{1}));
  HoldKey(VK_SHIFT, true);
  Key(VK_DOWN);
  EXPECT_EQ(Selected(), (std::vector<int>{1, 2})) << "Shift+Down selects two";
  EXPECT_EQ(list->anchor, 1);
  Key(VK_DOWN);
  EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 3}));
  // Shift+Home moves the focus to 0 while the anchor stays at 1, so the range becomes 0..1.
  Key(VK_HOME);
  EXPECT_EQ(Selected(), (std::vector<int>{0, 1})) << "the range flips over the anchor";
  HoldKey(VK_SHIFT, false);
  // Without Shift, Down from 0 selects only 1 and moves the anchor there.
  Key(VK_DOWN);
  EXPECT_EQ(Selected(), (std::vector<int>{1}));
  EXPECT_EQ(list->anchor, 1);
}

TEST_F(ListBoxTest, ClicksWithModifiersInMultipleSelection) {
  Make(VLX_GUI_LISTBOX_MULTISELECTION, 10);
  struct Click {
    int row;
    WPARAM keys;
    std::vector<int> selected;
    int focus, anchor;
  } clicks[] = {
      {2, 0, {2}, 2, 2},
      {4, MK_CONTROL, {2, 4}, 4, 4},
      {2, MK_CONTROL, {4}, 2, 2},                   // toggled off
      {5, MK_SHIFT, {2, 3, 4, 5}, 5, 2},            // range from the anchor (2)
      {3, MK_CONTROL, {2, 4, 5}, 3, 3},             // the anchor moves to an item now off
      {5, MK_SHIFT | MK_CONTROL, {2, 5}, 3, 3},     // between take the anchor's state (off); focus back to it
      {3, 0, {3}, 3, 3},
  };
  // Each press reports a change and captures the mouse to the toolkit window. The release then
  // settles the selection and gives up the capture. Example: a Shift click on 5 with the anchor at
  // 2 selects 2..5.
  for (const Click& c : clicks) {
    events.clear();
    MouseDown(50, Row(c.row), MK_LBUTTON | c.keys);
    EXPECT_EQ(list->selected, c.focus) << "row " << c.row;
    EXPECT_EQ(list->anchor, c.anchor) << "row " << c.row;
    EXPECT_EQ(events, std::vector<Event>{kChanged});
    EXPECT_EQ(GetCapture(), window);
    events.clear();
    // The release applies the anchor's state up to the focus item.
    MouseUp(50, Row(c.row));
    EXPECT_EQ(Selected(), c.selected) << "row " << c.row;
    EXPECT_EQ(events.back(), kReleased);
    EXPECT_EQ(GetCapture(), nullptr);
  }
}

// A plain click and release come first, so the double click follows a normal selection.
TEST_F(ListBoxTest, DoubleClickActivatesAndReleaseEnds) {
  Make(0, 5);
  MouseDown(50, Row(1));
  MouseUp(50, Row(1));
  events.clear();
  Send(WM_LBUTTONDBLCLK, MK_LBUTTON, gui_test::At(50, Row(1)));
  EXPECT_EQ(events, std::vector<Event>{kActivated}) << "a double click only activates";
  events.clear();
  MouseUp(50, Row(1));
  EXPECT_EQ(events, std::vector<Event>{kReleased});
  events.clear();
  // Row 5 is below item 4, the last of five, so the press selects nothing and starts no drag.
  MouseDown(50, Row(5));  // below the last item, inside the list
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(list->dragging);
}

// Twenty items, six visible: dragging to the row just past the last visible one scrolls by one and
// selects the last visible item. Repeating it there scrolls again (position 2, item 7), and Row(3)
// with position 2 is item 5.
TEST_F(ListBoxTest, DraggingSelectsAndScrollsAtTheEdges) {
  Make(0, 20);
  MouseDown(50, Row(2));
  EXPECT_TRUE(list->dragging);
  struct Move {
    int y, selected, position;
  } moves[] = {
      {Row(4), 4, 0},
      {Row(6), 6, 1},    // at the line below the last visible one: scroll, select the last visible
      {Row(6), 7, 2},
      {Row(3), 5, 2},
      {0, 1, 1},  // a row above the first visible one: scroll back
  };
  for (const Move& m : moves) {
    events.clear();
    MouseMove(50, m.y, MK_LBUTTON);
    EXPECT_EQ(list->selected, m.selected) << m.y;
    EXPECT_EQ(list->scrollBar.position, m.position) << m.y;
    EXPECT_EQ(events, std::vector<Event>{kChanged});
  }
  MouseUp(50, Row(3));
  EXPECT_FALSE(list->dragging);
  events.clear();
  // The move comes without the button and after the release, so it neither selects nor reports.
  MouseMove(50, Row(4));
  EXPECT_EQ(list->selected, 1) << "no drag after the release";
  EXPECT_TRUE(events.empty());
}

TEST_F(ListBoxTest, WheelScrollsTheSystemsLinesPerNotch) {
  Make(0, 30);
  // Wheel(-2) is two notches down; at three lines per notch the position goes from 0 to 6.
  // Wheel(5) would go below 0 and is clamped there.
  EXPECT_TRUE(list->HandleMouse(WM_MOUSEWHEEL, {50, Row(1)}, gui_test::Wheel(-2), 0));
  EXPECT_EQ(list->scrollBar.position, 6) << "two notches down, three lines each";
  EXPECT_TRUE(list->HandleMouse(WM_MOUSEWHEEL, {50, Row(1)}, gui_test::Wheel(1), 0));
  EXPECT_EQ(list->scrollBar.position, 3) << "up scrolls towards the first item";
  EXPECT_TRUE(list->HandleMouse(WM_MOUSEWHEEL, {50, Row(1)}, gui_test::Wheel(5), 0));
  EXPECT_EQ(list->scrollBar.position, 0);
  EXPECT_TRUE(events.empty());
}

TEST_F(ListBoxTest, RemovingItemsKeepsEveryIndexInsideTheList) {
  Make(VLX_GUI_LISTBOX_MULTISELECTION, 5);
  // In multiple selection SelectItem(4) adds item 4 and makes it both the focus and the anchor.
  list->SelectItem(4);
  EXPECT_EQ(list->anchor, 4);
  events.clear();
  // Removing the last item leaves four, so both indexes are clamped from 4 to 3, and the change is
  // reported.
  list->RemoveItem(4);
  EXPECT_EQ(list->selected, 3);
  EXPECT_EQ(list->anchor, 3);
  EXPECT_EQ(events, std::vector<Event>{kChanged});
  events.clear();
  list->RemoveItem(7);
  list->RemoveItem(-1);
  EXPECT_EQ(list->items.GetCount(), 4u);
  EXPECT_TRUE(events.empty()) << "an index outside the list changes nothing";
  // Shift+Up from the clamped anchor selects inside the list only.
  HoldKey(VK_SHIFT, true);
  // Shift+Up from anchor 3 moves the focus to 2 and selects the range 2..3 only.
  Key(VK_UP);
  HoldKey(VK_SHIFT, false);
  EXPECT_EQ(Selected(), (std::vector<int>{2, 3}));

  // After RemoveAllItems, the release below, with nothing selected, must report nothing.
  list->RemoveAllItems();
  EXPECT_EQ(list->selected, -1);
  EXPECT_EQ(list->anchor, 0);
  EXPECT_EQ(list->GetSelectedIndex(), -1);
  events.clear();
  // A release with nothing left to apply it to.
  MouseUp(50, Row(1));
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(list->AddItem("again", 1), 0);
  list->SelectItem(0);
  EXPECT_EQ(Selected(), (std::vector<int>{0}));
}

TEST_F(ListBoxTest, SelectItemClampsAndAlwaysReports) {
  Make(0, 8);
  // Index 50 is clamped to 7, the last of eight. Showing it at the bottom of a six-row page puts
  // the position at 7 - 6 + 1 = 2.
  list->SelectItem(50);
  EXPECT_EQ(list->selected, 7);
  EXPECT_EQ(list->scrollBar.position, 2) << "scrolled into view";
  list->SelectItem(7);
  list->SelectItem(-4);
  EXPECT_EQ(list->selected, 0);
  EXPECT_EQ(events, (std::vector<Event>{kChanged, kChanged, kChanged})) << "also when unchanged";
  // Any `previous` below -1 gives -1.
  EXPECT_EQ(list->GetSelectedIndex(-2), -1);
}

// WM_CAPTURECHANGED ends the drag, and MsgProc still returns false so the message goes on.
TEST_F(ListBoxTest, AnotherWindowTakingTheMouseEndsTheDrag) {
  Make(0, 5);
  MouseDown(50, Row(1));
  ASSERT_TRUE(list->dragging);
  EXPECT_FALSE(list->MsgProc(WM_CAPTURECHANGED, 0, 0));
  EXPECT_FALSE(list->dragging);
}

}  // namespace
