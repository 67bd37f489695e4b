// The application's conversion engine: the engine object, and the
// application's side of what the engine and the pitch-test renderer ask
// (effects, texture limits, settings, the GUI, the model, preferences and
// the font), answered from the application. Made by ConvertDXApp::OnCreate
// after the model; deleted first by OnDestroy.
#pragma once

#include "convert/AppEngine.h"
#include "convert/NovarConvert.h"
#include "convert/NovarConvertHost.h"

class ConvertDXApp;
class VlxBaseVideoManager;

class ConvertDXAppEngine : public AppEngine, public NovarConvertApplication {
 public:
  // The engine takes the application's model at construction: the model
  // must exist first.
  ConvertDXAppEngine(ConvertDXApp& app, VlxBaseVideoManager* videoManager);
  ~ConvertDXAppEngine() override = default;
  ConvertDXAppEngine(const ConvertDXAppEngine&) = delete;
  ConvertDXAppEngine& operator=(const ConvertDXAppEngine&) = delete;

  // --- AppEngine ---
  void AddCallback(NovarConvertCallback* callback) override { m_engine.AddCallback(callback); }
  HRESULT Init() override { return m_engine.Init(); }
  // E_NOTIMPL until the generation run exists in the engine; the frame
  // then shows the unknown-failure message.
  HRESULT ProcessNewVariant() override;
  HRESULT OnLostDevice() override { return m_engine.OnLostDevice(); }
  HRESULT OnResetDevice() override { return m_engine.OnResetDevice(); }

  // --- NovarConvertApplication ---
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

  NovarConvert& GetEngine() { return m_engine; }

 private:
  ConvertDXApp& m_app;
  NovarConvert m_engine;  // after m_app: its constructor asks for the model
};
