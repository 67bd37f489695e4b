// What a press at a point of the work area would do, and the cursor that
// announces it.
#include <cmath>

#include "model/ConvertInfoLayer.h"
#include "model/ConvertInfoSurface.h"
#include "platform/win32/Input.h"
#include "ui/workarea/WorkPlace.h"
#include "ui/workarea/WorkPlaceGUI.h"
#include "ui/workarea/WorkPlaceHost.h"
#include "ui/workarea/WorkPlaceInputMath.h"

using workplace_input::Turn;

namespace {

// Handle reach as a fraction of the extent that GetViewMatrix reports, so the pick distance
// follows that extent: with an extent of 2, a press within 0.03 units of a corner grabs it.
constexpr float kHandleReach = 0.015f;
constexpr float kPi = static_cast<float>(M_PI);

// Moves the centre from fractions into content units, turns q - c back by the rectangle's angle,
// and compares against half the scaled size. The comparisons are strict, so a point on the edge,
// or any point of a zero-size rectangle, is outside.
bool StrictlyInside(const VlxVector3& q, const VlxVector3& centre, const VlxVector3& size, float angle, float W,
                    float H) {
  const VlxVector3 c(centre.x * W, centre.y * H, 0);
  const VlxVector3 local = Turn(q - c, -angle);
  return std::fabs(local.x) < size.x * W / 2 && std::fabs(local.y) < size.y * H / 2;
}

}  // namespace

// Surface view uses the surface's rotation, and one non-replacing layer uses its own rotation. One
// replacing layer with a selected surface uses that surface's canvas rotation. Several layers, or
// a replacing layer with no surface selected, fall back to FrameAngle.
float WorkPlace::GetScaleFrameAngle() const {
  if (IsSurfaceViewActive()) return SelectedSurface->Rotation;
  if (Selection.size() == 1) {
    if (Selection[0]->SurfacesType != ConvertInfo::kSurfacesReplacing) return Selection[0]->Rotation;
    if (SelectedSurface) return SelectedSurface->CanvasRotation;
  }
  return FrameAngle;
}

// The checks run in a fixed order: print panel, orbit, Ctrl outside surface view (a selection
// click), Alt height-map pick, then the frame itself. The returned kDrag kind drives both
// OnLeftButtonDown and UpdateCursor.
std::int32_t WorkPlace::HitTestFrame(const VlxVector3& q, std::int32_t* handle) {
  // Callers read 0 unless a corner handle is hit.
  if (handle) *handle = 0;
  if (PrintPanelOpen) return HitTestPrintCopies(q);
  const bool surfaceView = IsSurfaceViewActive();
  if (IsOrbitViewActive()) return kDragOrbit;
  if (!surfaceView && Application->IsCtrlPressed()) return kDragNone;
  if (IsSingleHeightMapPick()) return kDragDepth;
  if (!IsFrameShown()) return kDragNone;
  float W = 0, H = 0;
  GetContentSize(&W, &H);
  VlxVector3 centre, size;
  float angle = 0.0f;
  if (surfaceView) {
    centre = SelectedSurface->Position;
    size = SelectedSurface->Scale;
    angle = SelectedSurface->Rotation;
  } else {
    if (Selection.empty()) return kDragNone;
    Model->GetSelectionBounds(Selection, &centre, &size, &angle, FrameAngle);
  }
  // A height-map layer with a surface selected offers no frame gesture.
  if (SelectedSurface && !Selection.empty() && Selection[0]->SurfacesType == ConvertInfo::kSurfacesHeightMap)
    return kDragNone;
  float extent = 0.0f;
  VlxMatrix view;
  GetViewMatrix(&view, nullptr, &extent);
  std::vector<VlxVector3> corners;
  GetHandlePositions(centre, size, angle, &corners);
  // The first corner within reach wins, and its index feeds StepScale's sign table and the size
  // cursor.
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(corners.size()); ++i)
    if ((corners[i] - VlxVector3(q.x, q.y, 0)).Length() < extent * kHandleReach) {
      if (handle) *handle = i;
      return kDragScale;
    }
  // Inside the rectangle moves the selection. Any other point, however far out, rotates it.
  return StrictlyInside(q, centre, size, angle, W, H) ? kDragMove : kDragRotate;
}

// Returns kDragMove only inside the block of copies on the page. It returns nothing without a
// printer, GUI, chosen list or image.
std::int32_t WorkPlace::HitTestPrintCopies(const VlxVector3& q) {
  ResultFile::Image* image = nullptr;
  VlxPrinter::Printer* printer = Application->GetCurrentPrinter();
  WorkPlaceGUI* gui = Application->GetWorkPlaceGUI();
  if (!printer || !gui || !Application->GetSelectedResultFile(&image) || !image) return kDragNone;
  const int centreX = gui->IsPrintCenterXChecked(), centreY = gui->IsPrintCenterYChecked();
  // With both axes centred, StepPrintMove would keep the whole offset, so nothing can be dragged.
  if (centreX && centreY) return kDragNone;
  std::int32_t across = 1, down = 1, acrossFromSettings = 0, downFromSettings = 0;
  gui->GetPrintCopiesX(&across, &acrossFromSettings);
  gui->GetPrintCopiesY(&down, &downFromSettings);
  const VlxVector3 size = image->GetPrintSize();
  const VlxVector3 o = image->GetCopyPositionMm(printer, 0, 0, Model->ViewDistance, Model->ViewAngle, centreX, centreY);
  // The block spans every copy only when the count is the stored number. A stored count of 3 and a
  // width of 50 give 150; otherwise only the first copy's 50 counts.
  const float w = size.x * static_cast<float>(acrossFromSettings ? across : 1);
  const float h = size.y * static_cast<float>(downFromSettings ? down : 1);
  return q.x > o.x && q.x < o.x + w && q.y > o.y && q.y < o.y + h ? kDragMove : kDragNone;
}

// Walks GetAllLayers from the end, so the last enabled layer in the list that contains q wins. It
// uses the photo size rather than the content size.
ConvertInfo::Layer* WorkPlace::HitTestLayer(const VlxVector3& q) {
  if (PrintPanelOpen || SelectedSurface || IsOrbitViewActive()) return nullptr;
  float W = 0, H = 0;
  GetPhotoSize(&W, &H);
  const std::vector<ConvertInfo::Layer*> layers = Model->GetAllLayers();
  for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
    ConvertInfo::Layer* layer = *it;
    if (!layer->Enabled) continue;
    VlxVector3 centre, size;
    float angle = 0.0f;
    // A one-element array yields the bounds of this layer alone.
    ConvertInfo::Layer* const alone[1] = {layer};
    Model->GetSelectionBounds(alone, &centre, &size, &angle, 0.0f);
    if (StrictlyInside(q, centre, size, angle, W, H)) return layer;
  }
  return nullptr;
}

void WorkPlace::ShowCursor(std::int32_t choice, HCURSOR cursor) {
  CursorChoice = choice;
  SetCursor(cursor);
}

// During a drag, the drag's kind and handle replace the hit test, so the cursor keeps the
// gesture's shape even off the frame.
void WorkPlace::UpdateCursor(const VlxVector3& q) {
  if (MouseOverTopBar && DragKind == kDragNone) return;
  std::int32_t handle = 0;
  std::int32_t k = HitTestFrame(q, &handle);
  if (DragKind != kDragNone) {
    k = DragKind;
    handle = DragHandle;
  }
  if (SpaceHeld || k == kDragPan) {
    ShowCursor(kCursorPan, PanCursor);
  } else if (k == kDragMove) {
    ShowCursor(kCursorMove, MoveCursor);
  } else if (k == kDragDepth) {
    ShowCursor(kCursorDepth, DepthCursor);
  } else if (k == kDragScale) {
    const float phi = GetScaleFrameAngle();
    const float s = phi > 0 ? 1.0f : -1.0f;
    // Maps the handle and the frame angle to one of four size cursors, and & 3 keeps negative sums
    // in 0..3. At phi 0, s is -1 and the quotient is 0.5, which truncates to 0, so handles 0 and 2
    // get cursor 0 and handles 1 and 3 get cursor 2. At phi π/4 the quotient is -1.5, which
    // truncates to -1, so handle 0 gets cursor 1.
    const int i = (-2 * handle - static_cast<int>((s * kPi / 8 + phi) / (-kPi / 4))) & 3;
    ShowCursor(kCursorSize + i, SizeCursors[i]);
  } else if (k == kDragRotate) {
    float W = 0, H = 0;
    GetContentSize(&W, &H);
    VlxVector3 centre;
    VlxVector3 d;
    if (IsSurfaceViewActive()) {
      centre = VlxVector3(SelectedSurface->Position.x * W, SelectedSurface->Position.y * H, 0);
      d = VlxVector3((q.x - centre.x) / W, (q.y - centre.y) / H, 0);
    } else {
      if (Selection.empty()) return;
      VlxVector3 c, size;
      Model->GetSelectionBounds(Selection, &c, &size, nullptr, FrameAngle);
      centre = VlxVector3(c.x * W, c.y * H, 0);
      d = VlxVector3(q.x - centre.x, q.y - centre.y, 0);
    }
    // A zero or non-finite direction leaves the cursor unchanged.
    if (!(d.Length() > 0) || !std::isfinite(d.Length())) return;
    d = d.Normalize();
    // Beta is the clockwise angle from straight up (y grows downward), clamped so rounding cannot
    // push acos out of range. Adding π/8 centres each of the eight π/4 sectors on its direction.
    // Pointing right gives π/2 + π/8, which falls in sector 2.
    float beta = std::acos(std::fmax(-1.0f, std::fmin(1.0f, -d.y)));
    if (d.x < 0) beta = 2 * kPi - beta;
    beta += kPi / 8;
    if (beta >= 2 * kPi) beta -= 2 * kPi;
    const int j = static_cast<int>(beta / (kPi / 4)) & 7;
    ShowCursor(kCursorRotate + j, RotateCursors[j]);
  }
}
