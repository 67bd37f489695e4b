// The slider under synthetic keys and mouse messages: values, clamping,
// the events each change raises and the previous value kept for undo.
#include "render/VlxGUISlider.h"

#include <gtest/gtest.h>

#include "render/VlxGUITestDialog.h"

namespace {

using gui_test::Event;

// Each test starts from a slider with id 5, 200 x 20 at (100, 50), range 0..100 and value 40, with
// an empty event log.
class SliderTest : public gui_test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // 200 x 20 at (100, 50), range 0..100, value 40.
    ASSERT_EQ(dialog->AddSlider(5, 100, 50, 200, 20, 0, 100, 40, false, &slider), 0);
    ASSERT_NE(slider, nullptr);
    // Events raised while the slider is added are dropped, so each test counts only the events of
    // its own steps.
    events.clear();
  }
  // The button's centre in window coordinates.
  POINT Centre() const {
    // Integer midpoint of the button; after creation the button is 170..190 wide from y 50, so a
    // 20-pixel square gives (180, 60).
    return {(slider->buttonRect.left + slider->buttonRect.right) / 2,
            (slider->buttonRect.top + slider->buttonRect.bottom) / 2};
  }
  VlxGUISlider* slider = nullptr;
};

// Value 40 of 0..100 across 200 pixels puts the centre 40 * 200 / 100 = 80 pixels in; the vertical
// axis is off, so y sits at half of 20.
TEST_F(SliderTest, CreationPlacesTheButtonByTheValue) {
  EXPECT_EQ(slider->valueX, 40);
  EXPECT_EQ(slider->GetElement(1)->textureRect.left, 151) << "default skin's slider button";
  // Automatic button: a square of the control's height centred on the value.
  EXPECT_EQ(slider->buttonOffsetX, 80);
  EXPECT_EQ(slider->buttonOffsetY, 10);
  EXPECT_EQ(slider->buttonRect.left, 100 + 80 - 10);
  EXPECT_EQ(slider->buttonRect.right, 100 + 80 + 10);
  EXPECT_EQ(slider->buttonRect.top, 50);
  EXPECT_TRUE(slider->ContainsPoint({100 + 80 - 10, 50}));
  // x 300 is where the 200-pixel box ends, and the test expects that column to be outside.
  EXPECT_FALSE(slider->ContainsPoint({300, 50}));
}

TEST_F(SliderTest, KeysMoveAndClampTheValue) {
  dialog->RequestFocus(slider);
  // A starting pair, one key, the pair expected after it and whether that key raises an event.
  struct Case {
    UINT key;
    int startX, startY;
    int x, y;
    bool event;
  } cases[] = {
      {VK_RIGHT, 40, 50, 41, 50, true},  {VK_LEFT, 40, 50, 39, 50, true},   {VK_UP, 40, 50, 40, 49, true},
      {VK_DOWN, 40, 50, 40, 51, true},   {VK_HOME, 40, 50, 0, 0, true},     {VK_END, 40, 50, 100, 100, true},
      {VK_LEFT, 0, 50, 0, 50, false},    {VK_RIGHT, 100, 50, 100, 50, false},  // clamped: no change, no event
      {VK_HOME, 0, 0, 0, 0, false},      {VK_END, 100, 100, 100, 100, false},
  };
  for (const Case& c : cases) {
    // The starting pair is set as a program change; the log is cleared afterwards so only the
    // key's event is counted.
    slider->SetValueInternal(c.startX, c.startY, false);
    events.clear();
    EXPECT_TRUE(Key(c.key)) << c.key;
    EXPECT_EQ(slider->valueX, c.x) << c.key;
    EXPECT_EQ(slider->valueY, c.y) << c.key;
    // Even a clamped key that changes nothing leaves the starting pair as the previous value,
    // because it is remembered before the comparison.
    EXPECT_EQ(slider->previousValueX, c.startX) << "the value before the change is kept";
    EXPECT_EQ(events.size(), c.event ? 1u : 0u) << c.key;
    if (!events.empty()) {
      // The slider-changed code with the slider's own id 5 from AddSlider.
      EXPECT_EQ(events[0], (Event{VLX_GUI_EVENT_SLIDER_VALUE_CHANGED, 5}));
    }
  }
  EXPECT_FALSE(slider->HandleKeyboard(WM_KEYDOWN, 'A', 0)) << "other keys are not the slider's";
  slider->SetEnabled(false);
  // A disabled slider refuses keys it would otherwise take.
  EXPECT_FALSE(slider->HandleKeyboard(WM_KEYDOWN, VK_RIGHT, 0));
}

TEST_F(SliderTest, ProgramSetValuesAreClampedAndNotUserEvents) {
  // Clamped to (100, 0); no event while the dialog's nonUserEvents is off.
  slider->SetValueInternal(150, -20, false);
  EXPECT_EQ(slider->valueX, 100);
  EXPECT_EQ(slider->valueY, 0);
  EXPECT_TRUE(events.empty()) << "not user-triggered";
  dialog->nonUserEvents = true;
  // (500, -1) clamps to (100, 0), which is already stored, so nothing is reported, yet the
  // previous pair is still overwritten.
  slider->SetValueInternal(500, -1, false);
  EXPECT_TRUE(events.empty()) << "the clamped pair did not change";
  EXPECT_EQ(slider->previousValueX, 100);
  // With nonUserEvents on, clamping (100, 0) into 10..20 gives (20, 10) and that change is
  // reported.
  slider->SetRange(10, 20);
  EXPECT_EQ(slider->valueX, 20);
  EXPECT_EQ(slider->valueY, 10);
  EXPECT_EQ(events, (std::vector<Event>{{VLX_GUI_EVENT_SLIDER_VALUE_CHANGED, 5}}));
  int lo = 0, hi = 0;
  slider->GetRange(&lo, &hi);
  EXPECT_EQ(lo, 10);
  EXPECT_EQ(hi, 20);
  // Null outputs must be accepted without writing.
  slider->GetRange(nullptr, nullptr);
}

TEST_F(SliderTest, DraggingTheButtonFollowsThePointerAndReleaseAlwaysReports) {
  const POINT c = Centre();
  // A press on the button focuses the slider, captures the mouse and sets pressed, but leaves the
  // value alone.
  MouseDown(c.x, c.y);
  EXPECT_TRUE(slider->pressed);
  EXPECT_EQ(VlxGUIDialog::GetFocusControl(), slider);
  EXPECT_EQ(GetCapture(), window);
  EXPECT_TRUE(events.empty()) << "a press on the button changes nothing yet";
  // 50 pixels over a 200-pixel track of 100 units is 25 units, so 40 becomes 65; the vertical 30
  // pixels do nothing on a horizontal slider.
  MouseMove(c.x + 50, c.y + 30, MK_LBUTTON);  // 50 pixels = 25 units right
  EXPECT_EQ(slider->valueX, 65);
  MouseMove(c.x + 500, c.y, MK_LBUTTON);
  EXPECT_EQ(slider->valueX, 100) << "clamped at the end";
  MouseMove(c.x - 500, c.y, MK_LBUTTON);
  EXPECT_EQ(slider->valueX, 0);
  // Each of the three moves changed the value, one event apiece.
  EXPECT_EQ(events.size(), 3u);
  events.clear();
  MouseUp(c.x - 500, c.y);
  EXPECT_FALSE(slider->pressed);
  EXPECT_EQ(GetCapture(), nullptr);
  // Value 0 stays 0 on release, yet one event is still raised.
  EXPECT_EQ(events, (std::vector<Event>{{VLX_GUI_EVENT_SLIDER_VALUE_CHANGED, 5}})) << "release reports even unchanged";
}

TEST_F(SliderTest, ATrackClickStepsOneUnitTowardsItOnBothAxes) {
  slider->SetValueInternal(40, 50, false);
  // Right of the button and above its centre line (y 60).
  MouseDown(250, 52);
  EXPECT_EQ(slider->valueX, 41);
  EXPECT_EQ(slider->valueY, 49) << "the axis it does not show moves too";
  EXPECT_EQ(events.size(), 2u);
  MouseUp(250, 52);
  events.clear();
  // With value 41 the button spans 172..192; x 110 is left of it (x - 1) and y 60 is on its centre
  // line, so y stays and one event comes.
  MouseDown(110, 60);  // left of the button, on its centre line
  EXPECT_EQ(slider->valueX, 40);
  EXPECT_EQ(slider->valueY, 49);
  EXPECT_EQ(events.size(), 1u);
  MouseUp(110, 60);
  EXPECT_FALSE(slider->HandleMouse(WM_LBUTTONDOWN, {10, 10}, MK_LBUTTON, 0)) << "outside";
}

// With both axes on, a click jumps straight to the point: 50 of 200 pixels gives 25 and 75 of 100
// pixels gives 75.
TEST_F(SliderTest, BothAxesJumpToTheClickedPoint) {
  slider->SetAxes(3);
  slider->SetButtonSize(10, 10);
  slider->SetSize(200, 100);
  MouseDown(100 + 50, 50 + 75);
  EXPECT_EQ(slider->valueX, 25);
  EXPECT_EQ(slider->valueY, 75);
  EXPECT_EQ(GetCapture(), nullptr) << "no capture for a jump";
  MouseUp(150, 125);
}

TEST_F(SliderTest, WheelMovesOnlyAHorizontalSlider) {
  dialog->RequestFocus(slider);
  // One notch away from the user lowers the value by one (40 to 39); three notches towards the
  // user raise it by three (39 to 42).
  EXPECT_TRUE(slider->HandleMouse(WM_MOUSEWHEEL, Centre(), gui_test::Wheel(1), 0));
  EXPECT_EQ(slider->valueX, 39) << "a notch up lowers the value";
  EXPECT_TRUE(slider->HandleMouse(WM_MOUSEWHEEL, Centre(), gui_test::Wheel(-3), 0));
  EXPECT_EQ(slider->valueX, 42);
  slider->SetAxes(2);
  const int y = slider->valueY;
  // A vertical slider still reports the wheel message as handled but moves neither axis.
  EXPECT_TRUE(slider->HandleMouse(WM_MOUSEWHEEL, Centre(), gui_test::Wheel(1), 0));
  EXPECT_EQ(slider->valueX, 42);
  EXPECT_EQ(slider->valueY, y) << "only a horizontal slider takes the wheel";
}

TEST_F(SliderTest, AnEmptyRangeOrWidthPlacesAndPicksWithoutDividingByZero) {
  // Clamping 40 into 7..7 gives 7, and the zero span puts the button at the start.
  slider->SetRange(7, 7);
  EXPECT_EQ(slider->valueX, 7);
  EXPECT_EQ(slider->buttonOffsetX, 0) << "at the start";
  // A zero span returns the minimum 7 for any point.
  EXPECT_EQ(slider->ValueFromPoint({250, 60}).x, 7);
  slider->SetRange(0, 100);
  slider->SetSize(0, 20);
  // A zero width gives the range's minimum 0 for any point.
  EXPECT_EQ(slider->ValueFromPoint({250, 60}).x, 0);
}

}  // namespace
