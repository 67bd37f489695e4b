// The work area's mouse and keyboard gestures: selection by Ctrl-click,
// moving, scaling and rotating the selection frame, the depth pick, pan,
// orbit, zoom and the arrow-key nudge, and the undo steps of finished
// drags. The hit tests and the cursor are in WorkPlaceHitTest.cpp.
#include <algorithm>
#include <cmath>
#include <memory>

#include "model/ConvertInfoLayer.h"
#include "model/ConvertInfoSurface.h"
#include "model/History.h"
#include "model/HistoryElementNumber.h"
#include "model/HistoryGroup.h"
#include "platform/win32/Input.h"
#include "render/VlxBaseVideoManager.h"
#include "ui/workarea/WorkPlace.h"
#include "ui/workarea/WorkPlaceGUI.h"
#include "ui/workarea/WorkPlaceHost.h"
#include "ui/workarea/WorkPlaceInputMath.h"

using workplace_input::IsFinite;
using workplace_input::Turn;

namespace {

// The orbit stops just short of looking straight down or up.
constexpr float kOrbitLimit = 1.5607964f;
// The arrow-key step is 1/300 of the view's Scale per press, and five times that while Shift is
// held.
constexpr float kNudgeStep = 1.0f / 300.0f;
constexpr float kNudgeFast = 5.0f;

// Corrects by a single turn, so only inputs within one extra turn of (-π, π] come back in range.
// For example, 3.5 becomes about -2.78.
float WrapAngle(float a) {
  if (a > static_cast<float>(M_PI)) return a - 2 * static_cast<float>(M_PI);
  if (a < -static_cast<float>(M_PI)) return a + 2 * static_cast<float>(M_PI);
  return a;
}

// Records *target as the new value at the time of the call, so it must be built after the change.
template <class T>
std::unique_ptr<HistoryElement> Element(T* target, const T& oldValue, HistoryElementTemplateCB* callback = nullptr,
                                         std::int32_t kind = 0) {
  return std::make_unique<HistoryElementNumber<T>>(target, oldValue, *target, callback, kind);
}

}  // namespace

// The three readings of one mouse position.
struct WorkPlace::MousePoints {
  VlxVector3 clip;     // clip space of the back buffer
  VlxVector3 content;  // content units, y downward
  VlxVector3 pan;      // the pan point: clip point in the 3D view, else a content direction
  bool valid;          // false when the view maps nothing (no content)
};

// The content point comes from the inverse of world*view. The pan point is the clip point in orbit
// view; elsewhere it is the clip point turned through the inverse view, as a direction without
// translation. A singular matrix or a non-finite result marks the points invalid, and callers then
// drop the message.
WorkPlace::MousePoints WorkPlace::PointsOf(LPARAM lParam) const {
  MousePoints m{};
  float cx = 0, cy = 0;
  ScreenToClipSpace(nullptr, static_cast<float>(GET_X_LPARAM(lParam)), static_cast<float>(GET_Y_LPARAM(lParam)), &cx,
                    &cy);
  m.clip = VlxVector3(cx, cy, 0);
  VlxMatrix world, view;
  GetWorldMatrix(&world);
  GetViewMatrix(&view, nullptr, nullptr);
  float det = 0.0f, viewDet = 0.0f;
  const VlxMatrix toContent = (world * view).Inverse(&det);
  const VlxMatrix fromView = view.Inverse(&viewDet);
  m.content = m.clip * toContent;
  m.pan = IsOrbitViewActive() ? m.clip : m.clip.TransformNormal(fromView);
  m.valid = det != 0.0f && viewDet != 0.0f && IsFinite(m.content) && IsFinite(m.pan);
  return m;
}

// Undoes the left picture's scale and offset so a point on a side-by-side pair maps into content
// space. With a diagonal of 0.5 and an offset of -0.5, x = -0.25 becomes 0.5. It returns the point
// unchanged in the print panel, in surface view, without a placement, or with a zero scale.
VlxVector3 WorkPlace::AdjustSideBySideX(const VlxVector3& point) const {
  VlxMatrix leftHand;
  std::uint32_t eye = 0;
  if (PrintPanelOpen || SelectedSurface || !GetPairPicturePlacement(0, &leftHand, &eye)) return point;
  if (leftHand.m[0][0] == 0 || leftHand.m[1][1] == 0) return point;
  return VlxVector3((point.x - leftHand.m[3][0]) / leftHand.m[0][0], (point.y - leftHand.m[3][1]) / leftHand.m[1][1],
                    point.z);
}

int WorkPlace::IsSingleHeightMapPick() const {
  return Application->IsAltPressed() && Selection.size() == 1 &&
         Selection[0]->SurfacesType == ConvertInfo::kSurfacesHeightMap && !SelectedSurface;
}

// Returns 1 only for an Alt release, and 0 for everything else.
int WorkPlace::MsgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  (void)hwnd;
  switch (message) {
    case WM_MOUSEMOVE: {
      const MousePoints m = PointsOf(lParam);
      // Invalid points leave LastMouse and any drag as they were.
      if (!m.valid) return 0;
      if (PrintPanelOpen) {
        const VlxVector3 q = DragKind == kDragPan ? m.pan : m.content;
        LastMouse = q;
        UpdateDrag(q);
        UpdateCursor(q);
      } else if (DragKind == kDragOrbit) {
        LastMouse = m.clip;
        UpdateDrag(m.clip);
        UpdateCursor(LastMouse);
      } else if (DragKind == kDragDepth && IsSingleHeightMapPick()) {
        PickDepth(AdjustSideBySideX(m.content));
        UpdateCursor(LastMouse);
      } else {
        const VlxVector3 q = DragKind == kDragPan ? m.pan : AdjustSideBySideX(m.content);
        LastMouse = q;
        UpdateDrag(q);
        UpdateCursor(q);
      }
      return 0;
    }
    case WM_LBUTTONDOWN: {
      const MousePoints m = PointsOf(lParam);
      if (m.valid) OnLeftButtonDown(m);
      return 0;
    }
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP:
      OnLeftButtonUp();
      return 0;
    case WM_MBUTTONDOWN: {
      const MousePoints m = PointsOf(lParam);
      if (m.valid) OnMiddleButtonDown(m);
      return 0;
    }
    case WM_MBUTTONUP:
    case WM_NCMBUTTONUP:
      // A middle release ends whatever drag is running and records no undo step.
      ReleaseCapture();
      DragKind = kDragNone;
      UpdateCursor(LastMouse);
      return 0;
    // The wheel delta sits in the high word of wParam's low 32 bits, so the sign of that 32-bit
    // value is the delta's sign.
    case WM_MOUSEWHEEL:
      // The wheel turned forward: the content gets smaller.
      if (static_cast<std::int32_t>(static_cast<std::uint32_t>(wParam)) > 0)
        ZoomIn();
      else
        ZoomOut();
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
      if ((message == WM_KEYUP || message == WM_SYSKEYUP) && wParam == VK_MENU) {
        OnKey(message, wParam);
        return 1;
      }
      OnKey(message, wParam);
      return 0;
    default:
      return 0;
  }
}

// Shift re-runs the drag at the last point so the proportional rule of StepScale applies at once.
// Arrows act only on key-down, so auto-repeat nudges again.
void WorkPlace::OnKey(UINT message, WPARAM key) {
  const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
  switch (key) {
    case VK_SHIFT:
      UpdateDrag(LastMouse);
      break;
    case VK_MENU:
      if (!down && DragKind == kDragDepth) {
        // Releasing Alt ends the pick like releasing the button does, so
        // the depth it set is undone in one step too.
        OnLeftButtonUp();
        return;
      }
      UpdateCursor(LastMouse);
      break;
    case VK_SPACE:
      SpaceHeld = down ? 1 : 0;
      UpdateCursor(LastMouse);
      break;
    case VK_LEFT:
      if (down) Nudge(-1, 0);
      break;
    case VK_UP:
      if (down) Nudge(0, -1);
      break;
    case VK_RIGHT:
      if (down) Nudge(1, 0);
      break;
    case VK_DOWN:
      if (down) Nudge(0, 1);
      break;
    default:
      break;
  }
}

// The step follows the view's Scale. At Scale 1 with no Shift, the right arrow adds 1/300 to x;
// with Shift it adds 5/300. Any item whose result is not finite keeps its place.
void WorkPlace::Nudge(float dx, float dy) {
  const float f = Application->IsShiftPressed() ? kNudgeFast : 1.0f;
  if (!SelectedSurface) {
    const float s = DefaultView.Scale * f * kNudgeStep;
    for (ConvertInfo::Layer* layer : Selection) {
      const VlxVector3 moved = layer->Position + VlxVector3(dx * s, dy * s, 0);
      if (IsFinite(moved)) layer->Position = moved;
    }
    return;
  }
  // The first surface of a layer is the layer's own picture: it stays.
  if (!Selection.empty() && SelectedSurface == Selection[0]->Surfaces->Next) return;
  const float s = SurfaceView.Scale * f * kNudgeStep;
  const VlxVector3 moved = SelectedSurface->Position + VlxVector3(dx * s, dy * s, 0);
  if (IsFinite(moved)) SelectedSurface->Position = moved;
}

// A pan starts only from idle, and the capture keeps moves outside the window arriving until the
// button is released.
void WorkPlace::OnMiddleButtonDown(const MousePoints& m) {
  if (DragKind == kDragNone) {
    DragKind = kDragPan;
    GetActiveView().PanAnchor = m.pan;
    SetCapture(Application->GetMainWindow());
  }
  UpdateCursor(LastMouse);
}

// The order decides which gesture wins: print panel, orbit, Alt depth pick, Space pan, Ctrl
// selection, then the frame.
void WorkPlace::OnLeftButtonDown(const MousePoints& m) {
  if (PrintPanelOpen) {
    if (DragKind == kDragNone) {
      if (SpaceHeld) {
        DragKind = kDragPan;
        PrintView.PanAnchor = m.pan;
        SetCapture(Application->GetMainWindow());
      } else if (HitTestFrame(m.content, nullptr) == kDragMove) {
        ResultFile::Image* image = nullptr;
        if (ResultFile* list = Application->GetSelectedResultFile(&image); list && image) {
          // DragLast stays at the press point, and StepPrintMove adds the total movement to the
          // page offset saved here.
          DragLast = m.content;
          list->GetPageOffset(&DragStartValue);
          DragKind = kDragMove;
        }
      }
    }
    UpdateCursor(LastMouse);
    SetCapture(Application->GetMainWindow());
    UpdateCursor(LastMouse);
    return;
  }
  // An orbit drag takes no capture.
  if (IsOrbitViewActive() && !SpaceHeld) {
    DragKind = kDragOrbit;
    OrbitView.PanAnchor = m.clip;
    return;
  }
  if (IsSingleHeightMapPick()) {
    DragKind = kDragDepth;
    // The starting depth lets the release record the whole pick as one undo element.
    DragStartDepth = Selection[0]->Depth;
    PickDepth(AdjustSideBySideX(m.content));
    UpdateCursor(LastMouse);
    return;
  }
  if (SpaceHeld) {
    if (DragKind == kDragNone) {
      DragKind = kDragPan;
      GetActiveView().PanAnchor = m.pan;
      SetCapture(Application->GetMainWindow());
    }
    UpdateCursor(LastMouse);
    return;
  }
  // Ctrl-click builds one undo group. Without Shift it first deselects every other selected layer,
  // then toggles the layer hit. A click on empty space without Shift therefore deselects
  // everything.
  if (Application->IsCtrlPressed() && ImagesPanelOpen) {
    WorkPlaceGUI* gui = Application->GetWorkPlaceGUI();
    History* history = Application->GetHistory();
    if (!gui || !history) return;
    auto step = std::make_unique<HistoryGroup>();
    ConvertInfo::Layer* hit = HitTestLayer(AdjustSideBySideX(m.content));
    if (!Application->IsShiftPressed())
      for (ConvertInfo::Layer* layer : Model->GetAllLayers())
        if (layer != hit && IsLayerSelected(layer)) gui->SelectLayer(step.get(), layer, 0, 1);
    if (hit) gui->SelectLayer(step.get(), hit, IsLayerSelected(hit) ? 0 : 1, 1);
    history->AddGroup(std::move(step), 1);
    return;
  }
  // A frame drag starts only from idle and only for the move, scale or rotate kinds. The mouse is
  // captured even when nothing starts.
  if (IsFrameShown() && DragKind == kDragNone) {
    const VlxVector3 point = AdjustSideBySideX(m.content);
    std::int32_t handle = 0;
    const std::int32_t k = HitTestFrame(point, &handle);
    if (k == kDragMove || k == kDragScale || k == kDragRotate) StartFrameDrag(k, handle, point);
    SetCapture(Application->GetMainWindow());
  }
  UpdateCursor(LastMouse);
}

// Adds one item per non-replacing layer, and one per surface after the head node of each replacing
// layer. When a replacing surface is selected, only that surface is added.
void WorkPlace::CollectDragItems(std::vector<DragItem>* items) const {
  const bool onlySelected = IsReplacingSurfaceSelected();
  for (ConvertInfo::Layer* layer : Selection) {
    if (layer->SurfacesType != ConvertInfo::kSurfacesReplacing) {
      items->push_back(DragItem{layer, nullptr, {}});
      continue;
    }
    for (ConvertInfo::Surface* s = layer->Surfaces->Next; s; s = s->Next)
      if (!onlySelected || s == SelectedSurface) items->push_back(DragItem{nullptr, s, {}});
  }
}

// Surface view saves the surface's own placement. Otherwise, for each item, it saves the original
// placement and its place within the selection frame, unturned by FrameAngle, as fractions of the
// frame (0.5 is the centre). With a frame at (0.5, 0.5) of size (0.4, 0.2), W = H = 1 and an item
// at (0.6, 0.5), the relative x is 0.1/0.4 + 0.5 = 0.75. StepScale rebuilds the items from these
// fractions.
void WorkPlace::StartFrameDrag(std::int32_t kind, std::int32_t handle, const VlxVector3& point) {
  DragKind = kind;
  DragLast = DragStartMouse = point;
  DragHandle = handle;
  if (IsSurfaceViewActive()) {
    DragStartValue = SelectedSurface->Position;
    DragStartSize = SelectedSurface->Scale;
    DragStartRotation = SelectedSurface->Rotation;
    SurfaceMoved = 1;
    return;
  }
  DragItems.clear();
  if (Selection.empty()) return;
  float W = 0, H = 0;
  GetPhotoSize(&W, &H);
  Model->GetSelectionBounds(Selection, &DragStartValue, &DragStartSize, nullptr, FrameAngle);
  CollectDragItems(&DragItems);
  for (DragItem& item : DragItems) {
    DragSnapshot& s = item.snapshot;
    s.SavedPosition = item.layer ? item.layer->Position : item.surface->CanvasPosition;
    s.SavedSize = item.layer ? item.layer->Scale : item.surface->CanvasSize;
    s.SavedRotation = item.layer ? item.layer->Rotation : item.surface->CanvasRotation;
    // A frame of no extent has no inside to measure against; its items
    // sit at its centre.
    const bool extent = DragStartSize.x > 0 && DragStartSize.y > 0 && W > 0 && H > 0;
    if (!extent) {
      s.RelativeSize = VlxVector3(0, 0, 0);
      s.RelativePosition = VlxVector3(0.5f, 0.5f, 0);
      continue;
    }
    s.RelativeSize = VlxVector3(s.SavedSize.x / DragStartSize.x, s.SavedSize.y / DragStartSize.y, 0);
    const VlxVector3 v =
        Turn(VlxVector3((s.SavedPosition.x - DragStartValue.x) * W, (s.SavedPosition.y - DragStartValue.y) * H, 0),
             -FrameAngle);
    s.RelativePosition = VlxVector3(v.x / W / DragStartSize.x + 0.5f, v.y / H / DragStartSize.y + 0.5f, 0);
  }
  // Saved so the undo step can restore the frame angle along with the items.
  DragStartFrameAngle = FrameAngle;
}

// Turns a finished drag into one undo entry from the saved start values to the current ones. A
// print move records the page offset, a depth pick records the depth, and frame drags go through
// RecordFrameDrag. Pan and orbit record nothing. The drag kind is reset in every case.
void WorkPlace::OnLeftButtonUp() {
  ReleaseCapture();
  History* history = Application->GetHistory();
  WorkPlaceGUI* gui = Application->GetWorkPlaceGUI();
  HistoryElementTemplateCB* callback = gui ? gui->GetHistoryCallback() : nullptr;
  if (PrintPanelOpen) {
    ResultFile::Image* image = nullptr;
    ResultFile* list = Application->GetSelectedResultFile(&image);
    if (DragKind == kDragMove && history && list && image)
      history->AddElement(Element(list->GetPageOffsetPointer(), DragStartValue, callback,
                                  HistoryElementTemplateCB::kPageOffset),
                          0);
  } else if (DragKind == kDragDepth) {
    if (history && !Selection.empty())
      history->AddElement(Element(&Selection[0]->Depth, DragStartDepth, callback, HistoryElementTemplateCB::kLayerDepth),
                          0);
  } else if (DragKind == kDragMove || DragKind == kDragScale || DragKind == kDragRotate) {
    if (history) RecordFrameDrag();
    DragItems.clear();
  }
  DragKind = kDragNone;
  UpdateCursor(LastMouse);
}

// Surface view adds Position and then prepends into that same group. Otherwise it builds one group
// with three elements per drag item, plus FrameAngle.
void WorkPlace::RecordFrameDrag() {
  History* history = Application->GetHistory();
  if (IsSurfaceViewActive()) {
    // The step holds Rotation, Scale, Position in this order.
    history->AddElement(Element(&SelectedSurface->Position, DragStartValue), 0);
    history->PrependToLastGroup(Element(&SelectedSurface->Scale, DragStartSize));
    history->PrependToLastGroup(Element(&SelectedSurface->Rotation, DragStartRotation));
    return;
  }
  if (Selection.empty()) return;
  auto step = std::make_unique<HistoryGroup>();
  for (DragItem& item : DragItems) {
    const DragSnapshot& s = item.snapshot;
    if (item.layer) {
      step->Append(Element(&item.layer->Position, s.SavedPosition));
      step->Append(Element(&item.layer->Scale, s.SavedSize));
      step->Append(Element(&item.layer->Rotation, s.SavedRotation));
    } else {
      step->Append(Element(&item.surface->CanvasPosition, s.SavedPosition));
      step->Append(Element(&item.surface->CanvasSize, s.SavedSize));
      step->Append(Element(&item.surface->CanvasRotation, s.SavedRotation));
    }
  }
  step->Append(Element(&FrameAngle, DragStartFrameAngle));
  history->AddGroup(std::move(step), 0);
}

// Non-finite points are ignored. In an orbit, vertical movement turns the x angle and horizontal
// movement turns the y angle, at 2 radians per clip unit, within ±kOrbitLimit. Moving the anchor
// to q makes each message apply only its own increment: a 0.1 move right adds 0.2 to y.
void WorkPlace::UpdateDrag(const VlxVector3& q) {
  if (!IsFinite(q)) return;
  switch (DragKind) {
    case kDragOrbit: {
      const VlxVector3& a = OrbitView.PanAnchor;
      const float x = std::clamp(OrbitAngles.x - (q.y - a.y) * 2, -kOrbitLimit, kOrbitLimit);
      const float y = std::clamp(OrbitAngles.y + (q.x - a.x) * 2, -kOrbitLimit, kOrbitLimit);
      OrbitAngles = VlxVector3(x, y, OrbitAngles.z);
      OrbitView.PanAnchor = q;
      break;
    }
    case kDragRotate:
      StepRotate(q);
      break;
    case kDragMove:
      StepMove(q);
      break;
    case kDragScale:
      StepScale(q);
      break;
    case kDragPan:
      StepPan(q);
      break;
    default:
      break;
  }
}

// Divides the view extent by the back-buffer height, with the height floored at 1. An extent of 2
// over 1000 rows gives 0.002.
float WorkPlace::GetUnitsPerPixel() const {
  float extent = 0.0f;
  VlxMatrix view;
  GetViewMatrix(&view, nullptr, &extent);
  std::uint32_t bw = 0, bh = 0;
  VideoManager->GetBackBufferSize(&bw, &bh);
  return extent / static_cast<float>(std::max(bh, 1u));
}

// Turns by the signed angle between the previous and the current mouse direction around the frame
// centre, recomputed each move. From (1,0) to (0,1) the dot product is 0 and the cross product's z
// is 1, so θ is +π/2. Positions turn in content units (×W, ×H), so non-square content turns
// without skew.
void WorkPlace::StepRotate(const VlxVector3& q) {
  float W = 0, H = 0;
  GetContentSize(&W, &H);
  const bool surfaceView = IsSurfaceViewActive();
  VlxVector3 centre(0, 0, 0);
  if (surfaceView) {
    centre = VlxVector3(SelectedSurface->Position.x * W, SelectedSurface->Position.y * H, 0);
  } else if (!Selection.empty()) {
    VlxVector3 c, size;
    Model->GetSelectionBounds(Selection, &c, &size, nullptr, FrameAngle);
    centre = VlxVector3(c.x * W, c.y * H, 0);
  }
  // Within a pixel of the centre the direction means nothing: such moves
  // are skipped, and a press there takes its direction from the first move
  // away from it.
  const float pixel = GetUnitsPerPixel();
  const VlxVector3 from = DragLast - centre, to = q - centre;
  // The negated comparison also skips NaN lengths.
  if (!(to.Length() >= pixel)) return;
  if (!(from.Length() >= pixel)) {
    DragLast = q;
    return;
  }
  const VlxVector3 a = from.Normalize(), b = to.Normalize();
  float theta = std::acos(std::clamp(a.Dot(b), -1.0f, 1.0f));
  if (a.Cross(b).z < 0) theta = -theta;
  if (!std::isfinite(theta) || W <= 0 || H <= 0) return;

  if (surfaceView) {
    SelectedSurface->Rotation = WrapAngle(SelectedSurface->Rotation + theta);
  } else {
    std::vector<DragItem> items;
    CollectDragItems(&items);
    for (DragItem& item : items) {
      VlxVector3& position = item.layer ? item.layer->Position : item.surface->CanvasPosition;
      float& rotation = item.layer ? item.layer->Rotation : item.surface->CanvasRotation;
      const VlxVector3 turned = centre + Turn(VlxVector3(position.x * W, position.y * H, 0) - centre, theta);
      position = VlxVector3(turned.x / W, turned.y / H, position.z);
      rotation = WrapAngle(rotation + theta);
    }
    FrameAngle = WrapAngle(FrameAngle + theta);
  }
  DragLast = q;
}

// Applies the movement since the last message, as fractions of the content size. Surface view
// moves the surface, and a selected replacing surface moves only its canvas position. Otherwise
// every selected layer moves, and replacing layers move all of their surfaces.
void WorkPlace::StepMove(const VlxVector3& q) {
  if (PrintPanelOpen) {
    StepPrintMove(q);
    return;
  }
  float W = 0, H = 0;
  GetContentSize(&W, &H);
  if (W <= 0 || H <= 0) return;
  const VlxVector3 d((q.x - DragLast.x) / W, (q.y - DragLast.y) / H, 0);
  if (IsSurfaceViewActive()) {
    SelectedSurface->Position += d;
  } else if (IsReplacingSurfaceSelected()) {
    SelectedSurface->CanvasPosition += d;
  } else {
    for (ConvertInfo::Layer* layer : Selection) {
      if (layer->SurfacesType != ConvertInfo::kSurfacesReplacing) {
        layer->Position += d;
        continue;
      }
      for (ConvertInfo::Surface* s = layer->Surfaces->Next; s; s = s->Next) s->CanvasPosition += d;
    }
  }
  DragLast = q;
}

void WorkPlace::StepPrintMove(const VlxVector3& q) {
  ResultFile::Image* image = nullptr;
  ResultFile* list = Application->GetSelectedResultFile(&image);
  WorkPlaceGUI* gui = Application->GetWorkPlaceGUI();
  if (!list || !image) return;
  // The offset follows the whole movement since the press.
  VlxVector3 o;
  list->GetPageOffset(&o);
  // An axis whose centring box is checked keeps its offset. Without a GUI, both axes move.
  if (!gui || !gui->IsPrintCenterXChecked()) o.x = DragStartValue.x + (q.x - DragLast.x);
  if (!gui || !gui->IsPrintCenterYChecked()) o.y = DragStartValue.y + (q.y - DragLast.y);
  if (!IsFinite(o)) return;
  list->SetPageOffset(o);
  image->FitToPrinter(Application->GetCurrentPrinter(), nullptr);
}

void WorkPlace::StepScale(const VlxVector3& q) {
  float W = 0, H = 0;
  GetContentSize(&W, &H);
  const VlxVector3 D = DragStartSize;
  if (W <= 0 || H <= 0 || !(D.x > 0) || !(D.y > 0)) return;
  const float phi = GetScaleFrameAngle();
  const bool surfaceView = IsSurfaceViewActive();
  // Scaling is proportional with the Shift state, with several layers, or with one replacing layer
  // and no surface selected.
  const bool proportional = Application->GetScaleShiftState() || Selection.size() > 1 ||
                            (Selection.size() == 1 && Selection[0]->SurfacesType == ConvertInfo::kSurfacesReplacing &&
                             !SelectedSurface);
  static const float kSigns[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  const float sx = kSigns[DragHandle & 3][0], sy = kSigns[DragHandle & 3][1];

  const VlxVector3 moved = q - DragStartMouse;
  VlxVector3 e = Turn(moved, -phi);
  e = VlxVector3(e.x / W, e.y / H, 0);
  if (proportional) {
    const float r = D.y / D.x;
    // Proportional scaling forces the aspect ratio D.y/D.x. Handles 0 and 2 lie on one diagonal,
    // and 1 and 3 on the other, hence the sign. With D = (0.4, 0.2) and e.x = 0.1, e.y is 0.05 and
    // the size becomes (0.5, 0.25).
    e.y = (DragHandle == 0 || DragHandle == 2) ? r * e.x : -r * e.x;
  }
  // Sizes stay at least a screen pixel: the dragged corner stops short of
  // the opposite one instead of passing or meeting it.
  const float pixel = GetUnitsPerPixel();
  const float minX = pixel / W, minY = pixel / H;
  VlxVector3 s(D.x + sx * e.x, D.y + sy * e.y, 0);
  if (proportional) {
    const float ratio = s.x / D.x, least = std::max(minX / D.x, minY / D.y);
    if (!(ratio >= least)) {
      e.x = sx * (least * D.x - D.x);
      e.y = sy * (least * D.y - D.y);
    }
  } else {
    // Dragging handle 2 of a 0.4-wide frame 0.5 to the left would give -0.1. Instead e.x becomes
    // minX - 0.4, and the width becomes minX.
    if (!(s.x >= minX)) e.x = sx * (minX - D.x);
    if (!(s.y >= minY)) e.y = sy * (minY - D.y);
  }
  s = VlxVector3(D.x + sx * e.x, D.y + sy * e.y, DragStartSize.z);
  const VlxVector3 turned = Turn(VlxVector3(W * e.x, H * e.y, 0), phi);
  const VlxVector3 d(turned.x / W, turned.y / H, 0);
  const VlxVector3 n(DragStartValue.x + d.x * 0.5f, DragStartValue.y + d.y * 0.5f, DragStartValue.z);
  if (!IsFinite(s) || !IsFinite(n)) return;

  if (surfaceView) {
    SelectedSurface->Position = n;
    SelectedSurface->Scale = s;
    return;
  }
  // Each item is placed from its relative position in the new frame, turned by phi, and sized by
  // its relative size. An item whose result is not finite keeps its last values.
  for (DragItem& item : DragItems) {
    const DragSnapshot& snap = item.snapshot;
    const VlxVector3 v = Turn(
        VlxVector3((snap.RelativePosition.x - 0.5f) * W * s.x, (snap.RelativePosition.y - 0.5f) * H * s.y, 0), phi);
    VlxVector3& position = item.layer ? item.layer->Position : item.surface->CanvasPosition;
    VlxVector3& size = item.layer ? item.layer->Scale : item.surface->CanvasSize;
    const VlxVector3 p(n.x + v.x / W, n.y + v.y / H, position.z);
    const VlxVector3 z(s.x * snap.RelativeSize.x, s.y * snap.RelativeSize.y, size.z);
    if (!IsFinite(p) || !IsFinite(z)) continue;
    position = p;
    size = z;
  }
}

// Orbit view first moves OrbitView's pan, scaled by W times its Scale. If the active view is
// OrbitView, the second update adds nothing, because its anchor was just set to q.
void WorkPlace::StepPan(const VlxVector3& q) {
  ViewRecord& view = GetActiveView();
  if (IsOrbitViewActive()) {
    float W = 0, H = 0;
    GetContentSize(&W, &H);
    const VlxVector3 pan = OrbitView.Pan + (q - OrbitView.PanAnchor) * (W * OrbitView.Scale);
    if (IsFinite(pan)) OrbitView.Pan = pan;
    OrbitView.PanAnchor = q;
  }
  const VlxVector3 pan = view.Pan + (q - view.PanAnchor);
  if (IsFinite(pan)) view.Pan = pan;
  view.PanAnchor = q;
}

// Turns q into the first selected layer's own axes to get u and v from 0 to 1 across the layer,
// then samples its height map. Depth is -(2·value - 1)·HeightMapHeight, so a value of 0 gives
// +HeightMapHeight, 0.5 gives 0 and 1 gives -HeightMapHeight. Passing null refills every depth
// box, and the undo entry is recorded at release.
void WorkPlace::PickDepth(const VlxVector3& q) {
  if (Selection.empty()) return;
  ConvertInfo::Layer* L = Selection[0];
  float W = 0, H = 0;
  GetPhotoSize(&W, &H);
  const float w = W * L->Scale.x, h = H * L->Scale.y;
  if (!(w != 0) || !(h != 0)) return;
  const VlxVector3 local = Turn(q - VlxVector3(L->Position.x * W, L->Position.y * H, 0), -L->Rotation);
  const float u = local.x / w + 0.5f, v = local.y / h + 0.5f;
  float value = 0.0f;
  if (!std::isfinite(u) || !std::isfinite(v) || !Model->SampleHeightMap(u, v, L, &value)) return;
  const float depth = -(2 * value - 1) * L->HeightMapHeight;
  if (!std::isfinite(depth)) return;
  L->Depth = depth;
  if (WorkPlaceGUI* gui = Application->GetWorkPlaceGUI()) gui->RefreshDepthBoxes(nullptr);
}
