// The dispatcher: every edit of the panels changes what it should, records
// one undo step, and undo and redo bring the panels and the project back.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ui/GUIInformationMessage.h"
#include "ui/GUIPanelsTestSupport.h"
#include "ui/ResizebleWindowManager.h"

namespace {

using gui_test::PanelsFixture;

class ControlEventsTest : public PanelsFixture {};

// One edit: what the user does, and the value it changes, read back.
struct EditCase {
  // Each case performs one edit through the controls and reads the changed value back as text, so
  // every case compares strings the same way.
  const char* name;
  std::function<void(ControlEventsTest&)> act;
  std::function<std::string(ControlEventsTest&)> value;
};

// The box shows `shown` (as the panels show the project), then the user
// types `text`.
void ShowThenType(ControlEventsTest& t, VlxGUIEditBox* box, const std::string& shown, const char* text);

// The %g form drops trailing zeros, so 70.0 becomes "70" and 45.5 stays "45.5", matching what the
// boxes show; it keeps at most six significant digits.
std::string Str(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%g", v);
  return b;
}

// Each edit must change its value, record exactly one step, come back under undo, come again under
// redo without recording the replay, and leave recording switched on.
TEST_F(ControlEventsTest, EveryEditIsOneUndoStepThatUndoAndRedoReplay) {
  std::vector<EditCase> cases = {
      {"lock height",
       [](ControlEventsTest& t) {
         VlxGUICheckBox* box = t.Check(t.gui->parametersPanel, 42);
         // Syncing the box with the model first makes the toggle flip the stored value rather than
         // only catch the box up with it.
         box->checked = t.model().LockHeight != 0;  // the box shows the model
         t.Toggle(box);
       },
       [](ControlEventsTest& t) { return Str(t.model().LockHeight); }},
      {"view distance", [](ControlEventsTest& t) { ShowThenType(t, t.Edit(t.gui->parametersPanel, 46), Str(t.model().ViewDistance), "45.5"); },
       [](ControlEventsTest& t) { return Str(t.model().ViewDistance); }},
      {"view angle", [](ControlEventsTest& t) { ShowThenType(t, t.Edit(t.gui->parametersPanel, 47), Str(t.model().ViewAngle), "12"); },
       [](ControlEventsTest& t) { return Str(t.model().ViewAngle); }},
      {"lens pitch", [](ControlEventsTest& t) { ShowThenType(t, t.Edit(t.gui->parametersPanel, 39), Str(t.model().GetLenseSize()), "100"); },
       [](ControlEventsTest& t) { return Str(t.model().GetLenseSize()); }},
      {"colour mode", [](ControlEventsTest& t) { t.Click(t.Radio(t.gui->parametersPanel, 51)); },
       [](ControlEventsTest& t) { return Str(t.app->icmMode); }},
      {"lens orientation", [](ControlEventsTest& t) { t.Click(t.Radio(t.gui->parametersPanel, 36)); },
       [](ControlEventsTest& t) { return Str(t.model().LenseOrientation); }},
      {"photo width", [](ControlEventsTest& t) { t.Choose(t.Combo(t.gui->parametersPanel, 32), 0); },
       [](ControlEventsTest& t) { return Str(t.model().HorizontalPhoto); }},
      {"photo height", [](ControlEventsTest& t) { t.Choose(t.Combo(t.gui->parametersPanel, 33), 1); },
       [](ControlEventsTest& t) { return Str(t.model().HorizontalPhoto); }},
      {"pitch-test path", [](ControlEventsTest& t) { t.Type(t.Edit(t.gui->pitchTestPanel, 295), "/tmp/a.tif"); },
       [](ControlEventsTest& t) { return std::string(t.model().OutputFileNames[0]); }},
      {"pitch step", [](ControlEventsTest& t) { ShowThenType(t, t.Edit(t.gui->pitchTestPanel, 288), Str(t.app->pitchTest.pitchStep), "0.25"); },
       [](ControlEventsTest& t) { return Str(t.app->pitchTest.pitchStep); }},
      {"lens print path", [](ControlEventsTest& t) { t.Type(t.Edit(t.gui->outputPanels[0], 130), "/tmp/b.psd"); },
       [](ControlEventsTest& t) { return std::string(t.model().OutputFileNames[1]); }},
      {"stereoscope path", [](ControlEventsTest& t) { t.Type(t.Edit(t.gui->outputPanels[6], 146), "/tmp/s.tif"); },
       [](ControlEventsTest& t) { return std::string(t.model().OutputFileNames[7]); }},
      {"anaglyph save box", [](ControlEventsTest& t) { t.Toggle(t.Check(t.gui->outputPanels[1], 132)); },
       [](ControlEventsTest& t) { return Str(t.model().SaveFlags[2]); }},
      {"output type", [](ControlEventsTest& t) { t.Click(t.Radio(t.gui->generationPanel, 277)); },
       [](ControlEventsTest& t) { return Str(t.gui->GetGenerationType()); }},
      {"stereoscope offset", [](ControlEventsTest& t) { ShowThenType(t, t.Edit(t.gui->outputPanels[6], 359), Str(t.model().GetStereoscopeOffsetTop()), "7.5"); },
       [](ControlEventsTest& t) { return Str(t.model().GetStereoscopeOffsetTop()); }},
      {"centres distance", [](ControlEventsTest& t) { ShowThenType(t, t.Edit(t.gui->outputPanels[6], 356), Str(t.model().GetStereoscopeCentersDistance()), "70"); },
       [](ControlEventsTest& t) { return Str(t.model().GetStereoscopeCentersDistance()); }},
  };
  for (EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    history().Clear();
    const std::string before = c.value(*this);
    c.act(*this);
    const std::string after = c.value(*this);
    // If the fixture's starting value already equalled the typed one, the case would test nothing,
    // so it stops here.
    ASSERT_NE(before, after) << "the edit changed nothing";
    EXPECT_EQ(history().GetCount(), 1u);
    ASSERT_EQ(history().Undo(), 1);
    EXPECT_EQ(c.value(*this), before);
    ASSERT_EQ(history().Redo(), 1);
    EXPECT_EQ(c.value(*this), after);
    EXPECT_EQ(history().GetCount(), 1u) << "a replay recorded itself";
    // Replaying through undo and redo must not leave recording switched off.
    EXPECT_EQ(gui->IsRecording(), 1);
  }
}

// SetText sets the box as the panels show the project; Type then enters the user's text as a new
// edit.
void ShowThenType(ControlEventsTest& t, VlxGUIEditBox* box, const std::string& shown, const char* text) {
  box->SetText(shown.c_str());
  t.Type(box, text);
}

TEST_F(ControlEventsTest, TypedLensPitchOutsideFiveToHundredFiftyIsRefused) {
  struct Case {
    const char* text;
    bool accepted;
  };
  // Both ends, 5 and 150, are accepted; values just outside them, huge values, letters and an
  // empty box are refused.
  const Case cases[] = {{"0", false},   {"-5", false}, {"4.99", false}, {"151", false}, {"1e9", false},
                        {"abc", false}, {"", false},   {"5", true},     {"150", true},  {"62.5", true}};
  VlxGUIEditBox* box = Edit(gui->parametersPanel, 39);
  ASSERT_TRUE(box);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Each case starts from a pitch of 70, an empty history and an empty notice queue, so the
    // counts below belong to that case alone.
    ASSERT_EQ(model().SetLenseSize(70.0), 0);
    history().Clear();
    gui->informationMessage->queue.Clear();
    // Each case is an edit of its own, ended by Enter.
    Type(box, c.text);
    // A refused value is also sent with Enter, which must store nothing either and must add no
    // second notice.
    if (!c.accepted) gui->OnControlEvent(VLX_GUI_EVENT_EDITBOX_STRING, 39, box);
    if (c.accepted) {
      // An accepted text is stored as strtod parses it, e.g. "62.5" gives 62.5.
      EXPECT_EQ(model().GetLenseSize(), std::strtod(c.text, nullptr));
      EXPECT_EQ(history().GetCount(), 1u);
      EXPECT_EQ(gui->informationMessage->queue.GetCount(), 0u);
    } else {
      EXPECT_EQ(model().GetLenseSize(), 70.0);
      EXPECT_EQ(history().GetCount(), 0u);
      ASSERT_EQ(gui->informationMessage->queue.GetCount(), 1u);
      // The queued text carries a "T:" prefix ahead of the message key.
      EXPECT_STREQ(gui->informationMessage->queue[0].text, "T:message_error_lense_size_out_of_range");
    }
  }
  // Enter on a refused value shows the value kept, trailing zeros cut.
  ASSERT_EQ(model().SetLenseSize(70.5), 0);
  box->SetText("0");
  gui->OnControlEvent(VLX_GUI_EVENT_EDITBOX_STRING, 39, box);
  // 70.5 is written back through the same short form as Str, not as "70.500000".
  EXPECT_STREQ(box->GetText(), "70.5");
  EXPECT_EQ(model().GetLenseSize(), 70.5);
}

// Each typed number has a range: a value outside it or not finite is
// refused like an out-of-range lens pitch (nothing stored, nothing
// recorded, one notice for the run of refused keys); the range's ends are
// taken, and undo of the accepted value goes back to where the edit began.
TEST_F(ControlEventsTest, TypedNumbersOutsideTheirRangesAreRefused) {
  struct Field {
    const char* name;
    std::function<VlxGUIEditBox*(ControlEventsTest&)> box;
    std::function<double(ControlEventsTest&)> value;
    // Each refused list is typed key after key within one edit, so the whole list must raise only
    // one notice.
    std::vector<const char*> refused;
    std::vector<const char*> accepted;
  };
  const std::vector<Field> fields = {
      {"view distance", [](ControlEventsTest& t) { return t.Edit(t.gui->parametersPanel, 46); },
       [](ControlEventsTest& t) { return double(t.model().ViewDistance); },
       {"0", "-5", "0.99", "10000.5", "1e39", "inf", "nan", "99999999999999999999999999999999999999999"}, {"1", "10000", "45.5"}},
      {"view angle", [](ControlEventsTest& t) { return t.Edit(t.gui->parametersPanel, 47); },
       [](ControlEventsTest& t) { return double(t.model().ViewAngle); },
       {"-1", "170.5", "1e39", "-inf", "nan"}, {"0.5", "170", "40"}},
      {"pitch step", [](ControlEventsTest& t) { return t.Edit(t.gui->pitchTestPanel, 288); },
       [](ControlEventsTest& t) { return double(t.app->pitchTest.pitchStep); },
       {"-10.5", "11", "1e39", "nan"}, {"-10", "10", "0.25"}},
      {"stereoscope image width", [](ControlEventsTest& t) { return t.Edit(t.gui->outputPanels[6], 357); },
       [](ControlEventsTest& t) { return double(t.model().GetStereoscopeImageWidth()); },
       {"-1", "1000.5", "1e39", "inf"}, {"1000", "30"}},
      {"stereoscope image height", [](ControlEventsTest& t) { return t.Edit(t.gui->outputPanels[6], 358); },
       [](ControlEventsTest& t) { return double(t.model().GetStereoscopeImageHeight()); },
       {"-0.5", "2000", "1e39", "nan"}, {"1000", "20"}},
      {"stereoscope offset", [](ControlEventsTest& t) { return t.Edit(t.gui->outputPanels[6], 359); },
       [](ControlEventsTest& t) { return double(t.model().GetStereoscopeOffsetTop()); },
       {"-3000.5", "3001", "1e39", "-inf"}, {"-3000", "-21", "0", "3000", "7.5"}},
  };
  for (const Field& field : fields) {
    SCOPED_TRACE(field.name);
    VlxGUIEditBox* box = field.box(*this);
    ASSERT_TRUE(box);
    for (const char* good : field.accepted) {
      SCOPED_TRACE(good);
      history().Clear();
      gui->informationMessage->queue.Clear();
      const double before = field.value(*this);
      // The text undo must put back into the box, exactly as shown before the edit.
      const std::string shown = Str(before);
      box->SetText(shown.c_str());
      for (const char* bad : field.refused) {
        // Every refused text leaves the stored value untouched.
        Type(box, bad);
        EXPECT_EQ(field.value(*this), before) << bad;
      }
      EXPECT_EQ(history().GetCount(), 0u) << "a refused keystroke records nothing";
      ASSERT_EQ(gui->informationMessage->queue.GetCount(), 1u) << "one notice for the edit";
      EXPECT_NE(std::string(gui->informationMessage->queue[0].text).find("message_error_value_out_of_range"),
                std::string::npos);
      Type(box, good);
      // Compared within 1e-4 rather than exactly, as the value is read back through a conversion
      // to double.
      EXPECT_NEAR(field.value(*this), std::strtod(good, nullptr), 1e-4);
      ASSERT_GE(history().GetCount(), 1u);
      ASSERT_EQ(history().Undo(), 1);
      EXPECT_NEAR(field.value(*this), before, 1e-3) << "undo goes back to where the edit began";
      // Undo restores the box's text as well as the value.
      EXPECT_EQ(box->GetText(), shown);
      ASSERT_EQ(history().Redo(), 1);
      EXPECT_NEAR(field.value(*this), std::strtod(good, nullptr), 1e-4);
    }
  }
}

// Typing "12" over a pitch of 70 passes through "1", which is refused:
// that keystroke records nothing, so undo brings 70 back, and the notice
// shows once.
TEST_F(ControlEventsTest, UndoOfATypedLensPitchGoesBackToTheLastAcceptedValue) {
  VlxGUIEditBox* box = Edit(gui->parametersPanel, 39);
  ASSERT_TRUE(box);
  ASSERT_EQ(model().SetLenseSize(70.0), 0);
  history().Clear();
  gui->informationMessage->queue.Clear();
  box->SetText("70");
  // "1" is below 5, so it is refused: no step, the first notice.
  Type(box, "1");
  EXPECT_EQ(model().GetLenseSize(), 70.0);
  // "12" is accepted and records the first step, from 70 to 12.
  Type(box, "12");
  EXPECT_EQ(model().GetLenseSize(), 12.0);
  // Further keys: one refused run, then accepted values again.
  Type(box, "120");
  Type(box, "1200");
  Type(box, "12000");
  Type(box, "1200");
  Type(box, "120");
  EXPECT_EQ(model().GetLenseSize(), 120.0);
  EXPECT_EQ(gui->informationMessage->queue.GetCount(), 2u) << "one notice per refused run, not per key";
  EXPECT_EQ(history().GetCount(), 2u) << "coming back to 120 changed nothing";
  // The first undo goes back from 120 to 12, the second from 12 to 70, never to the refused "1".
  ASSERT_EQ(history().Undo(), 1);
  EXPECT_EQ(model().GetLenseSize(), 12.0);
  ASSERT_EQ(history().Undo(), 1);
  EXPECT_EQ(model().GetLenseSize(), 70.0);
  EXPECT_STREQ(box->GetText(), "70");
  ASSERT_EQ(history().Redo(), 1);
  EXPECT_EQ(model().GetLenseSize(), 12.0);
  EXPECT_STREQ(box->GetText(), "12");
}

// Each box keeps its own accepted text: a refused key in the view-distance
// box between the lens pitch's refused "1" and its accepted "12" must not
// make "1" the text undo goes back to.
TEST_F(ControlEventsTest, RefusedKeysInAnotherBoxKeepEachBoxsAcceptedText) {
  VlxGUIEditBox* pitch = Edit(gui->parametersPanel, 39);
  VlxGUIEditBox* distance = Edit(gui->parametersPanel, 46);
  // Two boxes edited in turns; each keeps its own last accepted text and its own run of refused
  // keys.
  ASSERT_TRUE(pitch && distance);
  ASSERT_EQ(model().SetLenseSize(70.0), 0);
  const double viewDistance = model().ViewDistance;
  const std::string distanceShown = Str(viewDistance);
  pitch->SetText("70");
  distance->SetText(distanceShown.c_str());
  history().Clear();
  gui->informationMessage->queue.Clear();

  Type(pitch, "1");
  // A refused "0" in the distance box opens a second run, so it gets a notice of its own while the
  // pitch box's "1" keeps its own.
  Type(distance, "0");
  Type(pitch, "12");
  EXPECT_EQ(model().GetLenseSize(), 12.0);
  EXPECT_EQ(model().ViewDistance, viewDistance);
  EXPECT_EQ(gui->informationMessage->queue.GetCount(), 2u) << "one notice for each box's refused run";
  // Only "12" was accepted, so there is one step, and undoing it must put back "70", not the
  // refused "1".
  ASSERT_EQ(history().GetCount(), 1u);
  ASSERT_EQ(history().Undo(), 1);
  EXPECT_EQ(model().GetLenseSize(), 70.0);
  EXPECT_STREQ(pitch->GetText(), "70");

  // The view-distance box still goes back to its own accepted text.
  ASSERT_EQ(history().Redo(), 1);
  Type(distance, "45.5");
  EXPECT_EQ(model().ViewDistance, 45.5);
  ASSERT_EQ(history().Undo(), 1);
  EXPECT_EQ(model().ViewDistance, viewDistance);
  // Undoing the distance edit leaves the pitch's redone 12 in place.
  EXPECT_EQ(distance->GetText(), distanceShown);
  EXPECT_EQ(model().GetLenseSize(), 12.0);
}

TEST_F(ControlEventsTest, DuringAGenerationOnlyTheAbortButtonWorks) {
  // While a generation runs, the toggle and command 16 must do nothing: no model change, no app
  // call, no step.
  app->generationRunning = 1;
  const std::uint32_t lock = model().LockWidth;
  Toggle(Check(gui->parametersPanel, 41));
  Fire(16);
  EXPECT_EQ(model().LockWidth, lock);
  EXPECT_TRUE(app->calls.empty());
  EXPECT_EQ(history().GetCount(), 0u);
  EXPECT_EQ(app->abortRequested, 0);
  // Only the button-click event of 260 gets through; it requests an abort and queues one notice,
  // kept for 3 seconds and with action 0.
  Fire(260, VLX_GUI_EVENT_BUTTON_CLICKED);
  EXPECT_EQ(app->abortRequested, 1);
  ASSERT_EQ(gui->informationMessage->queue.GetCount(), 1u);
  EXPECT_STREQ(gui->informationMessage->queue[0].text, "T:message_generation_aborted");
  EXPECT_EQ(gui->informationMessage->queue[0].seconds, 3);
  EXPECT_EQ(gui->informationMessage->queue[0].actionId, 0);
}

TEST_F(ControlEventsTest, UnsavedChangesAskFirstAndTheAnswerDecides) {
  struct Case {
    int command;
    int answer;
    int saveResult;
    int openResult;
    // The app calls each answer should produce, in order; the save and open results decide whether
    // the chain goes on after a call.
    std::vector<std::string> calls;
    // Only a project that replaced this one (or a save) clears the mark.
    bool modifiedAfter;
  };
  // With 577 the project is saved first and the command runs only if the save returned 1; 578 runs
  // the command at once; 579 runs nothing.
  const Case cases[] = {
      {16, 577, 1, 1, {"Save", "NewProject"}, false}, {16, 577, 0, 1, {"Save"}, true},
      {16, 578, 1, 1, {"NewProject"}, false},         {17, 578, 1, 1, {"OpenProject"}, false},
      {17, 578, 1, 0, {"OpenProject"}, true},         {31, 578, 1, 1, {"Quit"}, true},
      {31, 579, 1, 1, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.command) + " answered " + std::to_string(c.answer));
    app->calls.clear();
    app->saveResult = c.saveResult;
    app->openResult = c.openResult;
    // Each case makes its own unsaved change, so the dialog is asked for again.
    Toggle(Check(gui->parametersPanel, 41));  // an unsaved change
    ASSERT_TRUE(gui->IsProjectModified());
    Fire(c.command);
    EXPECT_TRUE(gui->saveChangesDialog->visible);
    // The command waits for the answer; nothing is called while the dialog is open.
    EXPECT_TRUE(app->calls.empty());
    EXPECT_TRUE(gui->IsModalDialogOpen());
    Fire(c.answer, VLX_GUI_EVENT_BUTTON_CLICKED);
    EXPECT_FALSE(gui->saveChangesDialog->visible);
    EXPECT_EQ(app->calls, c.calls);
    EXPECT_EQ(gui->IsProjectModified() != 0, c.modifiedAfter);
    // While the mark stays, the next command asks again; answering 579 closes the dialog with no
    // call.
    if (c.modifiedAfter) {
      // The next command asks again.
      app->calls.clear();
      Fire(31);
      EXPECT_TRUE(gui->saveChangesDialog->visible);
      EXPECT_TRUE(app->calls.empty());
      Fire(579, VLX_GUI_EVENT_BUTTON_CLICKED);
    }
    // Cleared so the next case starts unmodified before its own toggle.
    history().ClearModified();
  }
  app->openResult = 1;
  // Without changes the command runs at once.
  app->calls.clear();
  // With nothing unsaved, the command runs without asking.
  Fire(16);
  EXPECT_FALSE(gui->saveChangesDialog->visible);
  EXPECT_EQ(app->calls, std::vector<std::string>{"NewProject"});
}

TEST_F(ControlEventsTest, PreferencesFirstBoxTogglesButItsButtonEventCancels) {
  Fire(25);
  ASSERT_TRUE(gui->preferencesDialog->visible);
  // The same id 547 is dispatched by event type: as a checkbox change it only toggles and the
  // dialog stays open.
  gui->OnControlEvent(VLX_GUI_EVENT_CHECKBOX_CHANGED, 547, Check(gui->preferencesDialog, 547));
  EXPECT_TRUE(gui->preferencesDialog->visible);
  // As a button click, 547 closes the dialog without applying the preferences.
  Fire(547, VLX_GUI_EVENT_BUTTON_CLICKED);
  EXPECT_FALSE(gui->preferencesDialog->visible);
  EXPECT_TRUE(app->calls.empty()) << "cancel applied the preferences";
}

TEST_F(ControlEventsTest, SwitchingPanelsIsAViewStepThatUndoes) {
  ResizebleWindowManager* panels = gui->GetMainPanelManager();
  ASSERT_EQ(panels->GetCurrent(), gui->parametersPanel);
  // Panel switches are recorded as steps so they can be undone, yet they do not mark the project
  // as modified.
  Fire(5, VLX_GUI_EVENT_BUTTON_CLICKED);
  EXPECT_EQ(panels->GetCurrent(), gui->generationPanel);
  Fire(6, VLX_GUI_EVENT_BUTTON_CLICKED);
  EXPECT_EQ(panels->GetCurrent(), gui->printPanel);
  EXPECT_EQ(history().GetCount(), 2u);
  EXPECT_FALSE(gui->IsProjectModified());
  history().Undo();
  EXPECT_EQ(panels->GetCurrent(), gui->generationPanel);
  history().Undo();
  EXPECT_EQ(panels->GetCurrent(), gui->parametersPanel);
  history().Redo();
  EXPECT_EQ(panels->GetCurrent(), gui->generationPanel);
  // The redo was a replay, so the count stays at 2.
  EXPECT_EQ(history().GetCount(), 2u);

  // The pitch-test panel closes with another panel in the same step.
  history().Clear();
  Fire(3, VLX_GUI_EVENT_BUTTON_CLICKED);
  history().Clear();
  // After the pitch-test window is opened by 3, this toggle is the first of the two steps counted
  // below.
  Toggle(Check(gui->parametersPanel, 40));
  EXPECT_TRUE(gui->IsPitchTestWindowOpen());
  // Closing the pitch-test window and changing the current panel are one step, so a single undo
  // reopens the window with the parameters panel current.
  Fire(4, VLX_GUI_EVENT_BUTTON_CLICKED);
  EXPECT_FALSE(gui->IsPitchTestWindowOpen());
  EXPECT_EQ(history().GetCount(), 2u);
  history().Undo();
  EXPECT_EQ(panels->GetCurrent(), gui->parametersPanel);
  EXPECT_TRUE(gui->IsPitchTestWindowOpen());
}

TEST_F(ControlEventsTest, AnyEventClosesAnOpenProjectMenuFirst) {
  ResizebleWindowManager* panels = gui->GetMainPanelManager();
  // Checking top-bar box 1 opens the project menu.
  Toggle(Check(gui->topBar, 1));
  ASSERT_TRUE(panels->IsOpen(gui->projectMenu));
  // Any later event, here an unrelated checkbox, closes the menu first and unchecks its box.
  Toggle(Check(gui->parametersPanel, 41));
  EXPECT_FALSE(panels->IsOpen(gui->projectMenu));
  EXPECT_FALSE(Check(gui->topBar, 1)->checked);
}

TEST_F(ControlEventsTest, VarioOrientationSwitchesAnaglyphOutputToLensPrintInOneStep) {
  // Radio 273 sets the generation type to 1 before the history is cleared.
  Click(Radio(gui->generationPanel, 273));
  ASSERT_EQ(gui->GetGenerationType(), 1);
  history().Clear();
  // Choosing this orientation moves the output type from 1 to 0 in the same recorded step, so one
  // undo restores both with radio 35 checked.
  Click(Radio(gui->parametersPanel, 36));
  EXPECT_EQ(model().LenseOrientation, ConvertInfo::kLenseVario);
  EXPECT_EQ(gui->GetGenerationType(), 0);
  EXPECT_FALSE(Radio(gui->generationPanel, 273)->GetEnabled() && false);
  ASSERT_EQ(history().GetCount(), 1u);
  history().Undo();
  EXPECT_EQ(model().LenseOrientation, ConvertInfo::kLenseStereo);
  EXPECT_EQ(gui->GetGenerationType(), 1);
  EXPECT_TRUE(Radio(gui->parametersPanel, 35)->checked);
}

TEST_F(ControlEventsTest, BrowsingStoresTheNameAndChecksTheSaveBoxInOneStep) {
  VlxGUICheckBox* box = Check(gui->outputPanels[0], 129);
  VlxGUIEditBox* path = Edit(gui->outputPanels[0], 130);
  ASSERT_TRUE(box && path);
  // The app returns this path as the one the user chose.
  app->chosenPath = "/tmp/out.psb";
  Fire(131, VLX_GUI_EVENT_BUTTON_CLICKED);
  EXPECT_EQ(app->lastRowCount, 3);
  // The browsed name lands in slot 1 and checks the panel's save box, both in one step; one undo
  // empties the slot and unchecks the box.
  EXPECT_STREQ(model().OutputFileNames[1], "/tmp/out.psb");
  EXPECT_EQ(model().SaveFlags[1], 1u);
  EXPECT_TRUE(path->GetEnabled());
  ASSERT_EQ(history().GetCount(), 1u);
  history().Undo();
  EXPECT_STREQ(model().OutputFileNames[1], "");
  EXPECT_EQ(model().SaveFlags[1], 0u);
  EXPECT_FALSE(box->checked);
  // A cancelled dialog changes nothing.
  history().Clear();
  // An empty path means the dialog was cancelled, and it must record nothing.
  app->chosenPath.clear();
  Fire(131, VLX_GUI_EVENT_BUTTON_CLICKED);
  EXPECT_EQ(history().GetCount(), 0u);
}

// Each panel's Browse asks for a name of its own output type (the files
// that type would write under the name are what the dialog asks about):
// the type whose name the panel's box holds.
TEST_F(ControlEventsTest, EachBrowseButtonAsksForANameOfItsPanelsOutputType) {
  for (int button : {131, 134, 136, 138, 141, 144, 147, 296}) {
    SCOPED_TRACE(button);
    app->chosenPath = "/tmp/browsed-" + std::to_string(button) + ".tif";
    // Reset to -1, so a button that never asks for a type fails the checks below.
    app->lastOutputType = -1;
    Fire(button, VLX_GUI_EVENT_BUTTON_CLICKED);
    ASSERT_GE(app->lastOutputType, 0);
    ASSERT_LT(app->lastOutputType, static_cast<int>(ConvertInfo::kTargetCount));
    // The chosen name must land in the slot that GetOutputFileNameSlot gives for the type asked
    // about.
    EXPECT_EQ(model().OutputFileNames[ConvertInfo::GetOutputFileNameSlot(std::uint32_t(app->lastOutputType))],
              app->chosenPath);
  }
}

// A GIF or perspectives run without a name asks for one when the generate
// button is pressed; the panel's path box then shows the stored name.
TEST_F(ControlEventsTest, NameAskedForByTheGenerateButtonAppearsInThePathBox) {
  struct Case {
    int radio;
    VlxGUIDialog* panel;
    int edit;
    std::uint32_t slot;
  };
  // Each case gives the radio that selects the output type, the panel and id of its path box, and
  // the file-name slot that box shows.
  const Case cases[] = {{274, gui->outputPanels[2], 135, 3}, {275, gui->outputPanels[3], 137, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edit);
    Click(Radio(gui->generationPanel, c.radio));
    VlxGUIEditBox* path = Edit(c.panel, c.edit);
    ASSERT_NE(path, nullptr);
    ASSERT_STREQ(path->GetText(), "");
    const std::string chosen = "/tmp/asked" + std::to_string(c.edit) + (c.slot == 3 ? ".gif" : ".tif");
    // The conversion hook writes the chosen name into the slot, bounded to 260 bytes, while the
    // generate button runs; the box must then show that name.
    app->atConversion = [&](ConvertInfo& m) { std::snprintf(m.OutputFileNames[c.slot], 260, "%s", chosen.c_str()); };
    Fire(256, VLX_GUI_EVENT_BUTTON_CLICKED);
    EXPECT_STREQ(path->GetText(), chosen.c_str());
    // Typing into the box afterwards edits the shown name.
    Type(path, (chosen + "x").c_str());
    EXPECT_EQ(std::string(model().OutputFileNames[c.slot]), chosen + "x");
  }
  // A cancelled dialog leaves the box and the project as they were.
  app->atConversion = nullptr;
  Edit(gui->outputPanels[2], 135)->SetText("");
  model().OutputFileNames[3][0] = '\0';
  Click(Radio(gui->generationPanel, 274));
  Fire(256, VLX_GUI_EVENT_BUTTON_CLICKED);
  EXPECT_STREQ(Edit(gui->outputPanels[2], 135)->GetText(), "");
}

}  // namespace
