// The images panel: the preview-method radios drive the work area, the
// anaglyph swatches cycle the colour mode as an undo step of their own.
#include <gtest/gtest.h>

#include "platform/win32/WindowMessages.h"
#include "render/VlxGUIProgressBar.h"
#include "ui/GUIPanelsTestSupport.h"
#include "ui/ResizebleWindowManager.h"
#include "ui/workarea/WorkPlace.h"
#include "ui/workarea/WorkPlaceTestSupport.h"

namespace {

using gui_test::PanelsFixture;

// Each test gets a real WorkPlace over a test host, plugged into the application. TearDown unplugs
// it before destroying it, so the application never holds a freed work area.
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

// Control 4 opens the images panel. The cases follow the panel's modes table, and before carries
// each case's mode into the next, so every undo is checked against the mode the previous click
// left.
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

// Radio 36 of the parameters panel switches to vario. The anaglyph preview drops to 0 within the
// same single step, and undoing that step restores both the preview and stereo orientation.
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
  // Firing 112 plus the current value presses the swatch for that value, so three presses run 0,
  // 1, 2 and back to 0 as three steps.
  for (int expected : {1, 2, 0}) {
    Fire(112 + app->anaglyph, VLX_GUI_EVENT_BUTTON_CLICKED);
    EXPECT_EQ(app->anaglyph, expected);
  }
  EXPECT_EQ(history().GetCount(), 3u);
  history().Undo();
  EXPECT_EQ(app->anaglyph, 2);
  // Swatch 301 still records while recording is off. The value goes from 2 to 0, and the new step
  // replaces the undone one, so the count stays 3.
  gui->SetRecording(0);
  Fire(301, VLX_GUI_EVENT_BUTTON_CLICKED);
  gui->SetRecording(1);
  EXPECT_EQ(app->anaglyph, 0);
  EXPECT_EQ(history().GetCount(), 3u) << "the step replaced the redo tail";
  EXPECT_TRUE(gui->IsProjectModified());
}

TEST_F(ImagesPanelTest, ShortcutsPressTheirControlsOnlyWhereTheyApply) {
  struct Case {
    UINT message;
    WPARAM key;
    int ctrl, alt, shift;
    int used;
    int previewAfter;  // -1: not checked
  };
  // The parameters panel is open first.
  const Case closed[] = {{WM_KEYDOWN, '2', 1, 0, 0, 0, -1},
                         {WM_KEYDOWN, VK_OEM_3, 1, 0, 0, 0, -1},
                         {WM_SYSKEYDOWN, '2', 0, 1, 0, 1, -1},  // opens the images panel
                         {WM_KEYDOWN, '2', 1, 0, 1, 0, -1},     // Ctrl+Shift: not ours
                         {WM_KEYDOWN, '2', 1, 0, 0, 1, 2},
                         {WM_KEYDOWN, '5', 1, 0, 0, 1, 6},
                         {WM_KEYDOWN, VK_OEM_3, 1, 0, 0, 1, 0},
                         {WM_KEYDOWN, '6', 1, 0, 0, 0, 0},  // no stereo emitter
                         {WM_KEYDOWN, 'A', 1, 0, 0, 0, 0}};
  // The cases share state and run in order. Ctrl shortcuts fail until Alt+2 opens the images
  // panel. Then Ctrl+2 presses radio 99 (mode 2), Ctrl+5 presses radio 102 (mode 6) and
  // Ctrl+VK_OEM_3 presses radio 97 (mode 0). Ctrl+6 is refused because radio 103 is disabled.
  for (const Case& c : closed) {
    SCOPED_TRACE(std::to_string(c.key) + " " + std::to_string(c.message));
    EXPECT_EQ(gui->HandleShortcut(c.message, c.key, 0, c.ctrl, c.alt, c.shift), c.used);
    if (c.previewAfter >= 0) {
      EXPECT_EQ(work->GetPreviewMode(), c.previewAfter);
    }
  }
  EXPECT_EQ(gui->GetMainPanelManager()->GetCurrent(), gui->imagesPanel);
  // Alt+4 does nothing while the print header is disabled.
  gui->topBar->GetControlOfType(6, VLX_GUI_BUTTON)->SetEnabled(false);
  EXPECT_EQ(gui->HandleShortcut(WM_SYSKEYDOWN, '4', 0, 0, 1, 0), 0);
  EXPECT_EQ(gui->GetMainPanelManager()->GetCurrent(), gui->imagesPanel);
}

TEST_F(ImagesPanelTest, GenerationAndProcessingShowTheirProgress) {
  gui->OnGenerationStarted();
  EXPECT_TRUE(gui->generationPanel->GetControl(260)->GetVisible());
  EXPECT_FALSE(gui->generationPanel->GetControl(256)->GetVisible());
  // 0.257 becomes 25 after truncation. 1e30 is outside the int range, so Percent gives INT_MIN and
  // the bar clamps it to 0.
  gui->SetGenerationProgress(0.257f);
  auto* bar = static_cast<VlxGUIProgressBar*>(gui->generationPanel->GetControlOfType(259, VLX_GUI_PROGRESSBAR));
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->value, 25);
  gui->SetGenerationProgress(1e30f);  // out of range: the bar's minimum
  EXPECT_EQ(bar->value, 0);
  gui->OnGenerationFinished();
  EXPECT_FALSE(gui->generationPanel->GetControl(260)->GetVisible());
  EXPECT_TRUE(gui->generationPanel->GetControl(256)->GetVisible());

  // A loading value of 1 shows 385 and leaves 386 hidden.
  gui->ShowProcessingDialog(1);
  EXPECT_TRUE(gui->IsProcessingDialogShown());
  EXPECT_TRUE(gui->processingDialog->GetControl(385)->GetVisible());
  EXPECT_FALSE(gui->processingDialog->GetControl(386)->GetVisible());
  // A message closes the processing dialog.
  gui->ShowMessage("title", "text");
  EXPECT_FALSE(gui->IsProcessingDialogShown());
  EXPECT_TRUE(gui->IsModalDialogOpen());
  // 298 is pressed to close the modal dialog the message opened.
  Fire(298, VLX_GUI_EVENT_BUTTON_CLICKED);
  EXPECT_FALSE(gui->IsModalDialogOpen());
}

}  // namespace
