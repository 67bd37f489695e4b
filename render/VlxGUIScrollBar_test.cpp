// The scroll bar's arrows with auto-repeat, paging on the track and thumb
// dragging, including tracks too short for the thumb to move.
#include "render/VlxGUIScrollBar.h"

#include <gtest/gtest.h>

#include "framework/VlxTimer.h"
#include "render/VlxGUITestDialog.h"

namespace {

class ScrollBarTest : public gui_test::GuiTest {
 protected:
  // A vertical bar at (0, 0), 16 wide: arrows 16 high at both ends.
  void Make(int trackLength, int start, int end, int page, int position = 0) {
    bar = std::make_unique<VlxGUIScrollBar>(dialog.get());
    ASSERT_EQ(dialog->InitControl(bar.get()), 0);
    bar->SetLocation(0, 0);
    bar->SetSize(16, trackLength + 32);
    bar->pageSize = page;
    bar->SetTrackRange(start, end);
    bar->position = position;
    bar->Cap();
    bar->UpdateThumbRect();
  }
  bool Mouse(UINT message, int x, int y) { return bar->HandleMouse(message, {x, y}, 0, 0); }
  // A frame of drawing, which is where held arrows repeat.
  void Frame() { bar->Render(nullptr, 0.0f); }
  // Pretends the last arrow step was `seconds` ago (the frame timer is not
  // ticked in between, so "now" stays put).
  void StepWas(double seconds) { bar->arrowTime = GetFrameTimer().GetTime() - seconds; }

  std::unique_ptr<VlxGUIScrollBar> bar;
};

TEST_F(ScrollBarTest, ArrowsStepAtOnceThenRepeatWhileHeld) {
  Make(200, 0, 100, 10, 50);
  EXPECT_TRUE(Mouse(WM_LBUTTONDOWN, 8, 8));
  EXPECT_EQ(bar->position, 49) << "one step at once";
  EXPECT_EQ(bar->arrowState, 1);
  EXPECT_EQ(GetCapture(), window);
  StepWas(0.32);
  Frame();
  EXPECT_EQ(bar->position, 49) << "not before a third of a second";
  StepWas(0.34);
  Frame();
  EXPECT_EQ(bar->position, 48);
  EXPECT_EQ(bar->arrowState, 3) << "repeating";
  StepWas(0.04);
  Frame();
  EXPECT_EQ(bar->position, 48);
  StepWas(0.06);
  Frame();
  EXPECT_EQ(bar->position, 47) << "then every twentieth of a second";
  // The pointer leaves the arrow: nothing repeats.
  EXPECT_FALSE(Mouse(WM_MOUSEMOVE, 8, 100));
  StepWas(1.0);
  Frame();
  EXPECT_EQ(bar->position, 47);
  EXPECT_FALSE(Mouse(WM_LBUTTONUP, 8, 100));
  EXPECT_EQ(bar->arrowState, 0);
  EXPECT_EQ(GetCapture(), nullptr);

  // The second arrow, up to the end of the range.
  bar->position = 89;
  EXPECT_TRUE(Mouse(WM_LBUTTONDOWN, 8, 225));
  EXPECT_EQ(bar->position, 90);
  EXPECT_TRUE(Mouse(WM_LBUTTONDOWN, 8, 225));
  EXPECT_EQ(bar->position, 90) << "the page already ends at the range's end";
  StepWas(0.5);
  Frame();
  EXPECT_EQ(bar->position, 90);
  EXPECT_EQ(bar->arrowState, 4);
  Mouse(WM_LBUTTONUP, 8, 225);
}

TEST_F(ScrollBarTest, TrackClicksPageByOnePageLessOneLine) {
  Make(200, 0, 100, 10, 50);
  // Thumb: 20 of 200 pixels, 180 of travel for 90 positions: top at 16 + 100.
  ASSERT_EQ(bar->thumbRect.top, 116);
  ASSERT_EQ(bar->thumbRect.bottom, 136);
  struct Case {
    int x, y, position;
    bool used;
  } cases[] = {
      {8, 20, 41, true},   {8, 115, 41, true},  // above the thumb: back by 9
      {8, 136, 59, true},  {8, 215, 59, true},  // below it: on by 9
      {8, 125, 50, true},                       // on the thumb: it is grabbed
      {16, 20, 50, false},                      // beside the bar
  };
  for (const Case& c : cases) {
    bar->position = 50;
    bar->UpdateThumbRect();
    EXPECT_EQ(Mouse(WM_LBUTTONDOWN, c.x, c.y), c.used) << c.y;
    Mouse(WM_LBUTTONUP, c.x, c.y);
    EXPECT_EQ(bar->position, c.position) << c.y;
  }
}

TEST_F(ScrollBarTest, DraggedThumbTakesTheNearestPositionAndStaysInTheTrack) {
  Make(200, 0, 100, 10, 0);
  ASSERT_EQ(bar->thumbRect.top, 16);
  EXPECT_TRUE(Mouse(WM_LBUTTONDOWN, 8, 20));  // 4 pixels into the thumb
  EXPECT_TRUE(bar->dragging);
  struct Case {
    int y, position, thumbTop;
  } cases[] = {
      {20 + 1, 1, 17},     // a pixel of 2 per position rounds up to the next one
      {20 + 100, 50, 116},
      {20 + 179, 90, 195}, {20 + 500, 90, 196},  // pushed back at the end
      {0, 0, 16},                                 // and at the start
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(Mouse(WM_MOUSEMOVE, 8, c.y));
    EXPECT_EQ(bar->position, c.position) << c.y;
    EXPECT_EQ(bar->thumbRect.top, c.thumbTop) << c.y;
    EXPECT_EQ(bar->thumbRect.bottom - bar->thumbRect.top, 20) << "the thumb keeps its length";
  }
  EXPECT_FALSE(Mouse(WM_LBUTTONUP, 8, 0));
  EXPECT_FALSE(bar->dragging);
  EXPECT_FALSE(Mouse(WM_MOUSEMOVE, 8, 100)) << "no drag after the release";
}

TEST_F(ScrollBarTest, ShortTracksAndFullPagesNeverDivideByZero) {
  struct Case {
    int track, end, page, position, expected;
  } cases[] = {
      {8, 100, 1, 30, 30},  // thumb (8) as long as the track: no travel
      {4, 100, 1, 30, 30},  // track shorter than the thumb
      {0, 100, 1, 30, 30},  // no track at all
  };
  for (const Case& c : cases) {
    Make(c.track, 0, c.end, c.page, c.position);
    bar->dragging = true;
    EXPECT_TRUE(Mouse(WM_MOUSEMOVE, 8, 40));
    EXPECT_EQ(bar->position, c.expected) << "track " << c.track;
    Mouse(WM_LBUTTONUP, 8, 40);
  }
  // The range shrinks to the page while the thumb is held: the start.
  Make(200, 0, 100, 10, 40);
  EXPECT_TRUE(Mouse(WM_LBUTTONDOWN, 8, bar->thumbRect.top + 2));
  bar->end = 10;
  EXPECT_TRUE(Mouse(WM_MOUSEMOVE, 8, 150));
  EXPECT_EQ(bar->position, 0);
  Mouse(WM_LBUTTONUP, 8, 150);
}

TEST_F(ScrollBarTest, AnotherWindowTakingTheMouseEndsTheDrag) {
  Make(200, 0, 100, 10, 0);
  Mouse(WM_LBUTTONDOWN, 8, 20);
  ASSERT_TRUE(bar->dragging);
  EXPECT_FALSE(bar->MsgProc(WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window)));
  EXPECT_TRUE(bar->dragging) << "our own window taking it changes nothing";
  EXPECT_FALSE(bar->MsgProc(WM_CAPTURECHANGED, 0, 0));
  EXPECT_FALSE(bar->dragging);
  EXPECT_FALSE(bar->HandleKeyboard(WM_KEYDOWN, VK_DOWN, 0)) << "a scroll bar takes no keys";
}

TEST_F(ScrollBarTest, HorizontalBarsWorkAlongX) {
  bar = std::make_unique<VlxGUIScrollBar>(dialog.get());
  bar->vertical = 0;
  bar->SetLocation(0, 0);
  bar->SetSize(232, 16);
  bar->pageSize = 10;
  bar->SetTrackRange(0, 100);
  EXPECT_TRUE(Mouse(WM_LBUTTONDOWN, 225, 8));
  EXPECT_EQ(bar->position, 1);
  Mouse(WM_LBUTTONUP, 225, 8);
  EXPECT_TRUE(Mouse(WM_LBUTTONDOWN, 150, 8));
  EXPECT_EQ(bar->position, 10) << "paged right";
  Mouse(WM_LBUTTONUP, 150, 8);
  EXPECT_TRUE(Mouse(WM_LBUTTONDOWN, bar->thumbRect.left + 1, 8));
  EXPECT_TRUE(Mouse(WM_MOUSEMOVE, bar->thumbRect.left + 1 + 100, 8));
  EXPECT_EQ(bar->position, 60);
  Mouse(WM_LBUTTONUP, 0, 8);
}

}  // namespace
