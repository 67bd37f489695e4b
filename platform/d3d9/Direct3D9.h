// Our Direct3D 9 stand-in: the interfaces the program calls, drawn with
// OpenGL 3.3 core. Direct3D's rules are kept: top-left origin, Direct3D 9
// pixel centres, 0..1 depth, A8R8G8B8 stored B, G, R, A in memory, the
// memory pools, Clear limited to the viewport, lost and reset.
//
// Objects are reference counted the COM way: a creating call hands out one
// reference through its out pointer (null on failure); Release drops it and
// returns the count left. Every object keeps its device alive.
#pragma once

#include "platform/d3d9/D3d9Types.h"

class IUnknown {
 public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  virtual ~IUnknown() = default;
};

class IDirect3DDevice9;

class IDirect3DResource9 : public IUnknown {
 public:
  // Adds a reference to the device.
  virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
  virtual D3DRESOURCETYPE GetType() = 0;
};

// A 2D image: a back buffer, a render target, a depth-stencil buffer, a
// plain system-memory surface or one level of a texture.
class IDirect3DSurface9 : public IDirect3DResource9 {
 public:
  virtual HRESULT GetDesc(D3DSURFACE_DESC* desc) = 0;
  // Only system-memory surfaces and levels of lockable textures can be
  // locked; rect null means the whole surface. Rows are top to bottom.
  virtual HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
  virtual HRESULT UnlockRect() = 0;
};

class IDirect3DBaseTexture9 : public IDirect3DResource9 {
 public:
  virtual DWORD GetLevelCount() = 0;
};

// A 2D texture. Pools: MANAGED keeps a memory copy and an OpenGL texture
// (lockable, survives Reset); SYSTEMMEM only the memory copy; DEFAULT only
// the OpenGL texture (render targets; lockable only with D3DUSAGE_DYNAMIC).
class IDirect3DTexture9 : public IDirect3DBaseTexture9 {
 public:
  virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) = 0;
  // The level's surface; it keeps the texture alive while held.
  virtual HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) = 0;
  // rect null locks the whole level. The texels reach OpenGL at Unlock.
  virtual HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
  virtual HRESULT UnlockRect(UINT level) = 0;
};

class IDirect3DVertexBuffer9 : public IDirect3DResource9 {
 public:
  // size 0 locks from offset to the end. The bytes reach OpenGL at Unlock.
  virtual HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) = 0;
  virtual HRESULT Unlock() = 0;
  virtual HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) = 0;
};

class IDirect3DIndexBuffer9 : public IDirect3DResource9 {
 public:
  virtual HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) = 0;
  virtual HRESULT Unlock() = 0;
  virtual HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) = 0;
};

class IDirect3DVertexDeclaration9 : public IUnknown {
 public:
  // elements may be null to ask only for the count (end marker included).
  virtual HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) = 0;
};

class IDirect3DStateBlock9 : public IUnknown {
 public:
  virtual HRESULT Capture() = 0;
  virtual HRESULT Apply() = 0;
};

enum D3DSTATEBLOCKTYPE : DWORD { D3DSBT_ALL = 1, D3DSBT_PIXELSTATE = 2, D3DSBT_VERTEXSTATE = 3 };

class IDirect3DSwapChain9 : public IUnknown {
 public:
  // rects, override window and dirty region must be null.
  virtual HRESULT Present(const RECT* src, const RECT* dst, HWND overrideWindow, const void* dirtyRegion,
                          DWORD flags) = 0;
  virtual HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) = 0;
  virtual HRESULT GetPresentParameters(D3DPRESENT_PARAMETERS* params) = 0;
};

class IDirect3D9;

class IDirect3DDevice9 : public IUnknown {
 public:
  // D3DERR_DEVICELOST, then D3DERR_DEVICENOTRESET after a (simulated) loss
  // until Reset succeeds; D3D_OK otherwise.
  virtual HRESULT TestCooperativeLevel() = 0;
  // Fails with D3DERR_INVALIDCALL while default-pool resources, additional
  // swap chains or references to the back buffers are still alive, as
  // Direct3D 9 does. Resets render states, viewport and render targets.
  virtual HRESULT Reset(D3DPRESENT_PARAMETERS* params) = 0;
  virtual HRESULT Present(const RECT* src, const RECT* dst, HWND overrideWindow, const void* dirtyRegion) = 0;
  virtual HRESULT GetDeviceCaps(D3DCAPS9* caps) = 0;
  virtual HRESULT GetDirect3D(IDirect3D9** d3d) = 0;
  virtual HRESULT GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) = 0;

  virtual HRESULT CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* params, IDirect3DSwapChain9** swapChain) = 0;
  // Swap chain 0 is the device's own.
  virtual HRESULT GetSwapChain(UINT index, IDirect3DSwapChain9** swapChain) = 0;
  virtual UINT GetNumberOfSwapChains() = 0;
  virtual HRESULT GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type,
                                IDirect3DSurface9** surface) = 0;

  virtual HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms,
                                     DWORD msQuality, BOOL lockable, IDirect3DSurface9** surface,
                                     HANDLE* shared) = 0;
  virtual HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms,
                                            DWORD msQuality, BOOL discard, IDirect3DSurface9** surface,
                                            HANDLE* shared) = 0;
  // pool must be D3DPOOL_SYSTEMMEM or D3DPOOL_SCRATCH.
  virtual HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                              IDirect3DSurface9** surface, HANDLE* shared) = 0;
  // Copies a render target into a system-memory surface of the same size
  // and format.
  virtual HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destSurface) = 0;
  // Setting render target 0 also resets the viewport to the whole target.
  virtual HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) = 0;
  virtual HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) = 0;
  virtual HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) = 0;
  virtual HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) = 0;

  virtual HRESULT BeginScene() = 0;
  virtual HRESULT EndScene() = 0;
  // Clears the viewport (and the scissor rectangle when its test is on) of
  // the current targets, or the given rectangles inside it; colour write
  // masks do not apply.
  virtual HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                        DWORD stencil) = 0;
  virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* m) = 0;
  virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* m) = 0;
  virtual HRESULT SetViewport(const D3DVIEWPORT9* vp) = 0;
  virtual HRESULT GetViewport(D3DVIEWPORT9* vp) = 0;
  virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
  virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) = 0;
  // Planes are in clip space, as for programmable vertex processing.
  virtual HRESULT SetClipPlane(DWORD index, const float* plane) = 0;
  virtual HRESULT GetClipPlane(DWORD index, float* plane) = 0;
  virtual HRESULT SetScissorRect(const RECT* rect) = 0;
  virtual HRESULT GetScissorRect(RECT* rect) = 0;

  // levels 0 makes the whole mip chain. D3DUSAGE_RENDERTARGET needs
  // D3DPOOL_DEFAULT.
  virtual HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                IDirect3DTexture9** texture, HANDLE* shared) = 0;
  virtual HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                     IDirect3DVertexBuffer9** buffer, HANDLE* shared) = 0;
  // format D3DFMT_INDEX16 or D3DFMT_INDEX32.
  virtual HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                    IDirect3DIndexBuffer9** buffer, HANDLE* shared) = 0;
  // The list ends with D3DDECL_END(); at most MAXD3DDECLLENGTH elements.
  virtual HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** decl) = 0;
  virtual HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* decl) = 0;
  virtual HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** decl) = 0;
  virtual HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) = 0;
  virtual HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) = 0;
  virtual HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) = 0;
  virtual HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) = 0;
  virtual HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) = 0;
  virtual HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) = 0;
  virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) = 0;
  virtual HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) = 0;
  // Drawing needs a shader program, set by an effect pass (platform/d3dx9).
  virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) = 0;
  virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex, UINT numVertices,
                                       UINT startIndex, UINT primitiveCount) = 0;
  // Draws from caller memory; afterwards stream 0 is unset, as in Direct3D.
  virtual HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) = 0;
  virtual HRESULT StretchRect(IDirect3DSurface9* src, const RECT* srcRect, IDirect3DSurface9* dst,
                              const RECT* dstRect, D3DTEXTUREFILTERTYPE filter) = 0;
  // Copies a system-memory surface into a default-pool one of the same
  // size and format (rects and point null: everything).
  virtual HRESULT UpdateSurface(IDirect3DSurface9* src, const RECT* srcRect, IDirect3DSurface9* dst,
                                const POINT* dstPoint) = 0;
  // State blocks hold render, sampler and texture-stage states, textures,
  // the viewport, scissor, clip planes, transforms, streams, indices and
  // the declaration.
  virtual HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE type, IDirect3DStateBlock9** block) = 0;
};

class IDirect3D9 : public IUnknown {
 public:
  virtual UINT GetAdapterCount() = 0;
  virtual HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) = 0;
  virtual HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) = 0;
  // The monitor of an adapter: the same handle platform/win32 gives for
  // that display.
  virtual HMONITOR GetAdapterMonitor(UINT adapter) = 0;
  virtual HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                               D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) = 0;
};

// Null when sdkVersion is not D3D_SDK_VERSION or no OpenGL 3.3 context can
// be made.
IDirect3D9* Direct3DCreate9(UINT sdkVersion);

// Test switch: the device behaves as if lost (another program took the
// screen). TestCooperativeLevel reports D3DERR_DEVICELOST once, then
// D3DERR_DEVICENOTRESET until Reset succeeds; Present reports the loss.
void D3d9SimulateDeviceLoss(IDirect3DDevice9* device);

// The GL context behind a multithreaded device stays current on the thread
// that used the device last; another thread that calls the device waits
// until that thread finishes a device call, presents, or ends. A thread
// that goes on using the device while another may block waiting for it
// (the print worker beside the main loop) brackets its use with these:
// BeginDeviceUse takes the context onto the calling thread now,
// EndDeviceUse gives it up so that the next thread need not wait. Both
// return D3DERR_INVALIDCALL for a null device, else D3D_OK.
HRESULT D3d9BeginDeviceUse(IDirect3DDevice9* device);
HRESULT D3d9EndDeviceUse(IDirect3DDevice9* device);

// Test switch: after `skip` more successful creations (textures, surfaces,
// vertex and index buffers, vertex declarations), the next one fails with
// E_OUTOFMEMORY and the switch disarms itself; skip < 0 disarms it now. A
// test that fails every creation in turn finds each unchecked result.
void D3d9FailCreationAfter(IDirect3DDevice9* device, int skip);
