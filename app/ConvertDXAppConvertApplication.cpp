/*
 * Answers the engine's requests by forwarding each one to the referenced ConvertDXApp. Effects,
 * texture limits, the settings file, the GUI, the model and the title come through its methods.
 * The antialiasing, ICM, anaglyph and font preferences are read straight from its members, so each
 * answer shows the application's state at the moment of the call.
 */
#include "app/ConvertDXAppConvertApplication.h"

#include "app/ConvertDXApp.h"

// The file name, output pointer and enciphered flag pass through unchanged, and the application's
// result is returned as is.
int ConvertDXAppConvertApplication::CreateEffect(const char* file, _VlxEffect** out, int enciphered) {
  return m_app.CreateEffect(file, out, enciphered);
}

void ConvertDXAppConvertApplication::GetMaxTextureSize(int use, std::uint32_t* width, std::uint32_t* height) {
  m_app.GetMaxTextureSize(use, width, height);
}

const char* ConvertDXAppConvertApplication::GetSettingsFile() { return m_app.GetSettingsFile(); }
NovarConvertGUI* ConvertDXAppConvertApplication::GetConvertGUI() { return m_app.GetGUI(); }
ConvertInfo* ConvertDXAppConvertApplication::GetConvertInfo() { return m_app.GetModel(); }
int ConvertDXAppConvertApplication::GetAntialiasingEnable() { return m_app.m_antialiasingEnable; }
int ConvertDXAppConvertApplication::GetICMMode() { return m_app.m_icmMode; }
int ConvertDXAppConvertApplication::GetAnagliphType() { return m_app.m_anagliphType; }
const char* ConvertDXAppConvertApplication::GetTitle() { return m_app.GetTitle(); }
VlxFont* ConvertDXAppConvertApplication::GetFont() { return m_app.m_font; }
