// The colour editor works on its own copy of the pitch-test colours: typed
// values convert both ways, the sliders follow, OK hands the colours to the
// pitch-test renderer and Cancel leaves them.
#include <gtest/gtest.h>

#include "ui/GUICustomPitchTestImage.h"
#include "ui/GUIPanelsTestSupport.h"
#include "ui/MoveImageDialog.h"

namespace {

using gui_test::PanelsFixture;

// Each test opens the editor on three renderer colours, white, black and white, with room for 20.
class ColourEditorTest : public PanelsFixture {
 public:
  void SetUp() override {
    PanelsFixture::SetUp();
    ASSERT_EQ(model().SetLenseSize(72.0), 0);  // 720 dpi: 10 pixels a lens, at most 20 colours
    app->pitchTest.GetColors() = {PitchTestRender::kWhite, PitchTestRender::kBlack, PitchTestRender::kWhite};
    // Button 293 opens the editor and copies the renderer's colours into its cells.
    Fire(293, VLX_GUI_EVENT_BUTTON_CLICKED);
    ASSERT_TRUE(gui->colourEditor->visible);
  }
  void TypeInto(int id, const char* text) { Type(Edit(gui->colourEditor, id), text); }
  std::string Shown(int id) { return Edit(gui->colourEditor, id)->GetText(); }
  VlxGUISlider* SliderOf(int id) { return Control<VlxGUISlider>(gui->colourEditor, id, VLX_GUI_SLIDER); }
};

// The count slider starts at the three colours, in a range of 2 to 20; the first cell is checked
// and shows its red.
TEST_F(ColourEditorTest, OpeningCopiesTheColoursIntoVisibleCells) {
  VlxGUISlider* count = SliderOf(611);
  EXPECT_EQ(count->valueX, 3);
  int minimum = 0, maximum = 0;
  count->GetRange(&minimum, &maximum);
  EXPECT_EQ(minimum, 2);
  EXPECT_EQ(maximum, 20);
  ASSERT_GE(gui->customImages.GetCount(), 3u);
  EXPECT_EQ(gui->customImages[1].cell->GetColor(), 0x000000u);
  EXPECT_EQ(gui->customImages[1].cell->black, 255);
  EXPECT_TRUE(gui->customImages[0].cell->checked);
  EXPECT_EQ(Shown(616), "255");
}

// White with green and blue typed as 0 is red. Its inks read 0, 100, 100 and 0, the hue slider is
// at the top and the square is at top right.
TEST_F(ColourEditorTest, TypedRedShowsItsInksAndPutsTheSlidersOnRed) {
  TypeInto(617, "0");
  TypeInto(618, "0");
  EXPECT_EQ(Shown(619), "0");
  EXPECT_EQ(Shown(620), "100");
  EXPECT_EQ(Shown(621), "100");
  EXPECT_EQ(Shown(622), "0");
  EXPECT_EQ(SliderOf(613)->valueY, 0);
  EXPECT_EQ(SliderOf(615)->valueX, SliderOf(615)->maximumX);
  EXPECT_EQ(SliderOf(615)->valueY, 0);
  // Typed black ink gives black and keeps the other inks as typed.
  TypeInto(622, "100");
  GUICustomPitchTestImage* cell = gui->GetCheckedColourCell();
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->GetColor(), 0u);
  EXPECT_EQ(Shown(620), "100");
  EXPECT_EQ(cell->magenta, 255);
  // Out-of-range numbers are clamped.
  TypeInto(616, "999");
  EXPECT_EQ(cell->red, 255);
  TypeInto(619, "-4");
  EXPECT_EQ(cell->cyan, 0);
}

// 608 cancels, so the renderer keeps white's green of 255. Raising the count to 4 before 609 makes
// the renderer's list four long.
TEST_F(ColourEditorTest, OkAppliesAndCancelLeavesTheRendererColours) {
  TypeInto(617, "0");  // first cell: (255, 0, 255)
  Fire(608, VLX_GUI_EVENT_BUTTON_CLICKED);
  EXPECT_FALSE(gui->colourEditor->visible);
  EXPECT_EQ(app->pitchTest.GetColors()[0].G, 255);

  Fire(293, VLX_GUI_EVENT_BUTTON_CLICKED);
  EXPECT_EQ(Shown(617), "255") << "the next opening copies the colours again";
  TypeInto(617, "0");
  SliderOf(611)->SetValueInternal(4, 4, true);
  Fire(609, VLX_GUI_EVENT_BUTTON_CLICKED);
  const auto& colours = app->pitchTest.GetColors();
  ASSERT_EQ(colours.size(), 4u);
  EXPECT_EQ(colours[0].R, 255);
  EXPECT_EQ(colours[0].G, 0);
  EXPECT_EQ(colours[0].M, 255);
  EXPECT_EQ(colours[1].K, 255);
}

// The count goes down to 2 and back up to 3 through slider events. The third cell is hidden, not
// deleted, so its typed blue of 7 survives.
TEST_F(ColourEditorTest, FewerRowsHideColoursThatComeBack) {
  gui->customImages[2].cell->SetCheckedInternal(true, true, false);
  TypeInto(618, "7");
  SliderOf(611)->SetValueInternal(2, 2, true);
  EXPECT_FALSE(gui->customImages[2].cell->GetVisible());
  EXPECT_TRUE(gui->customImages[0].cell->checked) << "the hidden checked cell gave way to the first";
  SliderOf(611)->SetValueInternal(3, 3, true);
  EXPECT_TRUE(gui->customImages[2].cell->GetVisible());
  EXPECT_EQ(gui->customImages[2].cell->blue, 7);
}

// Whatever the hue, the square's top left picks white and its bottom picks black with full black
// ink.
TEST_F(ColourEditorTest, MovingTheSquarePicksItsColour) {
  VlxGUISlider* square = SliderOf(615);
  square->SetValueInternal(0, 0, true);  // top left: white
  EXPECT_EQ(gui->GetCheckedColourCell()->GetColor(), 0xFFFFFFu);
  square->SetValueInternal(square->maximumX, square->maximumY, true);  // bottom: black
  EXPECT_EQ(gui->GetCheckedColourCell()->GetColor(), 0u);
  EXPECT_EQ(Shown(622), "100");
}

}  // namespace
