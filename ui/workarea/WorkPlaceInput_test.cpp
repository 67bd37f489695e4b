// Gestures of the work area driven by synthesised window messages on a
// real device (llvmpipe) and a real project model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "convert/OutputLayouts.h"
#include "model/ConvertInfoLayer.h"
#include "model/ConvertInfoSurface.h"
#include "model/History.h"
#include "model/HistoryElementNumber.h"
#include "platform/win32/WindowMessages.h"
#include "ui/workarea/WorkPlace.h"
#include "ui/workarea/WorkPlaceInputTestSupport.h"
#include "ui/workarea/WorkPlaceTestSupport.h"

namespace {

using namespace workplace_input_test;

constexpr float kPi = static_cast<float>(M_PI);

bool Finite(const VlxVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Dragging inside the frame moves every selected layer (and every canvas
// of a replacing layer) by the mouse's movement; the drag is one undo step
// that restores every value exactly.
TEST_F(WorkPlaceInputTest, MovingTheSelectionIsOneStepThatUndoesExactly) {
  ConvertInfo::Layer* a = AddLayer(VlxVector3(0.3f, 0.4f, 0), VlxVector3(0.2f, 0.3f, 0), 0.2f);
  ConvertInfo::Layer* b = AddLayer(VlxVector3(0.6f, 0.5f, 0), VlxVector3(0.25f, 0.2f, 0));
  ConvertInfo::Layer* c = AddLayer(VlxVector3(0.5f, 0.5f, 0), VlxVector3(1, 1, 0), 0.0f, 2);
  c->SurfacesType = ConvertInfo::kSurfacesReplacing;
  ConvertInfo::Surface* c1 = c->Surfaces->Next;
  ConvertInfo::Surface* c2 = c1->Next;
  c1->CanvasPosition = VlxVector3(0.45f, 0.5f, 0);
  c1->CanvasSize = VlxVector3(0.3f, 0.3f, 0);
  c2->CanvasPosition = VlxVector3(0.55f, 0.45f, 0);
  c2->CanvasSize = VlxVector3(0.2f, 0.4f, 0);
  for (auto* l : {a, b, c}) Select(l);
  const Placement before[4] = {PlacementOf(a), PlacementOf(b), PlacementOf(c, c1), PlacementOf(c, c2)};
  const std::uint32_t steps = history().GetCount();

  const Pixel from = PixelOf(Photo(0.5f, 0.5f)), to{from.x + 37, from.y - 21};
  const VlxVector3 moved = ContentOf(to) - ContentOf(from);
  Drag(from, to);
  EXPECT_EQ(wp->GetDragKind(), WorkPlace::kDragNone);
  const VlxVector3 d(moved.x / W(), moved.y / H(), 0);
  EXPECT_NEAR(a->Position.x, before[0].position.x + d.x, 1e-4);
  EXPECT_NEAR(a->Position.y, before[0].position.y + d.y, 1e-4);
  EXPECT_NEAR(b->Position.x, before[1].position.x + d.x, 1e-4);
  EXPECT_NEAR(c2->CanvasPosition.y, before[3].canvasPosition.y + d.y, 1e-4);
  EXPECT_EQ(c->Position.x, before[2].position.x) << "a replacing layer moves by its canvases";
  EXPECT_EQ(a->Scale.x, before[0].scale.x);
  ASSERT_EQ(history().GetCount(), steps + 1);

  ASSERT_EQ(history().Undo(), 1);
  EXPECT_TRUE(SameBits(PlacementOf(a), before[0]));
  EXPECT_TRUE(SameBits(PlacementOf(b), before[1]));
  EXPECT_TRUE(SameBits(PlacementOf(c, c1), before[2]));
  EXPECT_TRUE(SameBits(PlacementOf(c, c2), before[3]));
  ASSERT_EQ(history().Redo(), 1);
  EXPECT_NEAR(a->Position.x, before[0].position.x + d.x, 1e-4);
}

// Each corner handle scales the frame with the opposite corner fixed; with
// the scale-shift state on (or several layers) the aspect ratio is kept.
TEST_F(WorkPlaceInputTest, CornerHandlesScaleAboutTheOppositeCorner) {
  struct Case {
    int handle;
    float rotation;
    int proportional;
  } cases[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {2, 0.4f, 0}, {0, -0.7f, 0}, {2, 0, 1}, {3, 0.3f, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "handle " << k.handle << " rotation " << k.rotation << " proportional "
                                    << k.proportional);
    ConvertInfo::Layer* l = AddLayer(VlxVector3(0.5f, 0.5f, 0), VlxVector3(0.4f, 0.3f, 0), k.rotation);
    wp->ClearLayerSelection();
    Select(l);
    host->scaleShift = k.proportional;
    const Placement before = PlacementOf(l);
    std::vector<VlxVector3> corners;
    wp->GetHandlePositions(l->Position, l->Scale, l->Rotation, &corners);
    const VlxVector3 opposite = corners[(k.handle + 2) % 4];
    const Pixel from = PixelOf(corners[k.handle]);
    std::int32_t handle = -1;
    ASSERT_EQ(wp->HitTestFrame(ContentOf(from), &handle), WorkPlace::kDragScale);
    ASSERT_EQ(handle, k.handle);
    Drag(from, Pixel{from.x + 23, from.y + 11});

    std::vector<VlxVector3> after;
    wp->GetHandlePositions(l->Position, l->Scale, l->Rotation, &after);
    EXPECT_NEAR(after[(k.handle + 2) % 4].x, opposite.x, 2e-3);
    EXPECT_NEAR(after[(k.handle + 2) % 4].y, opposite.y, 2e-3);
    EXPECT_NE(l->Scale.x, before.scale.x);
    if (k.proportional) {
      EXPECT_NEAR(l->Scale.y / l->Scale.x, 0.3f / 0.4f, 1e-4);
    }
    EXPECT_EQ(l->Rotation, before.rotation);
    ASSERT_EQ(history().Undo(), 1);
    EXPECT_TRUE(SameBits(PlacementOf(l), before));
  }
}

// Dragging a corner onto or past the opposite one stops at a size of a
// pixel; a frame of no size cannot be scaled into infinities either.
TEST_F(WorkPlaceInputTest, ScalingNeverReachesZeroNegativeOrNonFiniteSizes) {
  for (int proportional : {0, 1}) {
    ConvertInfo::Layer* l = AddLayer(VlxVector3(0.5f, 0.5f, 0), VlxVector3(0.4f, 0.3f, 0), 0.25f);
    wp->ClearLayerSelection();
    Select(l);
    host->scaleShift = proportional;
    std::vector<VlxVector3> corners;
    wp->GetHandlePositions(l->Position, l->Scale, l->Rotation, &corners);
    const Pixel from = PixelOf(corners[2]);
    for (const VlxVector3& target : {corners[0], corners[0] - VlxVector3(30, 20, 0)}) {
      Drag(from, PixelOf(target));
      EXPECT_GT(l->Scale.x, 0.0f) << proportional;
      EXPECT_GT(l->Scale.y, 0.0f) << proportional;
      EXPECT_LT(l->Scale.x, 0.05f) << proportional;
      EXPECT_TRUE(Finite(l->Position) && Finite(l->Scale));
      history().Undo();
    }
  }
  ConvertInfo::Layer* flat = AddLayer(VlxVector3(0.5f, 0.5f, 0), VlxVector3(0, 0, 0));
  wp->ClearLayerSelection();
  Select(flat);
  const Pixel centre = PixelOf(Photo(0.5f, 0.5f));
  for (Pixel to : {Pixel{centre.x + 40, centre.y + 30}, Pixel{centre.x - 40, centre.y}}) {
    Drag(centre, to);
    EXPECT_TRUE(Finite(flat->Position) && Finite(flat->Scale) && std::isfinite(flat->Rotation));
    EXPECT_TRUE(std::isfinite(wp->GetFrameAngle()));
  }
}

// A press outside the frame turns the selection about the frame's centre
// by the angle the mouse sweeps; a move through the centre is skipped, and
// angles stay within -pi..pi.
TEST_F(WorkPlaceInputTest, RotatingTurnsAboutTheCentreAndWraps) {
  ConvertInfo::Layer* a = AddLayer(VlxVector3(0.4f, 0.5f, 0), VlxVector3(0.1f, 0.1f, 0));
  ConvertInfo::Layer* b = AddLayer(VlxVector3(0.6f, 0.5f, 0), VlxVector3(0.1f, 0.1f, 0));
  Select(a);
  Select(b);
  const Placement before[2] = {PlacementOf(a), PlacementOf(b)};
  const VlxVector3 centre = Photo(0.5f, 0.5f);
  const Pixel right = PixelOf(centre + VlxVector3(45, 0, 0)), below = PixelOf(centre + VlxVector3(0, 40, 0));
  ASSERT_EQ(wp->HitTestFrame(ContentOf(right), nullptr), WorkPlace::kDragRotate);
  Send(WM_MOUSEMOVE, right);
  Send(WM_LBUTTONDOWN, right);
  Send(WM_MOUSEMOVE, below);
  Send(WM_LBUTTONUP, below);
  // A quarter turn clockwise on the screen: the left layer goes to the top.
  EXPECT_NEAR(wp->GetFrameAngle(), kPi / 2, 0.02);
  EXPECT_NEAR(a->Rotation, kPi / 2, 0.02);
  EXPECT_NEAR(a->Position.x, 0.5f, 2e-3);
  EXPECT_NEAR(a->Position.y * H(), centre.y - 0.1f * W(), 0.2);
  ASSERT_EQ(history().Undo(), 1);
  EXPECT_TRUE(SameBits(PlacementOf(a), before[0]));
  EXPECT_TRUE(SameBits(PlacementOf(b), before[1]));
  EXPECT_EQ(wp->GetFrameAngle(), 0.0f);

  // Through the centre pixel and out the other side: half a turn, finite.
  const Pixel middle = PixelOf(centre), left = PixelOf(centre - VlxVector3(45, 0, 0));
  Send(WM_LBUTTONDOWN, right);
  Send(WM_MOUSEMOVE, middle);
  EXPECT_TRUE(std::isfinite(a->Rotation) && Finite(a->Position));
  Send(WM_MOUSEMOVE, left);
  Send(WM_LBUTTONUP, left);
  EXPECT_NEAR(std::fabs(a->Rotation), kPi, 0.02);
  EXPECT_LE(std::fabs(a->Rotation), kPi);
  EXPECT_LE(std::fabs(wp->GetFrameAngle()), kPi);
  EXPECT_NEAR(a->Position.x, 0.6f, 2e-3);

  // From 3 radians a further half radian wraps to the negative end.
  history().Undo();
  a->Rotation = 3.0f;
  b->Rotation = 3.0f;
  const Pixel up = PixelOf(centre + VlxVector3(45 * std::cos(0.5f), 45 * std::sin(0.5f), 0));
  Drag(right, up);
  EXPECT_NEAR(a->Rotation, 3.5f - 2 * kPi, 0.02);
}

// The surface view moves, scales and turns the edited surface inside its
// layer; the step holds Rotation, Scale and Position in that order.
TEST_F(WorkPlaceInputTest, SurfaceViewEditsTheSurfaceInOneStep) {
  ConvertInfo::Layer* l = AddLayer(VlxVector3(0.5f, 0.5f, 0), VlxVector3(0.5f, 0.5f, 0), 0.0f, 2);
  ConvertInfo::Surface* s = l->Surfaces->Next->Next;
  s->Position = VlxVector3(0.5f, 0.5f, 0);
  s->Scale = VlxVector3(0.5f, 0.5f, 0);
  Select(l);
  SelectSurface(s);
  ASSERT_TRUE(wp->IsSurfaceViewActive());
  const VlxVector3 p0 = s->Position, s0 = s->Scale;
  const float r0 = s->Rotation;
  // Move: content units are the layer's pixels (200 x 100).
  const Pixel from = PixelOf(VlxVector3(100, 50, 0)), to{from.x - 30, from.y + 12};
  const VlxVector3 moved = ContentOf(to) - ContentOf(from);
  Drag(from, to);
  EXPECT_NEAR(s->Position.x, p0.x + moved.x / 200, 1e-4);
  EXPECT_NEAR(s->Position.y, p0.y + moved.y / 100, 1e-4);
  const HistoryGroup* step = history().GetGroup(history().GetPosition() - 1);
  ASSERT_EQ(step->GetCount(), 3u);
  auto* first = dynamic_cast<HistoryElementNumber<float>*>(step->GetElement(0));
  auto* second = dynamic_cast<HistoryElementNumber<VlxVector3>*>(step->GetElement(1));
  auto* third = dynamic_cast<HistoryElementNumber<VlxVector3>*>(step->GetElement(2));
  ASSERT_TRUE(first && second && third);
  EXPECT_EQ(first->GetTarget(), &s->Rotation);
  EXPECT_EQ(second->GetTarget(), &s->Scale);
  EXPECT_EQ(third->GetTarget(), &s->Position);
  history().Undo();
  EXPECT_EQ(s->Position.x, p0.x);
  EXPECT_EQ(s->Position.y, p0.y);

  // Scale by the bottom-right corner, then turn from the right side.
  std::vector<VlxVector3> corners;
  wp->GetHandlePositions(s->Position, s->Scale, s->Rotation, &corners);
  Drag(PixelOf(corners[2]), PixelOf(corners[2] + VlxVector3(20, 10, 0)));
  EXPECT_NEAR(s->Scale.x, s0.x + 20.0f / 200, 0.02);
  EXPECT_NEAR(s->Position.x - s->Scale.x / 2, p0.x - s0.x / 2, 1e-3) << "left edge stays";
  history().Undo();
  Drag(PixelOf(VlxVector3(190, 50, 0)), PixelOf(VlxVector3(100, 95, 0)));
  EXPECT_GT(s->Rotation, 0.5f);
  EXPECT_EQ(wp->GetFrameAngle(), 0.0f) << "the surface view turns only the surface";
  history().Undo();
  EXPECT_EQ(s->Rotation, r0);
  EXPECT_EQ(s->Scale.x, s0.x);
}

// Ctrl-click selects only the clicked layer (or deselects it), Ctrl+Shift
// toggles it and keeps the rest, and Ctrl-click on nothing clears the
// selection; each click is one undo step.
TEST_F(WorkPlaceInputTest, CtrlClickSelects) {
  ConvertInfo::Layer* a = AddLayer(VlxVector3(0.25f, 0.5f, 0), VlxVector3(0.2f, 0.2f, 0));
  ConvertInfo::Layer* b = AddLayer(VlxVector3(0.75f, 0.5f, 0), VlxVector3(0.2f, 0.2f, 0));
  ConvertInfo::Layer* top = AddLayer(VlxVector3(0.75f, 0.5f, 0), VlxVector3(0.1f, 0.1f, 0));
  wp->SetImagesPanelOpen(1);
  host->ctrl = 1;
  struct Case {
    const char* name;
    std::vector<ConvertInfo::Layer*> before;
    VlxVector3 at;
    int shift;
    std::vector<ConvertInfo::Layer*> after;
  } cases[] = {
      {"click selects only the clicked layer", {b, top}, Photo(0.25f, 0.5f), 0, {a}},
      {"the topmost layer wins", {}, Photo(0.75f, 0.5f), 0, {top}},
      {"click on a selected layer deselects it", {a}, Photo(0.25f, 0.5f), 0, {}},
      {"click on nothing clears", {a, top}, Photo(0.5f, 0.1f), 0, {}},
      {"shift adds", {a}, Photo(0.83f, 0.58f), 1, {a, b}},
      {"shift removes only the clicked one", {a, b}, Photo(0.25f, 0.5f), 1, {b}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    wp->ClearLayerSelection();
    for (auto* l : k.before) Select(l);
    host->shift = k.shift;
    const std::uint32_t steps = history().GetPosition();
    const Pixel p = PixelOf(k.at);
    Send(WM_LBUTTONDOWN, p);
    Send(WM_LBUTTONUP, p);
    EXPECT_EQ(wp->GetSelectedLayers(), k.after);
    EXPECT_EQ(history().GetPosition(), steps + 1);
    history().Undo();
    for (auto* l : {a, b, top}) {
      const bool was = std::find(k.before.begin(), k.before.end(), l) != k.before.end();
      EXPECT_EQ(wp->IsLayerSelected(l), was ? 1 : 0);
    }
  }
}

// In the pair modes the photo rectangle shows the written page: a point
// over the left-hand picture (where LayoutStereoPair puts it) addresses
// the photo; the page's margin and the right-hand picture address nothing.
TEST_F(WorkPlaceInputTest, PairModesAddressThePhotoThroughTheLeftPicture) {
  ConvertInfo::Layer* target = AddLayer(VlxVector3(0.75f, 0.15f, 0), VlxVector3(0.1f, 0.1f, 0));
  wp->SetImagesPanelOpen(1);
  host->ctrl = 1;
  OutputPageLayout layout;
  LayoutStereoPair(1771, 1181, W(), H(), 0, &layout);
  const OutputRect& r = layout.picture[0];
  // The photo point (0.75, 0.15) on the left-hand picture, in content units.
  const VlxVector3 onPicture((r.x + 0.75f * r.width) * W() / 1771, (r.y + 0.15f * r.height) * H() / 1181, 0);
  for (std::int32_t mode : {WorkPlace::kModeParallel, WorkPlace::kModeCross}) {
    SCOPED_TRACE(mode);
    wp->SetPreviewMode(mode);
    wp->ClearLayerSelection();
    Pixel p = PixelOf(onPicture);
    Send(WM_LBUTTONDOWN, p);
    Send(WM_LBUTTONUP, p);
    EXPECT_EQ(wp->IsLayerSelected(target), 1);
    // The same point of the photo on the page without the layout: the
    // white margin above the picture.
    wp->ClearLayerSelection();
    p = PixelOf(Photo(0.75f / 2, 0.15f));
    Send(WM_LBUTTONDOWN, p);
    Send(WM_LBUTTONUP, p);
    EXPECT_EQ(wp->IsLayerSelected(target), 0);
  }
  wp->SetPreviewMode(WorkPlace::kModeFlat);
  wp->ClearLayerSelection();
  const Pixel p = PixelOf(onPicture);
  Send(WM_LBUTTONDOWN, p);
  EXPECT_EQ(wp->IsLayerSelected(target), 0);
}

// Alt-click on a lone height-map layer sets its depth from the map under
// the mouse and keeps doing so while the mouse moves; the release (of the
// button or of Alt) records one depth element that undo restores.
TEST_F(WorkPlaceInputTest, AltPicksTheDepthFromTheHeightMap) {
  ConvertInfo::Layer* l = AddLayer(VlxVector3(0.5f, 0.5f, 0), VlxVector3(0.8f, 0.8f, 0));
  l->SurfacesType = ConvertInfo::kSurfacesHeightMap;
  l->HeightMapHeight = 6.0f;
  l->Depth = 1.5f;
  ConvertInfo::Sublayer* map = model_test::AddImage(info(), 4, 1);
  map->Texture = host->MakeTexture(4, 1, {0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF});
  model_test::AddSurface(l, map);
  Select(l);
  host->alt = 1;
  const Pixel black = PixelOf(Photo(0.15f, 0.5f)), white = PixelOf(Photo(0.85f, 0.5f));
  EXPECT_EQ(wp->HitTestFrame(ContentOf(black), nullptr), WorkPlace::kDragDepth);
  for (UINT end : {WM_LBUTTONUP, WM_KEYUP}) {
    SCOPED_TRACE(end == WM_LBUTTONUP ? "button released" : "Alt released");
    const int refreshes = host->gui.depthRefreshes;
    Send(WM_LBUTTONDOWN, black);
    EXPECT_FLOAT_EQ(l->Depth, 6.0f);
    Send(WM_MOUSEMOVE, white);
    EXPECT_FLOAT_EQ(l->Depth, -6.0f);
    Send(WM_MOUSEMOVE, PixelOf(Photo(0.5f, 0.99f)));  // outside the layer: kept
    EXPECT_FLOAT_EQ(l->Depth, -6.0f);
    EXPECT_GT(host->gui.depthRefreshes, refreshes);
    if (end == WM_KEYUP) {
      EXPECT_EQ(Key(WM_KEYUP, VK_MENU), 1);
    } else {
      Send(WM_LBUTTONUP, white);
    }
    EXPECT_EQ(wp->GetDragKind(), WorkPlace::kDragNone);
    const HistoryGroup* step = history().GetGroup(history().GetPosition() - 1);
    ASSERT_EQ(step->GetCount(), 1u);
    auto* element = dynamic_cast<HistoryElementNumber<float>*>(step->GetElement(0));
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetKind(), HistoryElementTemplateCB::kLayerDepth);
    history().Undo();
    EXPECT_EQ(l->Depth, 1.5f);
    EXPECT_EQ(host->gui.restored.back(), std::make_pair(HistoryElementTemplateCB::kLayerDepth, 0));
  }
}

// Space with the left button and the middle button pan: the content point
// under the press ends under the release. Nothing is recorded.
TEST_F(WorkPlaceInputTest, PanningKeepsTheGrabbedPointUnderTheMouse) {
  ConvertInfo::Layer* l = AddLayer(VlxVector3(0.5f, 0.5f, 0), VlxVector3(0.4f, 0.4f, 0));
  Select(l);
  const Placement before = PlacementOf(l);
  for (int space : {1, 0}) {
    SCOPED_TRACE(space ? "space and left button" : "middle button");
    const Pixel from = PixelOf(Photo(0.5f, 0.5f)), to{from.x + 60, from.y + 25};
    const VlxVector3 grabbed = ContentOf(from);
    const std::uint32_t steps = history().GetCount();
    Pan(space, from, to);
    const VlxVector3 now = ContentOf(to);
    EXPECT_NEAR(now.x, grabbed.x, 0.05);
    EXPECT_NEAR(now.y, grabbed.y, 0.05);
    EXPECT_EQ(history().GetCount(), steps);
    EXPECT_TRUE(SameBits(PlacementOf(l), before));
    EXPECT_EQ(wp->GetDragKind(), WorkPlace::kDragNone);
  }
}

// In the 3D view a left drag orbits (4 radians per back-buffer width,
// stopping short of the poles) and Space with a drag moves the target.
TEST_F(WorkPlaceInputTest, ThreeDViewOrbitsAndPans) {
  wp->SetImagesPanelOpen(1);
  wp->SetPreviewMode(WorkPlace::kMode3D);
  const Pixel from{500, 160}, to{500 + 39, 160 - 13};
  Drag(from, to);
  EXPECT_NEAR(wp->GetOrbitAngles().y, 39.0f / kBackWidth * 2 * 2, 1e-4);
  EXPECT_NEAR(wp->GetOrbitAngles().x, -13.0f / kBackHeight * 2 * 2, 1e-4);
  Drag(Pixel{400, 10}, Pixel{780, 320});
  EXPECT_FLOAT_EQ(wp->GetOrbitAngles().y, 1.5607964f);
  EXPECT_FLOAT_EQ(wp->GetOrbitAngles().x, 1.5607964f);
  const VlxVector3 pan = wp->GetOrbitView().Pan;
  Key(WM_KEYDOWN, VK_SPACE);
  Drag(from, to);
  Key(WM_KEYUP, VK_SPACE);
  EXPECT_NEAR(wp->GetOrbitView().Pan.x - pan.x, 39.0f / kBackWidth * 2 * W() * 1.3f, 1e-3);
  EXPECT_FLOAT_EQ(wp->GetOrbitAngles().y, 1.5607964f) << "a pan does not orbit";
  EXPECT_EQ(history().GetCount(), 0u);
}

// The wheel forward zooms in on the active view's scale (the content gets
// smaller), backward out.
TEST_F(WorkPlaceInputTest, WheelZooms) {
  const float scale = wp->GetDefaultView().Scale;
  const WPARAM forward = static_cast<WPARAM>(static_cast<std::uint32_t>(120) << 16);
  const WPARAM backward = static_cast<WPARAM>(static_cast<std::uint32_t>(static_cast<WORD>(-120)) << 16);
  Send(WM_MOUSEWHEEL, Pixel{500, 100}, forward);
  EXPECT_FLOAT_EQ(wp->GetDefaultView().Scale, scale * 1.3f);
  Send(WM_MOUSEWHEEL, Pixel{500, 100}, backward);
  Send(WM_MOUSEWHEEL, Pixel{500, 100}, backward);
  EXPECT_FLOAT_EQ(wp->GetDefaultView().Scale, scale / 1.3f);
}

// A thousand wheel steps each way and back leave every flat view at a
// finite zoom that still shows the page, and the wheel keeps working: one
// step from a bound moves off it again.
TEST_F(WorkPlaceInputTest, ThousandsOfWheelStepsKeepTheFlatViewsFiniteAndThePageVisible) {
  const WPARAM forward = static_cast<WPARAM>(static_cast<std::uint32_t>(120) << 16);
  const WPARAM backward = static_cast<WPARAM>(static_cast<std::uint32_t>(static_cast<WORD>(-120)) << 16);
  struct Case {
    const char* name;
    int printPanel;
  } cases[] = {{"photo view", 0}, {"print view", 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    wp->SetPrintPanelOpen(k.printPanel);
    WorkPlace::ViewRecord& view = wp->GetActiveView();
    // The content's width on screen, in pixels.
    auto pageWidth = [&] {
      float w = 0, h = 0;
      wp->GetContentSize(&w, &h);
      VlxMatrix m;
      wp->GetViewProjection(&m);
      VlxMatrix projection;
      wp->GetProjectionMatrix(&projection, 0);
      m = m * projection;
      for (float e : {m._11, m._22, m._41, m._42}) EXPECT_TRUE(std::isfinite(e));
      return std::fabs(m._11) * w * 0.5f * kBackWidth;
    };
    float largest = 0, smallest = 0;
    for (WPARAM first : {forward, backward, forward}) {
      const WPARAM back = first == forward ? backward : forward;
      for (int i = 0; i < 1000; ++i) Send(WM_MOUSEWHEEL, Pixel{500, 100}, first);
      const float bound = view.Scale;
      ASSERT_TRUE(std::isfinite(bound));
      ASSERT_GT(bound, 0.0f);
      const float width = pageWidth();
      if (first == forward) {
        EXPECT_GE(width, 8.0f) << "the page stays a visible rectangle";
        smallest = width;
      } else {
        EXPECT_LE(width, 1e6f);
        largest = width;
      }
      Send(WM_MOUSEWHEEL, Pixel{500, 100}, back);
      EXPECT_NEAR(view.Scale, first == forward ? bound / 1.3f : bound * 1.3f, bound * 1e-4f) << "one step comes off the bound";
    }
    EXPECT_GT(largest, smallest * 1000) << "the range still zooms a long way";
  }
  wp->SetPrintPanelOpen(0);
}

// Arrow keys move the selected layers by 1/300 of the photo times the
// view's scale (five times with Shift), or the edited surface; the first
// surface of a layer stays. Nothing is recorded.
TEST_F(WorkPlaceInputTest, ArrowKeysNudge) {
  ConvertInfo::Layer* l = AddLayer(VlxVector3(0.5f, 0.5f, 0), VlxVector3(0.4f, 0.4f, 0), 0.0f, 2);
  Select(l);
  struct Case {
    UINT key;
    int shift;
    float dx, dy;
  } cases[] = {{VK_LEFT, 0, -1, 0}, {VK_UP, 0, 0, -1}, {VK_RIGHT, 1, 5, 0}, {VK_DOWN, 1, 0, 5}};
  const float step = wp->GetDefaultView().Scale / 300;
  for (const Case& k : cases) {
    host->shift = k.shift;
    const VlxVector3 p = l->Position;
    Key(WM_KEYDOWN, k.key);
    EXPECT_FLOAT_EQ(l->Position.x, p.x + k.dx * step) << k.key;
    EXPECT_FLOAT_EQ(l->Position.y, p.y + k.dy * step) << k.key;
  }
  ConvertInfo::Surface* first = l->Surfaces->Next;
  SelectSurface(first);
  const VlxVector3 kept = first->Position;
  Key(WM_KEYDOWN, VK_RIGHT);
  EXPECT_EQ(first->Position.x, kept.x);
  ConvertInfo::Surface* second = first->Next;
  SelectSurface(second);
  host->shift = 0;
  const VlxVector3 p = second->Position;
  Key(WM_KEYDOWN, VK_RIGHT);
  EXPECT_FLOAT_EQ(second->Position.x, p.x + wp->GetSurfaceView().Scale / 300);
  EXPECT_EQ(history().GetCount(), 0u);
}

// The cursor announces the gesture: sizing arrows by corner and frame
// angle, a move inside, the rotation arrow of the side the mouse is on,
// the hand with Space, the depth cross with Alt; nothing over the top bar.
TEST_F(WorkPlaceInputTest, CursorAnnouncesThePress) {
  ConvertInfo::Layer* l = AddLayer(VlxVector3(0.5f, 0.5f, 0), VlxVector3(0.4f, 0.4f, 0));
  Select(l);
  auto hover = [&](VlxVector3 at) {
    Send(WM_MOUSEMOVE, PixelOf(at));
    return wp->GetCursorChoice();
  };
  for (float rotation : {0.0f, kPi / 4}) {
    l->Rotation = rotation;
    std::vector<VlxVector3> corners;
    wp->GetHandlePositions(l->Position, l->Scale, l->Rotation, &corners);
    const int expected[2][4] = {{0, 2, 0, 2}, {1, 3, 1, 3}};
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(hover(corners[i]), WorkPlace::kCursorSize + expected[rotation > 0][i]) << rotation << " " << i;
  }
  l->Rotation = 0;
  EXPECT_EQ(hover(Photo(0.5f, 0.5f)), WorkPlace::kCursorMove);
  const VlxVector3 c = Photo(0.5f, 0.5f);
  struct Side {
    VlxVector3 offset;
    int index;
  } sides[] = {{{0, -44, 0}, 0}, {{50, -40, 0}, 1}, {{68, 0, 0}, 2}, {{50, 40, 0}, 3},
               {{0, 44, 0}, 4},  {{-50, 40, 0}, 5}, {{-68, 0, 0}, 6}, {{-50, -40, 0}, 7}};
  for (const Side& s : sides) EXPECT_EQ(hover(c + s.offset), WorkPlace::kCursorRotate + s.index) << s.index;
  Key(WM_KEYDOWN, VK_SPACE);
  EXPECT_EQ(wp->GetCursorChoice(), WorkPlace::kCursorPan);
  Key(WM_KEYUP, VK_SPACE);
  wp->SetMouseOverTopBar(1);
  EXPECT_EQ(hover(c), WorkPlace::kCursorRotate + 7) << "left as it was";
  wp->SetMouseOverTopBar(0);
  l->SurfacesType = ConvertInfo::kSurfacesHeightMap;
  host->alt = 1;
  Key(WM_KEYDOWN, VK_MENU);
  EXPECT_EQ(hover(c), WorkPlace::kCursorDepth);
}

}  // namespace
