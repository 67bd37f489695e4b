// The application and its real GUI answering each other: the work area's
// questions reach the GUI (Ctrl-click selection), and the panels' questions
// reach the application's state, its settings file, its update manager and
// its result lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/AppText.h"
#include "app/ConvertDXAppModelHost.h"
#include "app/ConvertDXAppTestSupport.h"
#include "app/RunningAppTestSupport.h"
#include "convert/ResultFile.h"
#include "framework/VlxCrashDump.h"
#include "framework/VlxSettingsFile.h"
#include "model/ConvertInfoImageFile.h"
#include "model/ConvertInfoLayer.h"
#include "model/ConvertInfoLayerGroup.h"
#include "model/ConvertInfoSurface.h"
#include "model/History.h"
#include "render/RenderTestSupport.h"
#include "render/VlxGUIManager.h"
#include "render/VlxTexture.h"
#include "platform/d3d9/Direct3D9.h"
#include "model/HistoryGroup.h"
#include "model/ModelTestSupport.h"
#include "model/ProjectSave.h"
#include "model/ProjectTestSupport.h"
#include "platform/print/testing/CupsTestServer.h"
#include "ui/GUI.h"
#include "ui/GUIControlAccess.h"
#include "ui/GUIPanelMaps.h"
#include "ui/GUIDepthEditBox.h"
#include "ui/GUIDialogNewDesign.h"
#include "ui/GUIImageButton.h"
#include "ui/GUIInformationMessage.h"
#include "ui/GUILayerHolders.h"
#include "ui/GUIPrintImage.h"
#include "ui/MoveImageDialog.h"
#include "ui/ResizebleWindowManager.h"
#include "ui/workarea/WorkPlace.h"
#include "tests/support/FakeZenity.h"

namespace {

using namespace gui_controls;

std::string Shown(VlxGUIDialog* dialog, int id) {
  VlxGUIStatic* s = Static(dialog, id);
  if (!s) return "<no control>";
  char text[2048] = {};
  s->GetTextCopy(text, sizeof text);
  return text;
}

bool Visible(VlxGUIControl* c) { return c && c->GetVisible(); }

class WholeApplication : public WholeProgramTest {
 protected:
  int Setting(const char* section, const char* key) {
    int value = -1;
    IniReadInt(data.Settings().c_str(), section, key, &value);
    return value;
  }
  // A picture of one colour made by ImageMagick.
  std::string Picture(const char* name, int width, int height) {
    const std::string path = data.dir.File(name);
    EXPECT_EQ(RunProgram({"convert", "-size", std::to_string(width) + "x" + std::to_string(height), "xc:#E62814",
                          "-depth", "8", "PNG24:" + path})
                  .status,
              0);
    return path;
  }
};

TEST_F(WholeApplication, ACtrlClickInTheWorkAreaSelectsTheLayerInThePanelAsOneUndoStep) {
  const std::string picture = Picture("picture.png", 140, 90);
  RunningApp running("");
  ASSERT_EQ(running.created, 0);
  ConvertDXApp& app = running.app;
  ASSERT_EQ(AddPicture(app, picture), 1);
  auto* gui = dynamic_cast<GUI*>(app.GetGUI());
  auto* work = dynamic_cast<WorkPlace*>(app.GetWorkPlace());
  ASSERT_NE(gui, nullptr);
  ASSERT_NE(work, nullptr);
  ASSERT_EQ(app.GetModel()->GetAllLayers().size(), 1u);
  ConvertInfo::Layer* layer = app.GetModel()->GetAllLayers()[0];

  // Ctrl-click selects only while the images panel is open.
  gui->OnControlEvent(VLX_GUI_EVENT_BUTTON_CLICKED, 4, nullptr);
  ASSERT_TRUE(work->IsImagesPanelOpen());
  running.DrawSettledFrame();
  GUI::ImageButtonsHolder* thumbnail = gui->FindImageButton(nullptr, layer, nullptr);
  ASSERT_NE(thumbnail, nullptr);
  ASSERT_FALSE(work->IsLayerSelected(layer));
  ASSERT_FALSE(thumbnail->button->checked);
  History* history = app.GetHistory();
  const std::uint32_t steps = history->GetCount();

  // The photo fills the middle of the work area right of the panels.
  const int x = 382 + (RunningApp::kWidth - 382) / 2, y = (RunningApp::kHeight - 24) / 2;
  running.CtrlClick(x, y);
  EXPECT_TRUE(work->IsLayerSelected(layer));
  EXPECT_TRUE(thumbnail->button->checked) << "the layer panel shows the selection";
  EXPECT_EQ(history->GetCount(), steps + 1);
  SavePicture(running.DrawSettledFrame(), "ctrl-click-selection.png");

  ASSERT_EQ(history->Undo(), 1);
  EXPECT_FALSE(work->IsLayerSelected(layer));
  EXPECT_FALSE(thumbnail->button->checked);
  ASSERT_EQ(history->Redo(), 1);
  EXPECT_TRUE(work->IsLayerSelected(layer));
  EXPECT_TRUE(thumbnail->button->checked);

  // Ctrl-click on an empty place of the work area clears the selection, as
  // a step of its own.
  running.CtrlClick(RunningApp::kWidth - 20, 100);
  EXPECT_FALSE(work->IsLayerSelected(layer));
  EXPECT_FALSE(thumbnail->button->checked);
  EXPECT_EQ(history->GetCount(), steps + 2);
}

// A portrait first picture turns the photo to portrait (the canvas follows
// the first file by default), and the photo-size combos show it at once.
TEST_F(WholeApplication, AFirstPortraitPictureShowsAPortraitPhotoInThePanel) {
  const std::string picture = Picture("portrait.png", 90, 140);
  RunningApp running("");
  ASSERT_EQ(running.created, 0);
  ConvertDXApp& app = running.app;
  auto* gui = dynamic_cast<GUI*>(app.GetGUI());
  ASSERT_NE(gui, nullptr);
  ASSERT_EQ(app.GetModel()->HorizontalPhoto, 1);
  ASSERT_EQ(AddPicture(app, picture), 1);
  EXPECT_EQ(app.GetModel()->HorizontalPhoto, 0);
  VlxGUIComboBox* width = Combo(gui->parametersPanel, 32);
  VlxGUIComboBox* height = Combo(gui->parametersPanel, 33);
  ASSERT_NE(width, nullptr);
  ASSERT_NE(height, nullptr);
  EXPECT_STREQ(width->GetSelectedItem()->text, "100");
  EXPECT_STREQ(height->GetSelectedItem()->text, "150");
}

TEST_F(WholeApplication, PreferencesAppliedInTheDialogAreStoredAndShownAgainAtTheNextStart) {
  WriteSettings(
      "[Preferences]\nFloatingMenu=0\nShowTransparentBackground=1\nInvertShiftWhenScale=1\n"
      "AddLayerNamesToReplacingFiles=0\nSetCanvasByFirstFile=1\nAntialiasingEnable=1\nUseSeparateDPI=0\n"
      "[AutomaticUpdates]\nUpdateType=2\n");
  const std::int32_t reportsMode = VlxCrashDump::Instance()->GetReportsSendMode();
  VlxCrashDump::Instance()->SetReportsSendMode(0);
  struct Flag {
    int box;
    const char* key;
    int before;
    int ConvertDXApp::*member;
  };
  const Flag flags[] = {
      {547, "FloatingMenu", 0, &ConvertDXApp::m_floatingMenu},
      {548, "ShowTransparentBackground", 1, &ConvertDXApp::m_showTransparentBackground},
      {549, "InvertShiftWhenScale", 1, &ConvertDXApp::m_invertShiftWhenScale},
      {550, "AddLayerNamesToReplacingFiles", 0, &ConvertDXApp::m_addLayerNamesToReplacingFiles},
      {551, "SetCanvasByFirstFile", 1, &ConvertDXApp::m_setCanvasByFirstFile},
      {552, "AntialiasingEnable", 1, &ConvertDXApp::m_antialiasingEnable},
      {554, "UseSeparateDPI", 0, &ConvertDXApp::m_useSeparateDPI},
  };
  {
    RunningApp running("", true);
    ASSERT_EQ(running.created, 0);
    auto* gui = dynamic_cast<GUI*>(running.app.GetGUI());
    ASSERT_NE(gui, nullptr);
    VlxGUIDialog* d = gui->preferencesDialog;
    gui->OnControlEvent(VLX_GUI_EVENT_BUTTON_CLICKED, 25, nullptr);
    ASSERT_TRUE(d->visible);
    for (const Flag& f : flags) EXPECT_EQ(IsChecked(d, f.box), f.before != 0) << f.key;
    EXPECT_FALSE(IsChecked(d, 553));
    EXPECT_TRUE(IsChecked(d, 556)) << "reports sent";
    EXPECT_TRUE(IsChecked(d, 563)) << "automatic updates disabled";

    for (const Flag& f : flags) SetChecked(d, f.box, f.before == 0);
    SetChecked(d, 553, true);
    CheckRadio(d, 557);
    CheckRadio(d, 562);
    gui->OnControlEvent(VLX_GUI_EVENT_BUTTON_CLICKED, 546, Button(d, 546));
    EXPECT_FALSE(d->visible);

    for (const Flag& f : flags) {
      EXPECT_EQ(running.app.*f.member, f.before == 0 ? 1 : 0) << f.key;
      EXPECT_EQ(Setting("Preferences", f.key), f.before == 0 ? 1 : 0) << f.key;
    }
    EXPECT_EQ(running.app.GetReportsSendMode(), 1);
    EXPECT_EQ(Setting("Debug", "ReportsSend"), 1);
    EXPECT_EQ(running.Updates()->GetUpdateType(), 1);
    EXPECT_EQ(Setting("AutomaticUpdates", "UpdateType"), 1);
    // The monitor set-up is written at once but waits for the next start.
    EXPECT_EQ(Setting("Preferences", "Multimonitor"), 1);
    EXPECT_EQ(running.app.GetMultiMonitor(), 0);
    EXPECT_TRUE(gui->messageBox->visible);
    EXPECT_EQ(Shown(gui->messageBox, 299), Text("gui_preferences_need_restart_warning"));
  }
  // A second head is not what this test is about.
  IniDeleteKey(data.Settings().c_str(), "Preferences", "Multimonitor");
  {
    RunningApp again("", true);
    ASSERT_EQ(again.created, 0);
    auto* gui = dynamic_cast<GUI*>(again.app.GetGUI());
    ASSERT_NE(gui, nullptr);
    gui->OnControlEvent(VLX_GUI_EVENT_BUTTON_CLICKED, 25, nullptr);
    for (const Flag& f : flags) EXPECT_EQ(IsChecked(gui->preferencesDialog, f.box), f.before == 0) << f.key;
    EXPECT_TRUE(IsChecked(gui->preferencesDialog, 557));
    EXPECT_TRUE(IsChecked(gui->preferencesDialog, 562));
  }
  VlxCrashDump::Instance()->SetReportsSendMode(reportsMode);
}

TEST_F(WholeApplication, ThePrintPanelFitsTheSelectedResultToTheCurrentPrinter) {
  RunningApp running("");
  ASSERT_EQ(running.created, 0);
  ConvertDXApp& app = running.app;
  orvalen_test::CupsTestServer server;
  if (const std::string why = UseTestPrinter(app, server); !why.empty()) GTEST_SKIP() << why;
  auto* gui = dynamic_cast<GUI*>(app.GetGUI());
  ASSERT_NE(gui, nullptr);
  VlxPrinter::Printer* printer = app.GetPrinter()->GetCurrentPrinter();
  const float pageWidthMm = printer->GetPhysicalWidthTenthsMm() / 10.0f;

  // The entry a generation adds to the print panel's list.
  VlxGUIComboBox* types = Combo(gui->printPanel, 406);
  ASSERT_NE(types, nullptr);
  types->AddItem("lens print", nullptr);
  types->SetSelectedByIndex(0);
  EXPECT_EQ(app.GetSelectedPrintImage(), nullptr) << "no results yet";

  struct Case {
    const char* what;
    std::uint32_t width, dpi;
    bool fits;
  };
  const Case cases[] = {
      {"a card of 2 inches", 600, 300, true},
      {"a banner wider than the page", 9000, 300, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto list = std::make_unique<ResultFile>(&app.GetModel()->PageOffsets[0]);
    list->AddImage(nullptr, nullptr, data.dir.File("result.tif").c_str(), "result.tif", 0, c.width, 300, c.dpi, c.dpi,
                   512, 512, 2, 70.0, 1);
    app.GetModel()->SetResultFile<ResultFile>(0, std::move(list));

    GUIPrintImage* image = app.GetSelectedPrintImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetDpiX(), static_cast<int>(c.dpi));
    EXPECT_EQ(image->GetPageOffset(), &app.GetModel()->PageOffsets[0]);

    // Copies across as many as the page holds: the count in the copies
    // field follows the image's width on paper.
    Enable(gui->printPanel, 414, true);
    SetChecked(gui->printPanel, 414, true);
    SetChecked(gui->printPanel, 516, true);
    gui->RefreshPrintRecommendations();
    const int across = std::atoi(EditText(gui->printPanel, 415));
    const float imageWidthMm = c.width * 25.4f / c.dpi;
    if (c.fits) {
      EXPECT_GE(across, 2);
      EXPECT_LE(across * imageWidthMm, pageWidthMm);
      EXPECT_GT((across + 1) * imageWidthMm, pageWidthMm - 2 * 25.4f) << "a copy more would fit";
    } else {
      EXPECT_EQ(across, 1);
    }
    const std::string advice = Shown(gui->printPanel, 522);
    const bool smallPaper = advice.find(Text("gui_print_recomendations_small_paper")) != std::string::npos;
    EXPECT_EQ(smallPaper, !c.fits) << advice;
  }
  app.GetModel()->FreeResultFile(0);
  EXPECT_EQ(app.GetSelectedPrintImage(), nullptr);
}

TEST_F(WholeApplication, TheUpdatesDialogShowsTheUpdateManagersStateAndItsButtonsDriveIt) {
  // No automatic check: the states come from the test, as the worker's do.
  WriteSettings("[AutomaticUpdates]\nUpdateType=2\n");
  TempDir cache;
  setenv("XDG_CACHE_HOME", cache.Path().c_str(), 1);
  RunningApp running("", true);
  ASSERT_EQ(running.created, 0);
  ConvertDXApp& app = running.app;
  auto* gui = dynamic_cast<GUI*>(app.GetGUI());
  ASSERT_NE(gui, nullptr);
  VlxUpdateManager* updates = running.Updates();
  ASSERT_NE(updates, nullptr);
  VlxGUIDialog* d = gui->updatesDialog;
  gui->OnControlEvent(VLX_GUI_EVENT_BUTTON_CLICKED, 27, nullptr);
  ASSERT_TRUE(d->visible);
  auto setStatus = [&](int status) {
    app.SetStatus(status);
    for (int i = 0; i < 8; ++i) app.ProcessUpdateEvents();
  };

  // Without versions.
  struct Case {
    int status;
    const char* line;
  };
  const Case before[] = {{0, "gui_updates_updates_is_disabled"},
                         {1, "gui_updates_connection_to_server"},
                         {2, "gui_updates_error_connection_to_server"},
                         {3, "gui_updates_no_versions_for_update"},
                         {7, "gui_updates_need_restart"}};
  for (const Case& c : before) {
    setStatus(c.status);
    EXPECT_EQ(app.GetUpdateState(), c.status);
    EXPECT_EQ(Shown(d, 626), Text(c.line)) << c.status;
    EXPECT_FALSE(Visible(Button(d, 628)));
  }

  // The versions the service sent: the preferable one is selected and can
  // be fetched.
  GiveVersions(updates, {{"3.6.1.1", 1, 0}, {"9.9", 0, 1}});
  setStatus(3);
  VlxGUIListBox* list = List(d, 625);
  ASSERT_EQ(list->items.GetCount(), 2u);
  EXPECT_EQ(list->GetSelectedIndex(), 1);
  EXPECT_EQ(Shown(d, 626), Text("gui_updates_ready_to_update"));
  EXPECT_TRUE(Visible(Button(d, 628)));
  EXPECT_TRUE(Visible(Button(d, 632)));

  // The countdown: its text and the stop button, which ends it.
  setStatus(4);
  char countdown[1024];
  std::snprintf(countdown, sizeof countdown, Text("gui_updates_update_process_will_start_after"), "9.9",
                static_cast<int>(updates->GetRemaining()));
  EXPECT_EQ(Shown(d, 627), countdown);
  EXPECT_TRUE(Visible(Button(d, 631)));
  EXPECT_FALSE(Visible(Button(d, 632)));
  gui->OnControlEvent(VLX_GUI_EVENT_BUTTON_CLICKED, 631, nullptr);
  for (int i = 0; i < 8; ++i) app.ProcessUpdateEvents();
  EXPECT_EQ(app.GetUpdateState(), 3);
  EXPECT_FALSE(Visible(Button(d, 631)));
  EXPECT_TRUE(Visible(Button(d, 632)));

  // Not to be told about 9.9 again: stored at once.
  gui->OnControlEvent(VLX_GUI_EVENT_BUTTON_CLICKED, 632, nullptr);
  EXPECT_FALSE(Visible(Button(d, 632)));
  EXPECT_EQ(ConvertDXAppTestAccess::SkippedUpdateVersion(app), "9.9");

  // Downloading: the manager's version and progress, and the cancel button
  // that reaches the running download.
  setStatus(6);
  char downloading[1024];
  std::snprintf(downloading, sizeof downloading, Text("gui_updates_update_process_to_version"), "", 0);
  EXPECT_EQ(Shown(d, 626), downloading);
  EXPECT_TRUE(Visible(Button(d, 630)));
  ASSERT_EQ(updates->IsCancelled(), 0);
  gui->OnControlEvent(VLX_GUI_EVENT_BUTTON_CLICKED, 630, nullptr);
  EXPECT_EQ(updates->IsCancelled(), 1);
  updates->SetCancelDownload(0);

  // The update button hands the selected version to the worker, which
  // cannot reach a service in this build and says so.
  setStatus(3);
  gui->OnControlEvent(VLX_GUI_EVENT_BUTTON_CLICKED, 628, nullptr);
  for (int frame = 0; frame < 3000 && app.GetUpdateState() != 2; ++frame) {
    app.ProcessUpdateEvents();
    usleep(10000);
  }
  for (int i = 0; i < 8; ++i) app.ProcessUpdateEvents();
  EXPECT_EQ(app.GetUpdateState(), 2);
  EXPECT_EQ(Shown(d, 626), Text("gui_updates_error_connection_to_server"));
  SavePicture(running.DrawSettledFrame(), "updates-dialog.png");
  unsetenv("XDG_CACHE_HOME");
}

}  // namespace

namespace {

// How the desktop asks the program to end.
struct CloseRequest {
  const char* name;
  void (*send)(HWND main);
};

void PostCloseBox(HWND main) { PostMessageA(main, WM_CLOSE, 0, 0); }
void RaiseTerminate(HWND) { raise(SIGTERM); }

TEST_F(WholeApplication, ClosingDuringAGenerationStopsItAndAsksToSaveTheModifiedProject) {
  const std::string picture = Picture("picture.png", 140, 90);
  for (const CloseRequest& request : {CloseRequest{"close box", PostCloseBox}, CloseRequest{"SIGTERM", RaiseTerminate}}) {
    SCOPED_TRACE(request.name);
    RunningApp running("");
    ASSERT_EQ(running.created, 0);
    ConvertDXApp& app = running.app;
    auto* gui = dynamic_cast<GUI*>(app.GetGUI());
    ASSERT_NE(gui, nullptr);
    ASSERT_EQ(AddPicture(app, picture), 1);
    ASSERT_TRUE(gui->IsProjectModified());
    // A lens print into a file: the run pumps the window's messages while
    // it works, which is where the close request arrives.
    const std::string result = data.dir.File(std::string("print ") + request.name + ".tif");
    ConvertInfo* model = app.GetModel();
    model->SaveFlags[ConvertInfo::GetOutputSaveFlag(0)] = 1;
    std::snprintf(model->OutputFileNames[ConvertInfo::GetOutputFileNameSlot(0)], ConvertInfo::kPathSize, "%s",
                  result.c_str());
    ASSERT_EQ(app.StartConversion(), 1);
    request.send(app.GetMainWindow());
    running.DrawFrame();

    EXPECT_EQ(app.IsGenerationRunning(), 0);
    EXPECT_FALSE(std::filesystem::exists(result)) << "the run was stopped";
    // The notice is queued, or already shown by the frame drawn at the end.
    bool aborted = Shown(gui->informationMessage, 544) == AppText("message_generation_aborted");
    for (std::uint32_t i = 0; i < gui->informationMessage->queue.GetCount(); ++i)
      aborted |= std::string(gui->informationMessage->queue[i].text) == AppText("message_generation_aborted");
    EXPECT_TRUE(aborted) << "the stop is told as the Stop button tells it";
    EXPECT_EQ(app.IsQuitRequested(), 0) << "the unsaved project is not dropped";
    EXPECT_TRUE(gui->saveChangesDialog->visible) << "the quit command asks to save first";
    // "No" ends the program without saving.
    gui->OnControlEvent(VLX_GUI_EVENT_BUTTON_CLICKED, 578, nullptr);
    EXPECT_EQ(app.IsQuitRequested(), 1);
  }
}

}  // namespace

namespace {

TEST_F(WholeApplication, AnOpenAnsweredNoThatDoesNotReplaceTheProjectKeepsItModified) {
  const std::string picture = Picture("picture.png", 140, 90);
  const std::string notAProject = data.dir.File("not a project.ovp");
  TempDir::Write(notAProject, "this is not a project file");
  // The file chooser is cancelled, or it gives a file that is not a project.
  const std::vector<FakeZenity::Reply> choices[] = {{}, {{notAProject + "\n", 0}}};
  for (const auto& choice : choices) {
    SCOPED_TRACE(choice.empty() ? "cancelled" : "not a project");
    RunningApp running("");
    ASSERT_EQ(running.created, 0);
    ConvertDXApp& app = running.app;
    auto* gui = dynamic_cast<GUI*>(app.GetGUI());
    ASSERT_NE(gui, nullptr);
    ASSERT_EQ(AddPicture(app, picture), 1);
    ASSERT_TRUE(gui->IsProjectModified());

    FakeZenity zenity;
    zenity.Script(choice);
    // Ctrl+O, then "No" to the save question.
    running.Send(WM_KEYDOWN, VK_CONTROL, 0);
    running.Send(WM_KEYDOWN, 'O', 0);
    running.Send(WM_KEYUP, 'O', 0);
    running.Send(WM_KEYUP, VK_CONTROL, 0);
    ASSERT_TRUE(gui->saveChangesDialog->visible);
    EXPECT_EQ(zenity.Runs(), 0) << "nothing is chosen before the answer";
    gui->OnControlEvent(VLX_GUI_EVENT_BUTTON_CLICKED, 578, nullptr);
    EXPECT_EQ(zenity.Runs(), 1) << "after No the Open runs without asking again";
    gui->messageBox->visible = false;  // the reason a file was refused

    EXPECT_EQ(app.GetModel()->GetAllLayers().size(), 1u) << "the picture stays";
    EXPECT_TRUE(gui->IsProjectModified()) << "the project was not replaced";
    // Closing still asks.
    running.Send(WM_CLOSE, 0, 0);
    EXPECT_TRUE(gui->saveChangesDialog->visible);
    EXPECT_EQ(app.IsQuitRequested(), 0);
    gui->OnControlEvent(VLX_GUI_EVENT_BUTTON_CLICKED, 579, nullptr);
  }
}

}  // namespace

namespace {

TEST_F(WholeApplication, PausingTheModelsRecordingReachesWhatTheModelAsks) {
  const std::string picture = Picture("picture.png", 140, 90);
  RunningApp running("");
  ASSERT_EQ(running.created, 0);
  ConvertDXApp& app = running.app;
  ASSERT_EQ(AddPicture(app, picture), 1);
  ConvertInfo* model = app.GetModel();
  ConvertInfo::Layer* layer = model->GetAllLayers()[0];
  History* history = app.GetHistory();
  ASSERT_GT(history->GetCount(), 0u);
  auto elements = [&] { return history->GetGroup(history->GetCount() - 1)->GetCount(); };
  const std::uint32_t steps = history->GetCount(), before = elements();
  {
    ConvertDXAppModelHost host(app);
    RecordingPaused paused(host);
    model->FitLayerToPhoto(layer, layer->Surfaces->Next);
    EXPECT_EQ(history->GetCount(), steps);
    EXPECT_EQ(elements(), before) << "a fit made while paused is not recorded";
  }
  // Recording is back: the same fit is recorded.
  model->FitLayerToPhoto(layer, layer->Surfaces->Next);
  EXPECT_GT(elements(), before);
}

}  // namespace

namespace {

// Notes, for every frame drawn, which form of the processing dialog was up
// ("load", "save" or "" when hidden).
class WatchedApp : public ConvertDXApp {
 public:
  using ConvertDXApp::ConvertDXApp;
  HRESULT OnFrameRender() override {
    if (auto* gui = dynamic_cast<GUI*>(GetGUI())) {
      std::string form;
      if (gui->IsProcessingDialogShown()) {
        form = Visible(gui->processingDialog->GetControl(385)) ? "load"
               : Visible(gui->processingDialog->GetControl(386)) ? "save"
                                                                 : "?";
      }
      frames.push_back(form);
    }
    const HRESULT hr = ConvertDXApp::OnFrameRender();
    // The last frame drawn with the dialog up, kept for a person to look at.
    if (!frames.empty() && !frames.back().empty() && device) {
      IDirect3DSurface9* back = nullptr;
      device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
      withDialog = render_test::ReadSurface(device, back);
      back->Release();
    }
    return hr;
  }
  IDirect3DDevice9* device = nullptr;
  std::vector<std::uint32_t> withDialog;
  // The forms seen since the last call, each once in order of first sight.
  std::vector<std::string> TakeForms() {
    std::vector<std::string> forms;
    for (const std::string& f : frames)
      if (std::find(forms.begin(), forms.end(), f) == forms.end()) forms.push_back(f);
    frames.clear();
    return forms;
  }
  std::vector<std::string> frames;
};

TEST_F(WholeApplication, TheProcessingDialogStandsWhileProjectsAndImagesAreReadOrWritten) {
  const std::string picture = Picture("picture.png", 140, 90);
  const std::string project = data.dir.File("project.ovp");
  RunningAppOf<WatchedApp> running("");
  ASSERT_EQ(running.created, 0);
  WatchedApp& app = running.app;
  app.device = running.Device();
  auto* gui = dynamic_cast<GUI*>(app.GetGUI());
  ASSERT_NE(gui, nullptr);
  const std::vector<std::string> load{"load"}, save{"save"};
  struct Step {
    const char* what;
    std::function<int()> act;
    int result;
    std::vector<std::string> forms;
  };
  const std::string broken = data.dir.File("broken.png"), damaged = data.dir.File("damaged.ovp");
  TempDir::Write(broken, "\x89PNG\r\n\x1a\n but nothing more");
  const Step steps[] = {
      {"add images",
       [&] { return AddPicture(app, picture); },
       1, load},
      {"save", [&] { return app.SaveProject(project.c_str(), 1); }, 1, save},
      {"open", [&] { return app.LoadProject(project.c_str()); }, 1, load},
      {"reload",
       [&] {
         // The picture changes on disk: Ctrl+R reads it again.
         Picture("picture.png", 70, 45);
         const auto later = std::filesystem::last_write_time(picture) + std::chrono::seconds(5);
         std::filesystem::last_write_time(picture, later);
         running.Send(WM_KEYDOWN, VK_CONTROL, 0);
         running.Send(WM_KEYDOWN, 'R', 0);
         running.Send(WM_KEYUP, 'R', 0);
         running.Send(WM_KEYUP, VK_CONTROL, 0);
         return app.GetModel()->GetAllLayers()[0]->Surfaces->Next->Image->Width == 70 ? 1 : 0;
       },
       1, load},
      // Failures hide it too.
      {"add a broken image",
       [&] { return AddPicture(app, broken); },
       0, load},
      {"open a damaged project",
       [&] {
         const std::string bytes = TempDir::Read(project);
         TempDir::Write(damaged, bytes.substr(0, bytes.size() / 2));
         return app.LoadProject(damaged.c_str());
       },
       0, load},
      {"save into a missing folder",
       [&] { return app.SaveProject(data.dir.File("no such folder/p.ovp").c_str(), 1); }, 0, save},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    app.TakeForms();
    EXPECT_EQ(s.act(), s.result);
    gui->messageBox->visible = false;
    std::vector<std::string> forms = app.TakeForms();
    forms.erase(std::remove(forms.begin(), forms.end(), ""), forms.end());
    EXPECT_EQ(forms, s.forms) << "the dialog is up while the work runs";
    EXPECT_FALSE(gui->IsProcessingDialogShown()) << "and gone after it";
  }
}

TEST_F(WholeApplication, AProjectOpenedOverShownLayersLeavesThePanelNothingOfTheOldOnes) {
  const std::string saved = Picture("saved.png", 140, 90), shown = Picture("shown.png", 60, 120);
  const std::string project = data.dir.File("project.ovp");
  RunningApp running("");
  ASSERT_EQ(running.created, 0);
  ConvertDXApp& app = running.app;
  auto* gui = dynamic_cast<GUI*>(app.GetGUI());
  auto* work = dynamic_cast<WorkPlace*>(app.GetWorkPlace());
  ASSERT_NE(gui, nullptr);
  ASSERT_NE(work, nullptr);
  ASSERT_EQ(AddPicture(app, saved), 1);
  ASSERT_EQ(app.SaveProject(project.c_str(), 1), 1);
  ASSERT_EQ(AddPicture(app, shown), 1);
  // The images panel shows both thumbnails, and a layer and its surface
  // are selected, when the project is opened in their place.
  gui->GetMainPanelManager()->Toggle(gui->imagesPanel, 1);
  running.DrawSettledFrame();
  ConvertInfo::Layer* selected = app.GetModel()->GetAllLayers().back();
  work->ClearLayerSelection();
  work->SetLayerSelected(selected, 1);
  work->SetSelectedSurface(selected->Surfaces->Next);
  running.DrawSettledFrame();

  ASSERT_EQ(app.LoadProject(project.c_str()), 1);
  ConvertInfo* model = app.GetModel();
  ASSERT_EQ(model->GetAllLayers().size(), 1u);
  std::vector<const void*> items;
  for (ConvertInfo::LayerGroup* g = model->LayerGroups->Next; g; g = g->Next) {
    items.push_back(g);
    for (ConvertInfo::Layer* l = g->Layers->Next; l; l = l->Next) {
      items.push_back(l);
      for (ConvertInfo::Surface* s = l->Surfaces->Next; s; s = s->Next) items.push_back(s);
    }
  }
  const auto inProject = [&](const void* item) { return std::find(items.begin(), items.end(), item) != items.end(); };
  for (std::uint32_t i = 0; i < gui->imageButtons.GetCount(); ++i) {
    const GUIImageButton* b = gui->imageButtons[i]->button;
    const void* item = b->GetLayerGroup() ? static_cast<const void*>(b->GetLayerGroup())
                       : b->GetLayer()    ? static_cast<const void*>(b->GetLayer())
                                          : static_cast<const void*>(b->GetSurface());
    EXPECT_TRUE(inProject(item)) << "thumbnail " << i << " shows an item of the project that was closed";
  }
  for (std::uint32_t i = 0; i < gui->depthBoxes.GetCount(); ++i)
    EXPECT_TRUE(inProject(gui->depthBoxes[i]->depthBox->GetLayer())) << "control set " << i;
  for (ConvertInfo::Layer* l : work->GetSelectedLayers()) EXPECT_TRUE(inProject(l)) << "a closed layer stays selected";
  const ConvertInfo::Surface* surface = work->GetSelectedSurface();
  EXPECT_TRUE(!surface || inProject(surface)) << "a closed surface stays selected";
  // The frames that follow draw the opened project's thumbnail alone: one
  // of a closed project would show a texture freed with it.
  SavePicture(running.DrawSettledFrame(), "project-opened-over-layers.png");
}

TEST_F(WholeApplication, AReloadedImageIsShownInThePanelFromItsNewTexture) {
  const std::string picture = Picture("picture.png", 140, 90);
  RunningApp running("");
  ASSERT_EQ(running.created, 0);
  ConvertDXApp& app = running.app;
  auto* gui = dynamic_cast<GUI*>(app.GetGUI());
  ASSERT_NE(gui, nullptr);
  ASSERT_EQ(AddPicture(app, picture), 1);
  gui->GetMainPanelManager()->Toggle(gui->imagesPanel, 1);
  running.DrawSettledFrame();

  // The picture changes on disk and is read again: its old texture is
  // freed, and the frames drawn meanwhile show the layer's thumbnail.
  Picture("picture.png", 70, 45);
  const auto later = std::filesystem::last_write_time(picture) + std::chrono::seconds(5);
  std::filesystem::last_write_time(picture, later);
  ASSERT_EQ(app.ReloadChangedImages(0), 1);
  ConvertInfo::Layer* layer = app.GetModel()->GetAllLayers()[0];
  ConvertInfo::Sublayer* image = layer->Surfaces->Next->Image;
  ASSERT_EQ(image->Width, 70);
  GUI::ImageButtonsHolder* thumb = gui->FindImageButton(nullptr, layer, nullptr);
  ASSERT_NE(thumb, nullptr);
  VlxGUITextureNode* bound = gui->layerList->GetTexture(thumb->textureSlot);
  ASSERT_NE(bound, nullptr);
  EXPECT_EQ(bound->texture, image->Texture->GetNativeTexture()) << "the thumbnail shows the texture read now";
  running.DrawSettledFrame();
}

TEST_F(WholeApplication, TheProcessingDialogWhileALargeProjectOpens) {
  // A project of a large layered document: many surfaces, one step each.
  const std::string document = std::string(std::getenv("ORVALEN_FIXTURES")) + "/images/layers.psd";
  const std::string project = data.dir.File("large.ovp");
  {
    RunningApp maker("");
    ASSERT_EQ(maker.created, 0);
    for (int copy = 0; copy < 4; ++copy) {
      VlxFilesToOpen files;
      files.Add(VlxFileToOpen{document});
      AddFilesTarget target;
      target.Mode = AddFilesTarget::kGroupPerFile;
      ASSERT_EQ(maker.app.AddFiles(files, target, ConvertInfo::kLoadEachSublayer), 1);
    }
    ASSERT_EQ(maker.app.SaveProject(project.c_str(), 1), 1);
  }
  RunningAppOf<WatchedApp> running("");
  ASSERT_EQ(running.created, 0);
  running.app.device = running.Device();
  running.DrawSettledFrame();
  running.app.TakeForms();
  ASSERT_EQ(running.app.LoadProject(project.c_str()), 1);
  EXPECT_GT(std::count(running.app.frames.begin(), running.app.frames.end(), "load"), 1)
      << "the dialog stands through the load, redrawn at each step";
  ASSERT_FALSE(running.app.withDialog.empty());
  SavePicture(running.app.withDialog, "processing-dialog-while-loading.png");
}

// A project of many small pictures: the dialog shows how far the load has
// come, but not with a frame for every picture (each frame waits for the
// display's refresh: 600 pictures would take ten seconds of frames alone).
TEST_F(WholeApplication, AProjectOfManySmallPicturesLoadsWithoutAFrameForEachPicture) {
  constexpr int kPictures = 600;
  const std::string project = data.dir.File("many.ovp");
  {
    ConvertInfo model(nullptr, nullptr);
    int n = 0;
    for (ConvertInfo::Layer* layer : model_test::BuildTree(model, {std::vector<int>(kPictures, 1)})) {
      ConvertInfo::Sublayer* picture = model_test::AddImage(model, 2, 2);
      picture->Pixels = std::make_unique<TextureCache>(nullptr, "picture", 2, 2, 2, 2, 0, TextureCache::kRgba);
      ASSERT_EQ(picture->Pixels->Allocate(1), S_OK);
      BYTE* p = picture->Pixels->GetPixels();
      for (std::uint64_t b = 0; b < picture->Pixels->GetPixelBytes(); ++b) p[b] = static_cast<BYTE>(b * 37 + n);
      layer->Surfaces->Next->Image = picture;
      ++n;
    }
    TestProjectHost host;
    ASSERT_EQ(SaveProject(model, host, project.c_str(), 1), S_OK);
  }
  RunningAppOf<WatchedApp> running("");
  ASSERT_EQ(running.created, 0);
  running.DrawSettledFrame();
  running.app.TakeForms();
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(running.app.LoadProject(project.c_str()), 1);
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(running.app.GetModel()->GetAllLayers().size(), std::size_t(kPictures));
  const auto shown = std::count(running.app.frames.begin(), running.app.frames.end(), "load");
  EXPECT_GE(shown, 2) << "the dialog is drawn as the load starts and as it ends";
  // At most one frame a gap, and the first and the last step.
  const auto allowed = took / ConvertDXApp::kProcessingFrameGap + 2;
  EXPECT_LE(shown, allowed) << shown << " frames in " << std::chrono::duration<double>(took).count() << " s";
}

}  // namespace

namespace {

// Save As (Ctrl+Shift+S) over another project: the program's save dialog
// asks before replacing it. Keeping it, then cancelling, leaves that file
// and the open project as they were; replacing writes the open project
// there. A result's name browsed for is asked about the same way.
TEST_F(WholeApplication, SaveAsOverAnExistingProjectAsksFirstAndKeepingItChangesNothing) {
  const std::string other = MakeProject(0x2080C0);
  const std::string typed = other.substr(0, other.size() - 4);  // the name without ".ovp"
  const std::string before = TempDir::Read(other);
  ASSERT_FALSE(before.empty());
  RunningApp running("");
  ASSERT_EQ(running.created, 0);
  ConvertDXApp& app = running.app;
  auto* gui = dynamic_cast<GUI*>(app.GetGUI());
  ASSERT_NE(gui, nullptr);
  ASSERT_EQ(AddPicture(app, Picture("first.png", 140, 90)), 1);
  ASSERT_EQ(AddPicture(app, Picture("second.png", 60, 40)), 1);
  auto saveAs = [&] {
    running.Send(WM_KEYDOWN, VK_CONTROL, 0);
    running.Send(WM_KEYDOWN, VK_SHIFT, 0);
    running.Send(WM_KEYDOWN, 'S', 0);
    running.Send(WM_KEYUP, 'S', 0);
    running.Send(WM_KEYUP, VK_SHIFT, 0);
    running.Send(WM_KEYUP, VK_CONTROL, 0);
  };
  {
    FakeZenity zenity;
    zenity.Script({{typed + "\n", 0}, {"", 1}, {"", 1}});  // keep it, then cancel
    saveAs();
    ASSERT_EQ(zenity.Runs(), 3);
    const std::vector<std::string> chooser = zenity.ArgumentsOf(0);
    EXPECT_NE(std::find(chooser.begin(), chooser.end(), "--confirm-overwrite"), chooser.end());
    EXPECT_NE(std::find(chooser.begin(), chooser.end(), "--save"), chooser.end());
    const std::vector<std::string> question = zenity.ArgumentsOf(1);
    EXPECT_EQ(question[0], "--question");
    ASSERT_STRNE(AppText("gui_replace_file_title"), "");
    EXPECT_NE(std::find(question.begin(), question.end(), std::string("--title=") + AppText("gui_replace_file_title")),
              question.end())
        << "the question speaks the program's language";
    EXPECT_EQ(TempDir::Read(other), before) << "the other project is kept";
    EXPECT_STREQ(app.GetProjectFileName(), "");
    EXPECT_TRUE(gui->IsProjectModified());
  }
  {
    FakeZenity zenity;
    zenity.Script({{typed + "\n", 0}, {"", 0}});  // replace it
    saveAs();
    ASSERT_EQ(zenity.Runs(), 2);
    EXPECT_NE(TempDir::Read(other), before);
    EXPECT_EQ(app.GetProjectFileName(), other);
    EXPECT_FALSE(gui->IsProjectModified());
  }
  ASSERT_EQ(app.LoadProject(other.c_str()), 1);
  EXPECT_EQ(app.GetModel()->GetAllLayers().size(), 2u) << "the file holds the open project now";

  // The anaglyph's Browse button: the same question for a result's name.
  const std::string result = data.dir.File("anaglyph");
  TempDir::Write(result + ".tif", "an earlier result");
  FakeZenity zenity;
  zenity.Script({{result + "\n", 0}, {"", 1}, {"", 1}, {result + "\n", 0}, {"", 0}});
  VlxGUIEditBox* name = gui_controls::Edit(gui->outputPanels[1], 133);
  ASSERT_NE(name, nullptr);
  const std::string shown = name->GetText();
  gui->OnControlEvent(VLX_GUI_EVENT_BUTTON_CLICKED, 134, nullptr);
  EXPECT_EQ(zenity.Runs(), 3);
  EXPECT_EQ(name->GetText(), shown);
  gui->OnControlEvent(VLX_GUI_EVENT_BUTTON_CLICKED, 134, nullptr);
  EXPECT_EQ(zenity.Runs(), 5);
  EXPECT_EQ(name->GetText(), result + ".tif");
  EXPECT_EQ(TempDir::Read(result + ".tif"), "an earlier result") << "a name is chosen, nothing written yet";
}

}  // namespace

namespace {

// The questions among the scripted zenity's runs.
std::vector<std::vector<std::string>> QuestionsAsked(const FakeZenity& zenity) {
  std::vector<std::vector<std::string>> questions;
  for (int run = 0; run < zenity.Runs(); ++run) {
    std::vector<std::string> args = zenity.ArgumentsOf(run);
    if (!args.empty() && args[0] == "--question") questions.push_back(std::move(args));
  }
  return questions;
}


// The value of zenity's option `name` ("--title="), "" when not given.
std::string Option(const std::vector<std::string>& args, const std::string& name) {
  for (const std::string& a : args)
    if (a.rfind(name, 0) == 0) return a.substr(name.size());
  return std::string();
}

// The file dialogs speak the program's language: in the Russian program
// every zenity window of the open, add-pictures and save dialogs carries the
// Russian title of its kind, not zenity's English "Open" and "Save As".
TEST_F(WholeApplication, TheFileDialogsTitlesAreInTheProgramsLanguage) {
  const std::string picture = Picture("photo.png", 140, 90);
  RunningApp running("");
  ASSERT_EQ(running.created, 0);
  ConvertDXApp& app = running.app;
  auto* gui = dynamic_cast<GUI*>(app.GetGUI());
  ASSERT_NE(gui, nullptr);
  std::string english[2];
  const char* identifiers[2] = {"gui_open_file_title", "gui_save_file_title"};
  for (int k = 0; k < 2; ++k) english[k] = AppText(identifiers[k]);
  ASSERT_TRUE(texts.SelectLanguage("Russian"));
  const struct {
    const char* what;
    int kind;  // 0 open, 1 save
    std::vector<FakeZenity::Reply> replies;
    int runs;
    std::function<void()> show;
  } dialogs[] = {
      {"open a project", 0, {}, 1, [&] { app.OpenProject(); }},
      {"add pictures: the chooser, then the list", 0, {{picture + "\n", 0}}, 2,
       [&] { app.AddImageFiles(AddFilesTarget{}); }},
      {"save the project as", 1, {}, 1, [&] { app.SaveProjectAs(0); }},
      {"browse for the anaglyph's name", 1, {}, 1,
       [&] { gui->OnControlEvent(VLX_GUI_EVENT_BUTTON_CLICKED, 134, nullptr); }},
  };
  for (const auto& d : dialogs) {
    SCOPED_TRACE(d.what);
    const std::string title = AppText(identifiers[d.kind]);
    EXPECT_NE(title, "");
    EXPECT_NE(title, english[d.kind]);
    FakeZenity zenity;
    zenity.Script(d.replies);
    d.show();
    ASSERT_EQ(zenity.Runs(), d.runs);
    for (int run = 0; run < d.runs; ++run) {
      EXPECT_EQ(Option(zenity.ArgumentsOf(run), "--title="), title) << "run " << run;
    }
  }
  ASSERT_TRUE(texts.SelectLanguage("English"));
}

// Perspectives named "r.tif" write r_i01.tif ... r_i12.tif and never r.tif.
// Choosing that name again, with the twelve views of an earlier run there
// and r.tif free, asks once about the files the name would replace; Cancel
// takes no name, starts no run and leaves the twelve as they were. Both
// places a name is chosen: the name asked for by Generate, and Browse.
TEST_F(WholeApplication, ANameWhosePerspectivesExistIsAskedAboutOnceAndCancelWritesNothing) {
  RunningApp running("");
  ASSERT_EQ(running.created, 0);
  ConvertDXApp& app = running.app;
  auto* gui = dynamic_cast<GUI*>(app.GetGUI());
  ASSERT_NE(gui, nullptr);
  ASSERT_EQ(AddPicture(app, Picture("photo.png", 140, 90)), 1);
  ConvertInfo* model = app.GetModel();
  model->LenseOrientation = ConvertInfo::kLenseStereo;
  ASSERT_EQ(model->SetLenseSize(60), S_OK);  // 12 views
  gui->GetOutputPanelManager()->Toggle(gui->outputPanels[kPanelOfType[ConvertInfo::kOutputPerspectives]], 0);
  ASSERT_EQ(gui->GetGenerationType(), ConvertInfo::kOutputPerspectives);
  running.DrawSettledFrame();

  const std::string base = data.dir.File("r");
  std::vector<std::string> views;
  for (int v = 1; v <= 12; ++v) {
    char name[24];
    std::snprintf(name, sizeof name, "_i%02d.tif", v);
    views.push_back(base + name);
    TempDir::Write(views.back(), "view " + std::to_string(v) + " of an earlier run");
  }
  auto unchanged = [&] {
    int replaced = 0;
    for (int v = 1; v <= 12; ++v)
      replaced += TempDir::Read(views[v - 1]) != "view " + std::to_string(v) + " of an earlier run";
    EXPECT_EQ(replaced, 0) << "of the twelve earlier views";
    EXPECT_FALSE(std::filesystem::exists(base + ".tif"));
  };
  const char* slot = model->OutputFileNames[ConvertInfo::GetOutputFileNameSlot(ConvertInfo::kOutputPerspectives)];
  {
    SCOPED_TRACE("the name Generate asks for");
    FakeZenity zenity;
    zenity.Script({{base + "\n", 0}, {"", 1}});  // the chooser gives "r", the question is cancelled
    gui->OnControlEvent(VLX_GUI_EVENT_BUTTON_CLICKED, 256, nullptr);
    running.DrawFrame();
    const std::vector<std::vector<std::string>> questions = QuestionsAsked(zenity);
    EXPECT_EQ(questions.size(), 1u) << "one question for the twelve files";
    if (!questions.empty()) {
      const std::string text = Option(questions[0], "--text=");
      EXPECT_NE(text.find("r_i01.tif"), std::string::npos) << text;
      EXPECT_NE(text.find("12"), std::string::npos) << text;
      EXPECT_NE(std::find(questions[0].begin(), questions[0].end(), "--default-cancel"), questions[0].end());
    }
    EXPECT_STREQ(slot, "");
    EXPECT_EQ(ConvertDXAppTestAccess::GenerationRequested(app), 0);
    EXPECT_EQ(app.IsGenerationRunning(), 0);
    unchanged();
  }
  {
    SCOPED_TRACE("Browse");
    FakeZenity zenity;
    zenity.Script({{base + "\n", 0}, {"", 1}});
    VlxGUIEditBox* box = gui_controls::Edit(gui->outputPanels[kPanelOfType[ConvertInfo::kOutputPerspectives]], 137);
    ASSERT_NE(box, nullptr);
    gui->OnControlEvent(VLX_GUI_EVENT_BUTTON_CLICKED, 138, nullptr);
    EXPECT_EQ(QuestionsAsked(zenity).size(), 1u);
    EXPECT_STREQ(box->GetText(), "");
    EXPECT_STREQ(slot, "");
    unchanged();
    // Replace takes the name; the files stay until a run writes them.
    FakeZenity replace;
    replace.Script({{base + "\n", 0}, {"", 0}});
    gui->OnControlEvent(VLX_GUI_EVENT_BUTTON_CLICKED, 138, nullptr);
    EXPECT_EQ(replace.Runs(), 2);
    EXPECT_EQ(box->GetText(), base + ".tif");
    EXPECT_EQ(slot, base + ".tif");
    unchanged();
  }
}

}  // namespace
