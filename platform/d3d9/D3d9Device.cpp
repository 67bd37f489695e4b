/*
 * Implements the device's own methods over an OpenGL context: building and tearing down its GL
 * objects and implicit swap chain, loss and reset, swap chains, surfaces and render targets,
 * clearing, and the stored transform, viewport, render, clip and scissor state. Calls that touch
 * GL take a DeviceLock, which holds the recursive device mutex and makes the context current;
 * calls that only read or write fields take the mutex alone. The setters here only record values,
 * while Clear and GetRenderTargetData bind framebuffers and issue GL themselves. Loss moves from
 * Lost through NotReset (TestCooperativeLevel) to None (a successful Reset).
 */
#include "platform/d3d9/D3d9Device.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/win32/ControlMap.h"

namespace d3d9 {

// Holds a reference on the IDirect3D9 for the device's lifetime; the destructor releases it last.
DeviceImpl::DeviceImpl(IDirect3D9* d3d, UINT adapter, HWND focus, DWORD flags)
    : m_d3d(d3d), m_adapter(adapter), m_focus(focus), m_flags(flags) {
  m_d3d->AddRef();
}

DeviceImpl::~DeviceImpl() {
  {
    // The lock makes the context current so the GL deletions below act on this device's objects;
    // the bindings are cleared before DropImplicit deletes the surfaces they point to.
    DeviceLock lock(this);
    m_renderTarget = m_depthStencil = nullptr;
    DropImplicit();
    if (m_fbo) glDeleteFramebuffers(1, &m_fbo);
    if (m_readFbo) glDeleteFramebuffers(1, &m_readFbo);
    if (m_vao) glDeleteVertexArrays(1, &m_vao);
    if (m_upBuffer) glDeleteBuffers(1, &m_upBuffer);
    glDeleteSamplers(static_cast<GLsizei>(D3D_MAX_SAMPLERS), m_samplers);
  }
  // The context is current here now; it goes with the device.
  ReleaseContext();
  m_d3d->Release();
}

HRESULT DeviceImpl::Init(D3DPRESENT_PARAMETERS* params) {
  // The context must exist before the DeviceLock below makes it current; failing here leaves
  // nothing to undo.
  if (!m_gl.Create()) return D3DERR_NOTAVAILABLE;
  // Holding the device while it is built keeps the reference count of the
  // objects below from ending it early.
  DeviceLock lock(this);
  glGenFramebuffers(1, &m_fbo);
  glGenFramebuffers(1, &m_readFbo);
  glGenVertexArrays(1, &m_vao);
  glGenBuffers(1, &m_upBuffer);
  glGenSamplers(static_cast<GLsizei>(D3D_MAX_SAMPLERS), m_samplers);
  return BuildImplicit(params);
}

HRESULT DeviceImpl::BuildImplicit(D3DPRESENT_PARAMETERS* params) {
  // On any failure below, whatever was built stays in m_swapChain and m_autoDepth, where
  // DropImplicit or the destructor frees it.
  m_swapChain = new (std::nothrow) SwapChainImpl(this, *params, false);
  if (!m_swapChain) return E_OUTOFMEMORY;
  HRESULT hr = m_swapChain->Build();
  if (FAILED(hr)) return hr;
  const D3DPRESENT_PARAMETERS& p = m_swapChain->Params();
  if (p.EnableAutoDepthStencil) {
    const FormatInfo fi = GetFormatInfo(p.AutoDepthStencilFormat);
    // An automatic depth buffer needs a depth format; a colour format here fails the whole build.
    if (!fi.depth) return D3DERR_INVALIDCALL;
    const D3DSURFACE_DESC desc{p.AutoDepthStencilFormat, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT,
                               D3DMULTISAMPLE_NONE, 0, p.BackBufferWidth, p.BackBufferHeight};
    m_autoDepth = new (std::nothrow) SurfaceImpl(this, desc, true);
    if (!m_autoDepth) return E_OUTOFMEMORY;
    if (!m_autoDepth->Allocate()) return D3DERR_OUTOFVIDEOMEMORY;
  }
  *params = p;
  m_renderTarget = m_swapChain->BackBuffer();
  m_depthStencil = m_autoDepth;
  // SetDefaultStates reads m_renderTarget's size and m_autoDepth, so both are set first; this also
  // returns all state to defaults on every Reset.
  SetDefaultStates();
  ApplyFullscreen(p);
  return D3D_OK;
}

void DeviceImpl::DropImplicit() {
  delete m_autoDepth;
  m_autoDepth = nullptr;
  delete m_swapChain;
  m_swapChain = nullptr;
}

void DeviceImpl::ApplyFullscreen(const D3DPRESENT_PARAMETERS& params) {
  // Full screen here is the desktop-sized borderless kind: the display mode
  // is never changed.
  if (SDL_Window* win = SdlWindowOf(params.hDeviceWindow)) {
    // Only a change is applied, so a Reset with the same windowed flag leaves the window alone; a
    // handle with no SDL window is skipped.
    const bool want = !params.Windowed;
    const bool is = (SDL_GetWindowFlags(win) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (want != is) SDL_SetWindowFullscreen(win, want ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  }
}

void DeviceImpl::SetDefaultStates() {
  // Starting from a value-initialised State clears every texture, stream, index and declaration
  // binding before the defaults below.
  m_state = State{};
  for (auto& sampler : m_state.samplerStates) {
    sampler[D3DSAMP_ADDRESSU] = sampler[D3DSAMP_ADDRESSV] = sampler[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
    sampler[D3DSAMP_MAGFILTER] = sampler[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
    sampler[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
    sampler[D3DSAMP_MAXANISOTROPY] = 1;
  }
  for (DWORD stage = 0; stage < 8; ++stage) {
    m_state.stageStates[stage][D3DTSS_COLOROP] = stage == 0 ? 4 : 1;  // modulate / disable
    m_state.stageStates[stage][D3DTSS_ALPHAOP] = stage == 0 ? 2 : 1;  // select arg 1 / disable
    m_state.stageStates[stage][D3DTSS_TEXCOORDINDEX] = stage;
  }
  m_state.renderStates[D3DRS_ZENABLE] = m_autoDepth ? D3DZB_TRUE : D3DZB_FALSE;
  m_state.renderStates[D3DRS_FILLMODE] = D3DFILL_SOLID;
  m_state.renderStates[D3DRS_SHADEMODE] = 2;  // Gouraud
  m_state.renderStates[D3DRS_ZWRITEENABLE] = TRUE;
  m_state.renderStates[D3DRS_LASTPIXEL] = TRUE;
  m_state.renderStates[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  m_state.renderStates[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  m_state.renderStates[D3DRS_CULLMODE] = D3DCULL_CCW;
  m_state.renderStates[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  m_state.renderStates[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  m_state.renderStates[D3DRS_STENCILFAIL] = D3DSTENCILOP_KEEP;
  m_state.renderStates[D3DRS_STENCILZFAIL] = D3DSTENCILOP_KEEP;
  m_state.renderStates[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
  m_state.renderStates[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
  m_state.renderStates[D3DRS_STENCILMASK] = 0xFFFFFFFFu;
  m_state.renderStates[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFFu;
  m_state.renderStates[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
  m_state.renderStates[D3DRS_CLIPPING] = TRUE;
  m_state.renderStates[D3DRS_LIGHTING] = TRUE;
  m_state.renderStates[D3DRS_COLORWRITEENABLE] = 0xF;
  m_state.renderStates[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
  m_state.renderStates[D3DRS_BLENDFACTOR] = 0xFFFFFFFFu;
  m_state.renderStates[D3DRS_SRCBLENDALPHA] = D3DBLEND_ONE;
  m_state.renderStates[D3DRS_DESTBLENDALPHA] = D3DBLEND_ZERO;
  m_state.renderStates[D3DRS_BLENDOPALPHA] = D3DBLENDOP_ADD;
  // With the map empty, GetTransform reports identity for every transform.
  m_state.transforms.clear();
  std::memset(m_state.clipPlanes, 0, sizeof m_state.clipPlanes);
  const D3DSURFACE_DESC& d = m_renderTarget->Desc();
  m_state.viewport = {0, 0, d.Width, d.Height, 0.0f, 1.0f};
  m_state.scissor = {0, 0, static_cast<LONG>(d.Width), static_cast<LONG>(d.Height)};
}

ULONG DeviceImpl::AddRef() { return ++m_refs; }

// m_refs is atomic, so AddRef and Release take no mutex; the count starts at 1 for the creator,
// and the last Release deletes the device, whose destructor takes the lock itself.
ULONG DeviceImpl::Release() {
  const ULONG left = --m_refs;
  if (left == 0) delete this;
  return left;
}

void DeviceImpl::SimulateLoss() {
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  // Only the flag changes; TestCooperativeLevel and every call that checks m_loss report the loss
  // from then on.
  m_loss = Loss::Lost;
}

void DeviceImpl::FailCreationAfter(int skip) {
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  m_creationsBeforeFailure = skip;
}

bool DeviceImpl::TakeCreationFailure() {
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  if (m_creationsBeforeFailure < 0) return false;
  // Worked example: FailCreationAfter(2) lets two creations through (counter 2, then 1), fails the
  // third (counter 0, left at -1) and is disarmed afterwards.
  return m_creationsBeforeFailure-- == 0;
}

HRESULT DeviceImpl::TestCooperativeLevel() {
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  switch (m_loss) {
    case Loss::Lost:
      // The screen comes back at once: the next test says "reset now".
      m_loss = Loss::NotReset;
      return D3DERR_DEVICELOST;
    case Loss::NotReset:
      return D3DERR_DEVICENOTRESET;
    default:
      return D3D_OK;
  }
}

HRESULT DeviceImpl::Reset(D3DPRESENT_PARAMETERS* params) {
  if (!params) return D3DERR_INVALIDCALL;
  DeviceLock lock(this);
  // A loss not yet seen by TestCooperativeLevel cannot be reset.
  if (m_loss == Loss::Lost) return D3DERR_DEVICELOST;
  // Bindings hold no references; nothing in the default pool may be alive.
  m_renderTarget = m_swapChain->BackBuffer();
  m_depthStencil = m_autoDepth;
  // The implicit back buffer or depth surface still referenced by the application also blocks the
  // reset, such as a GetBackBuffer result not yet released.
  const bool held = m_swapChain->BackBuffer()->OutsideRefs() > 0 || (m_autoDepth && m_autoDepth->OutsideRefs() > 0);
  if (m_defaultResources > 0 || held) {
    // Direct3D leaves the device waiting for a successful reset.
    m_loss = Loss::NotReset;
    return D3DERR_INVALIDCALL;
  }
  // Everything implicit is rebuilt from the new parameters, default states included.
  DropImplicit();
  const HRESULT hr = BuildImplicit(params);
  if (FAILED(hr)) {
    m_loss = Loss::NotReset;
    // Keep a usable swap chain object so that later calls stay defined.
    if (!m_swapChain || !m_swapChain->BackBuffer()) {
      // A 1x1 X8R8G8B8 chain without depth is built; its own result is ignored and the caller gets
      // the first failure.
      DropImplicit();
      D3DPRESENT_PARAMETERS fallback = *params;
      fallback.BackBufferWidth = fallback.BackBufferHeight = 1;
      fallback.BackBufferFormat = D3DFMT_X8R8G8B8;
      fallback.EnableAutoDepthStencil = FALSE;
      BuildImplicit(&fallback);
    }
    return hr;
  }
  m_loss = Loss::None;
  // A scene left open before the reset is closed, so BeginScene works again.
  m_inScene = false;
  return D3D_OK;
}

HRESULT DeviceImpl::Present(const RECT* src, const RECT* dst, HWND overrideWindow, const void* dirtyRegion) {
  // Partial presents, dirty regions and window overrides are refused.
  if (src || dst || overrideWindow || dirtyRegion) return D3DERR_INVALIDCALL;
  std::chrono::nanoseconds wait{0};
  HRESULT hr;
  {
    DeviceLock lock(this);
    // This early return skips FinishPresent, which runs only after a present was attempted.
    if (m_loss != Loss::None) return D3DERR_DEVICELOST;
    hr = m_swapChain->PresentLocked(&wait);
    if (ControlMap::Enabled()) {
      D3DPRESENT_PARAMETERS params{};
      m_swapChain->GetPresentParameters(&params);
      ControlMap::Publish(params.BackBufferWidth, params.BackBufferHeight);
    }
  }
  // Runs after the DeviceLock scope has ended, so this call no longer holds the device mutex, with
  // `wait` as PresentLocked filled it.
  FinishPresent(this, wait);
  return hr;
}

HRESULT DeviceImpl::GetDeviceCaps(D3DCAPS9* caps) { return m_d3d->GetDeviceCaps(m_adapter, D3DDEVTYPE_HAL, caps); }

HRESULT DeviceImpl::GetDirect3D(IDirect3D9** d3d) {
  if (!d3d) return D3DERR_INVALIDCALL;
  m_d3d->AddRef();
  *d3d = m_d3d;
  return D3D_OK;
}

HRESULT DeviceImpl::GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) {
  // Any valid swap chain index gives the adapter's mode; the index is only range-checked.
  if (swapChain >= GetNumberOfSwapChains()) return D3DERR_INVALIDCALL;
  return m_d3d->GetAdapterDisplayMode(m_adapter, mode);
}

HRESULT DeviceImpl::CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* params, IDirect3DSwapChain9** swapChain) {
  // The out pointer is cleared first so every failure path leaves it null.
  if (swapChain) *swapChain = nullptr;
  if (!params || !swapChain) return D3DERR_INVALIDCALL;
  DeviceLock lock(this);
  if (m_loss != Loss::None) return D3DERR_DEVICELOST;
  // As in Direct3D 9, a full-screen device has no additional swap chains.
  if (!m_swapChain->Params().Windowed) return D3DERR_INVALIDCALL;
  auto* chain = new (std::nothrow) SwapChainImpl(this, *params, true);
  if (!chain) return E_OUTOFMEMORY;
  const HRESULT hr = chain->Build();
  if (FAILED(hr)) {
    // A chain that failed to build is disposed of by Release and was never added to m_additional.
    chain->Release();
    return hr;
  }
  *params = chain->Params();
  // The device keeps only a plain pointer here; ForgetSwapChain takes it out again.
  m_additional.push_back(chain);
  *swapChain = chain;
  return D3D_OK;
}

void DeviceImpl::ForgetSwapChain(SwapChainImpl* chain) {
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  // Erase-remove drops every occurrence; a chain not in the list changes nothing.
  m_additional.erase(std::remove(m_additional.begin(), m_additional.end(), chain), m_additional.end());
}

HRESULT DeviceImpl::GetSwapChain(UINT index, IDirect3DSwapChain9** swapChain) {
  if (!swapChain) return D3DERR_INVALIDCALL;
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  *swapChain = nullptr;
  IDirect3DSwapChain9* chain = nullptr;
  // Index 0 is the implicit chain, index n the (n-1)th additional one: with two additional chains,
  // index 2 gives m_additional[1] and index 3 fails; index - 1 is only reached for index >= 1, so
  // it cannot wrap.
  if (index == 0) {
    chain = m_swapChain;
  } else if (index - 1 < m_additional.size()) {
    chain = m_additional[index - 1];
  }
  if (!chain) return D3DERR_INVALIDCALL;
  chain->AddRef();
  *swapChain = chain;
  return D3D_OK;
}

UINT DeviceImpl::GetNumberOfSwapChains() {
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  return 1 + static_cast<UINT>(m_additional.size());
}

HRESULT DeviceImpl::GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) {
  if (surface) *surface = nullptr;
  IDirect3DSwapChain9* chain = nullptr;
  HRESULT hr = GetSwapChain(swapChain, &chain);
  if (FAILED(hr)) return hr;
  hr = chain->GetBackBuffer(index, type, surface);
  // GetSwapChain added a reference, dropped here whether or not the back buffer was found.
  chain->Release();
  return hr;
}

namespace {

HRESULT MakeSurface(DeviceImpl* device, const D3DSURFACE_DESC& desc, IDirect3DSurface9** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  // Size checks come before TakeCreationFailure, so an invalid call does not use up the armed
  // failure.
  if (desc.Width == 0 || desc.Height == 0) return D3DERR_INVALIDCALL;
  if (device->TakeCreationFailure()) return E_OUTOFMEMORY;
  const FormatInfo fi = GetFormatInfo(desc.Format);
  const bool wantDepth = (desc.Usage & D3DUSAGE_DEPTHSTENCIL) != 0;
  // The format needs a GL internal format, and its depth flag must match the usage: D16 as a
  // render target, or a colour format as a depth-stencil, is refused.
  if (!fi.internalFormat || fi.depth != wantDepth) return D3DERR_INVALIDCALL;
  auto* s = new (std::nothrow) SurfaceImpl(device, desc, false);
  if (!s) return E_OUTOFMEMORY;
  if (!s->Allocate()) {
    s->Release();
    // Failed storage in the default pool reports out of video memory, in any other pool out of
    // memory.
    return desc.Pool == D3DPOOL_DEFAULT ? D3DERR_OUTOFVIDEOMEMORY : E_OUTOFMEMORY;
  }
  *surface = s;
  return D3D_OK;
}

}  // namespace

HRESULT DeviceImpl::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE, DWORD, BOOL,
                                       IDirect3DSurface9** surface, HANDLE*) {
  // Multisampling, quality, lockability and sharing arguments are ignored: the surface is
  // described as single-sampled.
  return MakeSurface(this, {format, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, D3DMULTISAMPLE_NONE, 0,
                            width, height},
                     surface);
}

HRESULT DeviceImpl::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE, DWORD,
                                              BOOL, IDirect3DSurface9** surface, HANDLE*) {
  return MakeSurface(this, {format, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, D3DMULTISAMPLE_NONE, 0,
                            width, height},
                     surface);
}

HRESULT DeviceImpl::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                                IDirect3DSurface9** surface, HANDLE*) {
  // MakeSurface is not reached here, so the out pointer is cleared locally; D3DPOOL_MANAGED and
  // any other pool are refused.
  if (pool != D3DPOOL_SYSTEMMEM && pool != D3DPOOL_SCRATCH && pool != D3DPOOL_DEFAULT) {
    if (surface) *surface = nullptr;
    return D3DERR_INVALIDCALL;
  }
  return MakeSurface(this, {format, D3DRTYPE_SURFACE, 0, pool, D3DMULTISAMPLE_NONE, 0, width, height}, surface);
}

void DeviceImpl::BindTargets(SurfaceImpl* color, SurfaceImpl* depth, GLenum target) {
  glBindFramebuffer(target, m_fbo);
  // A null colour detaches attachment 0 by binding texture 0.
  glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color ? color->Texture() : 0,
                         color ? static_cast<GLint>(color->Level()) : 0);
  const bool stencil = depth && GetFormatInfo(depth->Desc().Format).stencil;
  // Emptying the combined attachment empties the depth and the stencil
  // attachments both: it goes first, or a depth-only surface (D16, D32)
  // would be taken off again and draw without any depth test.
  glFramebufferRenderbuffer(target, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
  if (depth)
    glFramebufferRenderbuffer(target, stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                              depth->Renderbuffer());
}

HRESULT DeviceImpl::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destSurface) {
  if (!renderTarget || !destSurface) return D3DERR_INVALIDCALL;
  auto* src = static_cast<SurfaceImpl*>(renderTarget);
  auto* dst = static_cast<SurfaceImpl*>(destSurface);
  const D3DSURFACE_DESC& sd = src->Desc();
  const D3DSURFACE_DESC& dd = dst->Desc();
  // Only a system-memory destination with its own memory and the same format and size as a
  // texture-backed source is accepted; these checks run before the lock.
  if (!src->Texture() || dd.Pool != D3DPOOL_SYSTEMMEM || dst->Memory().empty() || sd.Format != dd.Format || sd.Width != dd.Width ||
      sd.Height != dd.Height)
    return D3DERR_INVALIDCALL;
  DeviceLock lock(this);
  if (m_loss != Loss::None) return D3DERR_DEVICELOST;
  const FormatInfo fi = GetFormatInfo(sd.Format);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, src->Texture(),
                         static_cast<GLint>(src->Level()));
  // GL starts each row written into dst->Memory() on a 4-byte boundary.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, static_cast<GLsizei>(sd.Width), static_cast<GLsizei>(sd.Height), fi.format, fi.type,
               dst->Memory().data());
  // Only errors GL reports after the read are checked; the read framebuffer stays bound.
  return glGetError() == GL_NO_ERROR ? D3D_OK : D3DERR_DRIVERINTERNALERROR;
}

HRESULT DeviceImpl::SetRenderTarget(DWORD index, IDirect3DSurface9* surface) {
  if (index != 0) return D3DERR_INVALIDCALL;  // one simultaneous target
  if (!surface) return D3DERR_INVALIDCALL;    // target 0 can never be empty
  auto* s = static_cast<SurfaceImpl*>(surface);
  // Only render-target surfaces with GL texture storage can be bound.
  if (!(s->Desc().Usage & D3DUSAGE_RENDERTARGET) || !s->Texture()) return D3DERR_INVALIDCALL;
  DeviceLock lock(this);
  // The binding holds no reference; Forget clears it when the surface dies.
  m_renderTarget = s;
  // Direct3D resets the viewport (and scissor) to the whole new target.
  m_state.viewport = {0, 0, s->Desc().Width, s->Desc().Height, 0.0f, 1.0f};
  m_state.scissor = {0, 0, static_cast<LONG>(s->Desc().Width), static_cast<LONG>(s->Desc().Height)};
  return D3D_OK;
}

HRESULT DeviceImpl::GetRenderTarget(DWORD index, IDirect3DSurface9** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  // A non-zero index reports NOTFOUND here, where SetRenderTarget reports INVALIDCALL.
  if (index != 0) return D3DERR_NOTFOUND;
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  m_renderTarget->AddRef();
  *surface = m_renderTarget;
  return D3D_OK;
}

HRESULT DeviceImpl::SetDepthStencilSurface(IDirect3DSurface9* surface) {
  auto* s = static_cast<SurfaceImpl*>(surface);
  // Null is allowed and unbinds depth; a non-null surface must have depth-stencil usage.
  if (s && !(s->Desc().Usage & D3DUSAGE_DEPTHSTENCIL)) return D3DERR_INVALIDCALL;
  DeviceLock lock(this);
  m_depthStencil = s;
  return D3D_OK;
}

HRESULT DeviceImpl::GetDepthStencilSurface(IDirect3DSurface9** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  *surface = m_depthStencil;
  if (!m_depthStencil) return D3DERR_NOTFOUND;
  m_depthStencil->AddRef();
  return D3D_OK;
}

HRESULT DeviceImpl::BeginScene() {
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  // Scenes do not nest: a second BeginScene without EndScene fails.
  if (m_inScene) return D3DERR_INVALIDCALL;
  m_inScene = true;
  return D3D_OK;
}

HRESULT DeviceImpl::EndScene() {
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  if (!m_inScene) return D3DERR_INVALIDCALL;
  m_inScene = false;
  return D3D_OK;
}

HRESULT DeviceImpl::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
  if (count > 0 && !rects) return D3DERR_INVALIDCALL;
  DeviceLock lock(this);
  // Depth or stencil clears need a bound depth surface; stencil clears also need a format with
  // stencil bits.
  if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !m_depthStencil) return D3DERR_INVALIDCALL;
  if ((flags & D3DCLEAR_STENCIL) && !GetFormatInfo(m_depthStencil->Desc().Format).stencil)
    return D3DERR_INVALIDCALL;
  GLbitfield bits = 0;
  if (flags & D3DCLEAR_TARGET) bits |= GL_COLOR_BUFFER_BIT;
  if (flags & D3DCLEAR_ZBUFFER) bits |= GL_DEPTH_BUFFER_BIT;
  if (flags & D3DCLEAR_STENCIL) {
    bits |= GL_STENCIL_BUFFER_BIT;
    // Records the stencil write on the surface; the combined-clear shortcut below runs only while
    // StencilHeld is false.
    m_depthStencil->HoldStencil();
  } else if ((flags & D3DCLEAR_ZBUFFER) && !m_depthStencil->StencilHeld() &&
             GetFormatInfo(m_depthStencil->Desc().Format).stencil) {
    // A depth-only clear of a combined depth-stencil buffer makes a
    // software rasteriser keep every stencil byte, a read-modify-write of
    // the whole buffer; while no stencil value was ever put there, clearing
    // both writes it in one pass and no draw can tell.
    bits |= GL_STENCIL_BUFFER_BIT;
    stencil = 0;
  }
  // Flags with none of the three bits leave nothing to clear and touch no GL state.
  if (!bits) return D3D_OK;
  BindTargets(m_renderTarget, m_depthStencil);
  // Clear ignores the write masks.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  const bool alphaKept = m_renderTarget && m_renderTarget->KeepsAlphaOpaque();
  // D3DCOLOR is ARGB: 0x80FF0000 clears to red 1, green 0, blue 0 and alpha 128/255 (about 0.5),
  // or alpha 1 when the target keeps alpha opaque.
  glClearColor(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f,
               alphaKept ? 1.0f : ((color >> 24) & 0xFF) / 255.0f);
  // Out-of-range depth is clamped, so 1.5 clears to 1.0; the stencil keeps its low 8 bits.
  glClearDepth(std::clamp(z, 0.0f, 1.0f));
  glClearStencil(static_cast<GLint>(stencil & 0xFF));
  glEnable(GL_SCISSOR_TEST);
  // The cleared area never leaves the viewport (nor the scissor rectangle
  // while its test is on). Rows count from the top in our targets.
  LONG left = static_cast<LONG>(m_state.viewport.X), top = static_cast<LONG>(m_state.viewport.Y);
  LONG right = left + static_cast<LONG>(m_state.viewport.Width), bottom = top + static_cast<LONG>(m_state.viewport.Height);
  if (m_state.renderStates[D3DRS_SCISSORTESTENABLE]) {
    left = std::max(left, m_state.scissor.left);
    top = std::max(top, m_state.scissor.top);
    right = std::min(right, m_state.scissor.right);
    bottom = std::min(bottom, m_state.scissor.bottom);
  }
  // Each rectangle is clipped to the bounds above: with a 640x480 viewport, rect
  // (600,400)-(700,500) clears only (600,400)-(640,480); a rectangle left empty is skipped.
  auto clearRect = [&](LONG l, LONG t, LONG r, LONG b) {
    l = std::max(l, left);
    t = std::max(t, top);
    r = std::min(r, right);
    b = std::min(b, bottom);
    if (l >= r || t >= b) return;
    glScissor(l, t, r - l, b - t);
    glClear(bits);
  };
  if (count == 0) {
    clearRect(left, top, right, bottom);
  } else {
    for (DWORD i = 0; i < count; ++i) clearRect(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
  }
  // The scissor test is switched off again before returning; the write masks set above stay as
  // they are.
  glDisable(GL_SCISSOR_TEST);
  return D3D_OK;
}

HRESULT DeviceImpl::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* m) {
  if (!m) return D3DERR_INVALIDCALL;
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  // Any transform index is stored as given; the map holds only those set since the last defaults.
  m_state.transforms[state] = *m;
  return D3D_OK;
}

HRESULT DeviceImpl::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* m) {
  if (!m) return D3DERR_INVALIDCALL;
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  const auto it = m_state.transforms.find(state);
  if (it != m_state.transforms.end()) {
    *m = it->second;
  } else {
    *m = {};
    // An unset transform reads as identity.
    m->_11 = m->_22 = m->_33 = m->_44 = 1.0f;
  }
  return D3D_OK;
}

HRESULT DeviceImpl::SetViewport(const D3DVIEWPORT9* vp) {
  if (!vp) return D3DERR_INVALIDCALL;
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  const D3DSURFACE_DESC& d = m_renderTarget->Desc();
  // The sums are taken in 64 bits so X + Width cannot wrap: X = 0xFFFFFFFF with Width 2 would give
  // 1 in 32 bits and pass the check.
  const std::uint64_t right = std::uint64_t{vp->X} + vp->Width, bottom = std::uint64_t{vp->Y} + vp->Height;
  if (vp->Width == 0 || vp->Height == 0 || right > d.Width || bottom > d.Height) return D3DERR_INVALIDCALL;
  // Written as a negation so that NaN depths fail too.
  if (!(vp->MinZ >= 0.0f && vp->MaxZ <= 1.0f && vp->MinZ <= vp->MaxZ)) return D3DERR_INVALIDCALL;
  m_state.viewport = *vp;
  return D3D_OK;
}

HRESULT DeviceImpl::GetViewport(D3DVIEWPORT9* vp) {
  if (!vp) return D3DERR_INVALIDCALL;
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  *vp = m_state.viewport;
  return D3D_OK;
}

HRESULT DeviceImpl::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  // Only the state index is bounds-checked; any value is stored.
  if (state >= D3DRS_COUNT) return D3DERR_INVALIDCALL;
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  m_state.renderStates[state] = value;
  return D3D_OK;
}

HRESULT DeviceImpl::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  if (state >= D3DRS_COUNT || !value) return D3DERR_INVALIDCALL;
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  *value = m_state.renderStates[state];
  return D3D_OK;
}

HRESULT DeviceImpl::SetClipPlane(DWORD index, const float* plane) {
  // Six user clip planes, four floats each.
  if (index >= 6 || !plane) return D3DERR_INVALIDCALL;
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  std::memcpy(m_state.clipPlanes[index], plane, sizeof m_state.clipPlanes[index]);
  return D3D_OK;
}

HRESULT DeviceImpl::GetClipPlane(DWORD index, float* plane) {
  if (index >= 6 || !plane) return D3DERR_INVALIDCALL;
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  std::memcpy(plane, m_state.clipPlanes[index], sizeof m_state.clipPlanes[index]);
  return D3D_OK;
}

HRESULT DeviceImpl::SetScissorRect(const RECT* rect) {
  if (!rect) return D3DERR_INVALIDCALL;
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  // Stored unchecked; Clear intersects it with the viewport while the scissor test is on.
  m_state.scissor = *rect;
  return D3D_OK;
}

HRESULT DeviceImpl::GetScissorRect(RECT* rect) {
  if (!rect) return D3DERR_INVALIDCALL;
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  *rect = m_state.scissor;
  return D3D_OK;
}

}  // namespace d3d9
