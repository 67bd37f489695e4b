// The application's side of what the engine and the pitch-test renderer
// ask (effects, texture limits, settings, the GUI, the model, preferences
// and the font), answered from the application. The engine and the work
// area's pitch-test renderer each hold one; it keeps nothing of its own.
#pragma once

#include "convert/NovarConvertHost.h"

class ConvertDXApp;

class ConvertDXAppConvertApplication : public NovarConvertApplication {
 public:
  explicit ConvertDXAppConvertApplication(ConvertDXApp& app) : m_app(app) {}

  int CreateEffect(const char* file, _VlxEffect** out, int enciphered) override;
  void GetMaxTextureSize(int use, std::uint32_t* width, std::uint32_t* height) override;
  const char* GetSettingsFile() override;
  NovarConvertGUI* GetConvertGUI() override;
  ConvertInfo* GetConvertInfo() override;
  int GetAntialiasingEnable() override;
  int GetICMMode() override;
  int GetAnagliphType() override;
  const char* GetTitle() override;
  VlxFont* GetFont() override;

 protected:
  ConvertDXApp& m_app;
};
