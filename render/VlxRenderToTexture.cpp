#include "render/VlxRenderToTexture.h"

#include <new>

#include "render/VlxVideoManagerDirectGraphics.h"

VlxTransformScope::VlxTransformScope(VlxBaseVideoManager* video, std::uint32_t width, std::uint32_t height)
    : m_video(video) {
  m_video->GetMatrix(VLX_MATRIX_WORLD, &m_world);
  m_video->GetMatrix(VLX_MATRIX_VIEW, &m_view);
  m_video->GetMatrix(VLX_MATRIX_PROJECTION, &m_projection);
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  // (x, y) -> (2x - 1 - 1/w, 1 - 2y + 1/h): half a pixel left and up, so
  // texel centres land on Direct3D 9's pixel centres.
  const VlxMatrix m(2, 0, 0, 0, 0, -2, 0, 0, 0, 0, 1, 0, -1 - 1 / w, 1 + 1 / h, 0, 1);
  m_video->PushWorldMatrix(&m, 0, nullptr);
  const VlxMatrix identity = VlxMatrix::Identity();
  m_video->SetTransform(VLX_TRANSFORM_VIEW, &identity);
  m_video->SetTransform(VLX_TRANSFORM_PROJECTION, &identity);
}

VlxTransformScope::~VlxTransformScope() {
  m_video->PopWorldMatrix(nullptr);
  m_video->SetTransform(VLX_TRANSFORM_VIEW, &m_view);
  m_video->SetTransform(VLX_TRANSFORM_PROJECTION, &m_projection);
  // The stack entry below ours may have been changed by a SetTransform
  // while the scope was open; the world of before the scope wins.
  m_video->SetTransform(VLX_TRANSFORM_WORLD, &m_world);
}

VlxRenderToTexture::VlxRenderToTexture(VlxBaseVideoManager* video, IDirect3DTexture9* texture,
                                       IDirect3DSurface9* depth, int beginTarget, int beginDepth)
    : m_video(video),
      m_device(static_cast<VlxVideoManagerDirectGraphics*>(video)->GetDevice()),
      m_texture(texture),
      m_depth(depth) {
  if (m_texture) m_texture->GetSurfaceLevel(0, &m_surface);
  if (beginTarget) BeginTarget();
  if (beginDepth) BeginDepth();
}

VlxRenderToTexture::~VlxRenderToTexture() {
  EndTarget();
  EndDepth();
  if (m_surface) m_surface->Release();
}

void VlxRenderToTexture::Begin() {
  BeginTarget();
  BeginDepth();
}

void VlxRenderToTexture::End() {
  EndTarget();
  EndDepth();
}

void VlxRenderToTexture::BeginTarget() {
  // Without a device or a level-0 surface the scope draws nowhere new.
  if (m_targetActive || !m_device || !m_surface) return;
  m_device->GetRenderTarget(0, &m_savedTarget);
  m_device->SetRenderTarget(0, m_surface);
  D3DSURFACE_DESC d{};
  m_texture->GetLevelDesc(0, &d);
  m_transforms = new (std::nothrow) VlxTransformScope(m_video, d.Width, d.Height);
  m_targetActive = 1;
}

void VlxRenderToTexture::EndTarget() {
  if (!m_targetActive) return;
  if (m_savedTarget) {
    m_device->SetRenderTarget(0, m_savedTarget);
    m_savedTarget->Release();
    m_savedTarget = nullptr;
  }
  m_targetActive = 0;
  delete m_transforms;
  m_transforms = nullptr;
}

void VlxRenderToTexture::BeginDepth() {
  if (m_depthActive || !m_device) return;
  m_savedDepth = nullptr;
  m_device->GetDepthStencilSurface(&m_savedDepth);
  m_device->SetDepthStencilSurface(m_depth);
  m_depthActive = 1;
}

void VlxRenderToTexture::EndDepth() {
  if (!m_depthActive) return;
  m_device->SetDepthStencilSurface(m_savedDepth);
  if (m_savedDepth) m_savedDepth->Release();
  m_savedDepth = nullptr;
  m_depthActive = 0;
}
