// What the GUI asks of the application object that owns it. The program's
// application (app/) implements it; the GUI, a library below the program
// shell, reaches the application only through it.
#pragma once

#include "platform/win32/BaseTypes.h"

class ConvertInfo;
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
};
