// Inside the Direct3D stand-in: the OpenGL objects behind the interfaces.
// Only the .cpp files of platform/d3d9 and platform/d3dx9 include this.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <SDL2/SDL.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <vector>

#include "platform/d3d9/Direct3D9.h"

namespace d3d9 {

// The SDL window behind a window handle, or null when the handle has none
// (headless use: back buffers then stay plain framebuffers).
SDL_Window* SdlWindowOf(HWND window);

// How a Direct3D format is kept in OpenGL and in memory.
struct FormatInfo {
  GLenum internalFormat;  // 0: not a format we can hold
  GLenum format;
  GLenum type;
  UINT bytesPerPixel;
  bool depth;
  bool stencil;
  bool opaque;  // X8R8G8B8, R5G6B5: alpha reads as 1
};
FormatInfo GetFormatInfo(D3DFORMAT f);

// An OpenGL 3.3 core context, made on a hidden window of its own; back
// buffers are framebuffer objects and reach real windows only when
// presented.
//
// The context stays bound to the last window it presented to: binding it to
// another drawable makes a software driver rebuild that window's image
// (shared memory under X) and costs more than a plain frame. Threads still
// take the context in turn, each binding it to that same window.
class GlContext {
 public:
  GlContext() = default;
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;
  ~GlContext();
  bool Create();
  // Makes the context current on the calling thread, bound to its drawable
  // (no-op when it is).
  bool MakeCurrent();
  // Makes the context current on the calling thread bound to `window`, which
  // becomes its drawable until another window is presented to or `window`
  // is destroyed (then the hidden window serves again).
  bool BindToWindow(SDL_Window* window);
  void Release();
  SDL_Window* Window() const { return m_window; }
  SDL_GLContext Context() const { return m_context; }

 private:
  // The window the context is bound to: the presented one while it exists,
  // else the hidden one.
  SDL_Window* Drawable() const;

  SDL_Window* m_window = nullptr;
  SDL_GLContext m_context = nullptr;
  // By id, not pointer: a destroyed window's id finds nothing.
  Uint32 m_drawableId = 0;
};

class DeviceImpl;
class TextureImpl;

class SurfaceImpl final : public IDirect3DSurface9 {
 public:
  // An image owned by `owner` (a swap chain or the device) instead of by
  // its references: `implicit` surfaces live as long as their owner and
  // only count outside references.
  SurfaceImpl(DeviceImpl* device, const D3DSURFACE_DESC& desc, bool implicit);
  // Level `level` of `parent`; references go to the texture.
  SurfaceImpl(DeviceImpl* device, const D3DSURFACE_DESC& desc, TextureImpl* parent, UINT level);
  ~SurfaceImpl() override;
  // Allocates the OpenGL storage or the memory copy. False when the format
  // cannot be held.
  bool Allocate();

  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetDevice(IDirect3DDevice9** device) override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
  HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect() override;

  const D3DSURFACE_DESC& Desc() const { return m_desc; }
  GLuint Texture() const;
  UINT Level() const { return m_level; }
  TextureImpl* Parent() const { return m_parent; }
  GLuint Renderbuffer() const { return m_renderbuffer; }
  // The memory copy of a system-memory surface or of a level of a
  // system-memory or managed texture; empty for video-memory surfaces.
  std::vector<BYTE>& Memory();
  UINT Pitch() const;
  ULONG OutsideRefs() const { return m_refs; }
  bool Implicit() const { return m_implicit; }
  // Whether anything has put stencil values into this depth surface (a
  // stencil clear, or a draw with the stencil test on). Until then its
  // stencil is never read, so a depth clear may clear the stencil with it.
  bool StencilHeld() const { return m_stencilHeld; }
  void HoldStencil() { m_stencilHeld = true; }
  // An X8R8G8B8 back buffer is held with a real alpha channel, always 1
  // (the device masks alpha off in draws and puts 1 back after copies),
  // laid out as the window's pixels so that a present is a plain copy.
  bool KeepsAlphaOpaque() const { return m_keepsAlphaOpaque; }

 private:
  DeviceImpl* m_device;
  D3DSURFACE_DESC m_desc;
  bool m_implicit;
  std::atomic<ULONG> m_refs;
  GLuint m_texture = 0;
  GLuint m_renderbuffer = 0;
  std::vector<BYTE> m_memory;  // system-memory surfaces
  // A lockable video-memory surface (an off-screen plain surface of the
  // default pool) holds its pixels here only while it is locked.
  std::vector<BYTE> m_lockCopy;
  bool m_locked = false;
  DWORD m_lockFlags = 0;
  TextureImpl* m_parent = nullptr;
  UINT m_level = 0;
  bool m_stencilHeld = false;
  bool m_keepsAlphaOpaque = false;
};

class TextureImpl final : public IDirect3DTexture9 {
 public:
  TextureImpl(DeviceImpl* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool);
  ~TextureImpl() override;
  HRESULT Allocate();

  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetDevice(IDirect3DDevice9** device) override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
  DWORD GetLevelCount() override { return m_autoGen ? 1 : static_cast<DWORD>(m_levels.size()); }
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect(UINT level) override;

  GLuint GlTexture() const { return m_texture; }
  D3DPOOL Pool() const { return m_pool; }
  D3DFORMAT Format() const { return m_format; }
  UINT LevelCount() const { return static_cast<UINT>(m_levels.size()); }
  // Rebuilds the mip chain of an auto-generating texture after level 0
  // changed (an upload or drawing into it).
  void TouchLevel0();
  std::vector<BYTE>& Memory(UINT level) { return m_memory[level]; }
  UINT Pitch(UINT level) const;

 private:
  DeviceImpl* m_device;
  std::atomic<ULONG> m_refs{1};
  DWORD m_usage;
  D3DFORMAT m_format;
  D3DPOOL m_pool;
  bool m_autoGen;
  GLuint m_texture = 0;
  std::vector<SurfaceImpl*> m_levels;
  std::vector<std::vector<BYTE>> m_memory;  // managed and system-memory textures
  std::vector<bool> m_locked;
  std::vector<RECT> m_dirty;  // per level: the locked rectangle, sent to the card at UnlockRect
};

// Vertex and index buffers: a memory copy that is locked, and an OpenGL
// buffer that receives the locked range at Unlock.
class BufferImpl {
 public:
  BufferImpl(DeviceImpl* device, UINT size, DWORD usage, D3DPOOL pool);
  virtual ~BufferImpl();
  HRESULT AllocateBuffer();
  HRESULT LockBuffer(UINT offset, UINT size, void** data);
  HRESULT UnlockBuffer();
  GLuint GlBuffer() const { return m_buffer; }
  UINT Size() const { return static_cast<UINT>(m_memory.size()); }

 protected:
  DeviceImpl* m_device;
  DWORD m_usage;
  D3DPOOL m_pool;
  std::atomic<ULONG> m_refs{1};
  std::vector<BYTE> m_memory;
  GLuint m_buffer = 0;
  bool m_locked = false;
  UINT m_lockOffset = 0;
  UINT m_lockSize = 0;
};

class VertexBufferImpl final : public IDirect3DVertexBuffer9, public BufferImpl {
 public:
  using BufferImpl::BufferImpl;
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override;
  HRESULT GetDevice(IDirect3DDevice9** device) override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
  HRESULT Lock(UINT offset, UINT size, void** data, DWORD) override { return LockBuffer(offset, size, data); }
  HRESULT Unlock() override { return UnlockBuffer(); }
  HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;
};

class IndexBufferImpl final : public IDirect3DIndexBuffer9, public BufferImpl {
 public:
  IndexBufferImpl(DeviceImpl* device, UINT size, DWORD usage, D3DPOOL pool, D3DFORMAT format)
      : BufferImpl(device, size, usage, pool), m_format(format) {}
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override;
  HRESULT GetDevice(IDirect3DDevice9** device) override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
  HRESULT Lock(UINT offset, UINT size, void** data, DWORD) override { return LockBuffer(offset, size, data); }
  HRESULT Unlock() override { return UnlockBuffer(); }
  HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;
  D3DFORMAT Format() const { return m_format; }

 private:
  D3DFORMAT m_format;
};

class VertexDeclarationImpl final : public IDirect3DVertexDeclaration9 {
 public:
  VertexDeclarationImpl(DeviceImpl* device, std::vector<D3DVERTEXELEMENT9> elements);
  ~VertexDeclarationImpl() override;
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override;
  HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) override;
  // Without the end marker.
  const std::vector<D3DVERTEXELEMENT9>& Elements() const { return m_elements; }

 private:
  DeviceImpl* m_device;
  std::atomic<ULONG> m_refs{1};
  std::vector<D3DVERTEXELEMENT9> m_elements;
};

// The vertex attribute a declaration usage feeds, or -1. Shaders name their
// inputs after the usage: POSITION, NORMAL, COLOR0, COLOR1, TEXCOORD0..7,
// BLENDWEIGHT, BLENDINDICES, TANGENT, BINORMAL.
int AttributeLocation(BYTE usage, BYTE usageIndex);
struct AttributeName {
  const char* name;
  int location;
};
extern const AttributeName kAttributeNames[16];

class SwapChainImpl final : public IDirect3DSwapChain9 {
 public:
  SwapChainImpl(DeviceImpl* device, const D3DPRESENT_PARAMETERS& params, bool additional);
  ~SwapChainImpl() override;
  // Makes the back buffer for the present parameters (sizes resolved from
  // the window when 0).
  HRESULT Build();

  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT Present(const RECT* src, const RECT* dst, HWND overrideWindow, const void* dirtyRegion,
                  DWORD flags) override;
  HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) override;
  HRESULT GetPresentParameters(D3DPRESENT_PARAMETERS* params) override;

  SurfaceImpl* BackBuffer() const { return m_backBuffer; }
  const D3DPRESENT_PARAMETERS& Params() const { return m_params; }
  // Shows the back buffer; the caller holds the device lock. *wait gets how
  // long the caller should sleep, after leaving the lock, so that presents
  // keep to the display's refresh: zero with IMMEDIATE, and where the swap
  // itself waited for the retrace.
  HRESULT PresentLocked(std::chrono::nanoseconds* wait);
  unsigned PresentCount() const { return m_presents; }

 private:
  // Puts the back buffer into the window's own pixels (the display's
  // shared image) without drawing through OpenGL: a read-back and one
  // image put instead of a textured pass over the window. False, with
  // nothing shown, when the sizes differ or the window's pixels are not
  // the display's own (Wayland).
  bool CopyToWindowPixels(SDL_Window* win);
  // Makes the back buffer (colour only) the read framebuffer.
  void BindBackBufferForReading();

  DeviceImpl* m_device;
  D3DPRESENT_PARAMETERS m_params;
  bool m_additional;
  std::atomic<ULONG> m_refs{1};
  SurfaceImpl* m_backBuffer = nullptr;
  unsigned m_presents = 0;
  std::chrono::steady_clock::time_point m_lastPresent{};
  std::vector<BYTE> m_readBack;  // kept between presents for windows of other pixel formats
};

// Ends a present on the calling thread: a multithreaded device gives up its
// context (the frame is flushed already), then the pacing wait runs with
// the device free for other threads.
void FinishPresent(DeviceImpl* device, std::chrono::nanoseconds wait);

// Holds the device lock and the GL context on the calling thread for the
// length of one device call.
class DeviceLock {
 public:
  explicit DeviceLock(DeviceImpl* device);
  ~DeviceLock();
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;

 private:
  DeviceImpl* m_device;
};

// How many presents a swap chain has done (tests of multi-head output).
unsigned PresentCountOf(IDirect3DSwapChain9* swapChain);

}  // namespace d3d9
