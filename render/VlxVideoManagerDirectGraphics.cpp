/*
 * Drives one Direct3D 9 device for up to two heads. Init creates the Direct3D object and reads
 * head 0's caps, and CreateDevice builds the device on head 0 plus a swap chain for head 1.
 * BeginScene and EndScene switch the render target to the current head's back buffer and back
 * again. Present shows every head's swap chain. Reset drops the extra swap chains, refreshes the
 * present parameters and makes the chains again, and Shutdown releases the objects. Methods that
 * need the device return an error while it is null.
 */
#include "render/VlxVideoManagerDirectGraphics.h"

#include <algorithm>

#include "platform/d3d9/DirectDraw.h"

namespace {

// Releases the pointer and nulls it, so a repeated call does nothing.
template <class T>
void SafeRelease(T*& p) {
  if (p) {
    p->Release();
    p = nullptr;
  }
}

}  // namespace

int VlxVideoManagerDirectGraphics::IsMultiHeadAvailable() {
  // Multi-head needs the multi-head setting and windowed mode, plus either the forced two-head
  // setting or an adapter group of at least two.
  return m_multiHead && !m_fullscreen && (m_forceTwoHeads || m_caps.NumberOfAdaptersInGroup >= 2) ? 1 : 0;
}

HMONITOR VlxVideoManagerDirectGraphics::GetHeadMonitor(std::uint32_t head) {
  return m_d3d ? m_d3d->GetAdapterMonitor(GetHeadAdapter(head)) : nullptr;
}

int VlxVideoManagerDirectGraphics::GetHeadCount(std::uint32_t) {
  // Forcing two heads reports 2 even when multi-head is not available.
  if (m_forceTwoHeads) return 2;
  // The count is capped at 2 because the swap-chain and present arrays have two slots; a group of
  // 4 gives 2.
  if (IsMultiHeadAvailable()) return static_cast<int>(std::min<UINT>(m_caps.NumberOfAdaptersInGroup, 2));
  return 1;
}

int VlxVideoManagerDirectGraphics::HeadsHaveEqualModes() {
  if (!m_d3d) return 0;
  D3DDISPLAYMODE a{}, b{};
  m_d3d->GetAdapterDisplayMode(GetHeadAdapter(0), &a);
  m_d3d->GetAdapterDisplayMode(GetHeadAdapter(1), &b);
  // Only width and height are compared, not format or refresh rate.
  return a.Width == b.Width && a.Height == b.Height ? 1 : 0;
}

HRESULT VlxVideoManagerDirectGraphics::Init() {
  m_d3d = Direct3DCreate9(D3D_SDK_VERSION);
  if (!m_d3d) return E_FAIL;
  // The caps read here drive later head counting, vertex-processing choice and the limit queries.
  m_d3d->GetDeviceCaps(GetHeadAdapter(0), D3DDEVTYPE_HAL, &m_caps);
  return 0;
}

void VlxVideoManagerDirectGraphics::RefreshPresentParameters(std::uint32_t head) {
  // This updates only the fields that follow window size and mode, so Reset can reuse the rest.
  D3DPRESENT_PARAMETERS& p = m_present[head];
  p.BackBufferWidth = m_width;
  p.BackBufferHeight = m_height;
  p.Windowed = m_fullscreen ? FALSE : TRUE;
  p.SwapEffect = m_fullscreen ? D3DSWAPEFFECT_FLIP : D3DSWAPEFFECT_DISCARD;
  // A window waits for the display's refresh too: unpaced, an idle main
  // window redraws as fast as it can and keeps more than a core busy.
  p.PresentationInterval = m_fullscreen ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_DEFAULT;
}

void VlxVideoManagerDirectGraphics::FillPresentParameters(std::uint32_t head) {
  D3DPRESENT_PARAMETERS& p = m_present[head];
  // The parameters are zeroed first so that fields not set here start at 0.
  p = {};
  p.BackBufferFormat = VlxFormatToD3d(m_backBufferFormat);
  p.EnableAutoDepthStencil = TRUE;
  p.AutoDepthStencilFormat = VlxFormatToD3d(m_depthFormat);
  p.hDeviceWindow = m_headWindow[head];
  RefreshPresentParameters(head);
  // The flag tells Reset whether this head still needs the full fill.
  m_presentFilled[head] = true;
}

HRESULT VlxVideoManagerDirectGraphics::CreateDevice() {
  if (!m_d3d) return E_FAIL;
  const int heads = GetHeadCount(1);
  for (int i = 0; i < heads; ++i) FillPresentParameters(static_cast<std::uint32_t>(i));

  std::uint32_t flags;
  // Software vertex processing is chosen when it is forced, when there is no hardware transform
  // and lighting, or when a requested vertex shader version exceeds the caps. A requested version
  // of 0 means no requirement.
  if (m_forceSoftwareVp || !(m_caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) ||
      (m_vertexShaderVersion != 0 && m_vertexShaderVersion > m_caps.VertexShaderVersion)) {
    flags = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
  } else {
    flags = D3DCREATE_HARDWARE_VERTEXPROCESSING;
    if (m_caps.DevCaps & D3DDEVCAPS_PUREDEVICE) flags |= D3DCREATE_PUREDEVICE;
  }
  flags |= D3DCREATE_MULTITHREADED;
  // The flags are ORed into any behaviour flags already set, never cleared.
  m_behaviour |= flags;

  const HRESULT hr = m_d3d->CreateDevice(GetHeadAdapter(0), D3DDEVTYPE_HAL, m_headWindow[0], m_behaviour,
                                         &m_present[0], &m_device);
  if (FAILED(hr)) {
    SafeRelease(m_d3d);
    return hr;
  }
  // A failed additional swap chain leaves that slot null; BeginScene and Present check for it.
  for (int i = 1; i < heads; ++i) m_device->CreateAdditionalSwapChain(&m_present[i], &m_swapChains[i]);
  return 0;
}

HRESULT VlxVideoManagerDirectGraphics::Shutdown() {
  SafeRelease(m_swapChains[1]);
  SafeRelease(m_device);
  SafeRelease(m_d3d);
  return 0;
}

HRESULT VlxVideoManagerDirectGraphics::BeginScene() {
  if (!m_device) return D3DERR_INVALIDCALL;
  // A head whose swap chain could not be made draws into head 0's buffer
  // rather than through a missing swap chain.
  if (IsMultiHeadAvailable() && m_currentHead != 0 && m_currentHead < 2 && m_swapChains[m_currentHead]) {
    IDirect3DSurface9* back = nullptr;
    if (SUCCEEDED(m_swapChains[m_currentHead]->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back))) {
      m_device->SetRenderTarget(0, back);
      // SetRenderTarget holds its own reference, so the local one is released.
      back->Release();
    }
  }
  return m_device->BeginScene();
}

HRESULT VlxVideoManagerDirectGraphics::EndScene() {
  if (!m_device) return D3DERR_INVALIDCALL;
  const HRESULT hr = m_device->EndScene();
  // After drawing a non-zero head, the target goes back to head 0's back buffer so the next scene
  // starts there.
  if (IsMultiHeadAvailable() && m_currentHead != 0) {
    IDirect3DSwapChain9* own = nullptr;
    if (FAILED(m_device->GetSwapChain(0, &own))) return hr;
    IDirect3DSurface9* back = nullptr;
    HRESULT rt = own->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
    if (SUCCEEDED(rt)) {
      rt = m_device->SetRenderTarget(0, back);
      back->Release();
    }
    own->Release();
    // On this path the render-target result is returned instead of EndScene's.
    return rt;
  }
  return hr;
}

HRESULT VlxVideoManagerDirectGraphics::Present() {
  if (!m_device) return D3DERR_INVALIDCALL;
  const HRESULT hr = m_device->Present(nullptr, nullptr, nullptr, nullptr);
  const int heads = GetHeadCount(1);
  // Head 0 presents through the device and each further head through its own swap chain.
  for (int i = 1; i < heads && i < 2; ++i)
    if (m_swapChains[i]) m_swapChains[i]->Present(nullptr, nullptr, nullptr, nullptr, 0);
  return hr;
}

HRESULT VlxVideoManagerDirectGraphics::TestCooperativeLevel() {
  return m_device ? m_device->TestCooperativeLevel() : D3DERR_NOTAVAILABLE;
}

HRESULT VlxVideoManagerDirectGraphics::Reset() {
  if (!m_device) return E_FAIL;
  const int heads = GetHeadCount(1);
  // Direct3D 9's Reset fails while additional swap chains exist, so both are released first.
  SafeRelease(m_swapChains[0]);
  SafeRelease(m_swapChains[1]);
  for (int i = 0; i < heads; ++i) {
    // A head that did not exist at creation gets all of its parameters.
    if (m_presentFilled[i]) {
      RefreshPresentParameters(static_cast<std::uint32_t>(i));
    } else {
      FillPresentParameters(static_cast<std::uint32_t>(i));
    }
  }
  const HRESULT hr = m_device->Reset(&m_present[0]);
  // The chains are remade even when the device's Reset failed.
  for (int i = 1; i < heads; ++i) m_device->CreateAdditionalSwapChain(&m_present[i], &m_swapChains[i]);
  return hr;
}

HRESULT VlxVideoManagerDirectGraphics::Clear(std::uint32_t flags, std::uint32_t colour, float z, std::uint32_t stencil) {
  if (!m_device) return D3DERR_INVALIDCALL;
  DWORD d3dFlags = 0;
  // The framework's clear bits are translated one by one; any other bit is dropped.
  if (flags & VLX_CLEAR_TARGET) d3dFlags |= D3DCLEAR_TARGET;
  if (flags & VLX_CLEAR_ZBUFFER) d3dFlags |= D3DCLEAR_ZBUFFER;
  if (flags & VLX_CLEAR_STENCIL) d3dFlags |= D3DCLEAR_STENCIL;
  return m_device->Clear(0, nullptr, d3dFlags, colour, z, stencil);
}

HRESULT VlxVideoManagerDirectGraphics::SetClipPlane(std::uint32_t index, const float plane[4]) {
  return m_device ? m_device->SetClipPlane(index, plane) : D3DERR_INVALIDCALL;
}

HRESULT VlxVideoManagerDirectGraphics::SetClipPlaneEnable(std::uint32_t mask) {
  return m_device ? m_device->SetRenderState(D3DRS_CLIPPLANEENABLE, mask) : D3DERR_INVALIDCALL;
}

HRESULT VlxVideoManagerDirectGraphics::GetMaxTextureSize(std::uint32_t* width, std::uint32_t* height) {
  if (!width || !height) return E_POINTER;
  *width = m_caps.MaxTextureWidth;
  *height = m_caps.MaxTextureHeight;
  return 0;
}

HRESULT VlxVideoManagerDirectGraphics::GetShaderVersions(std::uint32_t* vertex, std::uint32_t* pixel,
                                                          std::uint32_t* software) {
  if (vertex) *vertex = m_caps.VertexShaderVersion;
  if (pixel) *pixel = m_caps.PixelShaderVersion;
  // The result is the masked flag bit, nonzero exactly when software vertex processing was chosen.
  if (software) *software = m_behaviour & D3DCREATE_SOFTWARE_VERTEXPROCESSING;
  // This reports success as 1, not 0.
  return 1;
}

std::uint32_t VlxVideoManagerDirectGraphics::GetAvailableVideoMemory() {
  void* object = nullptr;
  // The memory size comes from DirectDraw 7, which reports local video memory.
  if (FAILED(DirectDrawCreateEx(nullptr, &object, &IID_IDirectDraw7, nullptr))) return 0;
  auto* dd = static_cast<IDirectDraw7*>(object);
  DDSCAPS2 caps{DDSCAPS_LOCALVIDMEM, 0, 0, 0};
  DWORD total = 0, free = 0;
  if (FAILED(dd->GetAvailableVidMem(&caps, &total, &free))) total = 0;
  dd->Release();
  // This is total local video memory, not free memory, and 0 when any step fails.
  return total;
}

HRESULT VlxVideoManagerDirectGraphics::SetViewport(const D3DVIEWPORT9* viewport) {
  return m_device ? m_device->SetViewport(viewport) : D3DERR_INVALIDCALL;
}

HRESULT VlxVideoManagerDirectGraphics::GetViewport(D3DVIEWPORT9* viewport) {
  return m_device ? m_device->GetViewport(viewport) : D3DERR_INVALIDCALL;
}
