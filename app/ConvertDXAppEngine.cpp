#include "app/ConvertDXAppEngine.h"

#include "app/AppFolders.h"
#include "app/ConvertDXApp.h"

ConvertDXAppEngine::ConvertDXAppEngine(ConvertDXApp& app, VlxBaseVideoManager* videoManager)
    : m_app(app), m_engine(videoManager, this) {
  GetProgramAndTempFolders(nullptr, m_tempFolder);
}

int ConvertDXAppEngine::CreateEffect(const char* file, _VlxEffect** out, int enciphered) {
  return m_app.CreateEffect(file, out, enciphered);
}

void ConvertDXAppEngine::GetMaxTextureSize(int use, std::uint32_t* width, std::uint32_t* height) {
  m_app.GetMaxTextureSize(use, width, height);
}

const char* ConvertDXAppEngine::GetSettingsFile() { return m_app.GetSettingsFile(); }
NovarConvertGUI* ConvertDXAppEngine::GetConvertGUI() { return m_app.GetGUI(); }
ConvertInfo* ConvertDXAppEngine::GetConvertInfo() { return m_app.GetModel(); }
int ConvertDXAppEngine::GetAntialiasingEnable() { return m_app.m_antialiasingEnable; }
int ConvertDXAppEngine::GetICMMode() { return m_app.m_icmMode; }
int ConvertDXAppEngine::GetAnagliphType() { return m_app.m_anagliphType; }
const char* ConvertDXAppEngine::GetTitle() { return m_app.GetTitle(); }
VlxFont* ConvertDXAppEngine::GetFont() { return m_app.m_font; }
HRESULT ConvertDXAppEngine::EnterRenderLock() { return m_app.EnterRenderLock(); }
HRESULT ConvertDXAppEngine::LeaveRenderLock() { return m_app.LeaveRenderLock(); }
VlxPrinter* ConvertDXAppEngine::GetPrinter() { return m_app.GetPrinter(); }
VlxPrinterQueue* ConvertDXAppEngine::GetPrinterQueue() const { return m_app.GetPrinterQueue(); }
void ConvertDXAppEngine::AddPrintType(std::int32_t type) { m_app.AddPrintType(type); }
void ConvertDXAppEngine::RemovePrintType(std::int32_t type) { m_app.RemovePrintType(type); }
const char* ConvertDXAppEngine::GetTempFolder() { return m_tempFolder; }
int ConvertDXAppEngine::GetAddLayerNamesToReplacingFiles() { return m_app.m_addLayerNamesToReplacingFiles; }
