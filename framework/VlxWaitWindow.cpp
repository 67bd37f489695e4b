#include "framework/VlxWaitWindow.h"

#include <cairo.h>

#include <algorithm>
#include <string>

#include "platform/win32/Input.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowPixels.h"

namespace {

constexpr char kClassName[] = "MESSAGE";

// The face the window asks for; fontconfig gives its nearest match.
constexpr char kFace[] = "Tahoma";
// The font's cell height (ascent plus descent) in pixels.
constexpr double kCellHeight = 13.0;

// Greedy wrap at blanks to `width` pixels; a line feed always breaks. A
// word wider than the line stands on a line of its own.
std::vector<std::string> WrapLines(cairo_t* cr, const std::string& text, double width) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string paragraph = text.substr(start, end - start);
    std::string line;
    std::size_t at = 0;
    while (at <= paragraph.size()) {
      const std::size_t blank = std::min(paragraph.find(' ', at), paragraph.size());
      const std::string word = paragraph.substr(at, blank - at);
      const std::string candidate = line.empty() ? word : line + " " + word;
      cairo_text_extents_t extents{};
      cairo_text_extents(cr, candidate.c_str(), &extents);
      if (!line.empty() && extents.x_advance > width) {
        lines.push_back(line);
        line = word;
      } else {
        line = candidate;
      }
      at = blank + 1;
    }
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

LRESULT WaitWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    const auto* pixels = reinterpret_cast<const std::vector<std::uint32_t>*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (pixels && !pixels->empty())
      PaintWindowPixels(hwnd, pixels->data(), VlxWaitWindow::kWidth, VlxWaitWindow::kHeight, VlxWaitWindow::kWidth * 4);
    return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

void VlxWaitWindow::Compose(std::uint32_t* pixels, const char* text) {
  std::fill(pixels, pixels + std::size_t(kWidth) * kHeight, kBackground);
  cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels),
                                                                 CAIRO_FORMAT_RGB24, kWidth, kHeight, kWidth * 4);
  cairo_t* cr = cairo_create(surface);
  cairo_rectangle(cr, 0, kTextTop, kWidth, kTextHeight);
  cairo_clip(cr);
  cairo_set_source_rgb(cr, ((kTextColour >> 16) & 0xFF) / 255.0, ((kTextColour >> 8) & 0xFF) / 255.0,
                       (kTextColour & 0xFF) / 255.0);
  cairo_select_font_face(cr, kFace, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  // A font height given as a positive number is the cell's, not the em's.
  cairo_set_font_size(cr, kCellHeight);
  cairo_font_extents_t font{};
  cairo_font_extents(cr, &font);
  if (font.ascent + font.descent > 0) cairo_set_font_size(cr, kCellHeight * kCellHeight / (font.ascent + font.descent));
  cairo_font_extents(cr, &font);
  double y = kTextTop;
  for (const std::string& line : WrapLines(cr, text ? text : "", kWidth)) {
    cairo_text_extents_t extents{};
    cairo_text_extents(cr, line.c_str(), &extents);
    cairo_move_to(cr, (kWidth - extents.x_advance) / 2, y + font.ascent);
    cairo_show_text(cr, line.c_str());
    y += font.height;
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
}

VlxWaitWindow::VlxWaitWindow(const char* title, const char* text) : m_pixels(std::size_t(kWidth) * kHeight) {
  Compose(m_pixels.data(), text);
  WNDCLASSA wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = WaitWndProc;
  wc.hCursor = LoadCursorA(nullptr, IDC_CROSS);
  wc.lpszClassName = kClassName;
  RegisterClassA(&wc);
  // Made at its final place and size: the display shows supplied pixels
  // only in a window that was not resized after it was made.
  m_window = CreateWindowExA(WS_EX_LAYERED, kClassName, title ? title : "", WS_POPUP | WS_CAPTION,
                             (GetSystemMetrics(SM_CXSCREEN) - kWidth) / 2, (GetSystemMetrics(SM_CYSCREEN) - kHeight) / 2,
                             kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
  if (!m_window) return;
  SetWindowLongPtrA(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&m_pixels));
  SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  ShowCursor(TRUE);
  ShowWindow(m_window, SW_SHOW);
  UpdateWindow(m_window);
  // No message loop runs while the window stands: it is painted now.
  PaintWindowPixels(m_window, m_pixels.data(), kWidth, kHeight, kWidth * 4);
}

VlxWaitWindow::~VlxWaitWindow() {
  if (m_window) DestroyWindow(m_window);
  UnregisterClassA(kClassName, nullptr);
}
