// What the work area and the line renderer ask of the application and of
// the engine's shared resources. The application (app/) implements it;
// tests implement it with doubles. Every resource getter returns a pointer
// without a new reference, or null when the resource could not be made.
#pragma once

#include <cstdint>
#include <string>

#include "convert/ResultFile.h"
#include "framework/VlxPrinter.h"
#include "platform/d3d9/D3d9Types.h"
#include "platform/win32/BaseTypes.h"

class ConvertInfo;
class History;
class NovarConvertApplication;
class WorkPlaceGUI;
class _VlxEffect;
class _VlxTexture;
class _VlxVertexBuffer;
class _VlxVertexDeclaration;

class WorkPlaceHost {
 public:
  virtual ~WorkPlaceHost() = default;

  // The project; never null once the work area exists.
  virtual ConvertInfo* GetConvertInfo() = 0;
  // Loads an effect file of the program folder (enciphered when 1); 0 and
  // *out set (one reference for the caller), or a negative code.
  virtual HRESULT CreateEffect(const char* file, _VlxEffect** out, int enciphered) = 0;

  // Shared resources the application makes at start-up.
  // The unit square: four vertices of 20 bytes (x, y, z, u, v), a strip.
  virtual _VlxVertexBuffer* GetQuadVertexBuffer() = 0;
  // Declaration B: the quad's position and texture coordinate.
  virtual _VlxVertexDeclaration* GetQuadDeclaration() = 0;
  // Declaration A: the depth mesh (stream 0 two floats, stream 1 a height).
  virtual _VlxVertexDeclaration* GetDepthMeshDeclaration() = 0;
  virtual _VlxEffect* GetTransparentBGEffect() = 0;
  virtual _VlxEffect* GetDepthMapEffect() = 0;
  virtual _VlxTexture* GetCheckerTexture() = 0;
  virtual _VlxTexture* GetWhiteTexture() = 0;
  // The anaglyph colour mode (ConvertInfo::AnagliphType: 0 colour, 1 half
  // colour, 2 grey).
  virtual std::int32_t GetAnagliphType() = 0;
  // The depth-mesh grid size n (2..250).
  virtual std::uint32_t GetDepthMeshGridSize() = 0;

  // The program's module, whose resources hold the work area's cursors.
  virtual HINSTANCE GetInstance() = 0;

  // Preferences and window state.
  virtual int IsFloatingMenu() = 0;
  virtual int IsShowTransparentBackground() = 0;
  virtual int IsFullscreen() = 0;
  virtual void ToggleFullscreen() = 0;
  // Seconds since the previous frame (the global frame timer).
  virtual float GetFrameTime() = 0;

  // The current printer's physical page and its unprintable margins in
  // tenths of a millimetre; 0 when there is no current printer.
  virtual int GetPrinterPage(std::int32_t* width, std::int32_t* height, std::int32_t* offsetX,
                             std::int32_t* offsetY) = 0;

  // Input: the GUI's side of the work area (null before the GUI exists),
  // the undo history (null before it exists), the main window (for the
  // mouse capture) and the modifier keys as the application keeps them.
  virtual WorkPlaceGUI* GetWorkPlaceGUI() = 0;
  virtual History* GetHistory() = 0;
  virtual HWND GetMainWindow() = 0;
  virtual int IsAltPressed() = 0;
  virtual int IsCtrlPressed() = 0;
  virtual int IsShiftPressed() = 0;
  // Shift, inverted while the InvertShiftWhenScale preference is set.
  virtual int GetScaleShiftState() = 0;

  // The project preview and the pitch-test sheet: the render lock
  // (re-entrant), the application's ICM mode (0 RGB, 1 CMYK) and title,
  // the application as the pitch-test renderer and the result lists ask it
  // (it must answer when the work area is made: the renderer made then
  // keeps it).
  virtual HRESULT EnterRenderLock() = 0;
  virtual HRESULT LeaveRenderLock() = 0;
  virtual int GetICMMode() = 0;
  virtual const char* GetTitle() = 0;
  virtual NovarConvertApplication* GetConvertApplication() = 0;
  // Keeps the window painted while a sheet renders (the processing
  // dialog's bar at fraction 0..1); called with the render lock and a
  // scene open, which it leaves as it found them.
  virtual HRESULT OnRenderProgress(float fraction) = 0;
  // The print panel's pitch-test entry (output type 7).
  virtual void AddPitchTestPrintType() = 0;
  virtual void RemovePitchTestPrintType() = 0;
  // 1 when a queued print job prints the file `path`.
  virtual int IsPrintTaskQueued(const char* path) = 0;
  // The private temporary folder (mode 0700), without a trailing '/'.
  virtual std::string GetTempFolder() = 0;
  // The current printer, or null.
  virtual VlxPrinter::Printer* GetCurrentPrinter() = 0;
  // The print panel's chosen result list and (image may be null) image;
  // null and *image null when nothing is chosen.
  virtual ResultFile* GetSelectedResultFile(ResultFile::Image** image) = 0;
};
