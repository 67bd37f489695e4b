// What the GUI asks of the application object that owns it. The program's
// application (app/) implements it; the GUI, a library below the program
// shell, reaches the application only through it.
#pragma once

#include "platform/win32/BaseTypes.h"

class ConvertInfo;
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
  // Ends the program's frame loop after this frame (the close command).
  virtual void RequestQuit() = 0;

  // --- what the layer panel reads and sets (the defaults stand for an
  // application without them: nothing is selected) ---
  // The work area, which holds the selection; or null.
  virtual WorkPlace* GetWorkArea() { return nullptr; }
  // The Ctrl key as the application's message handler tracks it (0 or 1);
  // selection steps replayed with Ctrl set it around their event.
  virtual int IsCtrlPressed() const { return 0; }
  virtual void SetCtrlPressed(int pressed) { (void)pressed; }
  // 1 while a generation runs (only the generation panel takes messages).
  virtual int IsGenerationRunning() const { return 0; }
  // The FloatingMenu preference: the top bar slides out of the way.
  virtual int IsFloatingMenu() const { return 0; }
};
