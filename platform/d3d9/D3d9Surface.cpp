#include <cstdint>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "platform/d3d9/D3d9Device.h"
#include "platform/win32/SdlWindow.h"

namespace d3d9 {

SurfaceImpl::SurfaceImpl(DeviceImpl* device, const D3DSURFACE_DESC& desc, bool implicit)
    : m_device(device), m_desc(desc), m_implicit(implicit), m_refs(implicit ? 0 : 1) {
  if (!m_implicit) {
    m_device->AddRef();
    if (m_desc.Pool == D3DPOOL_DEFAULT) m_device->AddDefaultResource();
  }
}

SurfaceImpl::SurfaceImpl(DeviceImpl* device, const D3DSURFACE_DESC& desc, TextureImpl* parent, UINT level)
    : m_device(device), m_desc(desc), m_implicit(false), m_refs(0), m_parent(parent), m_level(level) {}

GLuint SurfaceImpl::Texture() const { return m_parent ? m_parent->GlTexture() : m_texture; }

SurfaceImpl::~SurfaceImpl() {
  {
    DeviceLock lock(m_device);
    m_device->Forget(this);
    if (m_texture) glDeleteTextures(1, &m_texture);
    if (m_renderbuffer) glDeleteRenderbuffers(1, &m_renderbuffer);
  }
  if (!m_implicit && !m_parent) {
    if (m_desc.Pool == D3DPOOL_DEFAULT) m_device->RemoveDefaultResource();
    m_device->Release();
  }
}

bool SurfaceImpl::Allocate() {
  const FormatInfo fi = GetFormatInfo(m_desc.Format);
  if (!fi.internalFormat || m_desc.Width == 0 || m_desc.Height == 0) return false;
  if (m_desc.Pool == D3DPOOL_SYSTEMMEM || m_desc.Pool == D3DPOOL_SCRATCH) {
    const std::uint64_t bytes = static_cast<std::uint64_t>(Pitch()) * m_desc.Height;
    if (bytes > (std::uint64_t{1} << 31)) return false;
    m_memory.assign(static_cast<std::size_t>(bytes), 0);
    return true;
  }
  DeviceLock lock(m_device);
  while (glGetError() != GL_NO_ERROR) {
  }
  if (fi.depth) {
    glGenRenderbuffers(1, &m_renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, m_renderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, fi.internalFormat, static_cast<GLsizei>(m_desc.Width),
                          static_cast<GLsizei>(m_desc.Height));
  } else {
    glGenTextures(1, &m_texture);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    // A back buffer is read back whole at every present. An A8R8G8B8 one
    // is held as BGRA already (as every such texture); an X8R8G8B8 one is
    // held so too, rather than without alpha, so that it reads as a plain
    // copy: it starts, and is kept, opaque.
    m_keepsAlphaOpaque =
        m_implicit && (m_desc.Usage & D3DUSAGE_RENDERTARGET) && m_desc.Format == D3DFMT_X8R8G8B8;
    std::vector<std::uint32_t> opaque;
    if (m_keepsAlphaOpaque)
      opaque.assign(static_cast<std::size_t>(m_desc.Width) * m_desc.Height, 0xFF000000u);
    glTexImage2D(GL_TEXTURE_2D, 0, m_keepsAlphaOpaque ? GL_RGBA : static_cast<GLint>(fi.internalFormat),
                 static_cast<GLsizei>(m_desc.Width), static_cast<GLsizei>(m_desc.Height), 0, fi.format, fi.type,
                 opaque.empty() ? nullptr : opaque.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    if (fi.opaque) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
  }
  return glGetError() == GL_NO_ERROR;
}

std::vector<BYTE>& SurfaceImpl::Memory() { return m_parent ? m_parent->Memory(m_level) : m_memory; }

UINT SurfaceImpl::Pitch() const {
  // Rows are whole 4-byte words, as Direct3D lays out its surfaces.
  const UINT row = m_desc.Width * GetFormatInfo(m_desc.Format).bytesPerPixel;
  return (row + 3u) & ~3u;
}

ULONG SurfaceImpl::AddRef() {
  if (m_parent) return m_parent->AddRef();
  if (m_implicit) m_device->AddRef();
  return ++m_refs;
}

ULONG SurfaceImpl::Release() {
  if (m_parent) return m_parent->Release();
  if (m_implicit) {
    // Owned by its swap chain or the device: only outside references count.
    const ULONG left = m_refs > 0 ? --m_refs : 0;
    m_device->Release();
    return left;
  }
  const ULONG left = --m_refs;
  if (left == 0) delete this;
  return left;
}

HRESULT SurfaceImpl::GetDevice(IDirect3DDevice9** device) {
  if (!device) return D3DERR_INVALIDCALL;
  m_device->AddRef();
  *device = m_device;
  return D3D_OK;
}

HRESULT SurfaceImpl::GetDesc(D3DSURFACE_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  *desc = m_desc;
  return D3D_OK;
}

HRESULT SurfaceImpl::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  if (m_parent) return m_parent->LockRect(m_level, locked, rect, flags);
  if (!locked || m_locked) return D3DERR_INVALIDCALL;
  // Off-screen plain surfaces of the default pool are lockable in Direct3D;
  // render targets and depth buffers are not.
  const bool video = m_memory.empty() && m_texture && m_desc.Pool == D3DPOOL_DEFAULT &&
                     !(m_desc.Usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) && !m_implicit;
  if (m_memory.empty() && !video) return D3DERR_INVALIDCALL;
  LONG left = 0, top = 0;
  if (rect) {
    if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
        static_cast<UINT>(rect->right) > m_desc.Width || static_cast<UINT>(rect->bottom) > m_desc.Height)
      return D3DERR_INVALIDCALL;
    left = rect->left;
    top = rect->top;
  }
  BYTE* base = nullptr;
  if (video) {
    const std::size_t bytes = static_cast<std::size_t>(Pitch()) * m_desc.Height;
    if (m_lockCopy.size() != bytes) {
      try {
        m_lockCopy.assign(bytes, 0);
      } catch (...) {
        return E_OUTOFMEMORY;
      }
    }
    DeviceLock lock(m_device);
    // The whole surface is read so that the unlock can send it back in one
    // piece, whatever part the caller changed.
    const FormatInfo fi = GetFormatInfo(m_desc.Format);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glGetTexImage(GL_TEXTURE_2D, 0, fi.format, fi.type, m_lockCopy.data());
    if (glGetError() != GL_NO_ERROR) return D3DERR_DRIVERINTERNALERROR;
    base = m_lockCopy.data();
  } else {
    base = m_memory.data();
  }
  const UINT bpp = GetFormatInfo(m_desc.Format).bytesPerPixel;
  locked->Pitch = static_cast<INT>(Pitch());
  locked->pBits = base + static_cast<std::size_t>(top) * Pitch() + static_cast<std::size_t>(left) * bpp;
  m_locked = true;
  m_lockFlags = flags;
  return D3D_OK;
}

HRESULT SurfaceImpl::UnlockRect() {
  if (m_parent) return m_parent->UnlockRect(m_level);
  if (!m_locked) return D3DERR_INVALIDCALL;
  m_locked = false;
  if (m_memory.empty() && !m_lockCopy.empty() && !(m_lockFlags & D3DLOCK_READONLY)) {
    DeviceLock lock(m_device);
    const FormatInfo fi = GetFormatInfo(m_desc.Format);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(m_desc.Width), static_cast<GLsizei>(m_desc.Height),
                    fi.format, fi.type, m_lockCopy.data());
    if (glGetError() != GL_NO_ERROR) return D3DERR_DRIVERINTERNALERROR;
  }
  return D3D_OK;
}

SwapChainImpl::SwapChainImpl(DeviceImpl* device, const D3DPRESENT_PARAMETERS& params, bool additional)
    : m_device(device), m_params(params), m_additional(additional) {
  if (m_additional) {
    m_device->AddRef();
    m_device->AddDefaultResource();
  }
}

SwapChainImpl::~SwapChainImpl() {
  delete m_backBuffer;
  if (m_additional) {
    m_device->ForgetSwapChain(this);
    m_device->RemoveDefaultResource();
    m_device->Release();
  }
}

HRESULT SwapChainImpl::Build() {
  if (m_params.BackBufferFormat == D3DFMT_UNKNOWN) m_params.BackBufferFormat = D3DFMT_X8R8G8B8;
  const FormatInfo fi = GetFormatInfo(m_params.BackBufferFormat);
  if (!fi.internalFormat || fi.depth) return D3DERR_INVALIDCALL;
  if (m_params.BackBufferWidth == 0 || m_params.BackBufferHeight == 0) {
    // Direct3D takes the size of the window's client area.
    int w = 1, h = 1;
    if (SDL_Window* win = SdlWindowOf(m_params.hDeviceWindow)) SDL_GetWindowSize(win, &w, &h);
    if (m_params.BackBufferWidth == 0) m_params.BackBufferWidth = static_cast<UINT>(w > 0 ? w : 1);
    if (m_params.BackBufferHeight == 0) m_params.BackBufferHeight = static_cast<UINT>(h > 0 ? h : 1);
  }
  if (m_params.BackBufferCount == 0) m_params.BackBufferCount = 1;
  const D3DSURFACE_DESC desc{m_params.BackBufferFormat, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET,
                             D3DPOOL_DEFAULT, D3DMULTISAMPLE_NONE, 0, m_params.BackBufferWidth,
                             m_params.BackBufferHeight};
  m_backBuffer = new (std::nothrow) SurfaceImpl(m_device, desc, true);
  if (!m_backBuffer) return E_OUTOFMEMORY;
  if (!m_backBuffer->Allocate()) return D3DERR_OUTOFVIDEOMEMORY;
  return D3D_OK;
}

ULONG SwapChainImpl::AddRef() {
  if (!m_additional) m_device->AddRef();
  return ++m_refs;
}

ULONG SwapChainImpl::Release() {
  if (!m_additional) {
    // The device's own chain lives as long as the device.
    const ULONG left = m_refs > 1 ? --m_refs : 1;
    m_device->Release();
    return left;
  }
  const ULONG left = --m_refs;
  if (left == 0) delete this;
  return left;
}

HRESULT SwapChainImpl::Present(const RECT* src, const RECT* dst, HWND overrideWindow, const void* dirtyRegion,
                               DWORD) {
  if (src || dst || overrideWindow || dirtyRegion) return D3DERR_INVALIDCALL;
  std::chrono::nanoseconds wait{0};
  HRESULT hr;
  {
    DeviceLock lock(m_device);
    if (FAILED(m_device->TestCooperativeLevel())) return D3DERR_DEVICELOST;
    hr = PresentLocked(&wait);
  }
  FinishPresent(m_device, wait);
  return hr;
}

namespace {

// One refresh of the display that shows `window` (the first display when
// there is none); 60 Hz when the display does not say.
std::chrono::nanoseconds RefreshPeriod(SDL_Window* window) {
  SDL_DisplayMode mode{};
  const int display = window ? SDL_GetWindowDisplayIndex(window) : 0;
  int hz = 0;
  if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0) hz = mode.refresh_rate;
  if (hz <= 0) hz = 60;
  return std::chrono::nanoseconds(1000000000LL / hz);
}

}  // namespace

void SwapChainImpl::BindBackBufferForReading() {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, m_device->ReadFramebuffer());
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_backBuffer->Texture(), 0);
  glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
}

bool SwapChainImpl::CopyToWindowPixels(SDL_Window* win) {
  if (!WindowPixelsAreNative()) return false;
  SDL_Surface* pixels = SDL_GetWindowSurface(win);
  if (!pixels || static_cast<UINT>(pixels->w) != m_params.BackBufferWidth ||
      static_cast<UINT>(pixels->h) != m_params.BackBufferHeight)
    return false;
  const int w = pixels->w, h = pixels->h;
  BindBackBufferForReading();
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  // Our back buffers keep row 0 at the top, as the window's pixels do, so
  // the rows come out in the window's order.
  const Uint32 format = pixels->format->format;
  const bool direct = (format == SDL_PIXELFORMAT_XRGB8888 || format == SDL_PIXELFORMAT_ARGB8888) && pixels->pitch % 4 == 0;
  if (SDL_MUSTLOCK(pixels) && SDL_LockSurface(pixels) != 0) return false;
  if (direct) {
    glPixelStorei(GL_PACK_ROW_LENGTH, pixels->pitch / 4);
    glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, pixels->pixels);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  } else {
    m_readBack.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, m_readBack.data());
    SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_ARGB8888, m_readBack.data(), w * 4, format, pixels->pixels, pixels->pitch);
  }
  if (SDL_MUSTLOCK(pixels)) SDL_UnlockSurface(pixels);
  return SDL_UpdateWindowSurface(win) == 0;
}

HRESULT SwapChainImpl::PresentLocked(std::chrono::nanoseconds* wait) {
  ++m_presents;
  *wait = std::chrono::nanoseconds{0};
  // DEFAULT and ONE wait for the retrace; IMMEDIATE shows at once.
  const bool paced = m_params.PresentationInterval != D3DPRESENT_INTERVAL_IMMEDIATE;
  SDL_Window* win = SdlWindowOf(m_params.hDeviceWindow);
  if (!win) {
    glFlush();
  } else if (!CopyToWindowPixels(win)) {
    // The back buffer does not match the window (a resize the program has
    // not answered yet) or the window keeps no pixels of its own: OpenGL
    // stretches it onto the window instead, which costs a textured pass
    // over the window and moves the context onto it.
    GlContext& gl = m_device->Gl();
    if (!gl.BindToWindow(win)) return D3DERR_DRIVERINTERNALERROR;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(win, &w, &h);
    BindBackBufferForReading();
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    // Back buffers keep row 0 at the top; the window's framebuffer has it at
    // the bottom. The back buffer is stretched over the client area.
    glBlitFramebuffer(0, 0, static_cast<GLint>(m_params.BackBufferWidth), static_cast<GLint>(m_params.BackBufferHeight),
                      0, h, w, 0, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    SDL_GL_SetSwapInterval(paced ? 1 : 0);
    SDL_GL_SwapWindow(win);
  }
  if (!paced) return D3D_OK;
  // Where the swap waited for the retrace this waits little or nothing;
  // where there is no retrace (no window, Xvfb, the offscreen driver) it
  // keeps the frames a refresh apart instead of drawing as fast as it can.
  const auto period = RefreshPeriod(win);
  const auto now = std::chrono::steady_clock::now();
  const auto due = m_lastPresent + period;
  if (m_lastPresent.time_since_epoch().count() == 0 || now >= due || due - now > period) {
    m_lastPresent = now;
  } else {
    *wait = due - now;
    m_lastPresent = due;
  }
  return D3D_OK;
}

void FinishPresent(DeviceImpl* device, std::chrono::nanoseconds wait) {
  if (device->Multithreaded()) {
    std::lock_guard<std::recursive_mutex> guard(device->Mutex());
    if (device->LockDepth() == 0) device->ReleaseContext();
  }
  if (wait.count() > 0) std::this_thread::sleep_for(wait);
}

HRESULT SwapChainImpl::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE, IDirect3DSurface9** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (index != 0 || !m_backBuffer) return D3DERR_INVALIDCALL;
  m_backBuffer->AddRef();
  *surface = m_backBuffer;
  return D3D_OK;
}

HRESULT SwapChainImpl::GetPresentParameters(D3DPRESENT_PARAMETERS* params) {
  if (!params) return D3DERR_INVALIDCALL;
  *params = m_params;
  return D3D_OK;
}

unsigned PresentCountOf(IDirect3DSwapChain9* swapChain) {
  return swapChain ? static_cast<SwapChainImpl*>(swapChain)->PresentCount() : 0;
}

}  // namespace d3d9
