// Buttons, check boxes and radio buttons against a real window: the mouse
// is captured to the GUI window from the press to the release.
#include "render/VlxGUIButton.h"

#include <gtest/gtest.h>

#include "render/VlxGUICheckBox.h"
#include "render/VlxGUIRadioButton.h"
#include "render/VlxGUITestDialog.h"

namespace {

using gui_test::Event;

class ButtonCaptureTest : public gui_test::GuiTest {};

TEST_F(ButtonCaptureTest, PressCapturesTheMouseUntilTheRelease) {
  VlxGUIButton* button = nullptr;
  VlxGUICheckBox* box = nullptr;
  VlxGUIRadioButton* radio = nullptr;
  ASSERT_EQ(dialog->AddButton(1, "B", 10, 10, 80, 24, 0, false, &button), 0);
  ASSERT_EQ(dialog->AddCheckBox(2, "C", 10, 40, 80, 20, false, 0, false, &box), 0);
  ASSERT_EQ(dialog->AddRadioButton(3, 1, "R", 10, 70, 80, 20, false, 0, false, &radio), 0);
  struct Case {
    VlxGUIControl* control;
    int y;
    std::uint32_t event;
  } cases[] = {{button, 20, VLX_GUI_EVENT_BUTTON_CLICKED},
               {box, 50, VLX_GUI_EVENT_CHECKBOX_CHANGED},
               {radio, 80, VLX_GUI_EVENT_RADIOBUTTON_CHANGED}};
  for (const Case& c : cases) {
    events.clear();
    ASSERT_EQ(GetCapture(), nullptr);
    MouseDown(20, c.y);
    EXPECT_EQ(GetCapture(), window) << c.control->id;
    // Dragged out and back in before the release: still a click.
    MouseMove(400, 300, MK_LBUTTON);
    MouseMove(20, c.y, MK_LBUTTON);
    MouseUp(20, c.y);
    EXPECT_EQ(GetCapture(), nullptr) << c.control->id;
    EXPECT_EQ(events, (std::vector<Event>{{c.event, c.control->id}})) << c.control->id;
  }
  EXPECT_TRUE(box->checked);
  EXPECT_TRUE(radio->checked);
}

TEST_F(ButtonCaptureTest, ActivationAndRefreshDriveTheFocusedControl) {
  VlxGUIButton* button = nullptr;
  VlxGUICheckBox* box = nullptr;
  ASSERT_EQ(dialog->AddButton(1, "B", 10, 10, 80, 24, 0, false, &button), 0);
  ASSERT_EQ(dialog->AddCheckBox(2, "C", 10, 40, 80, 20, false, 0, true, &box), 0);
  dialog->RequestFocus(button);
  Send(WM_ACTIVATEAPP, FALSE, 0);
  EXPECT_FALSE(button->hasFocus);
  EXPECT_EQ(VlxGUIDialog::GetFocusControl(), button);  // it keeps the focus, unshown
  Send(WM_ACTIVATEAPP, TRUE, 0);
  EXPECT_TRUE(button->hasFocus);
  // Refresh forgets focus and hover and, with keyboard input, focuses the
  // default control; every element starts from its hidden colour again.
  MouseMove(20, 20);
  ASSERT_TRUE(button->mouseOver);
  button->GetElement(0)->textureColor.SetCurrent(VLX_GUI_STATE_NORMAL);
  dialog->keyboardInput = true;
  dialog->Refresh();
  EXPECT_FALSE(button->mouseOver);
  EXPECT_FALSE(button->hasFocus);
  EXPECT_EQ(dialog->mouseOverControl, nullptr);
  EXPECT_EQ(VlxGUIDialog::GetFocusControl(), box);
  EXPECT_TRUE(box->hasFocus);
  EXPECT_EQ(button->GetElement(0)->textureColor.GetCurrentArgb(), 0u);
}

}  // namespace
