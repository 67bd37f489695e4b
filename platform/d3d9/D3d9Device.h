// The device behind IDirect3DDevice9 (internal to the stand-in).
#pragma once

#include "platform/d3d9/D3d9Internal.h"

namespace d3d9 {

class Direct3D9Impl;

class DeviceImpl final : public IDirect3DDevice9 {
 public:
  DeviceImpl(IDirect3D9* d3d, UINT adapter, HWND focus, DWORD flags);
  ~DeviceImpl() override;
  HRESULT Init(D3DPRESENT_PARAMETERS* params);

  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT TestCooperativeLevel() override;
  HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
  HRESULT Present(const RECT* src, const RECT* dst, HWND overrideWindow, const void* dirtyRegion) override;
  HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
  HRESULT GetDirect3D(IDirect3D9** d3d) override;
  HRESULT GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) override;
  HRESULT CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* params, IDirect3DSwapChain9** swapChain) override;
  HRESULT GetSwapChain(UINT index, IDirect3DSwapChain9** swapChain) override;
  UINT GetNumberOfSwapChains() override;
  HRESULT GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) override;
  HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms, DWORD msQuality,
                             BOOL lockable, IDirect3DSurface9** surface, HANDLE* shared) override;
  HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms,
                                    DWORD msQuality, BOOL discard, IDirect3DSurface9** surface,
                                    HANDLE* shared) override;
  HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DSurface9** surface, HANDLE* shared) override;
  HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destSurface) override;
  HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override;
  HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override;
  HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override;
  HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) override;
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* m) override;
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* m) override;
  HRESULT SetViewport(const D3DVIEWPORT9* vp) override;
  HRESULT GetViewport(D3DVIEWPORT9* vp) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
  HRESULT SetClipPlane(DWORD index, const float* plane) override;
  HRESULT GetClipPlane(DWORD index, float* plane) override;
  HRESULT SetScissorRect(const RECT* rect) override;
  HRESULT GetScissorRect(RECT* rect) override;

  // --- used by the other objects of the stand-in ---
  std::recursive_mutex& Mutex() { return m_mutex; }
  GlContext& Gl() { return m_gl; }
  bool Multithreaded() const { return (m_flags & D3DCREATE_MULTITHREADED) != 0; }
  int& LockDepth() { return m_lockDepth; }
  // Default-pool resources and additional swap chains; Reset refuses to
  // run while any is alive.
  void AddDefaultResource() { ++m_defaultResources; }
  void RemoveDefaultResource() { --m_defaultResources; }
  void ForgetSwapChain(SwapChainImpl* chain);
  void SimulateLoss();
  // Binds the scratch framebuffer with `color` (and `depth`) attached.
  void BindTargets(SurfaceImpl* color, SurfaceImpl* depth, GLenum target = GL_FRAMEBUFFER);
  // Copies `src` into the draw framebuffer bound by the caller.
  GLuint ReadFramebuffer() const { return m_readFbo; }

 private:
  void SetDefaultStates();
  HRESULT BuildImplicit(D3DPRESENT_PARAMETERS* params);
  void DropImplicit();
  void ApplyFullscreen(const D3DPRESENT_PARAMETERS& params);

  std::recursive_mutex m_mutex;
  int m_lockDepth = 0;
  GlContext m_gl;
  IDirect3D9* m_d3d;
  UINT m_adapter;
  HWND m_focus;
  DWORD m_flags;
  std::atomic<ULONG> m_refs{1};

  SwapChainImpl* m_swapChain = nullptr;           // swap chain 0, owned
  std::vector<SwapChainImpl*> m_additional;       // not owned
  SurfaceImpl* m_autoDepth = nullptr;             // owned
  SurfaceImpl* m_renderTarget = nullptr;          // a reference held unless implicit
  SurfaceImpl* m_depthStencil = nullptr;          // a reference held unless implicit
  int m_defaultResources = 0;
  enum class Loss { None, Lost, NotReset } m_loss = Loss::None;
  bool m_inScene = false;

  GLuint m_fbo = 0;
  GLuint m_readFbo = 0;
  DWORD m_renderStates[D3DRS_COUNT] = {};
  std::map<DWORD, D3DMATRIX> m_transforms;
  float m_clipPlanes[6][4] = {};
  D3DVIEWPORT9 m_viewport = {};
  RECT m_scissor = {};
};

}  // namespace d3d9
