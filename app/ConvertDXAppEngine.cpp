#include "app/ConvertDXAppEngine.h"

#include "app/ConvertDXApp.h"

ConvertDXAppEngine::ConvertDXAppEngine(ConvertDXApp& app, VlxBaseVideoManager* videoManager)
    : m_app(app), m_engine(videoManager, this) {}

HRESULT ConvertDXAppEngine::ProcessNewVariant() { return E_NOTIMPL; }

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
