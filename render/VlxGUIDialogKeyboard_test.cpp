// Tab and the arrow keys moving the focus between a dialog's edit boxes,
// through the buttons between them.
#include <gtest/gtest.h>

#include "render/VlxGUIButton.h"
#include "render/VlxGUIEditBox.h"
#include "render/VlxGUITestDialog.h"

namespace {

// Counts the times it received the focus.
class CountingButton : public VlxGUIButton {
 public:
  using VlxGUIButton::VlxGUIButton;
  void OnFocusIn() override {
    ++focusIns;
    VlxGUIButton::OnFocusIn();
  }
  int focusIns = 0;
};

class DialogKeyboardTest : public gui_test::GuiTest {
 protected:
  void SetUp() override {
    gui_test::GuiTest::SetUp();
    dialog->keyboardInput = true;
  }
  VlxGUIEditBox* AddEdit(int id, const char* text, int y) {
    VlxGUIEditBox* edit = nullptr;
    EXPECT_EQ(dialog->AddEditBox(id, text, 10, y, 150, 24, false, &edit), 0);
    return edit;
  }
  CountingButton* AddCounting(int id, int y) {
    auto* button = new CountingButton(dialog.get());
    EXPECT_EQ(dialog->AddControl(button), 0);
    button->id = id;
    button->SetLocation(10, y);
    button->SetSize(80, 24);
    return button;
  }
};

TEST_F(DialogKeyboardTest, TabWalksThroughTheButtonsBackToTheOnlyEditBoxAndSelectsItsText) {
  CountingButton* a = AddCounting(1, 10);
  VlxGUIEditBox* edit = AddEdit(2, "abcdef", 40);
  CountingButton* b = AddCounting(3, 70);
  dialog->RequestFocus(edit);
  edit->MoveCaret(2);
  edit->selectionStart = 4;
  EXPECT_TRUE(Key(VK_TAB));
  // Each button had the focus once inside the one Tab.
  EXPECT_EQ(a->focusIns, 1);
  EXPECT_EQ(b->focusIns, 1);
  EXPECT_EQ(VlxGUIDialog::GetFocusControl(), edit);
  EXPECT_FALSE(a->hasFocus || b->hasFocus);
  EXPECT_EQ(edit->selectionStart, 0);
  EXPECT_EQ(edit->caretPosition, 6);
}

TEST_F(DialogKeyboardTest, TabShiftTabAndArrowsMoveBetweenEditBoxes) {
  VlxGUIEditBox* first = AddEdit(1, "one", 10);
  AddCounting(2, 40);
  VlxGUIEditBox* second = AddEdit(3, "two", 70);
  struct Step {
    UINT key;
    bool shift;
    VlxGUIEditBox* expected;
  } steps[] = {{VK_TAB, false, second}, {VK_TAB, false, first},  {VK_TAB, true, second}, {VK_LEFT, false, first},
               {VK_DOWN, false, second}, {VK_UP, false, first}, {VK_RIGHT, false, second}};
  dialog->RequestFocus(first);
  for (const Step& s : steps) {
    HoldKey(VK_SHIFT, s.shift);
    EXPECT_TRUE(Key(s.key));
    EXPECT_EQ(VlxGUIDialog::GetFocusControl(), s.expected) << "key " << s.key << (s.shift ? " with shift" : "");
  }
  // Only Tab selects the text it arrives at; an arrow leaves the caret
  // where it was and the selection collapsed.
  EXPECT_EQ(second->selectionStart, second->caretPosition);
}

TEST_F(DialogKeyboardTest, TabEndsWhenNoEditBoxCanTakeTheFocusAgain) {
  // The focused edit box is disabled under the user's hands: the buttons
  // can take the focus, but no edit box ever can. The walk must end.
  VlxGUIEditBox* edit = AddEdit(1, "text", 10);
  CountingButton* a = AddCounting(2, 40);
  CountingButton* b = AddCounting(3, 70);
  dialog->RequestFocus(edit);
  edit->SetEnabled(false);
  Key(VK_TAB);
  VlxGUIControl* focus = VlxGUIDialog::GetFocusControl();
  EXPECT_TRUE(focus == a || focus == b);
  EXPECT_LE(a->focusIns + b->focusIns, static_cast<int>(dialog->controls.GetCount()) + 1);
  // Nothing else can take it either: the edit box keeps it.
  edit->SetEnabled(true);
  dialog->RequestFocus(edit);
  edit->SetEnabled(false);
  a->SetVisible(false);
  b->SetEnabled(false);
  Key(VK_RIGHT);
  EXPECT_EQ(VlxGUIDialog::GetFocusControl(), edit);
}

TEST_F(DialogKeyboardTest, WithoutKeyboardInputTabStaysInTheEditBox) {
  dialog->keyboardInput = false;
  VlxGUIEditBox* edit = AddEdit(1, "text", 10);
  AddCounting(2, 40);
  dialog->RequestFocus(edit);
  Key(VK_TAB);
  EXPECT_EQ(VlxGUIDialog::GetFocusControl(), edit);
}

}  // namespace
