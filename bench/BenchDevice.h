// Shared by the benchmarks that draw: a window, a started video manager
// with a device (llvmpipe when headless) and the enciphered assets the build put
// beside the program, read as the program reads them. Header-only: each
// benchmark is a program of its own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/AesCipher.h"
#include "platform/win32/Window.h"
#include "render/VlxVideoManagerDirectGraphics.h"

namespace bench {

// A window of width x height for a benchmark that presents to one (SDL's
// offscreen driver when headless); destroyed with this object. Get() is
// null when none could be made.
class Window {
 public:
  Window(int width, int height) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = &Procedure;
    wc.lpszClassName = "OrvalenBench";
    RegisterClassA(&wc);
    m_window = CreateWindowA("OrvalenBench", "Orvalen bench", WS_OVERLAPPEDWINDOW, 0, 0, width, height, nullptr,
                             nullptr, nullptr, nullptr);
  }
  ~Window() {
    if (m_window) DestroyWindow(m_window);
  }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  HWND Get() const { return m_window; }

 private:
  static LRESULT Procedure(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }
  HWND m_window = nullptr;
};

// A video manager whose device has a back buffer of width x height (of
// the framework's format code `bb`), on `window` when one is given; shut down and released with this object.
// Check Ok() (or the pointer) before use.
class Video {
 public:
  Video(std::uint32_t width, std::uint32_t height, HWND window = nullptr, std::uint32_t bb = VLX_FMT_A8R8G8B8)
      : m_video(new VlxVideoManagerDirectGraphics) {
    const std::uint32_t depth = VLX_FMT_D24S8;
    if (window) m_video->SetParam(VLX_VIDEO_HEAD0_WINDOW, window);
    m_video->SetParam(VLX_VIDEO_WIDTH, &width);
    m_video->SetParam(VLX_VIDEO_HEIGHT, &height);
    m_video->SetParam(VLX_VIDEO_BACKBUFFER_FORMAT, &bb);
    m_video->SetParam(VLX_VIDEO_DEPTH_FORMAT, &depth);
    m_ok = m_video->Init() == 0 && m_video->CreateDevice() == 0;
  }
  ~Video() {
    if (m_ok) m_video->Shutdown();
    m_video->Release();
  }
  Video(const Video&) = delete;
  Video& operator=(const Video&) = delete;

  bool Ok() const { return m_ok; }
  VlxVideoManagerDirectGraphics* Get() const { return m_ok ? m_video : nullptr; }
  VlxVideoManagerDirectGraphics* operator->() const { return m_video; }

 private:
  VlxVideoManagerDirectGraphics* m_video;
  bool m_ok = false;
};

// The deciphered bytes of <build>/bin/<name> ("Effects/Rotate.fx"); the
// benchmarks live in <build>/benchmarks. Empty when the file is missing
// or cannot be deciphered. Sets the program's cipher key.
inline std::string ReadAsset(const char* name) {
  AesSetKey(AesBuiltInKey());
  const auto path = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin" / name;
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> box((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (box.size() < kAesContainerHeader) return {};
  std::vector<std::uint8_t> plain(box.size() - kAesContainerHeader);
  std::uint32_t length = 0;
  if (AesDecryptBuffer(box.data(), plain.data(), static_cast<std::uint32_t>(box.size()), &length) != S_OK) return {};
  return std::string(plain.begin(), plain.begin() + length);
}

// The effect asset `file` compiled on `video` into *out (null when it is
// missing or does not compile). The compiler's result, or E_FAIL when the
// asset cannot be read.
inline HRESULT CreateAssetEffect(VlxBaseVideoManager* video, const char* file, _VlxEffect** out) {
  *out = nullptr;
  const std::string text = ReadAsset(file);
  if (text.empty()) return E_FAIL;
  return video->CreateEffectFromBuffer(text.c_str(), out, static_cast<int>(text.size()));
}

}  // namespace bench
