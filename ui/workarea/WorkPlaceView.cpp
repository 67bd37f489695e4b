// The work area's views: content sizes, the active view record, zoom and
// the matrices from content units to the screen.
#include <algorithm>
#include <cmath>

#include "convert/OutputLayouts.h"
#include "model/ConvertInfoLayer.h"
#include "model/ConvertInfoSurface.h"
#include "render/VlxBaseVideoManager.h"
#include "ui/workarea/WorkPlace.h"
#include "ui/workarea/WorkPlaceHost.h"

namespace {

// Each zoom step multiplies or divides the active view's Scale by 1.3.
constexpr float kZoomStep = 1.3f;
// 1.3^4 and 1.3^-4: the 3D view's zoom range.
constexpr float kOrbitZoomMax = 2.8561f;
constexpr float kOrbitZoomMin = 1.0f / 2.8561f;
// The flat views' range: twelve steps out still leave the page some twenty
// pixels wide, sixteen steps in show about a hundredth of it; both keep the
// matrices finite, however long the wheel turns.
constexpr float kFlatZoomMax = 23.298085f;   // 1.3^12
constexpr float kFlatZoomMin = 0.015028179f;  // 1.3^-16

// A diagonal matrix that scales each axis independently.
VlxMatrix Scaling(float x, float y, float z) {
  return VlxMatrix(x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1);
}

VlxMatrix Translation(float x, float y, float z) {
  VlxMatrix m;
  m.Translation(x, y, z);
  return m;
}

}  // namespace

// The work area is the back buffer minus the side panels (none with a floating menu) and minus the
// bottom bar. Each side is clamped to 0 when the buffer is smaller than what is taken off.
void WorkPlace::GetWorkAreaSize(std::uint32_t* width, std::uint32_t* height) const {
  std::uint32_t bw = 0, bh = 0;
  VideoManager->GetBackBufferSize(&bw, &bh);
  const std::uint32_t panels = Application->IsFloatingMenu() ? 0 : kPanelWidth;
  if (width) *width = bw > panels ? bw - panels : 0;
  if (height) *height = bh > kBottomBarHeight ? bh - kBottomBarHeight : 0;
}

// The surface view needs a selected surface and a first selected layer whose SurfacesType is
// anything but kSurfacesReplacing.
int WorkPlace::IsSurfaceViewActive() const {
  if (!SelectedSurface || Selection.empty()) return 0;
  return Selection[0]->SurfacesType != ConvertInfo::kSurfacesReplacing;
}

int WorkPlace::IsOrbitViewActive() const {
  return !PrintPanelOpen && !IsSurfaceViewActive() && GetEffectivePreviewMode() == kMode3D;
}

// The checks run in the same precedence as GetContentSize and GetViewMatrix: print panel, then
// surface view, then 3D mode. OrbitView is therefore returned exactly when IsOrbitViewActive
// holds.
WorkPlace::ViewRecord& WorkPlace::GetActiveView() {
  if (PrintPanelOpen) return PrintView;
  if (IsSurfaceViewActive()) return SurfaceView;
  if (GetEffectivePreviewMode() == kMode3D) return OrbitView;
  return DefaultView;
}

void WorkPlace::GetPhotoSize(float* width, float* height) const {
  *width = static_cast<float>(Model->GetPhotoWidthMm());
  *height = static_cast<float>(Model->GetPhotoHeightMm());
}

// With the print panel open, the content is the host's printer page, or zero by zero when the host
// reports none. In the surface view it is the first selected layer's pixel size. Otherwise it is
// the photo's size in millimetres.
void WorkPlace::GetContentSize(float* width, float* height) const {
  if (PrintPanelOpen) {
    std::int32_t w = 0, h = 0, ox = 0, oy = 0;
    if (!Application->GetPrinterPage(&w, &h, &ox, &oy)) w = h = 0;
    *width = static_cast<float>(w);
    *height = static_cast<float>(h);
  } else if (IsSurfaceViewActive()) {
    *width = static_cast<float>(Selection[0]->PixelWidth);
    *height = static_cast<float>(Selection[0]->PixelHeight);
  } else {
    GetPhotoSize(width, height);
  }
}

// The matrix maps (x, y) to (x, H - y), so content rows counted downward end up going up. With H =
// 100, y = 0 maps to 100 and y = 100 maps to 0.
void WorkPlace::GetWorldMatrix(VlxMatrix* out) const {
  float w = 0, h = 0;
  GetContentSize(&w, &h);
  *out = VlxMatrix(1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, h, 0, 1);
}

void WorkPlace::GetViewMatrix(VlxMatrix* out, float* aspect, float* extent) const {
  float W = 0, H = 0;
  GetContentSize(&W, &H);
  std::uint32_t vwi = 0, vhi = 0, bwi = 0, bhi = 0;
  GetWorkAreaSize(&vwi, &vhi);
  VideoManager->GetBackBufferSize(&bwi, &bhi);
  // Clamping the divisors to 1 keeps the aspects finite when a size is zero.
  const float vw = static_cast<float>(vwi), vh = static_cast<float>(std::max(vhi, 1u));
  const float bw = static_cast<float>(std::max(bwi, 1u)), bh = static_cast<float>(std::max(bhi, 1u));
  const float a = vw / vh, A = bw / bh;
  // This shift moves the clip centre to the work area's centre, right of the panels and above the
  // bar. For example, with bw = 1000 and vw = 800 the x shift is 0.2, and the work area spans clip
  // x from -0.6 to 1.
  const VlxMatrix toWorkArea = Translation((bw - vw) / bw, (bh - vh) / bh, 0);

  if (IsOrbitViewActive()) {
    const float s = OrbitView.Scale;
    const VlxVector3 target = VlxVector3(W / 2, H / 2, 0) - OrbitView.Pan;
    VlxMatrix rx, ry;
    rx.RotationX(OrbitAngles.x);
    ry.RotationY(OrbitAngles.y);
    // The camera sits W*Scale from the target, on the -z axis turned by the orbit angles.
    const VlxVector3 offset = VlxVector3(0, 0, -W * s) * (rx * ry);
    VlxMatrix look;
    look.LookAtLH(target + offset, target, VlxVector3(0, 1, 0));
    *out = look * toWorkArea;
    if (aspect) *aspect = a;
    if (extent) *extent = 1.0f;
    return;
  }

  const bool photo = !PrintPanelOpen && !IsSurfaceViewActive();
  const std::int32_t mode = GetEffectivePreviewMode();
  const ViewRecord& view = PrintPanelOpen ? PrintView : photo ? DefaultView : SurfaceView;
  // In the stereoscope preview, f = 2 doubles the shown extent.
  const float f = photo && mode == kModeStereoscope ? 2.0f : 1.0f;
  float g = 1.0f;
  const bool pair = photo && (mode == kModeParallel || mode == kModeCross);
  if (pair) {
    // The photo rectangle shows the pair's page in the page's own aspect.
    const std::uint32_t type = mode == kModeParallel ? ConvertInfo::kOutputViewDirect : ConvertInfo::kOutputViewCross;
    const float pw = static_cast<float>(Model->GetOutputWidth(type, 1));
    const float ph = static_cast<float>(Model->GetOutputHeight(type, 1));
    if (pw > 0 && ph > 0 && W > 0 && H > 0) g = (pw / W) / (ph / H);
  }
  // The page is fitted as it shows, g times as wide as the photo.
  const float shownWidth = pair ? W * g : W;
  // z is the content height that spans the clip height at this Scale. The height is fitted when
  // the work area is relatively wider, and the width otherwise. For example, W = 150, H = 100 and
  // a = 2 give 2 > 1.5, so z = 100*Scale*f. A larger Scale therefore shows more content, each unit
  // smaller.
  const float z = (H > 0 && a > shownWidth / H) ? H * view.Scale * f : shownWidth * view.Scale * f / a;
  // For the stereoscope, g is set only after z is fixed, so it stretches x without changing the
  // fit. For example, a 150x100 photo with a 300x100 output gives g = 2.
  if (photo && mode == kModeStereoscope) {
    const float ow = static_cast<float>(Model->GetOutputWidth(ConvertInfo::kOutputStereoscope, 0));
    const float oh = static_cast<float>(Model->GetOutputHeight(ConvertInfo::kOutputStereoscope, 0));
    if (ow > 0 && oh > 0 && W > 0 && H > 0) g = (ow / W) / (oh / H);
  }
  *out = Translation(view.Pan.x, view.Pan.y, view.Pan.z) * Translation(-W / 2, -H / 2, 0) *
         Scaling(2 * g / (z * A), 2 / z, 1) * toWorkArea;
  // The aspect reported here is the back buffer's, not the work area's as in the orbit case.
  if (aspect) *aspect = A;
  if (extent) *extent = z;
}

// The orbit near and far planes both scale with the camera distance W*s, which lies between them
// at a ratio of 1000. In the flat views, head 1 negates x and so mirrors the picture left to
// right.
void WorkPlace::GetProjectionMatrix(VlxMatrix* out, std::uint32_t head) const {
  if (IsOrbitViewActive()) {
    float W = 0, H = 0;
    GetContentSize(&W, &H);
    D3DVIEWPORT9 vp{};
    VideoManager->GetViewport(&vp);
    const float aspect = vp.Height ? static_cast<float>(vp.Width) / static_cast<float>(vp.Height) : 1.0f;
    const float s = OrbitView.Scale;
    out->PerspectiveFovLH(static_cast<float>(M_PI) / 2, aspect, W * s / 100, W * s * 10);
    return;
  }
  *out = VlxMatrix::Identity();
  if (head == 1) out->m[0][0] = -1.0f;
}

// With W = H = 100, x = 0 maps to -0.99 and x = 100 maps to 0.01. Sizes that are not positive give
// the identity, so the code never divides by zero.
void WorkPlace::GetTargetViewMatrix(VlxMatrix* out) const {
  float W = 0, H = 0;
  GetContentSize(&W, &H);
  if (W <= 0 || H <= 0) {
    *out = VlxMatrix::Identity();
    return;
  }
  *out = Translation(1 - W, H - 1, 0) * Scaling(1 / W, 1 / H, 1);
}

// Only pictures 0 and 1 in the parallel or cross modes with a usable layout get a placement.
// Otherwise the method returns 0 and leaves the outputs unwritten.
int WorkPlace::GetPairPicturePlacement(std::uint32_t picture, VlxMatrix* placement, std::uint32_t* eye) const {
  const std::int32_t mode = GetEffectivePreviewMode();
  if (picture > 1 || (mode != kModeParallel && mode != kModeCross)) return 0;
  float W = 0, H = 0;
  GetPhotoSize(&W, &H);
  const std::uint32_t type = mode == kModeParallel ? ConvertInfo::kOutputViewDirect : ConvertInfo::kOutputViewCross;
  OutputPageLayout layout;
  const char* refusal = nullptr;
  if (W <= 0 || H <= 0 || FAILED(GetOutputPageLayout(*Model, type, &layout, &refusal)) || !layout.width ||
      !layout.height)
    return 0;
  // The same pictures as the written page, in photo units.
  const OutputRect& r = layout.picture[picture];
  // For example, with W = 150, a layout 3000 wide and a picture at x = 1500 that is 1500 wide, the
  // photo is halved to 75 wide and moved 75 to the right.
  const float sx = W / static_cast<float>(layout.width), sy = H / static_cast<float>(layout.height);
  *placement = Scaling(static_cast<float>(r.width) / static_cast<float>(layout.width),
                       static_cast<float>(r.height) / static_cast<float>(layout.height), 1) *
               Translation(sx * static_cast<float>(r.x), sy * static_cast<float>(r.y), 0);
  *eye = layout.eyeOf[picture];
  return 1;
}

// Row vectors are used, so the world matrix applies first and the view matrix after it.
void WorkPlace::GetViewProjection(VlxMatrix* out) const {
  VlxMatrix world, view;
  GetWorldMatrix(&world);
  GetViewMatrix(&view, nullptr, nullptr);
  *out = world * view;
}

// The whole back buffer is mapped to -1..1, with y flipped. With bw = 800, x = 200 gives -0.5, and
// y = 0 gives 1.
void WorkPlace::ScreenToClipSpace(void* window, float x, float y, float* cx, float* cy) const {
  (void)window;
  std::uint32_t bw = 0, bh = 0;
  VideoManager->GetBackBufferSize(&bw, &bh);
  *cx = x / static_cast<float>(std::max(bw, 1u)) * 2 - 1;
  *cy = 1 - y / static_cast<float>(std::max(bh, 1u)) * 2;
}

// The step applies to whichever view record is active. Only the orbit record uses the 3D range.
// For example, a flat Scale of 22 becomes 28.6 and is clamped to 23.298085.
void WorkPlace::ZoomIn() {
  ViewRecord& view = GetActiveView();
  view.Scale *= kZoomStep;
  if (&view == &OrbitView && IsOrbitViewActive()) view.Scale = std::min(view.Scale, kOrbitZoomMax);
  else view.Scale = std::min(view.Scale, kFlatZoomMax);
}

// This is the mirror of ZoomIn: each view's range has a floor, so repeated steps stop at the
// minimum.
void WorkPlace::ZoomOut() {
  ViewRecord& view = GetActiveView();
  view.Scale /= kZoomStep;
  if (&view == &OrbitView && IsOrbitViewActive()) view.Scale = std::max(view.Scale, kOrbitZoomMin);
  else view.Scale = std::max(view.Scale, kFlatZoomMin);
}
