// The updates dialog follows the application's update state: the version
// list, the status line, the countdown and which buttons show.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "render/VlxGUIButton.h"
#include "render/VlxGUIListBox.h"
#include "render/VlxGUIStatic.h"
#include "ui/GUIPanelsTestSupport.h"

namespace {

using gui_test::PanelsFixture;
using Version = VlxUpdateManager::VersionInfo;

class UpdatesDialogTest : public PanelsFixture {
 public:
  // By default a version can update directly and has no service message, so only the cases that
  // need it pass direct 0.
  Version MakeVersion(const char* number, int current, int preferable, int direct = 1, const char* why = "") {
    Version v;
    std::snprintf(v.VersionNumber, sizeof v.VersionNumber, "%s", number);
    v.IsCurrentVersion = current;
    v.IsPreferableVersion = preferable;
    v.CanDirectUpdate = direct;
    std::snprintf(v.CantDirectUpdateMessage, sizeof v.CantDirectUpdateMessage, "%s", why);
    return v;
  }
  std::string Status(int id = 626) {
    char text[1024] = {};
    static_cast<VlxGUIStatic*>(gui->updatesDialog->GetControlOfType(id, VLX_GUI_STATIC))->GetTextCopy(text, 1024);
    return text;
  }
  // Which of 628, 630, 631, 632 are shown.
  std::string Buttons() {
    // The ids come in a fixed order, each followed by a space, so an empty string means no button
    // is shown.
    std::string shown;
    for (int id : {628, 630, 631, 632})
      if (gui->updatesDialog->GetControlOfType(id, VLX_GUI_BUTTON)->GetVisible()) shown += std::to_string(id) + " ";
    return shown;
  }
  VlxGUIListBox* List() { return Control<VlxGUIListBox>(gui->updatesDialog, 625, VLX_GUI_LISTBOX); }
};

TEST_F(UpdatesDialogTest, EveryStateShowsItsStatusAndButtons) {
  // 2.0 is the preferable version and 1.0 the current one, so 2.0 is selected and can be updated
  // to.
  app->versions = {MakeVersion("2.0", 0, 1), MakeVersion("1.0", 1, 0)};
  app->versionsKnown = 1;
  struct Case {
    int state;
    std::string status;
    std::string buttons;
  };
  // State 4 swaps skip (632) for stop (631), because skip is hidden while stop shows. State 6
  // shows only cancel (630).
  const Case cases[] = {
      {0, "T:gui_updates_updates_is_disabled", ""},
      {1, "T:gui_updates_connection_to_server", ""},
      {2, "T:gui_updates_error_connection_to_server", ""},
      {3, "T:gui_updates_ready_to_update", "628 632 "},
      {4, "T:gui_updates_ready_to_update", "628 631 "},
      {6, "T:gui_updates_update_process_to_version", "630 "},
      {7, "T:gui_updates_need_restart", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    app->updateState = c.state;
    gui->RefreshUpdateVersionsList();
    EXPECT_EQ(Status(), c.status);
    EXPECT_EQ(Buttons(), c.buttons);
    // The countdown line has text only in state 4.
    EXPECT_EQ(Status(627).empty(), c.state != 4);
  }
}

TEST_F(UpdatesDialogTest, ListSelectsTheLastPreferableVersionAndMarksTheCurrentOne) {
  // Two versions are preferable, and the later one at index 2 ends up selected.
  app->versions = {MakeVersion("1.0", 1, 0), MakeVersion("1.5", 0, 1), MakeVersion("2.0", 0, 1)};
  app->versionsKnown = 1;
  app->updateState = 3;
  gui->RefreshUpdateVersionsList();
  ASSERT_EQ(List()->items.GetCount(), 3u);
  // The marker is appended straight onto the version number, with no separator.
  EXPECT_STREQ(List()->GetItem(0)->text, "1.0T:gui_updates_current_version_in_listbox");
  EXPECT_EQ(List()->GetSelectedIndex(), 2);
  // Without a preferable version the first one is selected; it is current.
  app->versions = {MakeVersion("1.0", 1, 0), MakeVersion("0.9", 0, 0)};
  gui->RefreshUpdateVersionsList();
  EXPECT_EQ(List()->GetSelectedIndex(), 0);
  EXPECT_EQ(Status(), "T:gui_updates_is_current_version");
  // The current version offers no update button, only skip.
  EXPECT_EQ(Buttons(), "632 ");
  // A version that cannot be updated directly says why, in the service's
  // words when it sent some.
  app->versions = {MakeVersion("3.0", 0, 1, 0, "Install by hand")};
  gui->RefreshUpdateVersionsList();
  // The service's own reason is preferred to the catalogue text when it is not empty.
  EXPECT_EQ(Status(), "Install by hand");
  app->versions = {MakeVersion("3.0", 0, 1, 0, "")};
  gui->RefreshUpdateVersionsList();
  EXPECT_EQ(Status(), "T:gui_updates_cant_direct_update");
}

TEST_F(UpdatesDialogTest, ButtonsActOnTheUpdateAndStoppingTheTimerBringsBackDontShow) {
  app->versions = {MakeVersion("2.0", 0, 1)};
  app->versionsKnown = 1;
  app->updateState = 4;
  gui->RefreshUpdateVersionsList();
  EXPECT_EQ(Buttons(), "628 631 ");
  Fire(631, VLX_GUI_EVENT_BUTTON_CLICKED);
  EXPECT_EQ(app->updateState, 3);
  gui->RefreshUpdatesDialog(0);
  EXPECT_EQ(Buttons(), "628 632 ");
  Fire(628, VLX_GUI_EVENT_BUTTON_CLICKED);
  // StartUpdate gets the address of the application's own vector element, the same pointer the
  // list item holds.
  EXPECT_EQ(app->updateStartedWith, &app->versions[0]);
  Fire(632, VLX_GUI_EVENT_BUTTON_CLICKED);
  EXPECT_EQ(app->skipped, 1);
  // Once skipped, the skip button stays hidden, and only update remains.
  EXPECT_EQ(Buttons(), "628 ");
  Fire(630, VLX_GUI_EVENT_BUTTON_CLICKED);
  EXPECT_EQ(app->calls.back(), "CancelDownload");
}

// The countdown text names the preferable version; without one it still
// gets a text argument, never a missing one.
TEST_F(UpdatesDialogTest, CountdownWithoutAPreferableVersionIsSafe) {
  // No version is preferable, so the countdown text gets an empty string as the version name.
  app->versions = {MakeVersion("2.0", 0, 0)};
  app->versionsKnown = 1;
  app->updateState = 4;
  app->countdown = 9.7f;
  gui->RefreshUpdatesDialog(1);
  // The test texts contain no format fields, so the result equals the identifier's text.
  EXPECT_EQ(Status(627), "T:gui_updates_update_process_will_start_after");
  // Even a countdown-only refresh shows the stop button in state 4.
  EXPECT_TRUE(gui->updatesDialog->GetControlOfType(631, VLX_GUI_BUTTON)->GetVisible());
}

TEST_F(UpdatesDialogTest, DescriptionListsTheChangesSeparatedByBlankLines) {
  Version v = MakeVersion("2.0", 0, 1);
  v.changes = std::make_shared<VlxArray<Version::ChangeDescription>>();
  for (const char* text : {"One", "Two", "Three"}) {
    Version::ChangeDescription d{};
    std::snprintf(d.text, sizeof d.text, "%s", text);
    v.changes->Add(d);
  }
  gui->ShowVersionDescription(&v);
  VlxGUIDialog* d = gui->versionDescriptionDialog;
  VlxGUIStatic* text = nullptr;
  for (std::uint32_t i = 0; i < d->controls.GetCount(); ++i)
    if (d->controls[i]->type == VLX_GUI_STATIC) text = static_cast<VlxGUIStatic*>(d->controls[i]);
  ASSERT_NE(text, nullptr);
  char shown[512] = {};
  text->GetTextCopy(shown, sizeof shown);
  // Each change is prefixed by "* ", and changes are joined by a blank line, with none after the
  // last.
  EXPECT_STREQ(shown, "* One\n\n* Two\n\n* Three");
  // A version without changes leaves the dialog empty.
  Version bare = MakeVersion("2.1", 0, 0);
  // With no change list, the earlier static is removed and no new one is added.
  gui->ShowVersionDescription(&bare);
  int statics = 0;
  for (std::uint32_t i = 0; i < d->controls.GetCount(); ++i) statics += d->controls[i]->type == VLX_GUI_STATIC;
  EXPECT_EQ(statics, 0);
}

}  // namespace
