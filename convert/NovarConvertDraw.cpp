// The engine's one drawing primitive: a run of view quads through a
// technique of the stereo effect; and the record of which part of each
// target a clear has to cover.
#include <algorithm>
#include <cmath>

#include "convert/EngineDevice.h"
#include "convert/NovarConvert.h"
#include "convert/NovarConvertHost.h"
#include "framework/VlxVector3.h"
#include "model/ConvertInfo.h"
#include "render/VlxBaseVideoManager.h"
#include "render/VlxEffect.h"
#include "render/VlxRenderToTexture.h"

namespace {

constexpr std::uint32_t kTriangleList = 4;
constexpr std::uint32_t kViewQuadStride = 12;
// Pixels beyond a drawn rectangle that rasterisation may still touch
// (pixel centres, the half-pixel offset of the position fix).
constexpr float kDrawnMargin = 2.0f;

bool IsEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

}  // namespace

void NovarConvert::ClearDrawnArea(NovarConvertJob* job, IDirect3DTexture9* target, std::uint32_t w,
                                  std::uint32_t h) {
  auto listed = std::find_if(job->DrawnAreas.begin(), job->DrawnAreas.end(),
                             [target](const NovarConvertJob::DrawnArea& a) { return a.Target == target; });
  const RECT whole = {0, 0, static_cast<LONG>(w), static_cast<LONG>(h)};
  if (listed == job->DrawnAreas.end()) {
    m_videoManager->Clear(D3DCLEAR_TARGET, 0, 1.0f, 0);
    job->DrawnAreas.push_back({target, {0, 0, 0, 0}});
    return;
  }
  const RECT box = listed->Box;
  listed->Box = {0, 0, 0, 0};
  if (IsEmpty(box)) return;
  IDirect3DDevice9* device = EngineDevice(m_videoManager);
  if (!device || (box.left <= 0 && box.top <= 0 && box.right >= whole.right && box.bottom >= whole.bottom)) {
    m_videoManager->Clear(D3DCLEAR_TARGET, 0, 1.0f, 0);
    return;
  }
  const D3DRECT area = {box.left, box.top, box.right, box.bottom};
  device->Clear(1, &area, D3DCLEAR_TARGET, 0, 1.0f, 0);
}

void NovarConvert::RecordDrawnArea(NovarConvertJob* job, IDirect3DTexture9* target, const RECT* box) {
  auto listed = std::find_if(job->DrawnAreas.begin(), job->DrawnAreas.end(),
                             [target](const NovarConvertJob::DrawnArea& a) { return a.Target == target; });
  if (listed == job->DrawnAreas.end()) return;
  if (!box) {
    job->DrawnAreas.erase(listed);
    return;
  }
  if (IsEmpty(*box)) return;
  RECT& r = listed->Box;
  if (IsEmpty(r)) {
    r = *box;
    return;
  }
  r = {std::min(r.left, box->left), std::min(r.top, box->top), std::max(r.right, box->right),
       std::max(r.bottom, box->bottom)};
}

HRESULT NovarConvert::ClearTarget(IDirect3DTexture9* texture, IDirect3DSurface9* depth, DWORD flags,
                                  D3DCOLOR colour) {
  if (!texture) return D3DERR_DEVICENOTRESET;
  // Without a depth surface of its own the target draws with none: the
  // device's may be smaller than the target and would cut the drawing.
  VlxRenderToTexture scope(m_videoManager, texture, depth, 1, 1);
  if (!flags) return 0;
  // A colour is not what a clear of the drawn area brings back.
  if (colour && (flags & D3DCLEAR_TARGET) && m_currentJob) RecordDrawnArea(m_currentJob, texture, nullptr);
  return m_videoManager->Clear(flags, colour, 1.0f, 0);
}

HRESULT NovarConvert::DrawQuad(NovarConvertJob* job, IDirect3DTexture9* source, IDirect3DTexture9* target,
                               IDirect3DSurface9* depth, const QuadDraw& d) {
  if (!job || !job->Format || !source || !target || !job->ViewQuads || !m_stereoEffect || !m_quadDeclaration)
    return D3DERR_DEVICENOTRESET;
  ID3DXEffect* native = m_stereoEffect->GetNativeEffect();
  IDirect3DDevice9* device = EngineDevice(m_videoManager);
  if (!native || !device) return D3DERR_DEVICENOTRESET;

  std::uint32_t sw = 0, sh = 0, tw = 0, th = 0;
  EngineTextureSize(source, &sw, &sh);
  EngineTextureSize(target, &tw, &th);
  if (!sw || !sh || !tw || !th) return D3DERR_DEVICENOTRESET;
  const float srcW = static_cast<float>(sw), srcH = static_cast<float>(sh);
  const float W = static_cast<float>(tw), H = static_cast<float>(th);
  const float* pos = d.PositionRect;
  const float* tex = d.TextureRect;

  VlxRenderToTexture scope(m_videoManager, target, depth, 1, 1);
  if (d.ClearFirst) ClearDrawnArea(job, target, tw, th);
  m_videoManager->SetVertexDeclaration(m_quadDeclaration);
  m_videoManager->SetStreamSource(0, job->ViewQuads.Get(), 0, kViewQuadStride);

  D3DXVECTOR4 scalePos(pos[2] / W, pos[3] / H, pos[0] / W, pos[1] / H);
  const D3DXVECTOR4 scaleTex(tex[2] / srcW, tex[3] / srcH, tex[0] / srcW, tex[1] / srcH);
  const D3DXVECTOR4 move(d.Move[1] / W, d.Move[0] / srcW, 0.0f, 0.0f);

  const int lensPrint = job->Format->OutputType == 0;
  const int horizontal = m_model && m_model->LenseOrientation == ConvertInfo::kLenseVario;
  const char* technique = "RenderNormal";
  const bool transposed = d.AlwaysTranspose || (d.TransposeForHorizontalLenses && horizontal && lensPrint);
  if (transposed) {
    scalePos = D3DXVECTOR4(pos[3] / W, pos[2] / H, pos[1] / W, pos[0] / H);
    technique = d.NearestIfFullOpacity ? "RenderNearestIfFullOpacitySwapVerticalAndHorizontal"
                : d.Alpha              ? "RenderSwapVerticalAndHorizontalWithAlpha"
                                       : "RenderSwapVerticalAndHorizontal";
  } else {
    technique = d.Alpha                    ? "RenderNormalWithAlpha"
                : d.NoOpacityInDestination ? "RenderNormalNoOpacityInDest"
                                           : "RenderNormal";
  }
  const int anaglyphType = m_application ? m_application->GetAnagliphType() : 0;
  if (d.Eye == 1) technique = anaglyphType == 0 ? "RenderAnagliphLeftColor" : "RenderAnagliphLeftBW";
  if (d.Eye == 2) technique = anaglyphType <= 1 ? "RenderAnagliphRightColor" : "RenderAnagliphRightBW";

  if (d.ClipQuad) {
    technique = d.Alpha ? "RenderClipQuadAlphaWithAlphaBlend" : "RenderClipQuadAlpha";
    // Edge vectors per texture fraction across the whole window: the quads
    // together read view factor x texture width x quad count source pixels.
    const float span = d.Move[2] * tex[2] * static_cast<float>(d.QuadCount);
    const float k = span > 0.0f ? srcW / span : 0.0f;
    const VlxVector3* P = d.ClipQuad;
    const D3DXVECTOR4 quad[2] = {
        D3DXVECTOR4(P[0].x, P[0].y, (P[1].x - P[0].x) * k, (P[1].y - P[0].y) * k),
        D3DXVECTOR4(P[2].x, P[2].y, (P[3].x - P[2].x) * k, (P[3].y - P[2].y) * k)};
    native->SetVectorArray("vClipQuad", quad, 2);
  }
  native->SetTechnique(technique);
  native->SetVector("fScaleSizePos", &scalePos);
  native->SetVector("fScaleSizeTex", &scaleTex);
  native->SetVector("fMoveSize", &move);
  native->SetBool("bInvertOnLense", d.InvertOnLens && lensPrint && horizontal);
  // z: source rows per texture fraction of the rectangle's height, for the
  // clip quad's interpolation down the window.
  const D3DXVECTOR4 sizes(1.0f / srcW, 1.0f / srcH, tex[3] > 0.0f ? srcH / tex[3] : 0.0f, 0.0f);
  native->SetVector("vSourceSizes", &sizes);
  native->SetTexture("tTexture", source);

  HRESULT result = 0;
  std::uint32_t passes = 0;
  m_stereoEffect->Begin(&passes, 0);
  for (std::uint32_t p = 0; p < passes; ++p) {
    m_stereoEffect->BeginPass(p);
    if (d.ClipPlane) m_videoManager->SetClipPlane(0, d.ClipPlane);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, d.AddressMode);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, d.AddressMode);
    m_videoManager->SetClipPlaneEnable(d.ClipPlane ? 1 : 0);
    const HRESULT drawn = m_videoManager->DrawPrimitive(kTriangleList, 0, 2 * d.QuadCount);
    if (FAILED(drawn) && !FAILED(result)) result = drawn;
    m_videoManager->SetClipPlaneEnable(0);
    m_stereoEffect->EndPass();
  }
  m_stereoEffect->End();
  if (d.QuadCount == 1) {
    // One quad covers its position rectangle, across and down exchanged
    // when transposed; runs of quads are placed by the effect and not
    // followed.
    const float x = transposed ? pos[1] : pos[0], y = transposed ? pos[0] : pos[1];
    const float w = transposed ? pos[3] : pos[2], h = transposed ? pos[2] : pos[3];
    const RECT box = {static_cast<LONG>(std::max(0.0f, std::floor(std::min(x, x + w) - kDrawnMargin))),
                      static_cast<LONG>(std::max(0.0f, std::floor(std::min(y, y + h) - kDrawnMargin))),
                      static_cast<LONG>(std::min(W, std::ceil(std::max(x, x + w) + kDrawnMargin))),
                      static_cast<LONG>(std::min(H, std::ceil(std::max(y, y + h) + kDrawnMargin)))};
    RecordDrawnArea(job, target, &box);
  } else {
    RecordDrawnArea(job, target, nullptr);
  }
  native->SetTexture("tTexture", nullptr);
  // Later draws start from clamped sampling again.
  device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  native->SetTechnique("RenderNormal");
  return result;
}
