// The preferences dialog shows the application's settings and OK applies
// what the boxes and radios say.
#include <gtest/gtest.h>

#include "render/VlxGUIStatic.h"
#include "ui/GUIPanelsTestSupport.h"

namespace {

using gui_test::PanelsFixture;

class PreferencesTest : public PanelsFixture {};

TEST_F(PreferencesTest, FillThenApplyStoresTheBoxesAndRadios) {
  app->preferences.floatingMenu = 1;
  app->preferences.antialiasingEnable = 1;
  app->reportsMode = 1;
  app->updateType = 0;
  // Control 25 opens the preferences dialog, which fills its boxes from app->preferences. Report
  // mode 1 maps to radio 556 + 1, and update type 0 maps to 561.
  Fire(25, VLX_GUI_EVENT_BUTTON_CLICKED);
  ASSERT_TRUE(gui->preferencesDialog->visible);
  EXPECT_TRUE(Check(gui->preferencesDialog, 547)->checked);
  EXPECT_FALSE(Check(gui->preferencesDialog, 548)->checked);
  EXPECT_TRUE(Check(gui->preferencesDialog, 552)->checked);
  EXPECT_TRUE(Radio(gui->preferencesDialog, 557)->checked);
  EXPECT_TRUE(Radio(gui->preferencesDialog, 561)->checked);

  Check(gui->preferencesDialog, 547)->checked = false;
  Check(gui->preferencesDialog, 549)->checked = true;
  Click(Radio(gui->preferencesDialog, 558));
  Click(Radio(gui->preferencesDialog, 563));
  // Control 546 applies the dialog and hides it. Radio 558 becomes report mode 2, and radio 563
  // becomes update type 2.
  Fire(546, VLX_GUI_EVENT_BUTTON_CLICKED);
  EXPECT_FALSE(gui->preferencesDialog->visible);
  EXPECT_EQ(app->preferences.floatingMenu, 0);
  EXPECT_EQ(app->preferences.invertShiftWhenScale, 1);
  EXPECT_EQ(app->reportsMode, 2);
  EXPECT_EQ(app->updateType, 2);
  // SaveSettings is the last call ApplyPreferences makes.
  EXPECT_EQ(app->calls.back(), "SaveSettings");
  EXPECT_FALSE(gui->messageBox->visible) << "nothing needs a restart";
}

TEST_F(PreferencesTest, MultiMonitorAndSeparateResolutionsWarnOnceAboutTheRestart) {
  model().Resolution = 600;
  model().ResolutionAlong = 300;
  Fire(25, VLX_GUI_EVENT_BUTTON_CLICKED);
  // Boxes 553 and 554 hold the multimonitor and separate-resolution flags. Both changes ask for a
  // restart, yet the warned flag lets only one message through.
  Check(gui->preferencesDialog, 553)->checked = true;
  Check(gui->preferencesDialog, 554)->checked = true;
  Fire(546, VLX_GUI_EVENT_BUTTON_CLICKED);
  EXPECT_EQ(app->writtenMultimonitor, 1);
  EXPECT_EQ(app->preferences.multimonitor, 0) << "the running program keeps its set-up";
  EXPECT_EQ(app->preferences.useSeparateDPI, 1);
  // ResolutionAlong takes Resolution's 600 in place of its 300 when separate resolutions are
  // turned on.
  EXPECT_EQ(model().ResolutionAlong, 600u);
  EXPECT_TRUE(gui->messageBox->visible);
}

}  // namespace
