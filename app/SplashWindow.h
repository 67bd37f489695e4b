// The splash window shown while the program starts: bitmap resource 109
// with the version line and the notice line drawn over it, centred on the
// primary screen.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win32/BaseTypes.h"

class SplashWindow {
 public:
  // Registers the "SPLASH" class and creates, shows and paints the window.
  // When the bitmap is missing or no window can be made, Exists() is false
  // and the start goes on without a splash.
  explicit SplashWindow(HINSTANCE instance);
  // Destroys the window (when still there) and unregisters the class.
  ~SplashWindow();
  SplashWindow(const SplashWindow&) = delete;
  SplashWindow& operator=(const SplashWindow&) = delete;

  bool Exists() const { return m_window != nullptr; }
  HWND GetWindow() const { return m_window; }
  void Destroy();

  // The composed picture (B, G, R, x rows), for tests.
  const std::vector<std::uint32_t>& GetPixels() const { return m_pixels; }
  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }

  // Draws the version and notice lines over a width x height picture in
  // the places and colour the splash uses.
  static void DrawTexts(std::uint32_t* pixels, int width, int height, const char* versionLine,
                        const char* noticeLine);

 private:
  static LRESULT SplashWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  // Loads the bitmap and composes the picture; false when there is none.
  bool Compose();

  HINSTANCE m_instance;
  HWND m_window = nullptr;
  std::vector<std::uint32_t> m_pixels;
  int m_width = 0;
  int m_height = 0;
};
