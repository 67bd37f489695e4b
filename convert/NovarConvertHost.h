// What the conversion engine and the pitch-test renderer ask of the parts
// above them. The application and the GUI live in libraries above the
// engine's; they implement these interfaces (tests use doubles).
#pragma once

#include <cstdint>

class ConvertInfo;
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
  // The application's temporary folder: the engine's cache names (which
  // only messages show) start with it.
  virtual const char* GetTempFolder() { return ""; }
  // The application's bitmap font, or null.
  virtual VlxFont* GetFont() = 0;
};
