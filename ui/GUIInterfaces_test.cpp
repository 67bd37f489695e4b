// The GUI answers through every interface it is held by (the application's
// AppGUI, the engine's NovarConvertGUI, the work area's WorkPlaceGUI), not
// only through its own members: a hook that differed from its interface's
// by a const or a parameter type was silently never called.
#include <gtest/gtest.h>

#include <string>

#include "ui/GUIControlAccess.h"
#include "ui/GUIPanelsTestSupport.h"

namespace {

class GUIInterfacesTest : public gui_test::PrinterPanelsFixture {};

TEST_F(GUIInterfacesTest, EachViewOfTheGUIReadsThePanels) {
  AppGUI* application = gui.get();
  WorkPlaceGUI* workArea = gui.get();
  NovarConvertGUI* engine = gui.get();
  using gui_controls::SetChecked;

  // The copies the print command and the print view ask for: the stored
  // numbers while the "full page" boxes are off.
  app->copiesX = 3;
  app->copiesY = 2;
  std::int32_t count = 0, fromSettings = 0;
  EXPECT_EQ(application->GetPrintCopiesX(&count, &fromSettings), 1);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(fromSettings, 1);
  EXPECT_EQ(workArea->GetPrintCopiesY(&count, nullptr), 1);
  EXPECT_EQ(count, 2);

  for (bool on : {true, false}) {
    SCOPED_TRACE(on);
    SetChecked(gui->printPanel, 516, on);
    SetChecked(gui->printPanel, 518, !on);
    EXPECT_EQ(application->IsPrintCenterXChecked(), on);
    EXPECT_EQ(workArea->IsPrintCenterXChecked(), on);
    EXPECT_EQ(workArea->IsPrintCenterYChecked(), !on);
    SetChecked(gui->generationPanel, 581, on);
    EXPECT_EQ(engine->IsOpenWhenGeneratedChecked(), on) << "the engine opens what it generated";
  }

  Choose(Combo(gui->pitchTestPanel, 291), 2);
  EXPECT_EQ(workArea->GetPitchTestType(), 2);
  EXPECT_EQ(workArea->GetHistoryCallback(), static_cast<HistoryElementTemplateCB*>(gui.get()));
}

}  // namespace
