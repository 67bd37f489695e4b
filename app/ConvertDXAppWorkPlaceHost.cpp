#include "app/ConvertDXAppWorkPlaceHost.h"

#include "app/ConvertDXApp.h"
#include "framework/VlxTimer.h"

ConvertInfo* ConvertDXAppWorkPlaceHost::GetConvertInfo() { return m_app.m_model; }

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

std::uint32_t ConvertDXAppWorkPlaceHost::GetDepthMeshGridSize() {
  // The mesh needs two lines at least, whatever the device reports.
  return m_app.m_depthMeshGridSize < 2 ? 2u : static_cast<std::uint32_t>(m_app.m_depthMeshGridSize);
}

HINSTANCE ConvertDXAppWorkPlaceHost::GetInstance() { return m_app.m_instance; }
int ConvertDXAppWorkPlaceHost::IsFloatingMenu() { return m_app.m_floatingMenu; }
int ConvertDXAppWorkPlaceHost::IsShowTransparentBackground() { return m_app.m_showTransparentBackground; }
int ConvertDXAppWorkPlaceHost::IsFullscreen() { return m_app.IsFullscreen(); }
void ConvertDXAppWorkPlaceHost::ToggleFullscreen() { m_app.ToggleFullscreen(); }
float ConvertDXAppWorkPlaceHost::GetFrameTime() { return GetFrameTimer().GetElapsed(); }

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
