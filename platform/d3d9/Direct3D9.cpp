/*
 * Implements the Direct3D 9 entry object on top of SDL and OpenGL. Direct3DCreate9 checks the SDK
 * version, then Init opens a throwaway OpenGL context to read the texture, clip-distance and
 * vertex-attribute limits that GetDeviceCaps later reports. Adapters are SDL video displays,
 * numbered from 0 and all placed in one group led by adapter 0. CreateDevice builds and
 * initialises a DeviceImpl. The two test switches at the end cast a device back to DeviceImpl to
 * reach its loss and creation-failure hooks.
 */
#include "platform/d3d9/Direct3D9.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "platform/d3d9/D3d9Device.h"

namespace d3d9 {

namespace {

// Monitors are numbered like SDL's displays; platform/win32 hands out the
// same values.
HMONITOR MonitorOfDisplay(int display) {
  // Adding 1 keeps display 0 off the null handle: display 0 maps to handle 1, so null stays free
  // to mean an unknown adapter in GetAdapterMonitor.
  return reinterpret_cast<HMONITOR>(static_cast<std::uintptr_t>(display) + 1);
}

}  // namespace

class Direct3D9Impl final : public IDirect3D9 {
 public:
  bool Init() {
    // The capabilities come from a real context, so that a machine without
    // OpenGL 3.3 fails here, where the program reports it.
    GlContext probe;
    if (!probe.Create() || !probe.MakeCurrent()) return false;
    GLint maxTex = 0, clip = 0, attribs = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTex);
    glGetIntegerv(GL_MAX_CLIP_DISTANCES, &clip);
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attribs);
    probe.Release();
    // Limits are pinned to what the caps fields can carry: a driver reporting 8 clip distances
    // gives 6 user clip planes, 32 attributes give 16 streams, and a reported texture size of 0
    // still gives 1.
    m_maxTexture = static_cast<DWORD>(std::max(maxTex, 1));
    m_clipPlanes = static_cast<DWORD>(std::clamp(clip, 0, 6));
    m_maxStreams = static_cast<DWORD>(std::clamp(attribs, 1, 16));
    return true;
  }

  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override {
    // The count is copied into a local before delete, so no member of a destroyed object is read;
    // the value returned is the count left, 0 for the last reference.
    const ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }

  // SDL reports an error as a negative count; clamping it to 0 leaves every adapter index out of
  // range.
  UINT GetAdapterCount() override { return static_cast<UINT>(std::max(SDL_GetNumVideoDisplays(), 0)); }

  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override {
    if (!mode || adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
    SDL_DisplayMode m;
    // The desktop mode is reported, always as X8R8G8B8 whatever pixel format SDL gives.
    if (SDL_GetDesktopDisplayMode(static_cast<int>(adapter), &m) != 0) return D3DERR_NOTAVAILABLE;
    *mode = {static_cast<UINT>(m.w), static_cast<UINT>(m.h), static_cast<UINT>(m.refresh_rate), D3DFMT_X8R8G8B8};
    return D3D_OK;
  }

  HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override {
    if (!caps || adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    *caps = {};
    caps->DeviceType = type;
    caps->AdapterOrdinal = adapter;
    caps->PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
    caps->DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE;
    caps->MaxTextureWidth = caps->MaxTextureHeight = m_maxTexture;
    caps->MaxSimultaneousTextures = 8;
    caps->MaxPrimitiveCount = 0xFFFFFF;
    caps->MaxVertexIndex = 0xFFFFFF;
    caps->MaxStreams = m_maxStreams;
    caps->MaxStreamStride = 508;
    caps->MaxUserClipPlanes = m_clipPlanes;
    caps->VertexShaderVersion = D3DVS_VERSION(3, 0);
    caps->PixelShaderVersion = D3DPS_VERSION(3, 0);
    // Every display hangs off one OpenGL implementation: one adapter group
    // led by adapter 0.
    caps->MasterAdapterOrdinal = 0;
    caps->AdapterOrdinalInGroup = adapter;
    // With two displays, adapter 0 reports 2 adapters in its group and adapter 1 reports 0, which
    // marks it as a member led by adapter 0.
    caps->NumberOfAdaptersInGroup = adapter == 0 ? GetAdapterCount() : 0;
    caps->NumSimultaneousRTs = 1;
    return D3D_OK;
  }

  HMONITOR GetAdapterMonitor(UINT adapter) override {
    if (adapter >= GetAdapterCount()) return nullptr;
    return MonitorOfDisplay(static_cast<int>(adapter));
  }

  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD flags, D3DPRESENT_PARAMETERS* params,
                       IDirect3DDevice9** device) override {
    // The out pointer is nulled first so that it is null on every failure, including the argument
    // check right below.
    if (device) *device = nullptr;
    if (!device || !params || adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    auto* d = new (std::nothrow) DeviceImpl(this, adapter, focus, flags);
    if (!d) return E_OUTOFMEMORY;
    const HRESULT hr = d->Init(params);
    if (FAILED(hr)) {
      // Dropping the one reference the device was created with destroys the half-initialised
      // device.
      d->Release();
      return hr;
    }
    *device = d;
    return D3D_OK;
  }

 private:
  std::atomic<ULONG> m_refs{1};
  DWORD m_maxTexture = 0;
  DWORD m_clipPlanes = 0;
  DWORD m_maxStreams = 0;
};

}  // namespace d3d9

IDirect3D9* Direct3DCreate9(UINT sdkVersion) {
  if (sdkVersion != D3D_SDK_VERSION) return nullptr;
  auto* d3d = new (std::nothrow) d3d9::Direct3D9Impl;
  if (!d3d) return nullptr;
  // The object starts with one reference; after a failed probe, Release drops it to 0 and deletes
  // the object.
  if (!d3d->Init()) {
    d3d->Release();
    return nullptr;
  }
  return d3d;
}

void D3d9SimulateDeviceLoss(IDirect3DDevice9* device) {
  // The cast holds because CreateDevice hands out only DeviceImpl objects; a null device is
  // ignored.
  if (device) static_cast<d3d9::DeviceImpl*>(device)->SimulateLoss();
}

void D3d9FailCreationAfter(IDirect3DDevice9* device, int skip) {
  if (device) static_cast<d3d9::DeviceImpl*>(device)->FailCreationAfter(skip);
}
