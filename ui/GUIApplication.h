// What the GUI asks of the application object that owns it. The program's
// application (app/) implements it; the GUI, a library below the program
// shell, reaches the application only through it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/VlxArray.h"
#include "framework/VlxFileToOpen.h"
#include "framework/VlxUpdateManager.h"
#include "model/AddFilesTarget.h"
#include "model/LensesDatabase.h"
#include "platform/win32/BaseTypes.h"

class ConvertInfo;
class GUIPrintImage;
class PitchTestRender;
class VlxPrinter;
class WorkPlace;
class _VlxEffect;
class _VlxTexture;

class GUIApplication {
 public:
  virtual ~GUIApplication() = default;
  // Loads an effect of the program folder (enciphered when `enciphered`).
  // 1, or 0 when the file cannot be opened; a failed compile leaves *out
  // null.
  virtual int CreateEffect(const char* file, _VlxEffect** out, int enciphered) = 0;
  // Loads an enciphered texture of the program folder. 1 with *out set, or
  // 0 when the file cannot be opened, deciphered or decoded (*out null).
  virtual int LoadEncryptedTexture(const char* file, _VlxTexture** out) = 0;
  // The project model; never null while the GUI lives.
  virtual ConvertInfo* GetConvertInfo() = 0;
  // The UseSeparateDPI preference (separate resolutions across and along
  // the lens), fixed for the program's run.
  virtual int GetUseSeparateDPI() = 0;
  // The anaglyph colour mode: 0 colour, 1 half colour, 2 grey.
  virtual int GetAnagliphType() = 0;

  // --- what the panels ask (defaults: an application without that part) ---
  // The work area as the panels use it (the application's GetWorkPlace),
  // or null.
  virtual WorkPlace* GetGUIWorkPlace() { return nullptr; }
  // The result image the print panel selects (its print type and image
  // slider), or null when there is none.
  virtual GUIPrintImage* GetSelectedPrintImage() { return nullptr; }
  // The work area's pitch-test renderer, or null.
  virtual PitchTestRender* GetPitchTestRender() { return nullptr; }
  // The printer list (its current printer is the print panel's), or null.
  virtual VlxPrinter* GetPrinter() { return nullptr; }
  // The lens database, or null.
  virtual LensesDatabase* GetLensesDatabase() { return nullptr; }
  // Lenses per inch of `lens` seen from `viewDistance`.
  virtual double GetLenseSizeForViewDistance(const LensesDatabase::DatabaseElement&, float) const { return 0.0; }
  // 1 while a generation runs (only the generation panel takes messages).
  virtual int IsGenerationRunning() const { return 0; }
  virtual void RequestAbort() {}
  // Commands; each returns what ConvertDXApp's command of that name does
  // (1 done, 0 cancelled or failed after showing why).
  virtual int NewProject() { return 0; }
  virtual int OpenProject() { return 0; }
  virtual int SaveProjectAs(int /*useCurrentName*/) { return 0; }
  virtual int ShowAboutDialog() { return 0; }
  virtual int ShowManual() { return 0; }
  virtual void RequestQuit() {}
  virtual int AddImageFiles(const AddFilesTarget&) { return 0; }
  virtual int StartConversion() { return 0; }
  virtual int GeneratePitchTest() { return 0; }
  virtual int PrintSelectedResults() { return 0; }
  virtual void SetDepthSetupType(std::uint32_t) {}
  virtual std::uint32_t GetDepthSetupType() const { return 0; }
  virtual void SetLenseSetupType(std::int32_t) {}
  virtual std::int32_t GetLenseSetupType() const { return 0; }
  // The output colour mode (ICM): 0 RGB, 1 CMYK.
  virtual int GetIcmMode() { return 0; }
  virtual void SetIcmMode(int) {}
  // Where the anaglyph mode lives, for undo steps that store it back; null
  // without one.
  virtual std::int32_t* GetAnagliphTypeTarget() { return nullptr; }
  virtual int IsStereoEmitterPresent() { return 0; }
  virtual void SetPrintCopiesX(int) {}
  virtual void SetPrintCopiesY(int) {}
  virtual int GetPrintCopiesX() const { return 1; }
  virtual int GetPrintCopiesY() const { return 1; }
  // The save-file dialog for a result name of output type `outputType`,
  // with the windows hidden while it shows (full screen): 1 with `path` set
  // to the whole chosen name, 0 when cancelled. The existing files the
  // output would write under the name are asked about first.
  virtual int ShowSaveFileDialog(std::uint32_t /*outputType*/, const VlxArray<VlxFileToOpenFormatDesc, true>&,
                                 std::string& /*path*/) {
    return 0;
  }
  // The print dialog of the printer list (VlxPrinter::ShowPrintDialog),
  // with the windows hidden while it shows where the application hides
  // them: its result; 0 without a printer list.
  virtual int ShowPrintDialog();

  // Preferences: the flags of the [Preferences] settings.
  struct Preferences {
    int floatingMenu = 0, showTransparentBackground = 0, invertShiftWhenScale = 0,
        addLayerNamesToReplacingFiles = 0, setCanvasByFirstFile = 0, antialiasingEnable = 0, multimonitor = 0,
        useSeparateDPI = 0;
  };
  virtual Preferences GetPreferences() { return {}; }
  // Stores every flag but multimonitor, which only WriteMultimonitorSetting
  // writes (it takes effect at the next start).
  virtual void SetPreferences(const Preferences&) {}
  virtual void WriteMultimonitorSetting(int) {}
  // The crash-report mode (0 send, 1 ask, 2 never).
  virtual int GetReportsSendMode() { return 0; }
  virtual void SetReportsSendMode(int) {}
  virtual int SaveSettings() { return 0; }

  // Updates: the versions once known (null before), the application's
  // update state (0 off, 1 connecting, 2 failed, 3 known, 4 counting down,
  // 6 downloading, 7 downloaded), the countdown's remaining seconds, the
  // download in progress, the automatic-update type.
  virtual const std::vector<VlxUpdateManager::VersionInfo>* GetUpdateVersions() { return nullptr; }
  virtual int GetUpdateState() { return 0; }
  virtual float GetUpdateCountdown() { return 0.0f; }
  virtual void GetDownloadState(char version[512], float* progress) {
    version[0] = 0;
    *progress = 0.0f;
  }
  virtual int GetUpdateType() { return 2; }
  virtual void SetUpdateType(int) {}
  virtual void StartUpdate(const VlxUpdateManager::VersionInfo*) {}
  virtual void CancelDownload() {}
  // The update state becomes 3 (the automatic countdown stops).
  virtual void StopUpdateCountdown() {}
  virtual int IsUpdateMessageSkipped() { return 0; }
  virtual void SkipNewestVersionMessages() {}

  // Tasks waiting in the print queue (the top bar's print-queue label).
  virtual int GetPrintQueueTaskCount() { return 0; }
  // 1 while the program runs full screen (the full-screen hint shows).
  virtual int IsFullScreen() { return 0; }

  // The Ctrl key as the application's message handler tracks it (0 or 1);
  // selection steps replayed with Ctrl set it around their event.
  virtual int IsCtrlPressed() const { return 0; }
  virtual void SetCtrlPressed(int pressed) { (void)pressed; }
};
