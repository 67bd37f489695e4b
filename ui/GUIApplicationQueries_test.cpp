// What the application and the engine read from a built GUI: the output
// type of the open output panel, whether a modal dialog, the processing
// dialog or the pitch-test window is open.
#include <gtest/gtest.h>

#include "render/VlxGUICheckBox.h"
#include "ui/GUIDialogNewDesign.h"
#include "ui/GUITestSupport.h"
#include "ui/ResizebleWindowManager.h"

namespace {

using gui_test::GUIFixture;

class GUIQueries : public GUIFixture {
 protected:
  void SetUp() override {
    MakeGUI();
    ASSERT_EQ(gui->Init(), 0);
  }
};

TEST_F(GUIQueries, TheGenerationTypeIsTheOpenOutputPanels) {
  // Init opens the lens print panel.
  EXPECT_EQ(gui->GetGenerationType(), 0u);
  // Panels in their order: lens print, anaglyph, GIF, perspectives, direct
  // pair, cross pair, stereoscope.
  const std::uint32_t expected[7] = {0, 1, 2, 6, 3, 4, 5};
  for (int i = 0; i < 7; ++i) {
    gui->GetOutputPanelManager()->Toggle(gui->outputPanels[i], 0);
    ASSERT_TRUE(gui->GetOutputPanelManager()->IsOpen(gui->outputPanels[i])) << i;
    EXPECT_EQ(gui->GetGenerationType(), expected[i]) << i;
  }
  gui->GetOutputPanelManager()->Toggle(gui->outputPanels[0], 0);
  EXPECT_EQ(gui->GetGenerationType(), 0u);
}

TEST_F(GUIQueries, ModalProcessingAndPitchTestWindowsAreSeenOpen) {
  EXPECT_EQ(gui->IsModalDialogOpen(), 0);
  for (GUIDialogNewDesign* d : {gui->messageBox, gui->preferencesDialog, gui->lensDatabaseDialog, gui->lensEditDialog,
                                gui->saveChangesDialog, gui->updatesDialog}) {
    d->visible = true;
    EXPECT_EQ(gui->IsModalDialogOpen(), 1);
    d->visible = false;
  }
  // The colour editor and the processing dialog are not modal in this sense.
  gui->colourEditor->visible = gui->processingDialog->visible = true;
  EXPECT_EQ(gui->IsModalDialogOpen(), 0);
  EXPECT_EQ(gui->IsProcessingDialogShown(), 1);
  gui->processingDialog->visible = false;
  EXPECT_EQ(gui->IsProcessingDialogShown(), 0);

  auto* box = static_cast<VlxGUICheckBox*>(gui->parametersPanel->GetControlOfType(40, VLX_GUI_CHECKBOX));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(gui->IsPitchTestWindowOpen(), 0);
  box->SetCheckedInternal(true, false);
  EXPECT_EQ(gui->IsPitchTestWindowOpen(), 1);
}

}  // namespace
