// What the panels show after a project was opened or started: every field
// the project or the application holds a value for shows that value, and
// showing it records nothing to undo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/LensesDatabase.h"
#include "ui/GUIPanelsTestSupport.h"
#include "ui/ResizebleWindowManager.h"

namespace {

using gui_test::PanelsFixture;

// What one control must show: its text, its checked state, or whether it
// can be used.
struct Shows {
  // Selects which field Expect compares: kText uses text, while kChecked and kEnabled use flag.
  // The other field keeps its empty or false value.
  enum What { kText, kChecked, kEnabled } what;
  std::string text;
  bool flag = false;
};
// Each helper fills only the field its kind reads. Checked() and Enabled() default to true, so a
// row expecting the off state must pass false.
Shows Text(const char* text) { return {Shows::kText, text}; }
Shows Checked(bool on = true) { return {Shows::kChecked, "", on}; }
Shows Enabled(bool on = true) { return {Shows::kEnabled, "", on}; }

// One expectation. The dialog and id locate the control, and kind is passed to GetControlOfType so
// that a control of another type with the same id is never matched.
struct Row {
  VlxGUIDialog* dialog;
  int id;
  std::uint32_t kind;
  Shows shows;
};

// Before each test, two lenses are added to the application's lens database, so a project that
// names "Beta" can be resolved to that lens's values.
class RefreshDataTest : public PanelsFixture {
 public:
  void SetUp() override {
    PanelsFixture::SetUp();
    // Each vector holds name, pitch size, view distance and angle, in that order. Beta's 60, 45
    // and 25 are what the opened-project test expects in fields 39, 46 and 47.
    for (auto lens : {std::vector<const char*>{"Alpha", "40", "30", "20"}, {"Beta", "60", "45", "25"}}) {
      LensesDatabase::DatabaseElement e{};
      // Bounding each copy by the field's own size truncates longer text instead of overrunning
      // the fixed array.
      std::snprintf(e.Name, sizeof e.Name, "%s", lens[0]);
      std::snprintf(e.PitchSize, sizeof e.PitchSize, "%s", lens[1]);
      std::snprintf(e.ViewDistance, sizeof e.ViewDistance, "%s", lens[2]);
      std::snprintf(e.Angle, sizeof e.Angle, "%s", lens[3]);
      app->lenses.Add(e);
    }
  }

  // Checks the rows in order. A missing control returns from Expect through ASSERT_NE, skipping
  // the rows after it, because the casts below would otherwise use a null pointer. Value
  // mismatches go through EXPECT, so later rows are still checked.
  void Expect(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
      VlxGUIControl* c = row.dialog ? row.dialog->GetControlOfType(row.id, row.kind) : nullptr;
      ASSERT_NE(c, nullptr) << "control " << row.id;
      switch (row.shows.what) {
        case Shows::kText: {
          // For a combo, the selected item's text is compared. "(none)" stands in when nothing is
          // selected, so an empty combo fails with a readable value instead of a null access.
          // Every other kind is read as an edit box.
          const char* text = row.kind == VLX_GUI_COMBOBOX
                                 ? (static_cast<VlxGUIComboBox*>(c)->GetSelectedItem()
                                        ? static_cast<VlxGUIComboBox*>(c)->GetSelectedItem()->text
                                        : "(none)")
                                 : static_cast<VlxGUIEditBox*>(c)->GetText();
          EXPECT_STREQ(text, row.shows.text.c_str()) << "control " << row.id;
          break;
        }
        case Shows::kChecked:
          EXPECT_EQ(static_cast<VlxGUICheckBox*>(c)->checked, row.shows.flag) << "control " << row.id;
          break;
        case Shows::kEnabled:
          EXPECT_EQ(c->GetEnabled(), row.shows.flag) << "control " << row.id;
          break;
      }
    }
  }
  // Shorthand for one of the GUI's output panels. In the rows below, index 1 holds the anaglyph
  // box and path, 2 the GIF path, and 6 the stereoscope box and path.
  VlxGUIDialog* Output(int panel) { return gui->outputPanels[panel]; }
};

// Short names for the control kinds passed to GetControlOfType in the rows.
constexpr std::uint32_t kEdit = VLX_GUI_EDITBOX, kCheck = VLX_GUI_CHECKBOX, kRadio = VLX_GUI_RADIOBUTTON,
                        kCombo = VLX_GUI_COMBOBOX;

// Gives the project and application values unlike the panel defaults, rebuilds the panels as after
// loading, then checks every panel and that the history stayed empty.
TEST_F(RefreshDataTest, AnOpenedProjectShowsItsValuesInEveryPanel) {
  ConvertInfo& m = model();
  // Values unlike the defaults the panels start with.
  m.LockWidth = 0;
  m.LockHeight = 1;
  m.LenseOrientation = ConvertInfo::kLenseVario;
  app->depthSetupType = ConvertInfo::kDepthAuto;
  app->lensSetupType = 1;
  app->icmMode = 1;
  // Naming a database lens makes the lens fields show Beta's values, 45, 25 and 60, in place of
  // the model's own distance and angle.
  std::snprintf(m.LenseType, sizeof m.LenseType, "Beta");
  m.SaveFlags[0] = 1;  // pitch test
  m.SaveFlags[2] = 1;  // anaglyph
  m.SaveFlags[5] = 0;  // stereoscope
  std::snprintf(m.OutputFileNames[0], ConvertInfo::kPathSize, "/tmp/pitch.tif");
  std::snprintf(m.OutputFileNames[2], ConvertInfo::kPathSize, "/tmp/anaglyph.tif");
  std::snprintf(m.OutputFileNames[3], ConvertInfo::kPathSize, "/tmp/moving.gif");
  m.SetStereoscopeCentersDistance(64);
  // The rows expect 0.25 as "0.25", so the trailing zeros of "%f" must be trimmed.
  app->pitchTest.pitchStep = 0.25f;
  app->pitchTest.stripWidth = 12;
  app->pitchTest.stripInterval = 3;
  // The panels show other things until the project comes.
  Choose(Combo(gui->parametersPanel, 45), 0);
  history().Clear();

  gui->RebuildAfterProjectLoad();

  // The expected sizes come from the model's own calculation with the same arguments, so the test
  // checks that the fields show the model's value without restating the formula.
  char width[32], height[32];
  std::snprintf(width, sizeof width, "%u", m.GetOutputWidth(ConvertInfo::kOutputAnagliph, 1));
  std::snprintf(height, sizeof height, "%u", m.GetOutputHeight(ConvertInfo::kOutputGif, 1));
  VlxGUIDialog* params = gui->parametersPanel;
  Expect({
      {params, 41, kCheck, Checked(false)},
      {params, 42, kCheck, Checked()},
      {params, 34, kEdit, Text("720")},
      {params, 36, kRadio, Checked()},
      {params, 35, kRadio, Checked(false)},
      {gui->imagesPanel, 69, kRadio, Checked()},
      {params, 45, kCombo, Text("Beta")},
      {params, 43, kRadio, Checked()},
      {params, 43, kRadio, Enabled()},
      {params, 37, kEdit, Text("5")},
      {params, 38, kEdit, Enabled(false)},
      // The lens chosen from the database gives distance, angle and pitch.
      {params, 46, kEdit, Text("45")},
      {params, 47, kEdit, Text("25")},
      {params, 39, kEdit, Text("60")},
      {params, 51, kRadio, Checked()},
      {params, 50, kRadio, Checked(false)},
      {gui->pitchTestPanel, 294, kCheck, Checked()},
      {gui->pitchTestPanel, 295, kEdit, Text("/tmp/pitch.tif")},
      {gui->pitchTestPanel, 295, kEdit, Enabled()},
      {Output(1), 132, kCheck, Checked()},
      {Output(1), 133, kEdit, Text("/tmp/anaglyph.tif")},
      {Output(1), 133, kEdit, Enabled()},
      {Output(2), 135, kEdit, Text("/tmp/moving.gif")},
      {Output(6), 145, kCheck, Checked(false)},
      {Output(6), 146, kEdit, Enabled(false)},
      {Output(6), 356, kEdit, Text("64")},
      {Output(1), 336, kEdit, Text(width)},
      {Output(2), 341, kEdit, Text(height)},
      {gui->pitchTestPanel, 288, kEdit, Text("0.25")},
      {gui->pitchTestPanel, 289, kEdit, Text("12")},
      {gui->pitchTestPanel, 290, kEdit, Text("3")},
      // Vario prints only lens prints and GIFs.
      {gui->generationPanel, 273, kRadio, Enabled(false)},
      {gui->generationPanel, 278, kRadio, Enabled(false)},
  });
  // The lens steps fire control events while they refresh, so an empty history shows that they ran
  // with recording off.
  EXPECT_EQ(history().GetCount(), 0u) << "showing the project is not an edit";
}

// The photo-size combos show the project's photo wherever it can change
// without them: an opened project, a new one, the first picture that sets
// the canvas (which refreshes every field). Width 32 and height 33 always
// show opposite sizes.
TEST_F(RefreshDataTest, PhotoSizeCombosShowTheProjectsPhoto) {
  // Each case gives a label for SCOPED_TRACE, the orientation to store, and the call that
  // refreshes the panels.
  struct Case {
    const char* what;
    std::int32_t horizontal;
    std::function<void()> refresh;
  };
  const Case cases[] = {
      {"an opened portrait project", 0, [&] { gui->RebuildAfterProjectLoad(); }},
      {"an opened landscape project", 1, [&] { gui->RebuildAfterProjectLoad(); }},
      {"a new portrait project", 0, [&] { gui->RebuildAfterNewProject(); }},
      {"a portrait first picture", 0, [&] { gui->RefreshData(); }},
      {"a landscape first picture", 1, [&] { gui->RefreshData(); }},
  };
  VlxGUIDialog* params = gui->parametersPanel;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The combos show the other orientation until the refresh.
    const std::int32_t other = c.horizontal ? 0 : 1;
    // The combos are preset to the opposite items, so a refresh that skipped them fails the check.
    Combo(params, 32)->SetSelectedByIndex(other ? 1 : 0);
    Combo(params, 33)->SetSelectedByIndex(other ? 0 : 1);
    model().HorizontalPhoto = c.horizontal;
    history().Clear();
    c.refresh();
    // Width index 1 and height index 0 show "150" and "100". A landscape project (1) therefore
    // reads 150 wide and 100 high, and a portrait one is the reverse.
    Expect({{params, 32, kCombo, Text(c.horizontal ? "150" : "100")},
            {params, 33, kCombo, Text(c.horizontal ? "100" : "150")}});
    EXPECT_EQ(model().HorizontalPhoto, c.horizontal) << "showing the photo does not change it";
    EXPECT_EQ(history().GetCount(), 0u);
  }
}

TEST_F(RefreshDataTest, OwnLensValuesShowWithoutTrailingZeros) {
  struct Case {
    float distance, angle;
    const char* distanceText;
    const char* angleText;
  };
  // 30 must read "30", not "30.000000". 120.25 keeps its fraction, and 0 must still read "0".
  for (const Case& c : {Case{30.0f, 2.5f, "30", "2.5"}, Case{120.25f, 0.0f, "120.25", "0"}}) {
    app->lensSetupType = 0;
    model().ViewDistance = c.distance;
    model().ViewAngle = c.angle;
    app->icmMode = 0;
    gui->RebuildAfterNewProject();
    Expect({{gui->parametersPanel, 46, kEdit, Text(c.distanceText)},
            {gui->parametersPanel, 47, kEdit, Text(c.angleText)},
            {gui->parametersPanel, 46, kEdit, Enabled()},
            {gui->parametersPanel, 45, kCombo, Enabled(false)},
            {gui->parametersPanel, 44, kRadio, Checked()},
            {gui->parametersPanel, 50, kRadio, Checked()}});
    // A lens name this database does not know leaves own values alone.
    EXPECT_FLOAT_EQ(model().ViewDistance, c.distance);
    // Own-lens mode (lensSetupType 0) keeps the lens combo disabled and the distance field usable,
    // and the refresh leaves the model's values as they were.
    EXPECT_FLOAT_EQ(model().ViewAngle, c.angle);
  }
}

// Builds a second GUI as the application does at start. Init must return 0, record nothing, leave
// nothing to undo, open the parameters panel and end with recording switched back on.
TEST_F(RefreshDataTest, StartingTheGUIRecordsNothingToUndo) {
  // A GUI made as the application makes it at start.
  owner.history.Clear();
  auto fresh = std::make_unique<GUI>(app.get(), video, nullptr);
  ASSERT_EQ(fresh->Init(), 0);
  EXPECT_EQ(history().GetCount(), 0u);
  EXPECT_FALSE(history().Undo());
  EXPECT_TRUE(fresh->GetMainPanelManager()->IsOpen(fresh->parametersPanel));
  // Recording is back at 1, which shows that the quiet steps inside the refresh restored the saved
  // value.
  EXPECT_EQ(fresh->IsRecording(), 1);
  auto& callbacks = model().Callbacks;
  // Takes the fresh GUI out of the model's callback list before its unique_ptr destroys it at the
  // end of the test, so the model keeps no pointer to a freed GUI. Erase-remove does nothing if
  // the GUI was not in the list.
  callbacks.erase(std::remove(callbacks.begin(), callbacks.end(), fresh.get()), callbacks.end());
}

}  // namespace
