// Test doubles of the parts ConvertDXApp holds, and a way to put them in
// its slots without a device. For app/ tests only.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <utility>
#include <string>
#include <thread>
#include <vector>

#include "app/AppFolders.h"
#include "app/ConvertDXApp.h"
#include "framework/VlxStringTable.h"
#include "framework/VlxUpdateManager.h"
#include "framework/XmlDoc.h"
#include "model/ConvertInfo.h"
#include "model/History.h"
#include "tests/support/TempDir.h"
#include "ui/AppGUI.h"
#include "ui/workarea/AppWorkPlace.h"

// Records every call as a short line, so a test can read what reached it.
struct CallLog {
  // Every call is kept in arrival order, duplicates included, so a test can check both that
  // something happened and how often or in what order.
  std::vector<std::string> calls;
  void Add(const std::string& call) { calls.push_back(call); }
  // A linear scan for an exact whole-line match: "Render 1" does not match a logged "Render 10",
  // and any one occurrence is enough.
  bool Has(const std::string& call) const {
    for (const auto& c : calls)
      if (c == call) return true;
    return false;
  }
};

// Answers the application's questions from the public fields below and logs the calls a test wants
// to see; the remaining overrides do nothing and return 0.
class GUIDouble : public AppGUI {
 public:
  explicit GUIDouble(CallLog* log) : m_log(log) {}
  HRESULT Init() override { return 0; }
  void OnControlEvent(UINT event, int id, VlxGUIControl*) override {
    // Logged as "Command <event> <id>", with the event as its number, so a test names clicks by
    // those two numbers.
    m_log->Add("Command " + std::to_string(event) + " " + std::to_string(id));
  }
  int MsgProc(HWND, UINT message, WPARAM wParam, LPARAM) override {
    // Only key-down and character messages are logged, with wParam as a decimal number; whatever
    // the message, the answer is takeMessages.
    if (message == WM_KEYDOWN || message == WM_CHAR) m_log->Add("GUI key " + std::to_string(wParam));
    return takeMessages;
  }
  int HandleShortcut(UINT, WPARAM, LPARAM, int, int, int) override { return 0; }
  int IsModalDialogOpen() override { return modal; }
  int IsMouseOverTopBar() override { return 0; }
  int IsProcessingDialogShown() override { return processingDialog; }
  void ShowProcessingDialog(int loading) override {
    m_log->Add("ShowProcessingDialog " + std::to_string(loading));
    // The flag stays set until HideProcessingDialog clears it, so IsProcessingDialogShown reports
    // what the application last asked for.
    processingDialog = 1;
  }
  void HideProcessingDialog() override {
    m_log->Add("HideProcessingDialog");
    processingDialog = 0;
  }
  int IsPitchTestWindowOpen() override { return 0; }
  void SelectPreviewOff() override { m_log->Add("SelectPreviewOff"); }
  void OnImagesReloaded() override { m_log->Add("OnImagesReloaded"); }
  HRESULT OnFrameRender() override { return 0; }
  void ShowMessage(const char*, const char* text) override { m_log->Add(std::string("Message ") + text); }
  void ShowInformation(const char* text, float seconds, int action) override {
    // For example "Saved" shown for 2.5 seconds with action 0 logs "Notice Saved 2s", and with
    // action 3 logs "Notice Saved [3] 2s"; the seconds are cut toward zero.
    m_log->Add(std::string("Notice ") + text + (action ? " [" + std::to_string(action) + "]" : std::string()) +
               " " + std::to_string(static_cast<int>(seconds)) + "s");
  }
  void RefreshUpdateVersionsList() override { m_log->Add("RefreshUpdateVersionsList"); }
  void RefreshUpdatesDialog(int countdownOnly) override {
    m_log->Add("RefreshUpdatesDialog " + std::to_string(countdownOnly));
  }
  void OnGenerationStarted() override {}
  void OnGenerationFinished() override {}
  void SetGenerationProgress(float) override {}
  void SetProcessingProgress(float) override {}
  void ArrangeDialogs() override {}
  void ResetLayersPanel() override { m_log->Add("ResetLayersPanel"); }
  void RebuildAfterNewProject() override { m_log->Add("RebuildAfterNewProject"); }
  std::uint32_t GetGenerationType() override { return static_cast<std::uint32_t>(generationType); }
  int GetPitchDecimals() override { return 0; }
  void AddPrintType(std::int32_t type) override { m_log->Add("AddPrintType " + std::to_string(type)); }
  void RebuildAfterProjectLoad() override {}
  HRESULT OnLostDevice() override { return 0; }
  HRESULT OnResetDevice() override { return 0; }
  // The model's side.
  int IsRecording() override { return recording; }
  void RemovePrintType(std::int32_t type) override { m_log->Add("RemovePrintType " + std::to_string(type)); }
  void OnHeightMapSurfaceRemoved(ConvertInfo::Surface*) override {}
  // A test sets these to steer the answers above; recording starts at 1 and the others at 0.
  int takeMessages = 0;
  int modal = 0;
  int processingDialog = 0;
  int recording = 1;
  int generationType = 0;

 private:
  // Not owned: the log must outlive the double.
  CallLog* m_log;
};

class WorkPlaceDouble : public AppWorkPlace {
 public:
  explicit WorkPlaceDouble(CallLog* log) : m_log(log) {}
  int MsgProc(HWND, UINT message, WPARAM wParam, LPARAM) override {
    // Logs keys like the GUI double, but always returns 0.
    if (message == WM_KEYDOWN || message == WM_CHAR) m_log->Add("WorkPlace key " + std::to_string(wParam));
    return 0;
  }
  int IsMouseActionInProgress() override { return dragging; }
  void SetIgnoreMouse(int) override {}
  std::int32_t GetPreviewMode() const override { return previewMode; }
  int IsImagesPanelOpen() const override { return imagesPanelOpen; }
  void Render(std::uint32_t head) override { m_log->Add("Render " + std::to_string(head)); }
  HRESULT GeneratePitchTest(int toFile) override {
    m_log->Add("PitchTest " + std::to_string(toFile));
    return 0;
  }
  HRESULT OnLostDevice() override { return 0; }
  HRESULT OnResetDevice() override { return 0; }
  ConvertInfo::Surface* GetSelectedSurface() override { return nullptr; }
  // A 2 x 1 preview: a red and a blue pixel.
  HRESULT RenderProjectPreview(std::int32_t* width, std::int32_t* height) override {
    m_log->Add("RenderProjectPreview");
    // Eight bytes, four per pixel, refilled on every call so a second render gives the same two
    // pixels.
    preview.assign({0, 0, 255, 255, 255, 0, 0, 255});
    *width = 2;
    *height = 1;
    return 0;
  }
  // Null after FreeProjectPreview until the next RenderProjectPreview.
  const std::uint8_t* GetProjectPreviewPixels() const override { return preview.empty() ? nullptr : preview.data(); }
  void FreeProjectPreview() override { preview.clear(); }
  std::vector<std::uint8_t> preview;
  // What IsMouseActionInProgress, GetPreviewMode and IsImagesPanelOpen report; all start at 0.
  int dragging = 0;
  int previewMode = 0;
  int imagesPanelOpen = 0;

 private:
  CallLog* m_log;
};

// Reaches ConvertDXApp's private members directly, so a test can set up states the application's
// own calls would need a device or a running generation for.
class ConvertDXAppTestAccess {
 public:
  // Puts the doubles in the application's slots (null leaves a slot empty).
  static void SetParts(ConvertDXApp& app, ConvertInfo* model, AppGUI* gui, AppWorkPlace* workPlace,
                       History* history) {
    app.m_model = model;
    app.m_gui = gui;
    app.m_workPlace = workPlace;
    app.m_history = history;
  }
  // Empties the slots again, so that the test keeps ownership.
  static void ClearParts(ConvertDXApp& app) { SetParts(app, nullptr, nullptr, nullptr, nullptr); }
  // Sets the flag directly; nothing else the application does when a generation starts or stops
  // happens here.
  static void SetGenerationRunning(ConvertDXApp& app, int running) { app.m_generationRunning = running; }
  static int GenerationRequested(ConvertDXApp& app) { return app.m_generationRequested; }
  // Lets a test see a request and then clear it before checking whether a later step requests
  // again.
  static void ClearGenerationRequest(ConvertDXApp& app) { app.m_generationRequested = 0; }
  static void SetEngine(ConvertDXApp& app, AppEngine* engine) { app.m_engine = engine; }
  static void SetPrinterQueue(ConvertDXApp& app, VlxPrinterQueue* queue) { app.m_printerQueue = queue; }
  static VlxPrinterQueue* PrinterQueue(ConvertDXApp& app) { return app.m_printerQueue; }
  // The values the constructor and OnPreCreate read from the settings.
  static int X(ConvertDXApp& app) { return app.m_x; }
  static int Y(ConvertDXApp& app) { return app.m_y; }
  static int Maximized(ConvertDXApp& app) { return app.m_maximized; }
  static int SoftwareVertexProcessing(ConvertDXApp& app) { return app.m_forceSoftwareVertexProcessing; }
  static int ForceTwoHeads(ConvertDXApp& app) { return app.m_forceTwoHeads; }
  static int ForcedMaxTextureSize(ConvertDXApp& app) { return app.m_forcedMaxTextureSize; }
  static int IcmMode(ConvertDXApp& app) { return app.m_icmMode; }
  static std::string SkippedUpdateVersion(ConvertDXApp& app) { return app.m_skippedUpdateVersion; }
  // Whether another thread could take the render lock now (it does not
  // wait for it).
  static bool RenderLockFreeForOtherThreads(ConvertDXApp& app) {
    // A critical section can be re-entered by the thread that holds it, so trying from the test's
    // own thread would succeed even while that thread holds the lock; only another thread shows
    // whether it is really taken.
    bool free = false;
    std::thread other([&] {
      free = TryEnterCriticalSection(&app.m_renderLock) != FALSE;
      // Left again at once, so the check leaves the lock as it found it.
      if (free) LeaveCriticalSection(&app.m_renderLock);
    });
    // Joined before free is read, since the thread writes it by reference.
    other.join();
    return free;
  }
};

// Makes `texts` an English table of exactly these identifiers and texts and
// selects it; 1 when selected.
inline int UseEnglishTexts(VlxStringTable& texts, std::initializer_list<std::pair<const char*, const char*>> rows) {
  // The language's index, used below to place each text.
  const int english = texts.AddLanguage("English");
  // Every identifier first: the table sizes its rows at the first text.
  for (const auto& r : rows) texts.AddIdentifier(r.first);
  // The texts go in only once every identifier exists; SetText gets the row that AddIdentifier
  // gives for the name.
  for (const auto& r : rows) texts.SetText(english, texts.AddIdentifier(r.first), r.second);
  // The result of the selection is returned as it is.
  return texts.SelectLanguage("English");
}

// A data folder of the test's own: XDG_CONFIG_HOME points into a temporary
// folder for the test's life.
class TestDataFolder {
 public:
  // dir is built before this body runs, so its path already exists when XDG_CONFIG_HOME is pointed
  // at it (overwriting any value).
  TestDataFolder() {
    setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
    // The reset comes before GetAppDataFolder, so the lookup that follows works from the new
    // XDG_CONFIG_HOME.
    ResetAppDataFolderForTests();
    char data[kAppPathSize];
    GetAppDataFolder(data);
  }
  // Removes the variable outright; a value it had before the test is not put back.
  ~TestDataFolder() { unsetenv("XDG_CONFIG_HOME"); }
  // The settings file under the temporary folder, as ConvertDXApp reads and writes it.
  std::string Settings() const { return dir.File("Orvalen/Orvalen.ini"); }
  void WriteSettings(const std::string& text) const { TempDir::Write(Settings(), text); }
  std::string ReadSettings() const { return TempDir::Read(Settings()); }
  TempDir dir;
};

// One version of a versions reply.
struct Version {
  // Written into the reply as given, with no escaping.
  const char* number;
  // Written into the reply as a decimal number, as is preferable below.
  int current;
  int preferable;
};

// Gives the update manager the version list a versions reply would.
inline void GiveVersions(VlxUpdateManager* updates, const std::vector<Version>& versions) {
  // For example {"1.2", 1, 0} adds
  // "<Version><VersionNumber>1.2</VersionNumber><IsCurrentVersion>1</IsCurrentVersion><IsPreferableVersion>0</IsPreferableVersion></Version>";
  // an empty list leaves the root element empty.
  std::string xml = "<ProgrammVersionsInfo>";
  for (const auto& v : versions)
    xml += std::string("<Version><VersionNumber>") + v.number + "</VersionNumber><IsCurrentVersion>" +
           std::to_string(v.current) + "</IsCurrentVersion><IsPreferableVersion>" + std::to_string(v.preferable) +
           "</IsPreferableVersion></Version>";
  xml += "</ProgrammVersionsInfo>";
  XmlDoc doc;
  // A fatal failure here returns only from GiveVersions; the calling test goes on unless it checks
  // for the failure itself.
  ASSERT_EQ(doc.Parse(xml.c_str()), S_OK);
  // The root element is handed over exactly as a downloaded reply would be parsed.
  updates->ParseVersionsInfo(doc.GetRoot());
}
