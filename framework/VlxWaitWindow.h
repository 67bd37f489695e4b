// The small captioned window a process shows while it works without
// pumping messages: a crash report being written and sent, an update
// installer running before the program starts. It is painted once when it
// is made and keeps that picture until it is destroyed; the wait cursor is
// current meanwhile.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win32/BaseTypes.h"

class VlxWaitWindow {
 public:
  static constexpr int kWidth = 400;
  static constexpr int kHeight = 110;
  // The text's box: the full width, from y = 27, 55 pixels high; the text
  // is centred in each line, wrapped at blanks, from the box's top.
  static constexpr int kTextTop = 27;
  static constexpr int kTextHeight = 55;
  // Colours (0x00RRGGBB): the menu colour behind, the window text colour.
  static constexpr std::uint32_t kBackground = 0x00F0F0F0;
  static constexpr std::uint32_t kTextColour = 0x00000000;

  // Registers the window class "MESSAGE", makes the window captioned
  // `title` (kWidth x kHeight, centred on the primary screen), makes the
  // wait cursor current, shows the window and paints `text` into it. When
  // no window can be made (no display), Exists() is false and the caller
  // goes on without one.
  VlxWaitWindow(const char* title, const char* text);
  // Destroys the window and unregisters the class.
  ~VlxWaitWindow();
  VlxWaitWindow(const VlxWaitWindow&) = delete;
  VlxWaitWindow& operator=(const VlxWaitWindow&) = delete;

  bool Exists() const { return m_window != nullptr; }
  HWND GetWindow() const { return m_window; }
  // The painted picture (B, G, R, x rows of kWidth pixels).
  const std::vector<std::uint32_t>& GetPixels() const { return m_pixels; }

  // Fills a kWidth x kHeight picture with the background and draws `text`
  // (UTF-8) in its box, as the window shows it.
  static void Compose(std::uint32_t* pixels, const char* text);

 private:
  HWND m_window = nullptr;
  std::vector<std::uint32_t> m_pixels;
};
