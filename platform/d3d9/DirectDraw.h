// The one DirectDraw 7 service the program uses: the total of local video
// memory. OpenGL reports it through GL_NVX_gpu_memory_info or
// GL_ATI_meminfo where the driver has them; elsewhere a setting gives it.
#pragma once

#include "platform/d3d9/Direct3D9.h"

struct DDSCAPS2 {
  DWORD dwCaps;
  DWORD dwCaps2;
  DWORD dwCaps3;
  DWORD dwCaps4;
};
constexpr DWORD DDSCAPS_LOCALVIDMEM = 0x10000000;

// Interface identifiers, compared by address only.
struct DirectDrawIid {
  const char* name;
};
extern const DirectDrawIid IID_IDirectDraw7;

class IDirectDraw7 : public IUnknown {
 public:
  // total and free may each be null. Only DDSCAPS_LOCALVIDMEM is known;
  // amounts of 4 GiB or more saturate at 0xFFFFFFFF.
  virtual HRESULT GetAvailableVidMem(DDSCAPS2* caps, DWORD* total, DWORD* free) = 0;
};

// driver must be null (the primary display driver) and iid
// &IID_IDirectDraw7; outer must be null.
HRESULT DirectDrawCreateEx(void* driver, void** directDraw, const DirectDrawIid* iid, IUnknown* outer);

// The amount reported when the driver tells none (from the program's
// settings). Starts at 256 MiB.
void DirectDrawSetFallbackVideoMemory(ULONGLONG bytes);

// Bytes as a DWORD, saturating at 0xFFFFFFFF.
DWORD SaturateVideoMemory(ULONGLONG bytes);
