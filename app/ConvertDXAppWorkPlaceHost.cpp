/*
 * Forwards every request from the work area to the ConvertDXApp it was built with, by reading the
 * application's members or calling its methods, and keeps nothing but that reference. The shared
 * resources made at start-up (the quad buffer, the vertex declarations, the effects and the
 * textures) are returned exactly as the application holds them, and no reference is taken here.
 * Only a few methods add logic of their own: CreateEffect turns the result into an HRESULT,
 * GetDepthMeshGridSize puts a floor on the grid size, and GetPrinterPage and IsPrintTaskQueued
 * check for a missing printer or queue.
 */
#include "app/ConvertDXAppWorkPlaceHost.h"

#include "app/ConvertDXApp.h"
#include "app/AppFolders.h"
#include "framework/VlxPrinterQueue.h"
#include "framework/VlxTimer.h"
#include "ui/workarea/WorkPlaceGUI.h"

ConvertInfo* ConvertDXAppWorkPlaceHost::GetConvertInfo() { return m_app.m_model; }

// *out is cleared first, so a failed load never leaves the caller holding an old pointer. Success
// needs the application's call to return nonzero and also to set a non-null effect; otherwise the
// result is E_FAIL. The 0 returned on success is S_OK.
HRESULT ConvertDXAppWorkPlaceHost::CreateEffect(const char* file, _VlxEffect** out, int enciphered) {
  *out = nullptr;
  return m_app.CreateEffect(file, out, enciphered) && *out ? 0 : E_FAIL;
}

_VlxVertexBuffer* ConvertDXAppWorkPlaceHost::GetQuadVertexBuffer() { return m_app.m_quad; }
_VlxVertexDeclaration* ConvertDXAppWorkPlaceHost::GetQuadDeclaration() { return m_app.m_declarationB; }
_VlxVertexDeclaration* ConvertDXAppWorkPlaceHost::GetDepthMeshDeclaration() { return m_app.m_declarationA; }
_VlxEffect* ConvertDXAppWorkPlaceHost::GetTransparentBGEffect() { return m_app.m_transparentBackgroundEffect; }
_VlxEffect* ConvertDXAppWorkPlaceHost::GetDepthMapEffect() { return m_app.m_depthMapEffect; }
_VlxTexture* ConvertDXAppWorkPlaceHost::GetCheckerTexture() { return m_app.m_checkerTexture; }
_VlxTexture* ConvertDXAppWorkPlaceHost::GetWhiteTexture() { return m_app.m_whiteTexture; }
std::int32_t ConvertDXAppWorkPlaceHost::GetAnagliphType() { return m_app.m_anagliphType; }

// For example, a stored size of 0 or 1 gives 2, and a size of 64 gives 64 unchanged.
std::uint32_t ConvertDXAppWorkPlaceHost::GetDepthMeshGridSize() {
  // The mesh needs two lines at least, whatever the device reports.
  return m_app.m_depthMeshGridSize < 2 ? 2u : static_cast<std::uint32_t>(m_app.m_depthMeshGridSize);
}

HINSTANCE ConvertDXAppWorkPlaceHost::GetInstance() { return m_app.m_instance; }
int ConvertDXAppWorkPlaceHost::IsFloatingMenu() { return m_app.m_floatingMenu; }
int ConvertDXAppWorkPlaceHost::IsShowTransparentBackground() { return m_app.m_showTransparentBackground; }
int ConvertDXAppWorkPlaceHost::IsFullscreen() { return m_app.IsFullscreen(); }
void ConvertDXAppWorkPlaceHost::ToggleFullscreen() { m_app.ToggleFullscreen(); }
// Comes from the shared frame timer, not from m_app, so it reports whatever that timer last
// measured.
float ConvertDXAppWorkPlaceHost::GetFrameTime() { return GetFrameTimer().GetElapsed(); }

// With no current printer it returns 0 and leaves all four outputs unwritten. Otherwise it fills
// them in tenths of a millimetre (210 mm becomes 2100) and returns 1. All four pointers must be
// non-null.
int ConvertDXAppWorkPlaceHost::GetPrinterPage(std::int32_t* width, std::int32_t* height, std::int32_t* offsetX,
                                              std::int32_t* offsetY) {
  VlxPrinter::Printer* printer = m_app.m_printer.GetCurrentPrinter();
  if (!printer) return 0;
  *width = static_cast<std::int32_t>(printer->GetPhysicalWidthTenthsMm());
  *height = static_cast<std::int32_t>(printer->GetPhysicalHeightTenthsMm());
  *offsetX = static_cast<std::int32_t>(printer->GetPhysicalOffsetXTenthsMm());
  *offsetY = static_cast<std::int32_t>(printer->GetPhysicalOffsetYTenthsMm());
  return 1;
}

// The cast gives null both when GetGUI returns null and when the GUI is of another type.
WorkPlaceGUI* ConvertDXAppWorkPlaceHost::GetWorkPlaceGUI() { return dynamic_cast<WorkPlaceGUI*>(m_app.GetGUI()); }
History* ConvertDXAppWorkPlaceHost::GetHistory() { return m_app.m_history; }
HWND ConvertDXAppWorkPlaceHost::GetMainWindow() { return m_app.GetMainWindow(); }
int ConvertDXAppWorkPlaceHost::IsAltPressed() { return m_app.IsAltPressed(); }
int ConvertDXAppWorkPlaceHost::IsCtrlPressed() { return m_app.IsCtrlPressed(); }
int ConvertDXAppWorkPlaceHost::IsShiftPressed() { return m_app.IsShiftPressed(); }
int ConvertDXAppWorkPlaceHost::GetScaleShiftState() { return m_app.GetScaleShiftState(); }
HRESULT ConvertDXAppWorkPlaceHost::EnterRenderLock() { return m_app.EnterRenderLock(); }
HRESULT ConvertDXAppWorkPlaceHost::LeaveRenderLock() { return m_app.LeaveRenderLock(); }
int ConvertDXAppWorkPlaceHost::GetICMMode() { return m_app.m_icmMode; }
const char* ConvertDXAppWorkPlaceHost::GetTitle() { return m_app.GetTitle(); }

// ConvertDXApp converts implicitly to NovarConvertApplication, so this is simply the address of
// m_app.
NovarConvertApplication* ConvertDXAppWorkPlaceHost::GetConvertApplication() { return &m_app; }

HRESULT ConvertDXAppWorkPlaceHost::OnRenderProgress(float fraction) { return m_app.OnRenderProgress(fraction); }
void ConvertDXAppWorkPlaceHost::AddPitchTestPrintType() { m_app.AddPitchTestPrintType(); }
void ConvertDXAppWorkPlaceHost::RemovePitchTestPrintType() { m_app.RemovePitchTestPrintType(); }

int ConvertDXAppWorkPlaceHost::IsPrintTaskQueued(const char* path) {
  // When the application has no printer queue, every path counts as not queued.
  return m_app.m_printerQueue ? m_app.m_printerQueue->IsTaskQueued(path) : 0;
}

// Only the second folder is asked for. The buffer is zeroed so that the returned string always
// ends within kAppPathSize.
std::string ConvertDXAppWorkPlaceHost::GetTempFolder() {
  char folder[kAppPathSize] = {};
  GetProgramAndTempFolders(nullptr, folder);
  return folder;
}

// This is the same lookup GetPrinterPage uses, so it may also return null.
VlxPrinter::Printer* ConvertDXAppWorkPlaceHost::GetCurrentPrinter() { return m_app.m_printer.GetCurrentPrinter(); }

ResultFile* ConvertDXAppWorkPlaceHost::GetSelectedResultFile(ResultFile::Image** image) {
  return m_app.GetSelectedResultFile(image);
}
