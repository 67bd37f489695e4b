// What the work area asks of the application: the project, the shared
// resources made at start-up, preferences, the window state, the frame
// time and the current printer's page. The application owns one for the
// work area's whole life; it holds nothing of its own.
#pragma once

#include "ui/workarea/WorkPlaceHost.h"

class ConvertDXApp;

class ConvertDXAppWorkPlaceHost : public WorkPlaceHost {
 public:
  explicit ConvertDXAppWorkPlaceHost(ConvertDXApp& app) : m_app(app) {}

  ConvertInfo* GetConvertInfo() override;
  // 0 and *out set, or E_FAIL when the effect could not be loaded.
  HRESULT CreateEffect(const char* file, _VlxEffect** out, int enciphered) override;
  _VlxVertexBuffer* GetQuadVertexBuffer() override;
  _VlxVertexDeclaration* GetQuadDeclaration() override;
  _VlxVertexDeclaration* GetDepthMeshDeclaration() override;
  _VlxEffect* GetTransparentBGEffect() override;
  _VlxEffect* GetDepthMapEffect() override;
  _VlxTexture* GetCheckerTexture() override;
  _VlxTexture* GetWhiteTexture() override;
  std::int32_t GetAnagliphType() override;
  std::uint32_t GetDepthMeshGridSize() override;
  HINSTANCE GetInstance() override;
  int IsFloatingMenu() override;
  int IsShowTransparentBackground() override;
  int IsFullscreen() override;
  void ToggleFullscreen() override;
  float GetFrameTime() override;
  int GetPrinterPage(std::int32_t* width, std::int32_t* height, std::int32_t* offsetX,
                     std::int32_t* offsetY) override;

  // Input, the project preview and the pitch-test sheet.
  // The application's GUI, or null while it has none (or a stand-in that
  // does not answer the work area).
  WorkPlaceGUI* GetWorkPlaceGUI() override;
  History* GetHistory() override;
  HWND GetMainWindow() override;
  int IsAltPressed() override;
  int IsCtrlPressed() override;
  int IsShiftPressed() override;
  int GetScaleShiftState() override;
  HRESULT EnterRenderLock() override;
  HRESULT LeaveRenderLock() override;
  int GetICMMode() override;
  const char* GetTitle() override;
  // The application itself: it exists before the work area and the engine
  // are made, whatever stands in the engine's slot.
  NovarConvertApplication* GetConvertApplication() override;
  HRESULT OnRenderProgress(float fraction) override;
  void AddPitchTestPrintType() override;
  void RemovePitchTestPrintType() override;
  int IsPrintTaskQueued(const char* path) override;
  std::string GetTempFolder() override;
  VlxPrinter::Printer* GetCurrentPrinter() override;
  ResultFile* GetSelectedResultFile(ResultFile::Image** image) override;

 private:
  ConvertDXApp& m_app;
};
