// The program's application object: it fills in the framework's hooks
// (start-up, shut-down, frames, window messages, device loss), owns the
// program's parts and the render lock, and answers the engine's progress,
// crash-report and update-manager callbacks. It is also the application
// that the engine and the work area's pitch-test renderer ask for effects,
// limits, preferences, the GUI and the font: it exists before any of its
// parts, so every part can be handed it when it is made. Exactly one
// lives, on WinMain's stack.
//
// Files: ConvertDXApp.cpp (construction, start-up, shut-down, assets),
// ConvertDXAppParts.cpp (making the engine, the work area and the GUI),
// ConvertDXAppFrame.cpp (frames and progress), ConvertDXAppMessages.cpp
// (window messages and shortcuts), ConvertDXAppSettings.cpp (settings).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "convert/NovarConvertCallback.h"
#include "convert/NovarConvertHost.h"
#include "convert/ResultFile.h"
#include "framework/VlxCrashDump.h"
#include "framework/VlxFileDialogDirectory.h"
#include "framework/VlxPrinter.h"
#include "framework/VlxProgressIndicator.h"
#include "framework/VlxUpdateManagerCallback.h"
#include "appframe/VlxApplicationWINAPI.h"
#include "framework/VlxFileDialog.h"
#include "framework/VlxFileToOpen.h"
#include "model/AddFilesTarget.h"
#include "model/ConvertInfo.h"
#include "model/ConvertInfoHost.h"
#include "model/LensesDatabase.h"
#include "platform/win32/CriticalSection.h"
#include "app/RenderLockHold.h"
#include "app/AppFolders.h"
#include "app/ResultPrintImage.h"
// Complete types: the accessors below override the model's with them.
#include "ui/AppGUI.h"
#include "ui/workarea/AppWorkPlace.h"
#include "ui/GUIApplication.h"

class AppEngine;
class ConvertDXAppWorkPlaceHost;
class History;
class IDirect3DTexture9;
class VlxFont;
class VlxPrinterQueue;
class _VlxEffect;
class _VlxTexture;
class _VlxVertexBuffer;
class _VlxVertexDeclaration;
struct D3DXIMAGE_INFO;

// Opens the manual (below).
int ShowManual();

class ConvertDXApp : public VlxApplicationWINAPI,
                     public NovarConvertApplication,
                     public NovarConvertCallback,
                     public VlxCrashDump::Callback,
                     public VlxUpdateManagerCallback,
                     public ConvertInfoApplication,
                     public GUIApplication {
 public:
  // GUI command ids fired by shortcuts and the close box.
  enum Command : int {
    kCommandNewProject = 16,
    kCommandOpenProject = 17,
    kCommandUpdatesDialog = 27,
    kCommandQuit = 31,
    kCommandAbortGeneration = 260
  };
  // OnPreCreate's code after an update was installed and the program was
  // started again: the run ends here (Create stops at a negative code),
  // and the code says why rather than reading as a failure. The shell sees
  // exit status 101 (its low byte).
  static constexpr HRESULT kRestartingForUpdate = static_cast<HRESULT>(0xA0040065u);

  // title: the application title (window class and caption); commandLine:
  // the project to open, taken whole (cut to 259 bytes). Reads the window
  // geometry, set-up and ICM keys of the settings file.
  ConvertDXApp(const char* title, HINSTANCE instance, const char* commandLine);
  ~ConvertDXApp() override;

  // --- start-up and shut-down (framework hooks) ---
  HRESULT OnPreCreate() override;
  // 0x80004005 for a refused video check or no video manager, the GUI's
  // own negative code, else 0.
  HRESULT OnCreate() override;
  // Saves the settings and frees every part that exists; safe after a
  // failed or partial start. Returns 0.
  HRESULT OnDestroy() override;
  // Takes the render lock (once, however often a failed reset makes the
  // framework call it again) and passes the loss on; the lock stays held
  // until OnResetDevice, or OnDestroy when the device never came back.
  HRESULT OnLostDevice() override;
  // Passes the reset on and leaves the render lock OnLostDevice took.
  HRESULT OnResetDevice() override;
  // Re-entrant for the thread that holds it; both return 0.
  HRESULT EnterRenderLock() override;
  HRESULT LeaveRenderLock() override;
  // The program's icon (resource 106); null when it is missing.
  HICON GetIcon() override;

  // --- frames and progress (ConvertDXAppFrame.cpp) ---
  // Shows the print jobs that failed on the print worker. Returns 0.
  HRESULT OnFrameMove() override;
  // A generation asked for, print jobs queued or failed, results of the
  // update worker to show: frames keep coming without input.
  int IsWorkPending() override;
  // Runs a requested generation, then draws every head; the last EndScene
  // result or the first failure, with the render lock always left.
  HRESULT OnFrameRender() override;
  HRESULT OnConvertProgress(float fraction) override;
  int IsGenerationAborted() override { return m_abortRequested; }
  virtual HRESULT OnRenderProgress(float fraction);
  // Shows the processing dialog at `fraction`: the frame's Present result.
  // Between the first step (0) and the last (1) a frame is drawn at most
  // every kProcessingFrameGap; a step that comes sooner returns S_OK
  // without drawing, so that loading thousands of small pictures is not
  // paced by the display's refresh.
  HRESULT ShowProcessingProgress(float fraction);
  static constexpr std::chrono::milliseconds kProcessingFrameGap{50};

  // --- window messages and shortcuts (ConvertDXAppMessages.cpp) ---
  LRESULT MsgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
  // 1 for kind 1 or 2 with code 112 (kind 1 also requests the quit), else 0.
  virtual int OnKeyboardEvent(int kind, int code);
  virtual int OnInputEvent() { return 0; }

  // --- settings (ConvertDXAppSettings.cpp) ---
  // Reads the parameters, printers, lens database and preferences; 1.
  int LoadParameters();
  // Writes every key the application keeps; 1.
  int SaveSettings() override;
  // The preference flags as the preferences dialog shows them
  // (multimonitor: the set-up this run started with).
  Preferences GetPreferences() override;
  // Takes every flag but multimonitor; written by the next SaveSettings.
  void SetPreferences(const Preferences& preferences) override;
  // [Preferences] Multimonitor, written at once; the running program keeps
  // its set-up until the next start.
  void WriteMultimonitorSetting(int multimonitor) override;
  // The crash reporter's mode (0 send, 1 ask, 2 never).
  int GetReportsSendMode() override;
  void SetReportsSendMode(int mode) override;
  HRESULT SaveWindowSettings() override;

  // --- commands (ConvertDXAppCommands.cpp) ---
  // Empties the project, the history and the project name; 1.
  int NewProject() override;
  // Asks for a project file (the project filter, single choice) and opens
  // it in place of the current project: 1 when it was loaded; 0 when the
  // dialog was cancelled or the file could not be loaded (the message
  // shown), and then the open project, its name and its modified state
  // stay as they were.
  int OpenProject() override;
  // useCurrentName 1 with a named project saves in place; otherwise the
  // save dialog asks for the name first (cancel: 0, nothing changed). 1
  // when saved, which makes the project unmodified.
  int SaveProjectAs(int useCurrentName) override;
  // Reloads the images whose files changed; the model's result.
  virtual int ReloadChangedImages(int shiftHeld);
  // Requests a generation of the output type chosen in the generation
  // panel: 1, or 0 after showing why the target cannot be written
  // ("message_error_no_save_filename_when_no_printer",
  // "message_error_no_save_filename").
  int StartConversion() override;
  // Renders the pitch-test sheet into its file: 1, or 0 after showing why
  // its target cannot be written (the same messages).
  int GeneratePitchTest() override;
  // Stores the depth set-up type; automatic depths are laid out again.
  void SetDepthSetupType(std::uint32_t type) override;
  std::uint32_t GetDepthSetupType() const override;
  void SetLenseSetupType(std::int32_t type) override;
  std::int32_t GetLenseSetupType() const override;
  // The application's title, copyright and support lines in the GUI's
  // message dialog; 1.
  int ShowAboutDialog() override;
  // Queues the results shown in the print panel (the selected image only
  // when the panel says so) on the current printer with the panel's copies
  // and centring, and tells how many were sent. Nothing is queued or told
  // without a list, a printer or an image; a list that is not printable
  // shows "message_error_cant_print_file_of_this_type" and gives
  // 0x80004005; a job the queue refuses shows "message_error_print_error".
  // 0 otherwise.
  HRESULT PrintSelectedResults() override;
  // The result list of the print panel's selected type (null for none or
  // a type without results) and, when `image` is given, its image at the
  // panel's slider (null when there is none).
  ResultFile* GetSelectedResultFile(ResultFile::Image** image);
  // The print panel's copies across and down (both start at 1).
  void SetPrintCopiesX(int copies) override { m_printCopiesAcross = copies; }
  void SetPrintCopiesY(int copies) override { m_printCopiesDown = copies; }
  int GetPrintCopiesX() const override { return m_printCopiesAcross; }
  int GetPrintCopiesY() const override { return m_printCopiesDown; }
  // The image of the print panel's selected list at its slider, as the
  // panel reads it; null when there is none. Valid until the next call.
  GUIPrintImage* GetSelectedPrintImage() override;
  // The print panel's list of output types (7: the pitch-test sheet).
  void AddPrintType(std::int32_t type) override;
  void RemovePrintType(std::int32_t type) override;
  void AddPitchTestPrintType() { AddPrintType(ConvertInfo::kPitchTest); }
  void RemovePitchTestPrintType() { RemovePrintType(ConvertInfo::kPitchTest); }
  // Asks for image files (the multi-folder dialog with the option box of
  // the target's mode) and adds them to the project at `target`. 1, also
  // when the dialog was cancelled (nothing added).
  int AddImageFiles(const AddFilesTarget& target) override;
  // The model's side of adding files: the chosen files at `target` with
  // the load kind; 1 when added, else 0 after showing why.
  virtual int AddFiles(const VlxFilesToOpen& files, const AddFilesTarget& target, int loadKind);
  // Opens a project; 1 on success, else 0 after showing why.
  virtual int LoadProject(const char* path);
  // Writes the project to `path` (newFile 1: no block of an older file is
  // reused); 1 on success, else 0 after showing why.
  virtual int SaveProject(const char* path, int newFile);
  // The window title follows the project name ("title - name").
  void SetProjectFileName(const char* name);
  const char* GetProjectFileName() const { return m_projectPath.c_str(); }

  // --- assets ---
  // file is relative to the program folder. 1, or 0 when an enciphered
  // file cannot be opened; a failed compile leaves *out null.
  int CreateEffect(const char* file, _VlxEffect** out, int enciphered) override;
  // 1, or 0 when the file cannot be opened (*out is then unchanged).
  int LoadEncryptedFont(const char* file, VlxFont** out);
  // A managed texture of one level, size and format from the image; 1 when
  // it was made (*out holds it), else 0. `info` (may be null) receives the
  // image's own description.
  int LoadEncryptedTexture(const char* file, IDirect3DTexture9** out, D3DXIMAGE_INFO* info);
  // The same as one of our textures (the GUI's skin): 1 with *out set, else
  // 0 with *out null.
  int LoadEncryptedTexture(const char* file, _VlxTexture** out) override;
  // use 0: engine textures; 1 to 3: layer textures; other: device limits.
  void GetMaxTextureSize(int use, std::uint32_t* width, std::uint32_t* height) override;
  int IsHeightMapAllowed() const { return m_heightMapAllowed | m_projectHasHeightMap; }

  // --- crash-report callback ---
  void OnBeforeReport() override;
  void OnAfterReport() override;

  // --- update integration (ConvertDXAppUpdates.cpp) ---
  // A fresh file made exclusively (mode 0700) in the private download
  // folder $XDG_CACHE_HOME/Orvalen; 0 when none can be made. Worker thread.
  int GetUpdateFileName(char path[512], int kind) override;
  void GetProductInfo(char name[512], char version[512], char clientId[512]) override;
  // 0 while the newest version is skipped or current, else 1. Worker thread.
  int ShouldAnnounceUpdate(int versionCount, int preferableFound) override;
  // The frame loop wakes for the worker's results (Wake).
  void OnResultWaiting() override { Wake(); }
  // 1 when the newest version (the last preferable one, else the first) is
  // the skipped version or the current one; 0 without a version list. Its
  // name goes to `name` (512 bytes, may be null) when there is a list.
  int IsUpdateMessageSkipped(char* name);
  // The newest version becomes the skipped one, written to the settings
  // at once; nothing without a version list.
  void SkipNewestVersionMessages() override;
  int IsUpdateMessageSkipped() override { return IsUpdateMessageSkipped(nullptr); }
  // What the updates and preferences dialogs read and do, through the
  // update manager (none: no versions, type 2, nothing done).
  const std::vector<VlxUpdateManager::VersionInfo>* GetUpdateVersions() override;
  // The update status the worker sets (0 before any check).
  int GetUpdateState() override { return GetStatus(); }
  // Seconds left before the automatic download.
  float GetUpdateCountdown() override;
  void GetDownloadState(char version[512], float* progress) override;
  int GetUpdateType() override;
  void SetUpdateType(int type) override;
  // Queues the download of `version` (one of GetUpdateVersions).
  void StartUpdate(const VlxUpdateManager::VersionInfo* version) override;
  void CancelDownload() override;
  void StopUpdateCountdown() override;
  // Handles at most one queued result of the update manager. Main thread,
  // once per frame.
  void ProcessUpdateEvents();
  // OnPreCreate's step: runs a downloaded installer recorded in the
  // settings ([path, "/VERYSILENT"]) when it is still the file of the
  // private download folder with its recorded digest. kRestartingForUpdate
  // after a successful run (the program was started again); S_OK
  // otherwise (a failure was shown and automatic updates are off for this
  // run).
  HRESULT RunPendingInstaller();
  // Starts `name` (an executable of the program folder; anything else is
  // ignored and logged) or, for an empty or refused name, this program.
  // Not waited for.
  void StartProgram(const char* name);
  // Starts the program file `path` without arguments, not waited for.
  virtual void LaunchProgram(const char* path);

  // --- modifier keys: kept from key messages, refreshed from the input
  // layer at every key and mouse message; settable for replayed clicks ---
  int IsShiftPressed() const { return m_shiftPressed; }
  int IsCtrlPressed() const override { return m_ctrlPressed; }
  int IsAltPressed() const { return m_altPressed; }
  void SetCtrlPressed(int pressed) override { m_ctrlPressed = pressed; }
  // Shift pressed, inverted while InvertShiftWhenScale is set.
  int GetScaleShiftState() const { return m_invertShiftWhenScale ? !m_shiftPressed : m_shiftPressed; }

  // Generation flags: the generate command only sets the request.
  void RequestGeneration() { m_generationRequested = 1; }
  void RequestAbort() override { m_abortRequested = 1; }
  int IsGenerationRunning() const override { return m_generationRunning; }

  // --- lens database ---
  // The project takes the first lens of that exact name: its name, view
  // distance and angle, set-up "from the database". An unknown name is kept
  // as the lens type with set-up "typed by the user"; the view distance and
  // angle stay. Nothing happens without a model.
  void SetLenseType(const char* name);
  // Lenses per inch of `lens` seen from `viewDistance` (see
  // LenseSizeForViewDistance).
  double GetLenseSizeForViewDistance(const LensesDatabase::DatabaseElement& lens, float viewDistance) const override;
  // Null after OnDestroy.
  LensesDatabase* GetLensesDatabase() override { return m_lensesDatabase.get(); }

  // Parts, null until OnCreate made them (the model's interface to its
  // owner is ConvertInfoApplication).
  AppGUI* GetGUI() override { return m_gui; }
  AppWorkPlace* GetWorkPlace() override { return m_workPlace; }
  // The work area when it is the real one (null for a stand-in).
  WorkPlace* GetGUIWorkPlace() override;
  // The save-file dialog the panels ask for, starting in the images folder.
  int ShowSaveFileDialog(std::uint32_t outputType, const VlxArray<VlxFileToOpenFormatDesc, true>& rows,
                         std::string& path) override;
  // The printer list's print dialog; in full screen the windows are hidden
  // while it shows.
  int ShowPrintDialog() override;
  History* GetHistory() override { return m_history; }
  // The work area's pitch-test renderer (null for a stand-in work area).
  PitchTestRender* GetPitchTestRender() override;
  int GetIcmMode() override { return m_icmMode; }
  void SetIcmMode(int mode) override { m_icmMode = mode; }
  std::int32_t* GetAnagliphTypeTarget() override { return &m_anagliphType; }
  int IsStereoEmitterPresent() override { return m_stereoEmitterPresent; }
  int GetPrintQueueTaskCount() override;
  int IsFullScreen() override { return IsFullscreen(); }
  int ShowManual() override { return ::ShowManual(); }
  ConvertInfo* GetModel() const { return m_model; }
  // --- what the GUI asks ---
  ConvertInfo* GetConvertInfo() override { return m_model; }
  int GetUseSeparateDPI() override { return m_useSeparateDPI; }
  int GetAnagliphType() override { return m_anagliphType; }
  void RequestQuit() override { VlxApplicationWINAPI::RequestQuit(); }
  VlxPrinter* GetPrinter() override { return &m_printer; }
  VlxPrinterQueue* GetPrinterQueue() const override { return m_printerQueue; }
  const char* GetTitle() override { return m_title; }
  const char* GetSettingsFile() override { return m_settingsFile; }
  // --- what the engine and the pitch-test renderer ask besides ---
  NovarConvertGUI* GetConvertGUI() override { return m_gui; }
  int GetAntialiasingEnable() override { return m_antialiasingEnable; }
  int GetICMMode() override { return m_icmMode; }
  VlxFont* GetFont() override { return m_font; }
  int GetAddLayerNamesToReplacingFiles() override { return m_addLayerNamesToReplacingFiles; }
  // The private folder of temporary results, chosen at start-up; null
  // before OnCreate.
  const char* GetTempFolder() override { return m_tempFolder[0] ? m_tempFolder : nullptr; }
  int GetDepthMeshGridSize() const { return m_depthMeshGridSize; }

 protected:
  // Makers of the parts (ConvertDXAppParts.cpp): the work area, the
  // engine and the GUI on the application's video manager and window;
  // null when there is no video manager or no memory. The model exists
  // before each is made. Tests put doubles in.
  virtual AppWorkPlace* CreateWorkPlace();
  virtual AppEngine* CreateEngine();
  virtual AppGUI* CreateGUI();
  // Fires a GUI command as its button would (event 0, no control).
  void FireCommand(int command);

 private:
  friend class ConvertDXAppTestAccess;
  // The model's project files and image loading reach the application's
  // state through it.
  friend class ConvertDXAppModelHost;
  // The work area's questions are answered from the application's state.
  friend class ConvertDXAppWorkPlaceHost;

  int HandleShortcutKey(WPARAM key, bool* handled);
  // The text id of why results of output type `type` (7: the pitch-test
  // sheet) cannot be written, or null when they can.
  const char* CheckOutputTarget(std::uint32_t type);
  // Asks with the save dialog for the file of output type `type` (the GIF
  // or the perspectives) and stores it in the type's file-name slot (a GIF
  // name ends in ".gif"). 1 when a name was chosen, else 0.
  int AskOutputFileName(std::uint32_t type);
  // The files a result name chosen for output type `type` writes, for the
  // project as it stands when the name is chosen.
  VlxSaveFileTargets ResultFileTargets(std::uint32_t type);
  // A user-level failure in the GUI's message dialog.
  void ShowErrorMessage(const char* text);
  LRESULT RouteMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void RefreshModifierKeys(UINT message);
  void CreateSharedResources();
  void ReleaseSharedResources();
  // Reads a file of the program folder whole and deciphers it; false when
  // it cannot be opened or read.
  bool ReadEncipheredFile(const char* file, std::vector<std::uint8_t>* plain);

  AppEngine* m_engine = nullptr;
  int m_shiftPressed = 0;
  VlxFileDialogDirectory m_imagesFolder;
  int m_altPressed = 0;
  int m_ctrlPressed = 0;
  int m_generationRequested = 0;
  int m_generationRunning = 0;
  int m_abortRequested = 0;
  // The close box (or SIGTERM) was used during a generation: the quit
  // command runs once the run has ended.
  int m_closeAfterGeneration = 0;
  int m_icmMode = 0;
  int m_anagliphType = 0;
  std::string m_projectPath;  // whole, whatever its length
  int m_loadedBlockCount = -1;
  int m_loadedVersion = 0;
  int m_heightMapAllowed = 0;
  int m_projectHasHeightMap = 0;
  int m_replacingLayersAllowed = 1;

  _VlxEffect* m_depthMapEffect = nullptr;
  _VlxVertexDeclaration* m_declarationA = nullptr;
  _VlxVertexBuffer* m_quad = nullptr;
  _VlxVertexDeclaration* m_declarationB = nullptr;
  _VlxTexture* m_checkerTexture = nullptr;
  _VlxTexture* m_whiteTexture = nullptr;
  _VlxEffect* m_transparentBackgroundEffect = nullptr;

 public:
  // Load-dialog and preference flags (settings keys of the same names).
  int m_layersAsSurfaces = 1;
  int m_layersInGroupAsSurfaces = 1;
  int m_floatingMenu = 0;
  int m_showTransparentBackground = 1;
  int m_invertShiftWhenScale = 1;
  int m_addLayerNamesToReplacingFiles = 0;
  int m_setCanvasByFirstFile = 1;
  int m_antialiasingEnable = 1;
  int m_useSeparateDPI = 0;

 private:
  int m_stereoEmitterPresent = 0;
  int m_printCopiesAcross = 1;
  int m_printCopiesDown = 1;
  char m_title[512] = {};
  ConvertInfo* m_model = nullptr;
  AppWorkPlace* m_workPlace = nullptr;
  AppGUI* m_gui = nullptr;
  VlxFont* m_font = nullptr;
  char m_clientIdentification[512] = {};
  VlxProgressIndicator m_processingProgress;
  History* m_history = nullptr;
  VlxPrinter m_printer{nullptr};
  VlxPrinterQueue* m_printerQueue = nullptr;
  CRITICAL_SECTION m_renderLock;
  // The render lock from a device loss until its reset.
  std::optional<RenderLockHold> m_deviceLossHold;
  int m_forcedMaxTextureSize = 0;
  int m_depthMeshGridSize = 0;
  // Read on the update worker, written on the main thread.
  std::mutex m_updateLock;
  char m_skippedUpdateVersion[512] = {};
  char m_settingsFile[kAppPathSize] = {};
  char m_tempFolder[kAppPathSize] = {};
  // When the last processing-dialog frame was presented.
  std::chrono::steady_clock::time_point m_lastProcessingFrame{};
  char m_lensesDatabaseFile[kAppPathSize] = {};
  std::unique_ptr<LensesDatabase> m_lensesDatabase;
  // What the work area asks of the application; lives while the work area
  // may use it.
  std::unique_ptr<ConvertDXAppWorkPlaceHost> m_workPlaceHost;
  // What GetSelectedPrintImage hands the print panel.
  ResultPrintImage m_selectedPrintImage;
};

// Opens the manual named by the registry value "ManualFileName" with the
// desktop's program; a missing value does nothing. 1.
int ShowManual();

// The error and notice captions, kept from the language table at
// construction ("" before).
const char* GetErrorCaption();
const char* GetNoticeCaption();
