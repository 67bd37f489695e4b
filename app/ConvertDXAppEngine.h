// The application's conversion engine: the engine object, asking the
// application itself for effects, texture limits, settings, the GUI, the
// model, preferences and the font. Made by ConvertDXApp::OnCreate after
// the model; deleted first by OnDestroy.
#pragma once

#include "convert/AppEngine.h"
#include "convert/NovarConvert.h"

class ConvertDXApp;
class VlxBaseVideoManager;

class ConvertDXAppEngine : public AppEngine {
 public:
  // The engine takes the application's model at construction: the model
  // must exist first.
  ConvertDXAppEngine(ConvertDXApp& app, VlxBaseVideoManager* videoManager);
  ~ConvertDXAppEngine() override = default;
  ConvertDXAppEngine(const ConvertDXAppEngine&) = delete;
  ConvertDXAppEngine& operator=(const ConvertDXAppEngine&) = delete;

  void AddCallback(NovarConvertCallback* callback) override { m_engine.AddCallback(callback); }
  HRESULT Init() override { return m_engine.Init(); }
  HRESULT ProcessNewVariant() override { return m_engine.ProcessNewVariant(); }
  HRESULT OnLostDevice() override { return m_engine.OnLostDevice(); }
  HRESULT OnResetDevice() override { return m_engine.OnResetDevice(); }

  NovarConvert& GetEngine() { return m_engine; }

 private:
  NovarConvert m_engine;
};
