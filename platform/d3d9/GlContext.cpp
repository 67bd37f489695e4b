#include <dlfcn.h>
#include <link.h>

#include <mutex>

#include "platform/d3d9/D3d9Internal.h"

#include "platform/win32/SdlWindow.h"

namespace d3d9 {

namespace {

int PinModule(dl_phdr_info* info, size_t, void*) {
  if (info->dlpi_name && info->dlpi_name[0]) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  return 0;
}

// The OpenGL driver is loaded with the first context and must stay for
// the rest of the process: unloading it at exit hides the owner of its
// own allocations from leak checkers, and a new context would load it
// again at some cost.
void PinLoadedModules() {
  static std::once_flag once;
  std::call_once(once, [] { dl_iterate_phdr(PinModule, nullptr); });
}

}  // namespace

SDL_Window* SdlWindowOf(HWND window) { return window ? GetSdlWindow(window) : nullptr; }

FormatInfo GetFormatInfo(D3DFORMAT f) {
  switch (f) {
    // Direct3D's 32-bit formats lie B, G, R, A in memory. The unsized
    // format given BGRA bytes makes the driver hold them in that order, so
    // uploads and read-backs are plain copies (GL_RGBA8 is held R, G, B, A
    // and every transfer swaps bytes).
    case D3DFMT_A8R8G8B8:
      return {GL_RGBA, GL_BGRA, GL_UNSIGNED_BYTE, 4, false, false, false};
    // Kept without alpha, so that blending (DESTALPHA), copies and reads
    // all see 1 there, whatever was written into the unused byte.
    case D3DFMT_X8R8G8B8:
      return {GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE, 4, false, false, true};
    // 16-bit words with red (or alpha) in the high bits, as OpenGL packs
    // them in the reversed orders.
    case D3DFMT_R5G6B5:
      return {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2, false, false, true};
    case D3DFMT_A4R4G4B4:
      return {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2, false, false, false};
    case D3DFMT_A1R5G5B5:
      return {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2, false, false, false};
    case D3DFMT_X1R5G5B5:
      return {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2, false, false, true};
    case D3DFMT_A8:
      return {GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, false, false, false};
    case D3DFMT_L8:
      return {GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, false, false, true};
    case D3DFMT_D16:
      return {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, 2, true, false, false};
    case D3DFMT_D24X8:
      return {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, 4, true, false, false};
    case D3DFMT_D24S8:
      return {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 4, true, true, false};
    case D3DFMT_D32:
      return {GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, 4, true, false, false};
    default:
      return {0, 0, 0, 0, false, false, false};
  }
}

GlContext::~GlContext() {
  if (m_context) {
    SDL_GL_MakeCurrent(m_window, nullptr);
    SDL_GL_DeleteContext(m_context);
  }
  if (m_window) SDL_DestroyWindow(m_window);
}

bool GlContext::Create() {
  // SDL's video stays up for the rest of the process (platform/win32 owns
  // it): shutting it down would unload the OpenGL driver.
  if (!EnsureSdlVideo()) return false;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  m_window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!m_window) return false;
  m_context = SDL_GL_CreateContext(m_window);
  if (!m_context) return false;
  // Our back buffers are framebuffer objects; swapping the hidden window
  // must never wait for a display.
  SDL_GL_SetSwapInterval(0);
  PinLoadedModules();
  return true;
}

SDL_Window* GlContext::Drawable() const {
  SDL_Window* window = m_drawableId ? SDL_GetWindowFromID(m_drawableId) : nullptr;
  return window ? window : m_window;
}

bool GlContext::MakeCurrent() {
  SDL_Window* drawable = Drawable();
  if (SDL_GL_GetCurrentContext() == m_context && SDL_GL_GetCurrentWindow() == drawable) return true;
  return SDL_GL_MakeCurrent(drawable, m_context) == 0;
}

bool GlContext::BindToWindow(SDL_Window* window) {
  m_drawableId = window ? SDL_GetWindowID(window) : 0;
  return MakeCurrent();
}

void GlContext::Release() {
  if (SDL_GL_GetCurrentContext() == m_context) SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr);
}

}  // namespace d3d9
