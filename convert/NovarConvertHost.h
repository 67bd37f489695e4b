// What the conversion engine and the pitch-test renderer ask of the parts
// above them. The application and the GUI live in libraries above the
// engine's; they implement these interfaces (tests use doubles).
#pragma once

#include <cstdint>

#include "platform/win32/BaseTypes.h"

class ConvertInfo;
class VlxPrinter;
class VlxPrinterQueue;
class VlxFont;
class _VlxEffect;

// The GUI's side.
class NovarConvertGUI {
 public:
  virtual ~NovarConvertGUI() = default;
  // The output type chosen on the generation panel (0 lens print,
  // 1 anaglyph, 2 GIF, 3 direct pair, 4 cross pair, 5 stereoscope,
  // 6 perspectives).
  virtual std::uint32_t GetGenerationType() = 0;
  // The message box through which every user-level failure is shown; the
  // title may go unshown.
  virtual void ShowMessage(const char* title, const char* text) = 0;
  // Decimals of the pitch values on the pitch-test sheet's labels.
  virtual int GetPitchDecimals() = 0;
  // The generation panel's "open when generated" check box.
  virtual int IsOpenWhenGeneratedChecked() const { return 0; }
};

// The application's side.
class NovarConvertApplication {
 public:
  virtual ~NovarConvertApplication() = default;
  // Loads an effect file given relative to the program folder: 1, or 0
  // when an enciphered file cannot be opened. A file that does not compile
  // leaves *out null.
  virtual int CreateEffect(const char* file, _VlxEffect** out, int enciphered) = 0;
  // The texture limits for a use (0: the engine's generation and print
  // textures).
  virtual void GetMaxTextureSize(int use, std::uint32_t* width, std::uint32_t* height) = 0;
  // Path of the settings file.
  virtual const char* GetSettingsFile() = 0;
  // The GUI, or null before it exists (messages then go unshown).
  virtual NovarConvertGUI* GetConvertGUI() = 0;
  // The project model.
  virtual ConvertInfo* GetConvertInfo() = 0;
  // The "AntialiasingEnable" preference (0 or 1).
  virtual int GetAntialiasingEnable() = 0;
  // The application's ICM mode: 0 RGB, 1 CMYK.
  virtual int GetICMMode() = 0;
  // The application's anaglyph colour mode: 0 colour, 1 half colour, 2 grey.
  virtual int GetAnagliphType() = 0;
  // The application title.
  virtual const char* GetTitle() = 0;
  // The application's bitmap font, or null.
  virtual VlxFont* GetFont() = 0;

  // What a generation run and a print task need besides. The defaults
  // suit an application without printers or a second thread.
  // The render lock around every scene, on any thread; re-entrant.
  virtual HRESULT EnterRenderLock() { return 0; }
  virtual HRESULT LeaveRenderLock() { return 0; }
  // The printer list (its current entry is where results are fitted), or
  // null when there is none.
  virtual VlxPrinter* GetPrinter() { return nullptr; }
  // The print queue (a file it still prints is not written over), or null.
  virtual VlxPrinterQueue* GetPrinterQueue() const { return nullptr; }
  // The print panel's list of output types (7: the pitch-test sheet).
  virtual void AddPrintType(std::int32_t type) { (void)type; }
  virtual void RemovePrintType(std::int32_t type) { (void)type; }
  // The private folder of temporary results, or null when there is none
  // (a run that needs a temporary name is then refused).
  virtual const char* GetTempFolder() { return nullptr; }
  // The "AddLayerNamesToReplacingFiles" preference (0 or 1).
  virtual int GetAddLayerNamesToReplacingFiles() { return 0; }
};
