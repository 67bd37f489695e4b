/*
 * Implements DirectDrawCreateEx, which hands out a reference-counted IDirectDraw7 whose only
 * working service is GetAvailableVidMem. On its first call, that method opens a hidden OpenGL
 * context of its own, asks the driver's memory extension for the amount, and caches the result in
 * the object. When the driver gives nothing, it uses the process-wide fallback instead. The amount
 * is then clamped into a DWORD.
 */
#include "platform/d3d9/DirectDraw.h"

#include <atomic>
#include <cstring>
#include <new>

#include "platform/d3d9/D3d9Internal.h"

const DirectDrawIid IID_IDirectDraw7{"IDirectDraw7"};

namespace {

constexpr GLenum kGpuMemoryInfoTotalAvailableNvx = 0x9048;  // KiB
constexpr GLenum kTextureFreeMemoryAti = 0x87FC;             // KiB, 4 values

// Starts at 256 MiB (256 << 20 = 268435456 bytes); atomic so the setter and the read in
// GetAvailableVidMem need no lock.
std::atomic<ULONGLONG> g_fallbackBytes{256ull << 20};

bool HasExtension(const char* name) {
  GLint n = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &n);
  for (GLint i = 0; i < n; ++i) {
    // The core context only lists extensions one by one; the whole-name compare keeps a prefix
    // from matching.
    const auto* ext = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
    if (ext && std::strcmp(ext, name) == 0) return true;
  }
  return false;
}

// Asks the driver once, on a context of our own.
ULONGLONG QueryDriverBytes() {
  d3d9::GlContext gl;
  if (!gl.Create() || !gl.MakeCurrent()) return 0;
  ULONGLONG bytes = 0;
  if (HasExtension("GL_NVX_gpu_memory_info")) {
    GLint kib = 0;
    glGetIntegerv(kGpuMemoryInfoTotalAvailableNvx, &kib);
    // A negative answer counts as 0, which sends the caller to the fallback; 8388608 KiB gives 8
    // GiB.
    bytes = static_cast<ULONGLONG>(kib > 0 ? kib : 0) * 1024u;
  } else if (HasExtension("GL_ATI_meminfo")) {
    // Only the free amount is known here: the best total there is.
    GLint kib[4] = {};
    glGetIntegerv(kTextureFreeMemoryAti, kib);
    bytes = static_cast<ULONGLONG>(kib[0] > 0 ? kib[0] : 0) * 1024u;
  }
  // Only un-currents the context; the destructor of gl deletes it and its hidden window when the
  // function returns.
  gl.Release();
  return bytes;
}

class DirectDraw7Impl final : public IDirectDraw7 {
 public:
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override {
    const ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }
  HRESULT GetAvailableVidMem(DDSCAPS2* caps, DWORD* total, DWORD* free) override {
    // The caps must equal DDSCAPS_LOCALVIDMEM exactly; any extra bit gives E_INVALIDARG.
    if (!caps || caps->dwCaps != DDSCAPS_LOCALVIDMEM) return E_INVALIDARG;
    if (!m_queried) {
      m_bytes = QueryDriverBytes();
      // The fallback is read once, here, so a later DirectDrawSetFallbackVideoMemory does not
      // change this object's answer.
      if (m_bytes == 0) m_bytes = g_fallbackBytes.load();
      m_queried = true;
    }
    // Total and free get the same figure.
    const DWORD amount = SaturateVideoMemory(m_bytes);
    if (total) *total = amount;
    if (free) *free = amount;
    return S_OK;
  }

 private:
  std::atomic<ULONG> m_refs{1};
  bool m_queried = false;
  ULONGLONG m_bytes = 0;
};

}  // namespace

// Example: 6 GiB reports 0xFFFFFFFF, and 512 MiB passes through as 536870912.
DWORD SaturateVideoMemory(ULONGLONG bytes) { return bytes >= 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(bytes); }

void DirectDrawSetFallbackVideoMemory(ULONGLONG bytes) { g_fallbackBytes = bytes; }

HRESULT DirectDrawCreateEx(void* driver, void** directDraw, const DirectDrawIid* iid, IUnknown* outer) {
  if (!directDraw) return E_POINTER;
  *directDraw = nullptr;
  if (driver || outer) return E_INVALIDARG;
  // Identity is the object's address, so an equal copy of IID_IDirectDraw7 is refused.
  if (iid != &IID_IDirectDraw7) return E_NOINTERFACE;
  auto* dd = new (std::nothrow) DirectDraw7Impl;
  if (!dd) return E_OUTOFMEMORY;
  *directDraw = static_cast<IDirectDraw7*>(dd);
  return S_OK;
}
