// The application the GUI benchmarks hang a GUI on: effects and the skin
// texture read from the enciphered assets the build put beside the program
// (bench/BenchDevice.h), and a project model of its own. Header-only: each
// benchmark is a program of its own.
#pragma once

#include <string>

#include "bench/BenchDevice.h"
#include "model/ConvertInfo.h"
#include "render/VlxTexture.h"
#include "ui/GUIApplication.h"

namespace bench {

class GUIBenchApplication : public GUIApplication {
 public:
  explicit GUIBenchApplication(VlxBaseVideoManager* video) : m_video(video), m_model(nullptr, video) {}
  int CreateEffect(const char* file, _VlxEffect** out, int) override {
    CreateAssetEffect(m_video, file, out);
    return *out ? 1 : 0;
  }
  int LoadEncryptedTexture(const char* file, _VlxTexture** out) override {
    const std::string bytes = ReadAsset(file);
    *out = nullptr;
    return !bytes.empty() &&
           m_video->CreateTextureFromFileInMemoryEx(bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0, 0, 1,
                                                    0, VLX_FMT_A8R8G8B8, out) == 0;
  }
  ConvertInfo* GetConvertInfo() override { return &m_model; }
  int GetUseSeparateDPI() override { return 0; }
  int GetAnagliphType() override { return 0; }
  void RequestQuit() override {}

 private:
  VlxBaseVideoManager* m_video;
  ConvertInfo m_model;
};

}  // namespace bench
