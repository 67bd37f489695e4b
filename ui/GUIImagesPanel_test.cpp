// The images panel: the preview-method radios drive the work area, the
// anaglyph swatches cycle the colour mode as an undo step of their own.
#include <gtest/gtest.h>

#include "ui/GUIPanelsTestSupport.h"
#include "ui/WorkPlace.h"
#include "ui/WorkPlaceTestSupport.h"

namespace {

using gui_test::PanelsFixture;

class ImagesPanelTest : public PanelsFixture {
 public:
  void SetUp() override {
    PanelsFixture::SetUp();
    host = std::make_unique<TestWorkPlaceHost>(video);
    work = std::make_unique<WorkPlace>(host.get(), video);
    app->workPlace = work.get();
  }
  void TearDown() override {
    app->workPlace = nullptr;
    work.reset();
    host.reset();
    PanelsFixture::TearDown();
  }
  std::unique_ptr<TestWorkPlaceHost> host;
  std::unique_ptr<WorkPlace> work;
};

TEST_F(ImagesPanelTest, PreviewRadiosSetTheWorkAreaModeAndUndo) {
  Fire(4, VLX_GUI_EVENT_BUTTON_CLICKED);
  EXPECT_TRUE(work->IsImagesPanelOpen());
  history().Clear();
  struct Case {
    int radio, mode;
  };
  const Case cases[] = {{98, 1}, {99, 2}, {100, 3}, {101, 4}, {102, 6}, {97, 0}};
  int before = work->GetPreviewMode();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radio);
    Click(Radio(gui->imagesPanel, c.radio));
    EXPECT_EQ(work->GetPreviewMode(), c.mode);
    history().Undo();
    EXPECT_EQ(work->GetPreviewMode(), before);
    history().Redo();
    EXPECT_EQ(work->GetPreviewMode(), c.mode);
    before = c.mode;
  }
}

TEST_F(ImagesPanelTest, VarioTurnsAStereoPreviewOffInTheOrientationStep) {
  Fire(4, VLX_GUI_EVENT_BUTTON_CLICKED);
  Click(Radio(gui->imagesPanel, 99));  // anaglyph preview
  ASSERT_EQ(work->GetPreviewMode(), 2);
  history().Clear();
  Click(Radio(gui->parametersPanel, 36));
  EXPECT_EQ(work->GetPreviewMode(), 0);
  ASSERT_EQ(history().GetCount(), 1u);
  history().Undo();
  EXPECT_EQ(work->GetPreviewMode(), 2);
  EXPECT_EQ(model().LenseOrientation, ConvertInfo::kLenseStereo);
  // With vario the stereo previews cannot be chosen.
  history().Redo();
  gui->RefreshPreviewMethodRadios();
  EXPECT_FALSE(Radio(gui->imagesPanel, 99)->GetEnabled());
  EXPECT_TRUE(Radio(gui->imagesPanel, 98)->GetEnabled());
}

TEST_F(ImagesPanelTest, SwatchesCycleTheAnaglyphModeEvenWhileReplaying) {
  for (int expected : {1, 2, 0}) {
    Fire(112 + app->anaglyph, VLX_GUI_EVENT_BUTTON_CLICKED);
    EXPECT_EQ(app->anaglyph, expected);
  }
  EXPECT_EQ(history().GetCount(), 3u);
  history().Undo();
  EXPECT_EQ(app->anaglyph, 2);
  gui->SetRecording(0);
  Fire(301, VLX_GUI_EVENT_BUTTON_CLICKED);
  gui->SetRecording(1);
  EXPECT_EQ(app->anaglyph, 0);
  EXPECT_EQ(history().GetCount(), 3u) << "the step replaced the redo tail";
  EXPECT_TRUE(gui->IsProjectModified());
}

}  // namespace
