// An owner for a pitch-test renderer that needs nothing of the engine but
// the project model: no effects, no GUI, RGB, a generous texture limit. For
// programs that show or edit pitch-test colours without the application
// (the GUI screens tool, the panel tests).
#pragma once

#include "convert/NovarConvertHost.h"

class PitchTestModelOwner : public NovarConvertApplication {
 public:
  explicit PitchTestModelOwner(ConvertInfo* model) : m_model(model) {}
  int CreateEffect(const char*, _VlxEffect** out, int) override {
    *out = nullptr;
    return 0;
  }
  void GetMaxTextureSize(int, std::uint32_t* w, std::uint32_t* h) override { *w = *h = 4096; }
  const char* GetSettingsFile() override { return ""; }
  NovarConvertGUI* GetConvertGUI() override { return nullptr; }
  ConvertInfo* GetConvertInfo() override { return m_model; }
  int GetAntialiasingEnable() override { return 0; }
  int GetICMMode() override { return 0; }
  int GetAnagliphType() override { return 0; }
  const char* GetTitle() override { return "Orvalen"; }
  VlxFont* GetFont() override { return nullptr; }

 private:
  ConvertInfo* m_model;
};
