// The side-by-side picture for NVIDIA stereo glasses: an off-screen
// surface twice the eye width and one row taller than the eye height. The
// left eye fills the left half, the right eye the right half, and the extra
// row carries the signature ("NV3D", eye width, eye height, 32, 0) by which
// the NVIDIA driver recognises a stereo pair when the surface is stretched
// onto the back buffer. Without that driver (always on Linux) the stretch
// simply shows the two halves squeezed side by side.
//
// Main thread only, inside the application's render lock.
#pragma once

#include <cstdint>

#include "platform/d3d9/Direct3D9.h"
#include "platform/d3dx9/D3dxTexture.h"

class VlxVideoManagerOwner;
class _VlxEffect;
class _VlxVertexBuffer;
class _VlxVertexDeclaration;

// The stereo glasses' emitter: NVIDIA's vendor id with one of the two
// product ids the emitter has been sold under.
constexpr unsigned kNVidiaStereoEmitterVendor = 0x0955;
constexpr unsigned kNVidiaStereoEmitterProducts[2] = {0x0007, 0x7002};
// 1 when a stereo emitter is plugged in (checked through the USB device
// list), else 0.
int IsNVidiaStereoEmitterPresent();

// The signature the driver looks for in the first pixel of the last row.
constexpr std::uint32_t kNVidiaStereoSignature = 0x4433564E;  // "NV3D"

class NVidiaStereoSurface {
 public:
  static constexpr std::uint32_t kQuadBytes = 80;  // four vertices x, y, z, u, v
  static constexpr std::uint32_t kQuadStride = 20;

  // No resources yet, background 0, no file. The application's video
  // manager must be a VlxVideoManagerDirectGraphics with a device by the
  // time Init is called; the application is not referenced.
  NVidiaStereoSurface(VlxVideoManagerOwner* application, int eyeWidth, int eyeHeight);
  // Releases whatever Release has not.
  ~NVidiaStereoSurface();
  NVidiaStereoSurface(const NVidiaStereoSurface&) = delete;
  NVidiaStereoSurface& operator=(const NVidiaStereoSurface&) = delete;

  // Makes the quad buffer and its declaration and keeps `effect` (one
  // reference of its own; its texture parameter is "tTexture" and its
  // current technique draws). Returns the declaration's result, or the
  // first failure before it (E_POINTER for a null effect, E_FAIL without a
  // Direct3D video manager).
  HRESULT Init(_VlxEffect* effect);
  // ARGB colour of the parts of a half that the view does not cover. 0.
  HRESULT SetBackgroundColor(std::uint32_t argb);
  // Draws `width` x `height` pixels of `source` (from its top-left corner)
  // at (x, y) of one half (left non-zero: the left half), fills the rest of
  // the half with the background colour and writes the signature row. Does
  // nothing while an image file is shown. 0, or the failure of a resource
  // that could not be made (E_POINTER for a null source).
  HRESULT RenderEye(int left, IDirect3DTexture9* source, int x, int y, int width, int height);
  // Stretches the surface without its signature row onto back buffer 0
  // (at most half the surface's width and the back buffer's size).
  // StretchRect's result; D3DERR_INVALIDCALL while there is no surface.
  HRESULT Present();

  // Releases the stereo surface and the render target (video memory) and
  // tells the effect. The read-back texture, the buffer and the
  // declaration survive a reset. 0.
  HRESULT OnLostDevice();
  // Reloads a shown image file and tells the effect; the eyes' targets
  // come back at the next RenderEye. 0, or the reload's failure.
  HRESULT OnResetDevice();
  // Releases the surface, both textures, the buffer, the effect and the
  // declaration.
  void Release();

  // Shows a side-by-side image file instead of rendered eyes: the file
  // fills both halves, scaled to fit the eye size with its aspect kept.
  // 0, E_INVALIDARG for a path of 512 bytes or more, or the failure to read
  // the file (then no file is shown).
  HRESULT OpenImageFile(const char* path);
  // (Re)creates the surface from the held image file. 0 when no file is
  // held.
  HRESULT LoadStereoImage();
  void ReleaseSurfaces();
  void ReleaseResources();

  // For tests and callers that read the result back: the side-by-side
  // surface (no reference added; null until something was drawn).
  IDirect3DSurface9* GetSurface() const { return m_surface; }
  int GetEyeWidth() const { return m_eyeWidth; }
  int GetEyeHeight() const { return m_eyeHeight; }
  const char* GetImageFileName() const { return m_imageFileName; }

 private:
  IDirect3DDevice9* Device() const;
  HRESULT CreateSurface(std::uint32_t width, std::uint32_t height);
  // Writes the signature into row `row` of a locked surface.
  void WriteSignature(const D3DLOCKED_RECT& locked, std::uint32_t surfaceWidth, int row, int eyeWidth,
                      int eyeHeight) const;

  VlxVideoManagerOwner* m_application;
  _VlxVertexBuffer* m_quad = nullptr;
  _VlxEffect* m_effect = nullptr;
  _VlxVertexDeclaration* m_declaration = nullptr;
  IDirect3DTexture9* m_renderTarget = nullptr;  // e x f, default pool
  IDirect3DTexture9* m_readBack = nullptr;      // e x f, system memory
  IDirect3DSurface9* m_surface = nullptr;       // 2 x eye width by eye height + 1
  D3DXIMAGE_INFO m_imageInfo{};                 // the file's, or the last source's size
  std::uint32_t m_background = 0;
  char m_imageFileName[512] = {};
  int m_eyeWidth;
  int m_eyeHeight;
};
