// Drawing one frame of the work area: the photo view in every preview
// mode, the surface view and the print view, with outlines and frames.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "model/ConvertInfoImageFile.h"
#include "model/ConvertInfoLayer.h"
#include "model/ConvertInfoLayerGroup.h"
#include "model/ConvertInfoSurface.h"
#include "platform/win32/ControlMap.h"
#include "platform/win32/Window.h"
#include "render/NVidiaStereoSurface.h"
#include "render/VlxRenderToTexture.h"
#include "render/VlxVideoManagerDirectGraphics.h"
#include "ui/workarea/LineRender.h"
#include "ui/workarea/WorkPlace.h"
#include "ui/workarea/WorkPlaceGUI.h"
#include "ui/workarea/WorkPlaceHost.h"
#include "ui/workarea/WorkPlaceTextureRect.h"
#include "framework/VlxFrameRequests.h"

using workplace_drawing::TextureRect;

namespace {

// Colours are 32-bit values with alpha in the top byte. The printable-area dashes and the
// pitch-test copy frame share one value, and the print-view test reads that value back as black
// along each pitch-test copy's edges.
constexpr std::uint32_t kPhotoOutline = 0xFF5E0000;
constexpr std::uint32_t kSelectionFrame = 0xFFF8F3E5;
constexpr std::uint32_t kPrintableArea = 0xFF000000;
constexpr std::uint32_t kPitchTestCopyFrame = 0xFF000000;
constexpr std::uint32_t kLayerBounds = 0xFFFFFF00;
// Handle edge length as a fraction of the view extent z. DrawSelectionFrame and RenderSurfaceView
// multiply it by z, so an extent of 2000 gives handles 30 units wide.
constexpr float kHandleSize = 0.015f;
constexpr std::uint32_t kRenderStateAlphaTest = 15;
constexpr std::uint32_t kRenderStateCull = 22;

// Diagonal-only matrix. The callers scale the shared quad by (W, H) with it so the quad spans the
// photo or page from 0,0 to W,H.
VlxMatrix Scaling(float x, float y, float z = 1.0f) {
  return VlxMatrix(x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1);
}
// Scale followed by a translation held in the fourth row, for row vectors. A unit quad becomes the
// rectangle from (tx, ty) to (tx + sx, ty + sy) at depth tz. For example, Placement(508, 381, 300,
// 400) puts a print copy from 300,400 to 808,781.
VlxMatrix Placement(float sx, float sy, float tx, float ty, float tz = 0.0f) {
  return VlxMatrix(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, 1, 0, tx, ty, tz, 1);
}
VlxMatrix Translation(float x, float y) { return Placement(1, 1, x, y); }
VlxMatrix RotationZ(float angle) {
  VlxMatrix m;
  m.RotationZ(angle);
  return m;
}

D3DXVECTOR4 Vector(float x, float y, float z, float w) { return D3DXVECTOR4{x, y, z, w}; }

// Runs every pass of an effect around draw().
template <class Draw>
void RunPasses(_VlxEffect* effect, Draw draw) {
  // If Begin reports failure with a negative result, nothing is drawn and End is not called.
  // Otherwise draw() runs once per pass, each time between BeginPass and EndPass.
  std::uint32_t passes = 0;
  if (effect->Begin(&passes, 0) < 0) return;
  for (std::uint32_t p = 0; p < passes; ++p) {
    effect->BeginPass(p);
    draw();
    effect->EndPass();
  }
  effect->End();
}

// Turns the second texture about its centre without distortion.
VlxMatrix SecondTextureTurn(const ConvertInfo::Surface* s2, float pixelWidth, float pixelHeight) {
  // Texture coordinates run 0..1 on both axes, so turning them directly would shear a non-square
  // layer. Scaling by the pixel size and surface scale first makes both axes the same unit. The
  // turn is then applied and the coordinates scaled back, all about the centre 0.5,0.5.
  const float sx = pixelWidth * s2->Scale.x, sy = pixelHeight * s2->Scale.y;
  // A zero size would make 1/sx or 1/sy divide by zero, so the second texture is left unturned.
  if (sx == 0 || sy == 0) return VlxMatrix::Identity();
  return Translation(-0.5f, -0.5f) * Scaling(sx, sy) * RotationZ(s2->Rotation).Inverse() * Scaling(1 / sx, 1 / sy) *
         Translation(0.5f, 0.5f);
}

// Gives null for a missing surface or one without an image. RenderLayer then skips the layer,
// RenderSurfaceView skips the pass, and a null second texture leaves texBG1 empty.
_VlxTexture* TextureOf(const ConvertInfo::Surface* s) { return s && s->Image ? s->Image->Texture : nullptr; }

ConvertInfo::Surface* SurfaceAt(const ConvertInfo::Layer* layer, std::uint32_t index) {
  // The surface list starts at a head node, so index 0 is the node after it. Walking past the end
  // gives null.
  ConvertInfo::Surface* s = layer->Surfaces->Next;
  for (; s && index > 0; --index) s = s->Next;
  return s;
}

// Whether the layers-move preview draws `layer` differently as the phase
// rocks: its surfaces cross-fade, or its depth shifts it between the eyes
// (stereo lenses), or its height map does. Otherwise every phase draws the
// same picture and the phase needs no frames of its own.
bool MovesWithPhase(const ConvertInfo& model, const ConvertInfo::Layer* layer) {
  const std::uint32_t k = model.GetSurfaceCount(layer);
  // A layer with no surfaces draws nothing, so the phase cannot change it.
  if (k == 0) return false;
  const std::int32_t st = model.GetEffectiveSurfacesType(layer->SurfacesType);
  // Cross-fading needs at least two surfaces; with one surface every phase shows the same picture.
  if (st == ConvertInfo::kSurfacesNormal && k > 1) return true;
  // Stereo parallax shifts the layer only when its depth is nonzero.
  if (model.LenseOrientation == ConvertInfo::kLenseStereo && layer->Depth != 0) return true;
  return st == ConvertInfo::kSurfacesHeightMap && layer->HeightMapHeight != 0;
}

}  // namespace

// Per-pass drawing state that RenderPhotoView hands to RenderLayer. It carries the preview mode,
// the eye parameter that picks the blended surfaces and the parallax, the photo size, and the
// matrix used to carry clip planes.
struct WorkPlace::LayerPass {
  std::int32_t mode;
  float t;      // eye parameter: 0 left .. 1 right
  float W, H;   // photo
  VlxMatrix M;  // content to clip space, for the clip planes
};

// The phase steps only while the images or generation panel is open, the print panel is closed,
// and the speed is nonzero. RenderPhotoView also uses this to decide whether to ask for further
// frames.
bool WorkPlace::IsAnimationStepping() const {
  return !PrintPanelOpen && (ImagesPanelOpen || GenerationPanelOpen) && AnimationSpeed != 0.0f;
}

void WorkPlace::StepAnimation() {
  if (!IsAnimationStepping()) return;
  // The phase bounces between 0 and 1. For example, phase 0.95 with frame time 0.1, speed 1 and
  // direction 1 gives 1.05. That is clamped to 1 and the direction becomes -1, so the next frame
  // steps back down.
  AnimationPhase += Application->GetFrameTime() * static_cast<float>(AnimationDirection) * AnimationSpeed;
  if (AnimationPhase > 1.0f) {
    AnimationPhase = 1.0f;
    AnimationDirection = -1;
  } else if (AnimationPhase < 0.0f) {
    AnimationPhase = 0.0f;
    AnimationDirection = 1;
  }
}

void WorkPlace::DrawQuad(_VlxEffect* effect, const float* planes, const VlxMatrix* planeSpace) {
  _VlxVertexBuffer* quad = Application->GetQuadVertexBuffer();
  _VlxVertexDeclaration* declaration = Application->GetQuadDeclaration();
  // Without the effect, the shared quad or its declaration, nothing is drawn and no state is
  // changed.
  if (!effect || !quad || !declaration) return;
  VideoManager->SetStreamSource(0, quad, 0, 20);
  VideoManager->SetVertexDeclaration(declaration);
  float clip[4][4];
  // planes holds four planes of four coefficients each, given in the space that planeSpace maps to
  // clip space. The transformed planes are computed once, before the passes.
  if (planes) {
    // Planes act on clip positions: move them with the inverse transpose.
    const VlxMatrix m = planeSpace->Inverse().Transpose();
    // The plane is a row vector times the matrix: clip[i][k] is the sum over j of planes[4i + j]
    // times m[j][k].
    for (int i = 0; i < 4; ++i)
      for (int k = 0; k < 4; ++k)
        clip[i][k] = planes[4 * i] * m.m[0][k] + planes[4 * i + 1] * m.m[1][k] + planes[4 * i + 2] * m.m[2][k] +
                     planes[4 * i + 3] * m.m[3][k];
  }
  RunPasses(effect, [&] {
    // Planes are set inside each pass and switched off right after the draw, so later drawing
    // without planes is not clipped.
    if (planes) {
      for (std::uint32_t i = 0; i < 4; ++i) VideoManager->SetClipPlane(i, clip[i]);
      VideoManager->SetClipPlaneEnable(15);
    }
    // The cull state is set only when the video manager is the DirectGraphics one and has a
    // device.
    if (auto* video = dynamic_cast<VlxVideoManagerDirectGraphics*>(VideoManager))
      if (video->GetDevice()) video->GetDevice()->SetRenderState(static_cast<D3DRENDERSTATETYPE>(kRenderStateCull), 1);
    VideoManager->DrawPrimitive(5, 0, 2);
    if (planes) VideoManager->SetClipPlaneEnable(0);
  });
}

void WorkPlace::Render(std::uint32_t head) {
  StepAnimation();
  const std::int32_t mode = GetEffectivePreviewMode();
  // Orbit is the 3D mode with no surface chosen. It draws into a viewport of the work area's size,
  // placed against the back buffer's right edge (x = bw - vw) and its top.
  const bool orbit = mode == kMode3D && !SelectedSurface;
  std::uint32_t bw = 0, bh = 0, vw = 0, vh = 0;
  VideoManager->GetBackBufferSize(&bw, &bh);
  GetWorkAreaSize(&vw, &vh);
  if (orbit) {
    const D3DVIEWPORT9 vp{bw - vw, 0, vw, vh, 0.0f, 1.0f};
    VideoManager->PushViewport(&vp);
  }
  VlxMatrix view, projection, world;
  float extent = 1.0f;
  // The view extent returned here becomes z in the views, setting checker repeats and handle
  // sizes.
  GetViewMatrix(&view, nullptr, &extent);
  GetProjectionMatrix(&projection, head);
  GetWorldMatrix(&world);
  VideoManager->SetTransform(VLX_TRANSFORM_VIEW, &view);
  VideoManager->SetTransform(VLX_TRANSFORM_PROJECTION, &projection);
  // The world pushed here is popped at the end, after the orbit viewport, whichever view drew.
  VideoManager->PushWorldMatrix(&world, 1, nullptr);
  // The print panel wins over the surface view, and the surface view wins over the photo view.
  if (PrintPanelOpen)
    RenderPrintView();
  else if (IsSurfaceViewActive())
    RenderSurfaceView(extent);
  else
    RenderPhotoView(head, extent);
  if (orbit) VideoManager->PopViewport();
  VideoManager->PopWorldMatrix(nullptr);
}

void WorkPlace::RenderPhotoView(std::uint32_t head, float z) {
  const std::int32_t mode = GetEffectivePreviewMode();
  float W = 0, H = 0;
  GetPhotoSize(&W, &H);
  // An empty photo draws nothing, not even the selection frame.
  if (W <= 0 || H <= 0) return;

  const bool pair = mode == kModeParallel || mode == kModeCross;
  // The pairs show their page as the generation writes it: white, with
  // each eye's picture at its place (each picture's checker under it).
  if (pair) DrawPhotoBackground(Application->GetWhiteTexture(), W, H, 1.0f, 1.0f);
  if (Application->IsShowTransparentBackground() && !pair)
    DrawPhotoBackground(Application->GetCheckerTexture(), W, H, W / z * 10, H / z * 10);
  // Corner marks are drawn only for the first head.
  if (head == 0 && Lines) Lines->DrawCornerMarks(VlxVector3(W / 2, H / 2, 0), VlxVector3(W, H, 0), kPhotoOutline);

  // Target modes draw each eye into the preview target and compose it afterwards. Pairs draw their
  // two pictures directly. Every other mode needs one pass.
  const bool throughTarget = mode == kModeAnaglyph || mode == kModeStereoscope || mode == kModeNVidia;
  const std::uint32_t passes = (throughTarget || mode == kModeParallel || mode == kModeCross) ? 2 : 1;
  auto* video = dynamic_cast<VlxVideoManagerDirectGraphics*>(VideoManager);
  // The layers rock between the eyes while the phase steps in the
  // layers-move preview; the flat view draws the same picture at every
  // phase, and so does a layer the phase does not move.
  bool rocking = false;
  for (std::uint32_t p = 0; p < passes; ++p) {
    LayerPass pass{mode, 0.0f, W, H, VlxMatrix::Identity()};
    VlxMatrix eye = VlxMatrix::Identity();
    // The 3D mode also fetches the target and depth surface, but only target modes render into
    // them. Without a target, those modes return here, also skipping the selection frame.
    _VlxTexture* target = (throughTarget || mode == kMode3D) ? GetPreviewTarget() : nullptr;
    IDirect3DSurface9* depth = (throughTarget || mode == kMode3D) ? GetDepthSurface() : nullptr;
    if (throughTarget && !target) return;  // no eye pictures without the target
    // Non-target modes give the scope null surfaces, and Begin and End are called only in the
    // target branch.
    VlxRenderToTexture scope(VideoManager, target && throughTarget ? target->GetNativeTexture() : nullptr,
                             throughTarget ? depth : nullptr, 0, 0);
    VlxMatrix savedView, savedProjection;
    // The world is reset to identity and the view and projection are saved before drawing into the
    // target. The eye picture then uses the target's own view, and the outer transforms are
    // restored once the layers are drawn. Depth is cleared only when a depth surface exists.
    if (throughTarget) {
      pass.t = static_cast<float>(p);
      const VlxMatrix identity = VlxMatrix::Identity();
      VideoManager->PushWorldMatrix(&identity, 0, nullptr);
      VideoManager->GetMatrix(VLX_MATRIX_VIEW, &savedView);
      VideoManager->GetMatrix(VLX_MATRIX_PROJECTION, &savedProjection);
      scope.Begin();
      VlxMatrix targetView;
      GetTargetViewMatrix(&targetView);
      VideoManager->SetTransform(VLX_TRANSFORM_VIEW, &targetView);
      VideoManager->Clear(VLX_CLEAR_TARGET | (depth ? VLX_CLEAR_ZBUFFER : 0), 0, 1.0f, 0);
    } else if (pair) {
      std::uint32_t eyeOf = 0;
      // If the placement of either pair picture fails, the whole photo view stops, leaving later
      // pictures and the selection frame undrawn.
      if (!GetPairPicturePlacement(p, &eye, &eyeOf)) return;
      pass.t = static_cast<float>(eyeOf);
    } else if (mode == kMode3D) {
      // t = 0.5 blends halfway between the eyes' surfaces. RenderLayer applies no parallax in 3D.
      pass.t = 0.5f;
      VideoManager->Clear(VLX_CLEAR_TARGET | VLX_CLEAR_ZBUFFER, 0, 1.0f, 0);
    } else if (mode == kModeMultiMonitor) {
      // The head number is the eye: head 0 draws t = 0 and head 1 draws t = 1.
      pass.t = static_cast<float>(head);
    } else {
      // Flat and layers-move draw at the animation phase. Only layers-move with a stepping phase
      // counts as rocking.
      pass.t = AnimationPhase;
      rocking = mode == kModeLayersMove && IsAnimationStepping();
    }
    (void)video;

    // The pair picture's placement, or identity, wraps the checker and every layer, so they land
    // in that picture's place.
    VideoManager->PushWorldMatrix(&eye, 1, nullptr);
    // A pair's picture keeps the photo's aspect on screen, scaled by the
    // placement's height factor: its checker squares keep their size.
    if (pair && Application->IsShowTransparentBackground())
      DrawPhotoBackground(Application->GetCheckerTexture(), W, H, W * eye.m[1][1] / z * 10, H * eye.m[1][1] / z * 10);
    // Read after the eye placement, so clip planes built from it follow the pair picture.
    VideoManager->GetMatrix(VLX_MATRIX_WORLD | VLX_MATRIX_VIEW | VLX_MATRIX_PROJECTION, &pass.M);
    // Each enabled layer with its place in the project's order, which
    // sets its small step towards the eye in the 3D view.
    std::vector<std::pair<ConvertInfo::Layer*, std::uint32_t>> layers;
    // The order index is taken before any sorting. It numbers enabled layers across all groups in
    // project order, and RenderLayer turns it into a small depth step.
    for (ConvertInfo::LayerGroup* g = Model->LayerGroups->Next; g; g = g->Next)
      for (ConvertInfo::Layer* l = g->Layers->Next; l; l = l->Next)
        if (l->Enabled) layers.emplace_back(l, static_cast<std::uint32_t>(layers.size()));
    // Another frame is requested only when some enabled layer actually changes with the phase.
    // Otherwise the view stays still and no extra frames are asked for.
    if (rocking && std::any_of(layers.begin(), layers.end(),
                               [this](const auto& entry) { return MovesWithPhase(*Model, entry.first); }))
      VlxRequestFrame();
    if (mode == kMode3D) {
      // Farthest first: a layer writes depth wherever it is not fully
      // transparent, so a soft shadow drawn before a layer behind it
      // would cut a hole in that layer instead of darkening it.
      std::stable_sort(layers.begin(), layers.end(), [](const auto& a, const auto& b) {
        // The layer with the larger key is drawn first. For example, depth 2 at order 0 has key -2
        // and depth 5 at order 1 has key -5.001, so the depth-2 layer comes first. stable_sort
        // keeps project order for equal keys.
        return -a.first->Depth - static_cast<float>(a.second) * 0.001f >
               -b.first->Depth - static_cast<float>(b.second) * 0.001f;
      });
    }
    for (const auto& [layer, index] : layers) {
      if (mode == kMode3D) VideoManager->GetMatrix(VLX_MATRIX_WORLD | VLX_MATRIX_VIEW | VLX_MATRIX_PROJECTION, &pass.M);
      RenderLayer(pass, layer, index);
    }
    VideoManager->PopWorldMatrix(nullptr);

    // The finished eye picture is composed onto the screen only after the target scope ends and
    // the outer transforms are back.
    if (throughTarget) {
      scope.End();
      VideoManager->PopWorldMatrix(nullptr);
      VideoManager->SetTransform(VLX_TRANSFORM_VIEW, &savedView);
      VideoManager->SetTransform(VLX_TRANSFORM_PROJECTION, &savedProjection);
      ComposeEye(mode, p, W, H);
    }
  }
  DrawSelectionFrame(mode, W, H, z);
}

void WorkPlace::DrawPhotoBackground(_VlxTexture* texture, float W, float H, float across, float down) {
  // Without the transparent-background effect, no background is drawn. across and down reach the
  // effect as the x and y of fScaleTexture, and the pairs' white page passes 1,1.
  _VlxEffect* bg = Application->GetTransparentBGEffect();
  if (!bg) return;
  const VlxMatrix s = Scaling(W, H);
  VideoManager->PushWorldMatrix(&s, 1, nullptr);
  bg->SetTexture("texBG", texture);
  const D3DXVECTOR4 scale = Vector(across, down, 0, 0);
  bg->SetVector("fScaleTexture", &scale);
  DrawQuad(bg, nullptr, nullptr);
  VideoManager->PopWorldMatrix(nullptr);
}

void WorkPlace::RenderLayer(const LayerPass& pass, ConvertInfo::Layer* L, std::uint32_t order) {
  const float W = pass.W, H = pass.H;
  const std::int32_t st = Model->GetEffectiveSurfacesType(L->SurfacesType);
  const std::uint32_t k = Model->GetSurfaceCount(L);
  if (k == 0) return;
  ConvertInfo::Surface* s = L->Surfaces->Next;
  ConvertInfo::Surface* s2 = nullptr;
  float frac = 0.0f;
  const bool ownCanvas = st == ConvertInfo::kSurfacesReplacing;
  // Normal lists of two or more surfaces blend the pair around f = (k - 1) * t. For example, k = 4
  // and t = 0.5 give f = 1.5: surfaces 1 and 2 with frac 0.5. At t = 1, f = 3 and i is capped at k
  // - 2 = 2, so the last surface is shown with frac 1. Flat mode never blends and draws the first
  // surface.
  if (st == ConvertInfo::kSurfacesNormal && pass.mode != kModeFlat && k > 1) {
    const float f = static_cast<float>(k - 1) * pass.t;
    std::uint32_t i = static_cast<std::uint32_t>(std::max(f, 0.0f));
    if (i >= k - 1) i = k - 2;
    s = SurfaceAt(L, i);
    s2 = SurfaceAt(L, i + 1);
    frac = f - static_cast<float>(i);
  } else if (ownCanvas && SelectedSurface && Model->FindLayerOfSurface(SelectedSurface) == L) {
    s = SelectedSurface;
  }
  const bool heightMap = st == ConvertInfo::kSurfacesHeightMap;
  _VlxEffect* effect = heightMap ? Application->GetDepthMapEffect() : ImageEffect;
  // A layer whose surface has no texture is skipped entirely.
  if (!effect || !TextureOf(s)) return;
  effect->SetTechnique(heightMap ? "RenderScene"
                                 : pass.mode == kMode3D ? "RenderSceneTwoTexturesWithZBuffer" : "RenderSceneTwoTextures");
  effect->SetTexture("texBG", TextureOf(s));
  effect->SetTexture("texBG1", TextureOf(s2));
  // When blending, the two opacities sum to 1: frac 0.25 gives 0.75 for s and 0.25 for s2. Without
  // s2, frac stays 0 and s is fully opaque.
  effect->SetFloat("fOpacity", s2 ? 1.0f - frac : 1.0f);
  effect->SetFloat("fOpacityInv", frac);
  const D3DXVECTOR4 unitScale = Vector(1, 1, 0, 0), whole = Vector(0, 1, 0, 1);
  effect->SetVector("fScaleTexture", &unitScale);

  // Parallax of the flat stereo modes, horizontal on the photo.
  const float r = ownCanvas ? s->CanvasRotation : L->Rotation;
  float c = 0.0f;
  // c = Depth * 25.4 / lens size * (0.5 - t), so the two eyes shift in opposite directions. For
  // example, Depth 10 with lens size 254 gives 1, which is +0.5 for t = 0 and -0.5 for t = 1.
  if (pass.mode != kModeFlat && pass.mode != kMode3D && Model->LenseOrientation == ConvertInfo::kLenseStereo)
    c = L->Depth * 25.4f / static_cast<float>(Model->GetLenseSize()) * (0.5f - pass.t);
  // The shift runs along the layer's own x axis, turned by -r.
  const float offX = c * std::cos(-r), offY = c * std::sin(-r);
  const VlxVector3 centre = ownCanvas ? s->CanvasPosition : L->Position;
  const VlxVector3 extent = ownCanvas ? s->CanvasSize : L->Scale;
  // Centre and extent are fractions of the photo. For example, centre 0.5 and extent 0.25 on W =
  // 2000 give size 500 and corner 750, plus the parallax shift.
  const float sizeX = extent.x * W, sizeY = extent.y * H;
  const float cornerX = (centre.x - extent.x / 2) * W + offX, cornerY = (centre.y - extent.y / 2) * H + offY;

  if (heightMap) {
    const D3DXVECTOR4 tex0 = Vector(0.5f, 1, 0.5f, 1);
    effect->SetVector("fTex0", &tex0);
    effect->SetVector("fTex1", &whole);
  } else if (ownCanvas) {
    effect->SetVector("fTex0", &whole);
    effect->SetVector("fTex1", &whole);
  } else {
    // Ordinary layers sample the window of each surface's texture that TextureRect derives from
    // the layer's bounds.
    VlxVector3 b, e;
    Model->GetLayerBounds(L, &b, &e);
    const D3DXVECTOR4 tex0 = TextureRect(s, b, e);
    const D3DXVECTOR4 tex1 = s2 ? TextureRect(s2, b, e) : whole;
    effect->SetVector("fTex0", &tex0);
    effect->SetVector("fTex1", &tex1);
  }
  if (!heightMap) {
    const VlxMatrix turn = s2 ? SecondTextureTurn(s2, static_cast<float>(L->PixelWidth), static_cast<float>(L->PixelHeight))
                              : VlxMatrix::Identity();
    effect->SetMatrix("fTex1Dir", &turn);
  }

  // Rotation about the layer's centre in photo units: move the centre to the origin, turn, then
  // move back.
  const float px = W * centre.x, py = H * centre.y;
  const VlxMatrix rotation = Translation(-px, -py) * RotationZ(r) * Translation(px, py);
  const float q = Model->GetPixelsPerLense();
  // Used only in 3D with positive pixels per lens. For example, Depth 3, order 2, q 10 and W 2000
  // give (-3.002 / 10) * 2000 * 0.2 = -120.08.
  const float depthZ = (pass.mode == kMode3D && q > 0)
                           ? ((-L->Depth - static_cast<float>(order) * 0.001f) / q) * W * 0.2f
                           : 0.0f;
  const VlxMatrix placement = Placement(sizeX, sizeY, cornerX, cornerY, depthZ);
  VideoManager->PushWorldMatrix(&rotation, 1, nullptr);
  VideoManager->PushWorldMatrix(&placement, 1, nullptr);
  // Each plane keeps points where a*x + b*y + c*z + d >= 0: x >= 0, y >= 0, W - x >= 0 and H - y
  // >= 0. A layer that reaches past the photo is cut at the photo's edge.
  const float planes[16] = {1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, W, 0, -1, 0, H};

  if (heightMap) {
    const std::uint32_t n = Application->GetDepthMeshGridSize();
    _VlxVertexBuffer* heights = L->GetHeightMapTexture(VideoManager, n);
    _VlxVertexBuffer* mesh = GetDepthMeshVertices();
    _VlxIndexBuffer* indices = GetDepthMeshIndices();
    _VlxVertexDeclaration* declaration = Application->GetDepthMeshDeclaration();
    // Outside 3D, the z-buffer is cleared per height-map layer, so the mesh is tested only against
    // itself. The clear happens even when the mesh cannot be drawn.
    if (pass.mode != kMode3D) VideoManager->Clear(VLX_CLEAR_ZBUFFER, 0, 1.0f, 0);
    // The layer is drawn only when the mesh was built for the current grid size n.
    if (heights && mesh && indices && declaration && DepthMeshSize == n) {
      VideoManager->SetStreamSource(0, mesh, 0, 8);
      VideoManager->SetStreamSource(1, heights, 0, 4);
      VideoManager->SetIndices(indices);
      VideoManager->SetVertexDeclaration(declaration);
      float offset[4] = {0, 0, 1, 0};
      // Offsets 0 and 1 carry parallax in texture units: the shift divided by the layer's size in
      // photo units. A zero scale leaves them 0.
      if (pass.mode != kModeFlat) {
        const float d = L->HeightMapHeight * 25.4f / static_cast<float>(Model->GetLenseSize());
        if (L->Scale.x != 0 && L->Scale.y != 0) {
          offset[0] = std::cos(-L->Rotation) * d / (W * L->Scale.x) * (0.5f - pass.t);
          offset[1] = std::sin(-L->Rotation) * d / (H * L->Scale.y) * (0.5f - pass.t);
        }
      }
      if (pass.mode == kMode3D && q > 0) {
        offset[2] = L->HeightMapHeight * 2 / q * W * 0.2f;
        offset[3] = -0.5f;
      }
      const float zero[4] = {0, 0, 0, 0};
      effect->SetFloatArray("fOffsetByDepth", offset, 4);
      effect->SetFloatArray("fOffsetPos", zero, 4);
      // Same plane transform as DrawQuad, from the matrix read before this layer's own world
      // pushes.
      const VlxMatrix m = pass.M.Inverse().Transpose();
      float clip[4][4];
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
          clip[i][j] = planes[4 * i] * m.m[0][j] + planes[4 * i + 1] * m.m[1][j] + planes[4 * i + 2] * m.m[2][j] +
                       planes[4 * i + 3] * m.m[3][j];
      RunPasses(effect, [&] {
        for (std::uint32_t i = 0; i < 4; ++i) VideoManager->SetClipPlane(i, clip[i]);
        VideoManager->SetClipPlaneEnable(15);
        // The mesh has n * n vertices and a primitive count of 2(n - 1)², two per grid cell. For
        // example, n = 64 gives 4096 and 7938.
        VideoManager->DrawIndexedPrimitive(4, 0, 0, n * n, 0, 2 * (n - 1) * (n - 1));
        VideoManager->SetClipPlaneEnable(0);
        if (auto* video = dynamic_cast<VlxVideoManagerDirectGraphics*>(VideoManager))
          if (video->GetDevice())
            video->GetDevice()->SetRenderState(static_cast<D3DRENDERSTATETYPE>(kRenderStateAlphaTest), 0);
      });
    }
  } else {
    DrawQuad(effect, planes, &pass.M);
  }
  VideoManager->PopWorldMatrix(nullptr);
  VideoManager->PopWorldMatrix(nullptr);
}

void WorkPlace::ComposeEye(std::int32_t mode, std::uint32_t pass, float W, float H) {
  _VlxTexture* target = GetPreviewTarget();
  if (mode == kModeAnaglyph) {
    if (!AnaglyphEffect) return;
    const std::int32_t type = Application->GetAnagliphType();
    // The left eye is black and white unless the type is colour. The right eye is black and white
    // only for the gray type. Any other type gives a black-and-white left eye and a colour right
    // eye.
    const char* technique = pass == 0 ? (type != ConvertInfo::kAnagliphColor ? "RenderLeftBW" : "RenderLeftColor")
                                      : (type == ConvertInfo::kAnagliphGray ? "RenderRightBW" : "RenderRightColor");
    AnaglyphEffect->SetTechnique(technique);
    AnaglyphEffect->SetTexture("tTexture", target);
    const VlxMatrix s = Scaling(W, H);
    VideoManager->PushWorldMatrix(&s, 1, nullptr);
    DrawQuad(AnaglyphEffect, nullptr, nullptr);
    // The effect would otherwise keep the target alive through a reset.
    AnaglyphEffect->SetTexture("tTexture", nullptr);
    VideoManager->PopWorldMatrix(nullptr);
  } else if (mode == kModeStereoscope) {
    if (!StereoscopeEffect) return;
    const float ow = static_cast<float>(Model->GetOutputWidth(ConvertInfo::kOutputStereoscope, 0));
    const float oh = static_cast<float>(Model->GetOutputHeight(ConvertInfo::kOutputStereoscope, 0));
    // Without a stereoscope output size, nothing is composed.
    if (ow <= 0 || oh <= 0) return;
    VlxMatrix planeSpace;
    VideoManager->GetMatrix(VLX_MATRIX_WORLD | VLX_MATRIX_VIEW | VLX_MATRIX_PROJECTION, &planeSpace);
    const float half = W / 2 * static_cast<float>(pass);
    // These planes keep one half of the card. With W = 2000, pass 0 keeps x from 0 to 1000 and
    // pass 1 keeps x from 1000 to 2000, with y from 0 to H.
    const float planes[16] = {1, 0, 0, -half, 0, 1, 0, 0, -1, 0, 0, half + W / 2, 0, -1, 0, H};
    // The black card is drawn once, before the first eye, so both images lie on it.
    if (pass == 0) {
      const VlxMatrix card = Scaling(W, H);
      VideoManager->PushWorldMatrix(&card, 1, nullptr);
      StereoscopeEffect->SetTechnique("RenderBlack");
      DrawQuad(StereoscopeEffect, nullptr, nullptr);
      VideoManager->PopWorldMatrix(nullptr);
    }
    const float iw = Model->GetStereoscopeImageWidth(), ih = Model->GetStereoscopeImageHeight();
    const float d = static_cast<float>(Model->GetStereoscopeCentersDistance());
    const float sign = pass == 0 ? -1.0f : 1.0f;
    // Each image is centred at ow / 2 ± d / 2 in output units. For example, with ow 1800, iw 600,
    // d 700 and W 1800, the left image starts at 250 and the right one at 950, so their centres
    // are 700 apart.
    const VlxMatrix image = Placement(W * iw / ow, H * ih / oh, W / ow * (sign * d / 2 + ow / 2 - iw / 2),
                                      H / oh * Model->GetStereoscopeOffsetTop());
    VideoManager->PushWorldMatrix(&image, 1, nullptr);
    StereoscopeEffect->SetTechnique("RenderImage");
    StereoscopeEffect->SetTexture("tTexture", target);
    DrawQuad(StereoscopeEffect, planes, &planeSpace);
    StereoscopeEffect->SetTexture("tTexture", nullptr);
    VideoManager->PopWorldMatrix(nullptr);
  }
  // The NVidia mode is handled apart from the chain above.
  if (mode == kModeNVidia) ComposeNVidiaEye(pass, W, H);
}

void WorkPlace::ComposeNVidiaEye(std::uint32_t pass, float W, float H) {
  _VlxTexture* target = GetPreviewTarget();
  if (!target) return;
  // The stereo surface is created once, at the desktop's size. Any failure leaves StereoSurface
  // null, so the next frame tries again.
  if (!StereoSurface) {
    // One eye as large as the desktop.
    RECT desktop{};
    GetWindowRect(GetDesktopWindow(), &desktop);
    if (desktop.right <= 0 || desktop.bottom <= 0) return;
    _VlxEffect* effect = nullptr;
    if (FAILED(Application->CreateEffect("Effects/NVidiaStereo.fx", &effect, 1)) || !effect) return;
    VlxVideoManagerOwner* owner = this;
    auto surface = std::make_unique<NVidiaStereoSurface>(owner, desktop.right, desktop.bottom);
    const HRESULT hr = surface->Init(effect);
    effect->Release();  // the surface keeps its own reference
    if (FAILED(hr)) return;
    // From here StereoSurface holds the surface that the unique_ptr owned until now.
    StereoSurface = surface.release();
  }
  VlxMatrix view, world;
  GetViewMatrix(&view, nullptr, nullptr);
  VideoManager->GetMatrix(VLX_MATRIX_WORLD, &world);
  // Photo corners go through world and then view. The -1..1 range is then mapped onto eye pixels
  // with y flipped: x = -1 becomes 0 and x = 1 becomes eyeW.
  const VlxMatrix m = world * view;
  const float eyeW = static_cast<float>(StereoSurface->GetEyeWidth());
  const float eyeH = static_cast<float>(StereoSurface->GetEyeHeight());
  auto toEye = [&](float x, float y, int* ex, int* ey) {
    D3DXVECTOR3 clip, point(x, y, 0);
    D3DXVec3TransformCoord(&clip, &point, &m);
    *ex = static_cast<int>((clip.x * 0.5f + 0.5f) * eyeW);
    *ey = static_cast<int>((-clip.y * 0.5f + 0.5f) * eyeH);
  };
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  toEye(0, 0, &x0, &y0);
  toEye(W, H, &x1, &y1);
  StereoSurface->SetBackgroundColor(0x00CCCAB5);
  // Pass 0 is the left eye. Both eyes are presented together after the right one.
  StereoSurface->RenderEye(pass == 0, target->GetNativeTexture(), x0, y0, x1 - x0, y1 - y0);
  if (pass == 1) StereoSurface->Present();
}

void WorkPlace::GetHandlePositions(const VlxVector3& centre, const VlxVector3& size, float angle,
                                   std::vector<VlxVector3>* out) const {
  float W = 0, H = 0;
  // The surface view measures in the selected layer's pixels; the other views measure in photo
  // units.
  if (IsSurfaceViewActive()) {
    W = static_cast<float>(Selection[0]->PixelWidth);
    H = static_cast<float>(Selection[0]->PixelHeight);
  } else {
    GetPhotoSize(&W, &H);
  }
  const float cx = centre.x * W, cy = centre.y * H;
  const float hx = size.x * W / 2, hy = size.y * H / 2;
  const float cs = std::cos(angle), sn = std::sin(angle);
  // The corners come in the order (-hx, -hy), (hx, -hy), (hx, hy), (-hx, hy), turned by angle. For
  // example, centre 0.5,0.5, size 0.2,0.1 on 1000 by 1000 at angle 0 give (400,450), (600,450),
  // (600,550), (400,550).
  const float corners[4][2] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
  for (const auto& k : corners) out->push_back(VlxVector3(cx + k[0] * cs - k[1] * sn, cy + k[0] * sn + k[1] * cs, 0));
}

void WorkPlace::DrawHandles(const VlxVector3& centre, const VlxVector3& size, float angle, float handle) {
  std::vector<VlxVector3> positions;
  GetHandlePositions(centre, size, angle, &positions);
  for (const VlxVector3& p : positions) Lines->DrawBar(p, VlxVector3(handle, handle, 0), kSelectionFrame, angle);
}

void WorkPlace::DrawSelectionFrame(std::int32_t mode, float W, float H, float z) {
  // A frame shows for a selection of layers without a chosen surface, or for a chosen replacing
  // surface. It is skipped in 3D, without lines, and on every head but the first.
  const bool show = (!Selection.empty() && !SelectedSurface) || IsReplacingSurfaceSelected();
  if (!show || mode == kMode3D || !Lines || VideoManager->GetCurrentHead() != 0) return;
  // The frame lies over the left-hand picture of a pair.
  VlxMatrix leftHand;
  std::uint32_t eye = 0;
  const bool pair = GetPairPicturePlacement(0, &leftHand, &eye) != 0;
  if (pair) VideoManager->PushWorldMatrix(&leftHand, 1, nullptr);
  VlxVector3 c, s;
  float a = 0.0f;
  // The bounds come back as photo fractions and are scaled by W and H for drawing.
  Model->GetSelectionBounds(Selection, &c, &s, &a, FrameAngle);
  Lines->DrawDashedFrame(VlxVector3(c.x * W, c.y * H, 0), VlxVector3(s.x * W, s.y * H, 0), kSelectionFrame, a);
  DrawHandles(c, s, a, z * kHandleSize);
  if (pair) VideoManager->PopWorldMatrix(nullptr);
  // Handles are reported only when no pair placement is applied, because NoteHandles maps
  // positions without it.
  if (ControlMap::Enabled() && !pair) NoteHandles(c, s, a);
}

void WorkPlace::NoteHandles(const VlxVector3& centre, const VlxVector3& size, float angle) const {
  VlxMatrix world, view;
  GetWorldMatrix(&world);
  GetViewMatrix(&view, nullptr, nullptr);
  const VlxMatrix toClip = world * view;
  std::uint32_t bw = 0, bh = 0;
  VideoManager->GetBackBufferSize(&bw, &bh);
  std::vector<VlxVector3> positions;
  GetHandlePositions(centre, size, angle, &positions);
  float W = 0, H = 0;
  GetPhotoSize(&W, &H);
  positions.push_back(VlxVector3(centre.x * W, centre.y * H, 0));
  // Writes one tab-separated line per point: label, index, and x, y in back-buffer pixels. Indices
  // 0 to 3 are handles and 4 is the frame centre. For example, clip (0, 0) on a 1920 by 1080
  // buffer reads 960.0 and 540.0.
  for (std::size_t i = 0; i < positions.size(); ++i) {
    const VlxVector3 clip = positions[i] * toClip;
    char line[96];
    std::snprintf(line, sizeof line, "%s\t%zu\t%.1f\t%.1f", i < 4 ? "handle" : "framecentre", i,
                  (clip.x + 1) / 2 * static_cast<float>(bw), (1 - clip.y) / 2 * static_cast<float>(bh));
    ControlMap::Note(line);
  }
}

void WorkPlace::RenderSurfaceView(float z) {
  // Reached from Render only when IsSurfaceViewActive() holds; it works on the first selected
  // layer and the selected surface.
  ConvertInfo::Layer* L = Selection[0];
  ConvertInfo::Surface* s = L->Surfaces->Next;
  ConvertInfo::Surface* s2 = SelectedSurface;
  const float W = static_cast<float>(L->PixelWidth), H = static_cast<float>(L->PixelHeight);
  if (W <= 0 || H <= 0 || !ImageEffect) return;
  const std::int32_t mode = GetEffectivePreviewMode();
  const bool anaglyph = mode == kModeAnaglyph;
  const D3DXVECTOR4 whole = Vector(0, 1, 0, 1), unitScale = Vector(1, 1, 0, 0);
  auto rect = [](const ConvertInfo::Surface* x) {
    // Maps a surface's position and scale to a texture window. For example, Position 0.5 and Scale
    // 2 give start 0.25 and span 0.5.
    return Vector(0.5f - x->Position.x / x->Scale.x, 1 / x->Scale.x, 0.5f - x->Position.y / x->Scale.y, 1 / x->Scale.y);
  };
  // The anaglyph draws two passes: the layer's first surface for the left eye and the selected
  // surface for the right, with no overlay. Other modes draw one pass that overlays the selected
  // surface.
  for (std::uint32_t p = 0; p < (anaglyph ? 2u : 1u); ++p) {
    const ConvertInfo::Surface* first = anaglyph ? (p == 0 ? s : s2) : s;
    const ConvertInfo::Surface* second = anaglyph ? nullptr : s2;
    if (!TextureOf(first)) continue;
    _VlxTexture* target = GetPreviewTarget();
    if (anaglyph && !target) return;
    VlxRenderToTexture scope(VideoManager, anaglyph ? target->GetNativeTexture() : nullptr, nullptr, 0, 0);
    VlxMatrix savedView, savedProjection;
    if (anaglyph) {
      const VlxMatrix identity = VlxMatrix::Identity();
      VideoManager->PushWorldMatrix(&identity, 0, nullptr);
      VideoManager->GetMatrix(VLX_MATRIX_VIEW, &savedView);
      VideoManager->GetMatrix(VLX_MATRIX_PROJECTION, &savedProjection);
      scope.Begin();
      VlxMatrix targetView;
      GetTargetViewMatrix(&targetView);
      VideoManager->SetTransform(VLX_TRANSFORM_VIEW, &targetView);
      VideoManager->Clear(VLX_CLEAR_TARGET, 0, 1.0f, 0);
    }
    ImageEffect->SetTechnique("RenderSceneTwoTextures");
    ImageEffect->SetTexture("texBG", TextureOf(first));
    ImageEffect->SetTexture("texBG1", TextureOf(second));
    // For example, overlay opacity 0.3 shows the first surface at 0.7 and the selected one at 0.3.
    const float opacity = anaglyph ? 1.0f : 1.0f - SurfaceOverlayOpacity;
    ImageEffect->SetFloat("fOpacity", opacity);
    ImageEffect->SetFloat("fOpacityInv", second ? 1.0f - opacity : 0.0f);
    ImageEffect->SetVector("fScaleTexture", &unitScale);
    const D3DXVECTOR4 tex0 = rect(first), tex1 = second ? rect(second) : whole;
    ImageEffect->SetVector("fTex0", &tex0);
    ImageEffect->SetVector("fTex1", &tex1);
    const VlxMatrix turn = second ? SecondTextureTurn(second, W, H) : VlxMatrix::Identity();
    ImageEffect->SetMatrix("fTex1Dir", &turn);
    const VlxMatrix scale = Scaling(W, H);
    VideoManager->PushWorldMatrix(&scale, 1, nullptr);
    DrawQuad(ImageEffect, nullptr, nullptr);
    VideoManager->PopWorldMatrix(nullptr);
    if (anaglyph) {
      scope.End();
      VideoManager->PopWorldMatrix(nullptr);
      VideoManager->SetTransform(VLX_TRANSFORM_VIEW, &savedView);
      VideoManager->SetTransform(VLX_TRANSFORM_PROJECTION, &savedProjection);
      ComposeEye(kModeAnaglyph, p, W, H);
    }
  }
  if (IsFrameShown() && Lines) {
    const VlxVector3 c(s2->Position.x * W, s2->Position.y * H, 0), size(s2->Scale.x * W, s2->Scale.y * H, 0);
    Lines->DrawDashedFrame(c, size, kSelectionFrame, s2->Rotation);
    DrawHandles(s2->Position, s2->Scale, s2->Rotation, z * kHandleSize);
  }
  VlxVector3 b, e;
  Model->GetLayerBounds(L, &b, &e);
  // The layer-bounds frame is drawn only when its end corner is finite.
  if (Lines && std::isfinite(e.x) && std::isfinite(e.y))
    Lines->DrawFrame(VlxVector3(b.x * W, b.y * H, 0), VlxVector3(e.x * W, e.y * H, 0), kLayerBounds);
}

void WorkPlace::RenderPrintView() {
  std::int32_t w = 0, h = 0, ox = 0, oy = 0;
  // Failure or zero height draws nothing. w and h are the page size, and ox and oy are the
  // margins, in the page units the print-view test reads as tenths of a millimetre.
  if (!Application->GetPrinterPage(&w, &h, &ox, &oy) || h == 0) return;
  const float W = static_cast<float>(w), H = static_cast<float>(h);
  if (_VlxEffect* bg = Application->GetTransparentBGEffect()) {
    const VlxMatrix s = Scaling(W, H);
    VideoManager->PushWorldMatrix(&s, 1, nullptr);
    bg->SetTexture("texBG", Application->GetWhiteTexture());
    const D3DXVECTOR4 unit = Vector(1, 1, 0, 0);
    bg->SetVector("fScaleTexture", &unit);
    DrawQuad(bg, nullptr, nullptr);
    VideoManager->PopWorldMatrix(nullptr);
  }
  if (Lines)
    Lines->DrawDashedFrame(VlxVector3(W / 2, H / 2, 0), VlxVector3(W - 2 * ox, H - 2 * oy, 0), kPrintableArea, 0.0f);
  RenderPrintCopies(W, H, static_cast<float>(ox), static_cast<float>(oy));
}

void WorkPlace::RenderPrintCopies(float W, float H, float ox, float oy) {
  ResultFile::Image* image = nullptr;
  ResultFile* list = Application->GetSelectedResultFile(&image);
  VlxPrinter::Printer* printer = Application->GetCurrentPrinter();
  WorkPlaceGUI* gui = Application->GetWorkPlaceGUI();
  _VlxEffect* bg = Application->GetTransparentBGEffect();
  // With any of these missing, the page and its printable frame stay but no copies are drawn.
  if (!list || !image || !printer || !gui || !bg) return;
  _VlxTexture* preview = nullptr;
  if (FAILED(image->GetPreviewTexture(&preview, nullptr, nullptr)) || !preview) return;
  const VlxVector3 used = image->GetPreviewTextureScale(), size = image->GetPrintSize();
  std::int32_t across = 1, down = 1;
  gui->GetPrintCopiesX(&across, nullptr);
  gui->GetPrintCopiesY(&down, nullptr);
  // A count the panel could not give still shows the image itself.
  across = std::max(across, 1);
  down = std::max(down, 1);
  const int centreX = gui->IsPrintCenterXChecked(), centreY = gui->IsPrintCenterYChecked();
  const float distance = Model->ViewDistance, angle = Model->ViewAngle;
  // Stores the layout in the image; GetCopyPositionMm and the copy counts read it back.
  image->SetCopies(across, down, distance, angle, centreX, centreY);
  // A pitch test is recognised by the chosen list being the model's pitch-test list itself.
  const bool pitchTest = list == Model->GetResultFile(ConvertInfo::kPitchTest);

  VlxMatrix planeSpace;
  VideoManager->GetMatrix(VLX_MATRIX_WORLD | VLX_MATRIX_VIEW | VLX_MATRIX_PROJECTION, &planeSpace);
  // Nothing of a copy shows outside the printable area.
  const float planes[16] = {1, 0, 0, -ox, 0, 1, 0, -oy, -1, 0, 0, W - ox, 0, -1, 0, H - oy};
  // Only the used fraction of the preview texture is stretched over a copy, so the texture beyond
  // the result never shows.
  const D3DXVECTOR4 part = Vector(used.x, used.y, 0, 0);
  bg->SetTexture("texBG", preview);
  bg->SetVector("fScaleTexture", &part);
  for (int j = 0; j < down; ++j)
    for (int i = 0; i < across; ++i) {
      const VlxVector3 at = image->GetCopyPositionMm(printer, i, j, distance, angle, centreX, centreY);
      // Each copy spans the image's print size from the corner given by the layout. The test's 600
      // by 450 pixel result at 300 dpi spans 508 by 381.
      const VlxMatrix placement = Placement(size.x, size.y, at.x, at.y);
      VideoManager->PushWorldMatrix(&placement, 1, nullptr);
      DrawQuad(bg, planes, &planeSpace);
      VideoManager->PopWorldMatrix(nullptr);
      // The frame is drawn after DrawQuad has switched the planes off again, centred on the copy
      // with the copy's size.
      if (pitchTest && Lines)
        Lines->DrawFrame(VlxVector3(at.x + size.x / 2, at.y + size.y / 2, 0), VlxVector3(size.x, size.y, 0),
                         kPitchTestCopyFrame);
    }
  // The effect would otherwise keep the preview alive after its list went.
  bg->SetTexture("texBG", nullptr);
}
