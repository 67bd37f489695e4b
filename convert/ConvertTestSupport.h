// Doubles for the engine's tests: an application and a GUI that answer the
// engine from plain fields, load effects from the enciphered assets the
// build puts beside the program, and record the messages shown.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "convert/NovarConvert.h"
#include "convert/NovarConvertHost.h"
#include "convert/NovarConvertJob.h"
#include "framework/AesCipher.h"
#include "model/ModelTestSupport.h"
#include "render/RenderTestSupport.h"
#include "render/VlxFont.h"

// An 8-bit RGB colour, and two the picture tests paint their layers with.
struct Colour {
  std::uint8_t r, g, b;
};
constexpr Colour kLayerRed{220, 30, 40}, kLayerGreen{30, 200, 60};

class TestConvertGUI : public NovarConvertGUI {
 public:
  std::uint32_t GetGenerationType() override { return generationType; }
  void ShowMessage(const char* title, const char* text) override { messages.push_back({title, text}); }
  int GetPitchDecimals() override { return pitchDecimals; }

  std::uint32_t generationType = 0;
  int pitchDecimals = 1;
  std::vector<std::pair<std::string, std::string>> messages;
};

class TestConvertApplication : public NovarConvertApplication {
 public:
  explicit TestConvertApplication(VlxBaseVideoManager* video) : m_video(video) {}
  ~TestConvertApplication() override {
    if (font) static_cast<VlxBaseObject*>(font)->Release();
  }

  int CreateEffect(const char* file, _VlxEffect** out, int enciphered) override {
    EXPECT_EQ(enciphered, 1) << file;
    effectsAsked.push_back(file);
    if (missingEffect == file) return 0;
    *out = render_test::LoadEffectAsset(m_video, file);
    return 1;
  }
  void GetMaxTextureSize(int use, std::uint32_t* width, std::uint32_t* height) override {
    EXPECT_EQ(use, 0);
    *width = 2048;
    *height = 2048;
  }
  const char* GetSettingsFile() override { return settingsFile.empty() ? nullptr : settingsFile.c_str(); }
  NovarConvertGUI* GetConvertGUI() override { return &gui; }
  ConvertInfo* GetConvertInfo() override { return &model.info; }
  int GetAntialiasingEnable() override { return antialiasing; }
  int GetICMMode() override { return icmMode; }
  int GetAnagliphType() override { return anagliphType; }
  const char* GetTitle() override { return "Orvalen"; }
  VlxFont* GetFont() override { return font; }

  // Loads the font the build draws and enciphers beside the program.
  void LoadFont() {
    const std::string plain = render_test::ReadEncipheredAsset("Fonts/font.fnt");
    font = new VlxFont(m_video);
    ASSERT_EQ(font->CreateFromMemory(plain.data(), plain.size()), S_OK);
  }

  ModelFixture model;
  TestConvertGUI gui;
  std::string settingsFile;
  std::string missingEffect;
  std::vector<std::string> effectsAsked;
  int antialiasing = 1;
  int icmMode = 0;
  int anagliphType = 0;
  VlxFont* font = nullptr;

 private:
  VlxBaseVideoManager* m_video;
};

// A job with its own format, items and tiles, as a run supplies them.
struct TestJob {
  NovarConvertJob::OutputFormat format = {};
  NovarConvertJob::LayerItem items[NovarConvertJob::kMaxItems] = {};
  NovarConvertJob::Tile tiles[NovarConvertJob::kLensPrintTiles] = {};
  NovarConvertJob job;
  TestJob() {
    job.Format = &format;
    job.Items = items;
    job.Tiles = tiles;
  }
};

// The application double with what a whole run needs besides: a temporary
// folder, a print queue, the print-type list and the layer-name option.
class RunApplication : public TestConvertApplication {
 public:
  using TestConvertApplication::TestConvertApplication;
  const char* GetTempFolder() override { return tempFolder.c_str(); }
  VlxPrinterQueue* GetPrinterQueue() const override { return queue; }
  void AddPrintType(std::int32_t type) override { printTypes.push_back("+" + std::to_string(type)); }
  void RemovePrintType(std::int32_t type) override { printTypes.push_back("-" + std::to_string(type)); }
  int GetAddLayerNamesToReplacingFiles() override { return addLayerNames; }
  std::string tempFolder;
  VlxPrinterQueue* queue = nullptr;
  std::vector<std::string> printTypes;
  int addLayerNames = 0;
};

// An engine on a small device with an application double (App: one made
// from the device), made in SetUp and freed before the device in TearDown.
template <class App>
class EngineFixtureOf : public ::testing::Test {
 protected:
  void SetUp() override {
    video = render_test::MakeVideo(16, 16);
    ASSERT_NE(video, nullptr);
    app = std::make_unique<App>(video);
    engine = std::make_unique<NovarConvert>(video, app.get());
    ASSERT_EQ(engine->Init(), 0);
  }
  void TearDown() override {
    engine.reset();
    app.reset();
    if (video) {
      video->Shutdown();
      video->Release();
    }
  }
  ConvertInfo& info() { return app->model.info; }

  VlxVideoManagerDirectGraphics* video = nullptr;
  std::unique_ptr<App> app;
  std::unique_ptr<NovarConvert> engine;
};
using EngineFixture = EngineFixtureOf<TestConvertApplication>;
