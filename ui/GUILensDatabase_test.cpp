// The lens database dialogs: adding, editing and deleting lenses writes the
// file after each change and the parameters panel's lens combo follows;
// undo steps of the combo stay sound while lenses move in memory.
#include <gtest/gtest.h>

#include <cstring>

#include "model/LensesDatabase.h"
#include "render/VlxGUIListBox.h"
#include "render/VlxGUIStatic.h"
#include "ui/GUIPanelsTestSupport.h"

namespace {

using gui_test::PanelsFixture;

class LensDatabaseTest : public PanelsFixture {
 public:
  void SetUp() override {
    PanelsFixture::SetUp();
    AddLens("Alpha", "40", "30", "20");
    AddLens("Beta", "60", "45", "25");
    app->lensSetupType = 1;
    gui->RefreshLensSetupRadios();
    gui->FillLensTypeCombo();
    history().Clear();
  }
  void AddLens(const char* name, const char* pitch, const char* distance, const char* angle) {
    LensesDatabase::DatabaseElement e{};
    std::snprintf(e.Name, sizeof e.Name, "%s", name);
    std::snprintf(e.PitchSize, sizeof e.PitchSize, "%s", pitch);
    std::snprintf(e.ViewDistance, sizeof e.ViewDistance, "%s", distance);
    std::snprintf(e.Angle, sizeof e.Angle, "%s", angle);
    app->lenses.Add(e);
  }
  // The lens names the file holds now.
  std::vector<std::string> FileLenses() {
    LensesDatabase fresh(app->lenses.GetPath());
    fresh.Load();
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < fresh.GetCount(); ++i) names.push_back(fresh.GetElement(i).Name);
    return names;
  }
  std::vector<std::string> ComboItems() {
    std::vector<std::string> names;
    VlxGUIComboBox* combo = Combo(gui->parametersPanel, 45);
    for (std::uint32_t i = 0; i < combo->items.GetCount(); ++i) names.push_back(combo->items[i]->text);
    return names;
  }
  void FillEdit(const char* name, const char* pitch, const char* distance, const char* angle) {
    Edit(gui->lensEditDialog, 370)->SetText(name);
    Edit(gui->lensEditDialog, 371)->SetText(pitch);
    Edit(gui->lensEditDialog, 372)->SetText(distance);
    Edit(gui->lensEditDialog, 373)->SetText(angle);
  }
  VlxGUIListBox* LensList() { return Control<VlxGUIListBox>(gui->lensDatabaseDialog, 381, VLX_GUI_LISTBOX); }
};

TEST_F(LensDatabaseTest, AddEditDeleteSaveTheFileAndTheComboFollows) {
  Fire(48, VLX_GUI_EVENT_BUTTON_CLICKED);
  ASSERT_TRUE(gui->lensDatabaseDialog->visible);
  EXPECT_TRUE(gui->IsModalDialogOpen());

  // Add.
  Fire(378, VLX_GUI_EVENT_BUTTON_CLICKED);
  ASSERT_TRUE(gui->lensEditDialog->visible);
  FillEdit("Gamma", "75", "50", "30");
  Fire(369, VLX_GUI_EVENT_BUTTON_CLICKED);
  EXPECT_FALSE(gui->lensEditDialog->visible);
  EXPECT_EQ(FileLenses(), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));

  // Edit the selected (first) lens.
  LensList()->SelectItem(0);
  Fire(379, VLX_GUI_EVENT_BUTTON_CLICKED);
  EXPECT_STREQ(Edit(gui->lensEditDialog, 370)->GetText(), "Alpha");
  Edit(gui->lensEditDialog, 370)->SetText("Alpha 2");
  Fire(369, VLX_GUI_EVENT_BUTTON_CLICKED);
  EXPECT_EQ(FileLenses(), (std::vector<std::string>{"Alpha 2", "Beta", "Gamma"}));

  // Delete the second: the same index stays selected.
  LensList()->SelectItem(1);
  Fire(380, VLX_GUI_EVENT_BUTTON_CLICKED);
  EXPECT_EQ(FileLenses(), (std::vector<std::string>{"Alpha 2", "Gamma"}));
  EXPECT_EQ(LensList()->GetSelectedIndex(), 1);

  // Closing brings the combo in step and, after changes, clears the history.
  Toggle(Check(gui->parametersPanel, 41));
  ASSERT_EQ(history().GetCount(), 1u);
  Fire(377, VLX_GUI_EVENT_BUTTON_CLICKED);
  EXPECT_FALSE(gui->lensDatabaseDialog->visible);
  EXPECT_EQ(ComboItems(), (std::vector<std::string>{"Alpha 2", "Gamma"}));
  EXPECT_EQ(history().GetCount(), 0u);
}

TEST_F(LensDatabaseTest, ValidationRefusesMissingValuesAndDuplicateNames) {
  Fire(48, VLX_GUI_EVENT_BUTTON_CLICKED);
  Fire(378, VLX_GUI_EVENT_BUTTON_CLICKED);
  struct Case {
    const char* name;
    const char* pitch;
    const char* message;  // null: accepted
  };
  const Case cases[] = {{"", "40", "T:gui_lense_lense_db_not_all_edits_filled"},
                        {"Alpha", "40", "T:gui_lense_db_lense_already_exist"},
                        {"alpha", "40", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gui->messageBox->visible = false;
    Fire(378, VLX_GUI_EVENT_BUTTON_CLICKED);
    FillEdit(c.name, c.pitch, "30", "20");
    Fire(369, VLX_GUI_EVENT_BUTTON_CLICKED);
    if (c.message) {
      EXPECT_TRUE(gui->messageBox->visible);
      char shown[512] = {};
      static_cast<VlxGUIStatic*>(gui->messageBox->GetControlOfType(299, VLX_GUI_STATIC))->GetTextCopy(shown, 512);
      EXPECT_STREQ(shown, c.message);
      EXPECT_TRUE(gui->lensEditDialog->visible);
    } else {
      EXPECT_FALSE(gui->lensEditDialog->visible);
    }
  }
  EXPECT_EQ(app->lenses.GetCount(), 3u);
}

// The combo's undo step replayed while lenses were added and removed (the
// database's records moved) reads the lens by its index: under the
// sanitizers this sequence once read a freed record.
TEST_F(LensDatabaseTest, UndoOfALensChoiceAfterTheDatabaseMovedIsSound) {
  VlxGUIComboBox* combo = Combo(gui->parametersPanel, 45);
  ASSERT_EQ(ComboItems().size(), 2u);
  Choose(combo, 1);
  EXPECT_STREQ(model().LenseType, "Beta");
  ASSERT_EQ(history().GetCount(), 1u);

  Fire(48, VLX_GUI_EVENT_BUTTON_CLICKED);
  for (int i = 0; i < 8; ++i) {
    Fire(378, VLX_GUI_EVENT_BUTTON_CLICKED);
    FillEdit(("Lens " + std::to_string(i)).c_str(), "50", "40", "20");
    Fire(369, VLX_GUI_EVENT_BUTTON_CLICKED);
  }
  LensList()->SelectItem(0);
  Fire(380, VLX_GUI_EVENT_BUTTON_CLICKED);
  // Ctrl+Z while the dialog is open.
  ASSERT_EQ(history().Undo(), 1);
  EXPECT_EQ(combo->GetSelectedIndex(), 0);
  EXPECT_STREQ(model().LenseType, combo->items[0]->text);
  ASSERT_EQ(history().Redo(), 1);
  EXPECT_EQ(model().ViewDistance, 40.0f);
  Fire(377, VLX_GUI_EVENT_BUTTON_CLICKED);
  EXPECT_EQ(history().GetCount(), 0u);
}

TEST_F(LensDatabaseTest, AnEmptyDatabaseForcesOwnLensValues) {
  while (app->lenses.GetCount() > 0) app->lenses.Remove(&app->lenses.GetElement(0));
  app->lensSetupType = 1;
  gui->RefreshLensSetupRadios();
  EXPECT_EQ(app->lensSetupType, 0);
  EXPECT_FALSE(Radio(gui->parametersPanel, 43)->GetEnabled());
  EXPECT_TRUE(Radio(gui->parametersPanel, 44)->checked);
}

TEST_F(LensDatabaseTest, ChoosingALensSetsTheProjectsLensValues) {
  Choose(Combo(gui->parametersPanel, 45), 1);
  EXPECT_STREQ(model().LenseType, "Beta");
  EXPECT_EQ(model().ViewDistance, 45.0f);
  EXPECT_EQ(model().ViewAngle, 25.0f);
  EXPECT_EQ(model().GetLenseSize(), 60.0);
  EXPECT_STREQ(Edit(gui->parametersPanel, 39)->GetText(), "60");
  ASSERT_EQ(history().GetCount(), 1u);
  history().Undo();
  EXPECT_STREQ(model().LenseType, "Alpha");
  EXPECT_EQ(model().GetLenseSize(), 40.0);
}

// A lens name longer than the lens's field is cut between two letters, not
// in the middle of one.
TEST_F(LensDatabaseTest, ALongTypedNameIsCutBetweenLetters) {
  std::string name;
  for (int i = 0; i < 300; ++i) name += "Ж";  // two bytes a letter
  Fire(48, VLX_GUI_EVENT_BUTTON_CLICKED);
  Fire(378, VLX_GUI_EVENT_BUTTON_CLICKED);
  FillEdit(name.c_str(), "50", "40", "20");
  Fire(369, VLX_GUI_EVENT_BUTTON_CLICKED);
  ASSERT_EQ(app->lenses.GetCount(), 3u);
  EXPECT_EQ(std::string(app->lenses.GetElement(2).Name), name.substr(0, 510)) << "255 whole letters of 511 bytes";
}

}  // namespace
