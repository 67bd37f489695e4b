// The device behind IDirect3DDevice9 (internal to the stand-in).
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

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
  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                        IDirect3DTexture9** texture, HANDLE* shared) override;
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                             HANDLE* shared) override;
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9** buffer,
                            HANDLE* shared) override;
  HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** decl) override;
  HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* decl) override;
  HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** decl) override;
  HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override;
  HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) override;
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
  HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override;
  HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
  HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex, UINT numVertices,
                               UINT startIndex, UINT primitiveCount) override;
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) override;
  HRESULT StretchRect(IDirect3DSurface9* src, const RECT* srcRect, IDirect3DSurface9* dst, const RECT* dstRect,
                      D3DTEXTUREFILTERTYPE filter) override;
  HRESULT UpdateSurface(IDirect3DSurface9* src, const RECT* srcRect, IDirect3DSurface9* dst,
                        const POINT* dstPoint) override;
  HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE type, IDirect3DStateBlock9** block) override;

  // --- shader programs, for the effects of platform/d3dx9 ---
  // Compiles and links GLSL 3.30 vertex and fragment code written against
  // Direct3D's clip space (the device adds the y flip, 0..1 depth, pixel
  // centres, clip planes and alpha test). `preamble` is put before both
  // (uniform declarations). 0 on failure, with the compiler's text in
  // *errors.
  GLuint CompileProgram(const std::string& preamble, const std::string& vertex, const std::string& fragment,
                        std::string* errors);
  void DeleteProgram(GLuint program);
  // The program the next draws use (0: none, drawing fails).
  void SetProgram(GLuint program);
  GLuint Program() const { return m_program; }

  // --- used by the other objects of the stand-in ---
  std::recursive_mutex& Mutex() { return m_mutex; }
  GlContext& Gl() { return m_gl; }
  bool Multithreaded() const { return (m_flags & D3DCREATE_MULTITHREADED) != 0; }
  int& LockDepth() { return m_lockDepth; }
  // Makes the GL context current on the calling thread, which holds the
  // device mutex once (the outermost DeviceLock). A multithreaded device's
  // context stays current on the thread that last used it; when another
  // thread holds it, this asks for it and waits, with the device mutex
  // left, until that thread lets go at the end of one of its device calls.
  void AcquireContext();
  // On the thread that holds the context: gives it up (GL flushes it) and
  // wakes a thread waiting for it. No-op on any other thread.
  void ReleaseContext();
  // Another thread waits for the context.
  bool ContextWanted();
  // Default-pool resources and additional swap chains; Reset refuses to
  // run while any is alive.
  void AddDefaultResource() { ++m_defaultResources; }
  void RemoveDefaultResource() { --m_defaultResources; }
  void ForgetSwapChain(SwapChainImpl* chain);
  // A resource is dying: every binding of it (device and state blocks) is
  // cleared; render target 0 falls back to the back buffer.
  void Forget(const void* object);
  void AddStateBlock(class StateBlockImpl* block);
  void RemoveStateBlock(class StateBlockImpl* block);
  void SimulateLoss();
  // Test switch: the creation after `skip` more successful ones fails with
  // E_OUTOFMEMORY (skip < 0 disarms). Every creating call asks this first.
  void FailCreationAfter(int skip);
  // true when this creation is the one to fail; counts the creation.
  bool TakeCreationFailure();
  // Binds the scratch framebuffer with `color` (and `depth`) attached.
  void BindTargets(SurfaceImpl* color, SurfaceImpl* depth, GLenum target = GL_FRAMEBUFFER);
  // Writes alpha 1 over `area` of the draw framebuffer bound by the
  // caller, leaving its colours (after a copy into a back buffer that
  // keeps its alpha opaque).
  void MakeAlphaOpaque(const RECT& area);
  // Copies `src` into the draw framebuffer bound by the caller.
  GLuint ReadFramebuffer() const { return m_readFbo; }

 public:
  // The state a state block captures.
  struct Stream {
    VertexBufferImpl* buffer = nullptr;
    UINT offset = 0;
    UINT stride = 0;
  };
  struct State {
    DWORD renderStates[D3DRS_COUNT] = {};
    DWORD samplerStates[D3D_MAX_SAMPLERS][D3DSAMP_COUNT] = {};
    DWORD stageStates[8][D3DTSS_COUNT] = {};
    TextureImpl* textures[D3D_MAX_SAMPLERS] = {};
    std::map<DWORD, D3DMATRIX> transforms;
    float clipPlanes[6][4] = {};
    D3DVIEWPORT9 viewport = {};
    RECT scissor = {};
    Stream streams[16];
    IndexBufferImpl* indices = nullptr;
    VertexDeclarationImpl* declaration = nullptr;
  };
  State& CurrentState() { return m_state; }

 private:
  void SetDefaultStates();
  HRESULT BuildImplicit(D3DPRESENT_PARAMETERS* params);
  void DropImplicit();
  void ApplyFullscreen(const D3DPRESENT_PARAMETERS& params);

  std::recursive_mutex m_mutex;
  int m_lockDepth = 0;
  GlContext m_gl;
  // Which thread has the context current, and who waits for it. Taken
  // after m_mutex, never before.
  std::mutex m_contextMutex;
  std::condition_variable m_contextFree;
  std::thread::id m_contextOwner;
  int m_contextWaiters = 0;
  IDirect3D9* m_d3d;
  UINT m_adapter;
  HWND m_focus;
  DWORD m_flags;
  std::atomic<ULONG> m_refs{1};

  SwapChainImpl* m_swapChain = nullptr;           // swap chain 0, owned
  std::vector<SwapChainImpl*> m_additional;       // not owned
  SurfaceImpl* m_autoDepth = nullptr;             // owned
  // Bindings hold no references: an object that dies unbinds itself
  // (Forget), so bound objects never keep the device alive in a cycle.
  SurfaceImpl* m_renderTarget = nullptr;
  SurfaceImpl* m_depthStencil = nullptr;
  std::vector<class StateBlockImpl*> m_stateBlocks;
  int m_defaultResources = 0;
  enum class Loss { None, Lost, NotReset } m_loss = Loss::None;
  int m_creationsBeforeFailure = -1;
  bool m_inScene = false;

  friend class StateBlockImpl;
  static void ForgetIn(State& s, const void* object);
  HRESULT PrepareDraw(UINT vertexBase);
  void ApplyRenderStates();
  void ApplySamplers();
  static GLsizei VertexCount(D3DPRIMITIVETYPE type, UINT primitives);

  GLuint m_fbo = 0;
  GLuint m_readFbo = 0;
  GLuint m_vao = 0;
  GLuint m_upBuffer = 0;
  GLuint m_samplers[D3D_MAX_SAMPLERS] = {};
  GLuint m_program = 0;
  State m_state;
};

}  // namespace d3d9
