#include "app/SplashWindow.h"

#include <cairo.h>

#include <cstdio>
#include <cstring>

#include "app/AppText.h"
#include "app/ProgramInfo.h"
#include "platform/gdi/ImageResource.h"
#include "platform/win32/Resource.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowPixels.h"

namespace {

constexpr char kClassName[] = "SPLASH";
SplashWindow* g_splash = nullptr;  // the one splash of the process

// Points to pixels at the 96 dots per inch of the screen's memory context.
double PointsToPixels(double points) { return points * 96.0 / 72.0; }

}  // namespace

void SplashWindow::DrawTexts(std::uint32_t* pixels, int width, int height, const char* versionLine,
                             const char* noticeLine) {
  cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels),
                                                                 CAIRO_FORMAT_RGB24, width, height, width * 4);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 248 / 255.0, 243 / 255.0, 229 / 255.0);
  cairo_font_extents_t font{};

  // The version line: italic, 18 points, clipped from (20, 175) to the
  // picture's right and bottom edges.
  cairo_save(cr);
  cairo_rectangle(cr, 20, 175, width - 20, height - 175);
  cairo_clip(cr);
  cairo_select_font_face(cr, "Arial", CAIRO_FONT_SLANT_ITALIC, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, PointsToPixels(18));
  cairo_font_extents(cr, &font);
  cairo_move_to(cr, 20, 175 + font.ascent);
  cairo_show_text(cr, versionLine);
  cairo_restore(cr);

  // The notice line: 8 points at y = 460, centred 20 pixels left of the
  // middle and clipped to its own width.
  cairo_save(cr);
  cairo_select_font_face(cr, "Arial", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, PointsToPixels(8));
  cairo_font_extents(cr, &font);
  cairo_text_extents_t text{};
  cairo_text_extents(cr, noticeLine, &text);
  const double x = (width - text.x_advance) / 2 - 20;
  cairo_rectangle(cr, x, 460, text.x_advance, height - 460);
  cairo_clip(cr);
  cairo_move_to(cr, x, 460 + font.ascent);
  cairo_show_text(cr, noticeLine);
  cairo_restore(cr);

  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
}

bool SplashWindow::Compose() {
  HBITMAP bitmap = static_cast<HBITMAP>(
      LoadImageA(m_instance, MAKEINTRESOURCEA(program_info::kSplashBitmap), IMAGE_BITMAP, 0, 0, LR_DEFAULTSIZE));
  if (!bitmap) return false;
  BITMAP info{};
  const bool read = GetObjectA(bitmap, sizeof info, &info) && info.bmBits && info.bmWidth > 0 && info.bmHeight > 0;
  if (read) {
    m_width = info.bmWidth;
    m_height = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
    m_pixels.resize(std::size_t(m_width) * m_height);
    for (int y = 0; y < m_height; ++y)
      std::memcpy(&m_pixels[std::size_t(y) * m_width], static_cast<const char*>(info.bmBits) + y * info.bmWidthBytes,
                  std::size_t(m_width) * 4);
    char version[1024];
    std::snprintf(version, sizeof version, "%s %s", AppText("app_version_text"), program_info::kVersionText);
    DrawTexts(m_pixels.data(), m_width, m_height, version, AppText("app_copyright"));
  }
  DeleteObject(bitmap);
  return read;
}

LRESULT SplashWindow::SplashWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  SplashWindow* self = g_splash;
  if (self) {
    switch (message) {
      case WM_CREATE:
        if (self->m_pixels.empty()) break;
        MoveWindow(hwnd, (GetSystemMetrics(SM_CXSCREEN) - self->m_width) / 2,
                   (GetSystemMetrics(SM_CYSCREEN) - self->m_height) / 2, self->m_width, self->m_height, FALSE);
        return 0;
      case WM_PAINT:
        if (!self->m_pixels.empty())
          PaintWindowPixels(hwnd, self->m_pixels.data(), self->m_width, self->m_height, self->m_width * 4);
        return 0;
      default:
        break;
    }
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

SplashWindow::SplashWindow(HINSTANCE instance) : m_instance(instance) {
  g_splash = this;
  WNDCLASSA wc{};
  wc.lpfnWndProc = SplashWndProc;
  wc.hInstance = instance;
  wc.lpszClassName = kClassName;
  RegisterClassA(&wc);
  // Without its picture there is nothing to show: no window at all.
  if (!Compose()) return;
  // Made at its place and size at once: the display shows supplied pixels
  // only in a window that was not resized after it was made.
  m_window = CreateWindowExA(WS_EX_LAYERED, kClassName, "", WS_POPUP, (GetSystemMetrics(SM_CXSCREEN) - m_width) / 2,
                             (GetSystemMetrics(SM_CYSCREEN) - m_height) / 2, m_width, m_height, nullptr, nullptr,
                             instance, nullptr);
  if (!m_window) return;
  ShowWindow(m_window, SW_SHOWNORMAL);
  UpdateWindow(m_window);
  // The window is painted at once: start-up pumps no messages until the
  // main window runs.
  PaintWindowPixels(m_window, m_pixels.data(), m_width, m_height, m_width * 4);
}

void SplashWindow::Destroy() {
  if (m_window) DestroyWindow(m_window);
  m_window = nullptr;
}

SplashWindow::~SplashWindow() {
  Destroy();
  UnregisterClassA(kClassName, m_instance);
  if (g_splash == this) g_splash = nullptr;
}
