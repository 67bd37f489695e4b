// Scopes for off-screen drawing: level 0 of a texture as render target 0,
// an optional depth-stencil switch, and transforms under which the unit
// square (y downwards) covers the target texel for texel. Normally made
// on the stack; the destructor puts everything back. Used inside the
// application's render lock.
#pragma once

#include <cstdint>

#include "framework/VlxMatrix.h"
#include "platform/d3d9/Direct3D9.h"

class VlxBaseVideoManager;

class VlxTransformScope {
 public:
  // Saves world, view and projection; pushes the unit-square world for a
  // width x height target; view and projection become the identity.
  VlxTransformScope(VlxBaseVideoManager* video, std::uint32_t width, std::uint32_t height);
  // Pops the world stack, then restores view, projection and the world
  // matrix saved at the start.
  ~VlxTransformScope();
  VlxTransformScope(const VlxTransformScope&) = delete;
  VlxTransformScope& operator=(const VlxTransformScope&) = delete;

 private:
  VlxBaseVideoManager* m_video;
  VlxMatrix m_world, m_view, m_projection;
};

class VlxRenderToTexture {
 public:
  // depth may be null (drawing without depth and stencil while active).
  VlxRenderToTexture(VlxBaseVideoManager* video, IDirect3DTexture9* texture, IDirect3DSurface9* depth,
                     int beginTarget, int beginDepth);
  ~VlxRenderToTexture();
  VlxRenderToTexture(const VlxRenderToTexture&) = delete;
  VlxRenderToTexture& operator=(const VlxRenderToTexture&) = delete;

  void Begin();
  void End();
  void BeginTarget();
  void EndTarget();
  void BeginDepth();
  void EndDepth();

 private:
  std::uint32_t m_targetActive = 0;
  std::uint32_t m_depthActive = 0;
  VlxBaseVideoManager* m_video;
  IDirect3DDevice9* m_device;
  IDirect3DTexture9* m_texture;
  IDirect3DSurface9* m_surface = nullptr;
  IDirect3DSurface9* m_depth;
  IDirect3DSurface9* m_savedTarget = nullptr;
  IDirect3DSurface9* m_savedDepth = nullptr;
  VlxTransformScope* m_transforms = nullptr;
};
