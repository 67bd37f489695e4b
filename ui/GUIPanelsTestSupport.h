// For the panel tests: a built GUI (blank texture) whose model records into
// a real undo history, as the application's model does, and an application
// double that records the commands the panels call and answers their
// questions from plain fields.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/PitchTestModelOwner.h"
#include "convert/PitchTestRender.h"
#include "model/ConvertInfoHost.h"
#include "model/History.h"
#include "framework/VlxPrinter.h"
#include "model/LensesDatabase.h"
#include "platform/print/testing/CupsTestServer.h"
#include "render/VlxGUICheckBox.h"
#include "render/VlxGUIComboBox.h"
#include "render/VlxGUIEditBox.h"
#include "render/VlxGUIRadioButton.h"
#include "render/VlxGUISlider.h"
#include "tests/support/TempDir.h"
#include "ui/GUIDialogNewDesign.h"
#include "ui/GUIPrintImage.h"
#include "ui/GUITestSupport.h"

namespace gui_test {

// The model's owner: hands out the history and the GUI.
class PanelsModelOwner : public ConvertInfoApplication {
 public:
  // The panels' undo steps land in this history; PanelsFixture clears it and its modified mark
  // after Init, so each test starts from zero steps.
  History* GetHistory() override { return &history; }
  ConvertInfoGUI* GetGUI() override { return gui; }
  // There is no work place here: model calls that ask the owner for one get null.
  ConvertInfoWorkPlace* GetWorkPlace() override { return nullptr; }

  History history;
  // Set by PanelsFixture::SetUp to the fixture's GUI before the model is given this owner.
  ConvertInfoGUI* gui = nullptr;
};

// Each command a panel calls is logged by name in calls, in call order, and each getter answers
// from a plain field below, so a test sets those fields first and reads what the GUI wrote
// afterwards.
class PanelsApplication : public TestApplication {
 public:
  // The members are built in declaration order (lenses, pitchOwner, pitchTest), so pitchTest is
  // handed a pitchOwner that already exists. pitchOwner wraps the base class's model.
  PanelsApplication(VlxBaseVideoManager* video, const std::string& lensFile)
      : TestApplication(video, TextureSource::Blank), lenses(lensFile.c_str()), pitchOwner(&model),
        pitchTest(video, &pitchOwner) {}

  LensesDatabase* GetLensesDatabase() override { return &lenses; }
  // The view distance is ignored: the lens's PitchSize text is read as a number, so "0.5" gives
  // 0.5 and text that is not a number gives 0.
  double GetLenseSizeForViewDistance(const LensesDatabase::DatabaseElement& lens, float) const override {
    return std::strtod(lens.PitchSize, nullptr);
  }
  PitchTestRender* GetPitchTestRender() override { return &pitchTest; }
  VlxPrinter* GetPrinter() override { return printer; }
  WorkPlace* GetGUIWorkPlace() override { return workPlace; }
  GUIPrintImage* GetSelectedPrintImage() override { return printImage; }
  // The comma operator logs the call and then returns 1.
  int PrintSelectedResults() override { return Called("PrintSelectedResults"), 1; }
  void SetPrintCopiesX(int n) override { copiesX = n; }
  void SetPrintCopiesY(int n) override { copiesY = n; }
  int GetPrintCopiesX() const override { return copiesX; }
  int GetPrintCopiesY() const override { return copiesY; }
  int IsGenerationRunning() const override { return generationRunning; }
  // The request is only recorded, so a test can check that the panel asked for it.
  void RequestAbort() override { abortRequested = 1; }
  // A new or opened project replaces this one: unmodified, as the
  // application's are. openResult 0: the Open was cancelled or failed.
  int NewProject() override {
    Called("NewProject");
    // model.Application is the fixture's owner. If it is unset, the history's modified mark is
    // left as it is.
    if (model.Application) model.Application->GetHistory()->ClearModified();
    return 1;
  }
  int OpenProject() override {
    Called("OpenProject");
    // Only an Open that returns nonzero clears the modified mark. With openResult 0 the project
    // stays as modified as it was.
    if (openResult && model.Application) model.Application->GetHistory()->ClearModified();
    return openResult;
  }
  int SaveProjectAs(int useCurrentName) override {
    // A nonzero useCurrentName is logged as "Save", zero as "SaveAs", so a test can tell the two
    // commands apart.
    Called(useCurrentName ? "Save" : "SaveAs");
    // A save makes the project unmodified, as the application's does.
    if (saveResult && model.Application) model.Application->GetHistory()->ClearModified();
    return saveResult;
  }
  void RequestQuit() override { Called("Quit"); }
  int StartConversion() override {
    Called("StartConversion");
    // The hook runs on the model before the call returns 1. It is unset unless a test gives it
    // one.
    if (atConversion) atConversion(model);
    return 1;
  }
  int GeneratePitchTest() override { return Called("GeneratePitchTest"), 1; }
  void SetLenseSetupType(std::int32_t t) override { lensSetupType = t; }
  std::int32_t GetLenseSetupType() const override { return lensSetupType; }
  void SetDepthSetupType(std::uint32_t t) override { depthSetupType = t; }
  std::uint32_t GetDepthSetupType() const override { return depthSetupType; }
  int GetIcmMode() override { return icmMode; }
  void SetIcmMode(int mode) override { icmMode = mode; }
  // This hands out the address of anaglyph, so a value the GUI writes through it is what
  // GetAnagliphType returns afterwards.
  std::int32_t* GetAnagliphTypeTarget() override { return &anaglyph; }
  int GetAnagliphType() override { return anaglyph; }
  int ShowSaveFileDialog(std::uint32_t outputType, const VlxArray<VlxFileToOpenFormatDesc, true>& rows,
                         std::string& path) override {
    // The output type and the number of format rows are kept so a test can check which dialog the
    // panel asked for.
    lastOutputType = static_cast<int>(outputType);
    lastRowCount = static_cast<int>(rows.GetCount());
    // An empty chosenPath stands for a cancelled dialog: 0 is returned and path is left untouched.
    if (chosenPath.empty()) return 0;
    path = chosenPath;
    return 1;
  }
  Preferences GetPreferences() override { return preferences; }
  void SetPreferences(const Preferences& p) override {
    // multimonitor survives the assignment. With preferences.multimonitor 1 and p.multimonitor 0
    // it stays 1, so a change to that setting shows only through WriteMultimonitorSetting.
    const int multi = preferences.multimonitor;
    preferences = p;
    preferences.multimonitor = multi;
  }
  void WriteMultimonitorSetting(int value) override { writtenMultimonitor = value; }
  int GetReportsSendMode() override { return reportsMode; }
  void SetReportsSendMode(int m) override { reportsMode = m; }
  int GetUpdateType() override { return updateType; }
  void SetUpdateType(int t) override { updateType = t; }
  int SaveSettings() override { return Called("SaveSettings"), 1; }
  const std::vector<VlxUpdateManager::VersionInfo>* GetUpdateVersions() override {
    // Until a test sets versionsKnown, the list is reported as null rather than as empty.
    return versionsKnown ? &versions : nullptr;
  }
  int GetUpdateState() override { return updateState; }
  float GetUpdateCountdown() override { return countdown; }
  void GetDownloadState(char version[512], float* progress) override {
    // snprintf writes at most 511 bytes of downloading plus the terminator into the 512-byte
    // buffer.
    std::snprintf(version, 512, "%s", downloading.c_str());
    *progress = downloadProgress;
  }
  void StartUpdate(const VlxUpdateManager::VersionInfo* v) override { updateStartedWith = v; }
  void CancelDownload() override { Called("CancelDownload"); }
  void StopUpdateCountdown() override { updateState = 3; }
  int IsUpdateMessageSkipped() override { return skipped; }
  void SkipNewestVersionMessages() override { skipped = 1; }

  int GetPrintQueueTaskCount() override { return queuedPrints; }
  int IsFullScreen() override { return fullScreen; }

  void Called(const char* what) { calls.push_back(what); }

  VlxPrinter* printer = nullptr;
  WorkPlace* workPlace = nullptr;
  GUIPrintImage* printImage = nullptr;
  int copiesX = 1, copiesY = 1;
  LensesDatabase lenses;
  PitchTestModelOwner pitchOwner;
  PitchTestRender pitchTest;
  std::vector<std::string> calls;
  int queuedPrints = 0, fullScreen = 0;
  // saveResult and openResult start at 1, so Save and Open succeed unless a test sets them to 0.
  int generationRunning = 0, abortRequested = 0, saveResult = 1, openResult = 1, lensSetupType = 0, icmMode = 0;
  std::uint32_t depthSetupType = 0;
  std::int32_t anaglyph = 0;
  std::string chosenPath;
  // What the application's generate command does to the project besides
  // (the save dialog of a run without a name stores the chosen one).
  std::function<void(ConvertInfo&)> atConversion;
  int lastRowCount = 0;
  // Stays -1 until ShowSaveFileDialog has been called.
  int lastOutputType = -1;
  Preferences preferences;
  // writtenMultimonitor stays -1 until WriteMultimonitorSetting has been called.
  int writtenMultimonitor = -1, reportsMode = 0, updateType = 0;
  std::vector<VlxUpdateManager::VersionInfo> versions;
  int versionsKnown = 0, updateState = 0, skipped = 0;
  float countdown = 0.0f, downloadProgress = 0.0f;
  std::string downloading;
  // Stays null until StartUpdate has been called.
  const VlxUpdateManager::VersionInfo* updateStartedWith = nullptr;
};

// A result image with the values a test gives it.
class PrintImageDouble : public GUIPrintImage {
 public:
  int GetDpiX() override { return dpiX; }
  int GetDpiY() override { return dpiY; }
  // Each fit moves the page offset to (0.25, 0.5, 0) and returns fits, so a test can see both that
  // the fit ran and whether it reported success.
  int FitToPrinter(VlxPrinter::Printer*) override {
    offset = VlxVector3(0.25f, 0.5f, 0.0f);
    return fits;
  }
  int GetLensOrientation() override { return lens; }
  int GetColorMode() override { return colourMode; }
  // Across gives 3 and down gives 2 here, while the margin-based count gives 4 and 5, so a test
  // can tell which count the panel used and along which axis.
  int GetCopiesFit(VlxPrinter::Printer*, int across) override { return across ? 3 : 2; }
  int GetCopiesFitFromMargins(VlxPrinter::Printer*, int across) override { return across ? 4 : 5; }
  // The offset is returned by address, so a write through it is kept and can be read back.
  VlxVector3* GetPageOffset() override { return &offset; }

  int dpiX = 300, dpiY = 300, fits = 1, lens = 2, colourMode = 1;
  VlxVector3 offset{0.0f, 0.0f, 0.0f};
};

class PanelsFixture : public ::testing::Test {
 public:
  // The steps depend on their order: the application needs the video and a lens file path in the
  // temp dir, the GUI needs both, and the model learns its owner and GUI before Init, so any step
  // Init records goes to owner.history.
  void SetUp() override {
    video = render_test::MakeVideo(1024, 768);
    ASSERT_NE(video, nullptr);
    app = std::make_unique<PanelsApplication>(video, dir.File("LensesBase.ini"));
    gui = std::make_unique<GUI>(app.get(), video, nullptr);
    owner.gui = gui.get();
    app->model.Application = &owner;
    app->model.SetGUI(gui.get());
    // An ASSERT in SetUp ends the test here if Init does not return 0.
    ASSERT_EQ(gui->Init(), 0);
    // Start every test from an empty, unmodified history.
    owner.history.Clear();
    owner.history.ClearModified();
  }
  void TearDown() override {
    // History elements hold the GUI pointer they were made with, so they are dropped while the GUI
    // still exists. The GUI then goes before the application it was built from.
    owner.history.Clear();
    gui.reset();
    app.reset();
    // video can be null when MakeVideo failed and SetUp stopped, and TearDown still runs then.
    if (video) {
      video->Shutdown();
      video->Release();
    }
  }

  History& history() { return owner.history; }
  ConvertInfo& model() { return app->model; }

  template <class T>
  T* Control(VlxGUIDialog* dialog, int id, std::uint32_t type) {
    auto* c = static_cast<T*>(dialog->GetControlOfType(id, type));
    // A missing control fails the test, but null is still returned to the caller.
    EXPECT_NE(c, nullptr) << "control " << id;
    return c;
  }
  VlxGUICheckBox* Check(VlxGUIDialog* d, int id) { return Control<VlxGUICheckBox>(d, id, VLX_GUI_CHECKBOX); }
  VlxGUIRadioButton* Radio(VlxGUIDialog* d, int id) {
    return Control<VlxGUIRadioButton>(d, id, VLX_GUI_RADIOBUTTON);
  }
  VlxGUIEditBox* Edit(VlxGUIDialog* d, int id) { return Control<VlxGUIEditBox>(d, id, VLX_GUI_EDITBOX); }
  VlxGUIComboBox* Combo(VlxGUIDialog* d, int id) { return Control<VlxGUIComboBox>(d, id, VLX_GUI_COMBOBOX); }

  // What a user's click on a check box does: toggle and report.
  void Toggle(VlxGUICheckBox* box) { box->SetCheckedInternal(!box->checked, true); }
  // What a user's click on a radio or a button does.
  void Click(VlxGUIControl* control) { control->OnHotkey(); }
  // Types `text` into the box as a user would (one change event).
  void Type(VlxGUIEditBox* box, const char* text) {
    box->SetText(text);
    // The event carries only the id and the box, so the GUI reads the new text from the box
    // itself.
    gui->OnControlEvent(VLX_GUI_EVENT_EDITBOX_CHANGE, box->id, box);
  }
  // A user's choice of item `index` in the combo.
  void Choose(VlxGUIComboBox* combo, int index) {
    combo->SetSelectedByIndex(index);
    // As with Type, the selection is set first so the handler reads the new index from the combo.
    gui->OnControlEvent(VLX_GUI_EVENT_COMBOBOX_SELECTION_CHANGED, combo->id, combo);
  }
  // No control is passed, so Fire suits only handlers that act on the id alone. The event defaults
  // to 0.
  void Fire(int id, std::uint32_t event = 0) { gui->OnControlEvent(event, id, nullptr); }

  TempDir dir;
  TestStrings strings;
  VlxVideoManagerDirectGraphics* video = nullptr;
  std::unique_ptr<PanelsApplication> app;
  std::unique_ptr<GUI> gui;
  PanelsModelOwner owner;
};

// The panels with the test CUPS server's printers, its queue current;
// skipped without a CUPS server.
class PrinterPanelsFixture : public PanelsFixture {
 public:
  void SetUp() override {
    std::string why;
    // The server is started before the base SetUp, so a skip happens before any video or GUI is
    // made.
    if (!server.Start(&why)) GTEST_SKIP() << why;
    PanelsFixture::SetUp();
    // EnumPrinters reports success as 0.
    ASSERT_EQ(printers.EnumPrinters(), 0);
    ASSERT_TRUE(printers.SelectPrinterByName(server.Queue().c_str()));
    // GUI::Init already ran with GetPrinter returning null; the printer is seen only by calls made
    // after this point.
    app->printer = &printers;
  }
  void TearDown() override {
    // The GUI and the application go first, and the server is stopped only after them.
    PanelsFixture::TearDown();
    server.Stop();
  }

  orvalen_test::CupsTestServer server;
  VlxPrinter printers{nullptr};
};

}  // namespace gui_test
