/*
 * Tests the workarea view geometry and state. The fixture builds a workplace with a 1000 x 600
 * back buffer and a 200 x 100 layer. Its helpers project content points to back-buffer pixels
 * through the world, view and projection matrices, and bring them back through ScreenToClipSpace
 * and the inverse product. The tests cover flat-view centring and fit, round trips in four views,
 * per-view zoom and the 3D zoom bounds, the portrait target view, the mode, panel and selection
 * rules, and the resource cursors.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/win32/CursorFile.h"
#include "platform/win32/Resource.h"

#include "ui/workarea/WorkPlace.h"
#include "ui/workarea/WorkPlaceTestSupport.h"

namespace {

// The tests expect a work area 382 pixels narrower and 24 shorter than this, so 618 x 576.
constexpr std::uint32_t kViewBackWidth = 1000, kViewBackHeight = 600;

class WorkPlaceViewTest : public WorkPlaceTestBase {
 protected:
  void SetUp() override {
    MakeWorkPlace(kViewBackWidth, kViewBackHeight);
    ASSERT_NE(wp, nullptr);
    // A layer of 200 x 100 pixels with two surfaces, for the surface view.
    auto layers = model_test::BuildTree(host->model.info, {{2}});
    layer = layers[0];
    layer->PixelWidth = 200;
    layer->PixelHeight = 100;
  }
  // Content point to back-buffer pixel through world, view and projection.
  void ToPixel(const VlxVector3& p, float* x, float* y, float* depth) {
    VlxMatrix world, view, projection;
    wp->GetWorldMatrix(&world);
    wp->GetViewMatrix(&view, nullptr, nullptr);
    wp->GetProjectionMatrix(&projection, 0);
    D3DXVECTOR4 c;
    const VlxMatrix m = world * view * projection;
    D3DXVec3Transform(&c, &p, &m);
    *x = (c.x / c.w * 0.5f + 0.5f) * kViewBackWidth;
    *y = (0.5f - c.y / c.w * 0.5f) * kViewBackHeight;
    *depth = c.z / c.w;
  }
  // Back to content through ScreenToClipSpace and the inverse.
  VlxVector3 FromPixel(float x, float y, float depth) {
    float cx = 0, cy = 0;
    // The pixel alone fixes only a ray, so the depth from ToPixel is passed back in;
    // TransformCoord divides by w after applying the inverse.
    wp->ScreenToClipSpace(nullptr, x, y, &cx, &cy);
    VlxMatrix world, view, projection;
    wp->GetWorldMatrix(&world);
    wp->GetViewMatrix(&view, nullptr, nullptr);
    wp->GetProjectionMatrix(&projection, 0);
    const VlxMatrix inverse = (world * view * projection).Inverse();
    D3DXVECTOR3 out, in(cx, cy, depth);
    D3DXVec3TransformCoord(&out, &in, &inverse);
    return VlxVector3(out.x, out.y, out.z);
  }
  // Every sample point goes to the screen and back within 1/16 pixel.
  void ExpectRoundTrip(float W, float H) {
    for (float fx : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f})
      for (float fy : {0.0f, 0.3f, 1.0f}) {
        // The samples lie on the z = 0 plane at the corners, the middle and near the right edge of
        // the W x H content.
        const VlxVector3 p(fx * W, fy * H, 0);
        float x, y, d;
        ToPixel(p, &x, &y, &d);
        const VlxVector3 back = FromPixel(x, y, d);
        float bx, by, bd;
        ToPixel(back, &bx, &by, &bd);
        // The error in content units, measured in pixels of the mapping.
        float ux, uy, ud;
        ToPixel(VlxVector3(p.x + 1, p.y, 0), &ux, &uy, &ud);
        // The length in pixels of one content unit along x, so the 1/16 pixel bound scales with
        // zoom; at 4 pixels per unit it allows 1/64 of a unit.
        const float pixelsPerUnit = std::hypot(ux - x, uy - y);
        EXPECT_LE(std::hypot(back.x - p.x, back.y - p.y) * pixelsPerUnit, 1.0f / 16) << fx << "," << fy;
      }
  }

  ConvertInfo::Layer* layer = nullptr;
};

TEST_F(WorkPlaceViewTest, FlatViewCentresTheContentInTheWorkAreaAtTheFittedScale) {
  std::uint32_t vw = 0, vh = 0;
  wp->GetWorkAreaSize(&vw, &vh);
  EXPECT_EQ(vw, kViewBackWidth - 382);
  EXPECT_EQ(vh, kViewBackHeight - 24);
  float aspect = 0, z = 0;
  VlxMatrix view;
  wp->GetViewMatrix(&view, &aspect, &z);
  // 618 / 576 is narrower than 140 / 90: the width is fitted.
  EXPECT_FLOAT_EQ(z, 140.0f * 1.3f / (618.0f / 576.0f));
  // The aspect comes from the full back buffer, not from the 618 x 576 work area.
  EXPECT_FLOAT_EQ(aspect, 1000.0f / 600.0f);
  float x, y, d;
  ToPixel(VlxVector3(70, 45, 0), &x, &y, &d);
  // The content centre (70, 45) lands at the work area's centre, 382 + 309 = 691 across and 288
  // down.
  EXPECT_NEAR(x, 382 + 618 / 2.0f, 1e-3);
  EXPECT_NEAR(y, 576 / 2.0f, 1e-3);
  float x1, y1;
  ToPixel(VlxVector3(80, 55, 0), &x1, &y1, &d);
  // One unit is bh / z pixels on both axes, y downward.
  EXPECT_NEAR(x1 - x, 10 * 600 / z, 1e-3);
  EXPECT_NEAR(y1 - y, 10 * 600 / z, 1e-3);

  // With the floating menu set, the centre is expected at the back-buffer centre, x = 500.
  host->floatingMenu = 1;
  ToPixel(VlxVector3(70, 45, 0), &x, &y, &d);
  EXPECT_NEAR(x, 500, 1e-3);
}

TEST_F(WorkPlaceViewTest, AllFourViewsRoundTripAtSeveralZoomsAndPans) {
  const VlxVector3 pans[] = {{0, 0, 0}, {12.5f, -7.25f, 0}, {-40, 30, 0}};
  auto sweep = [&](WorkPlace::ViewRecord& view, float W, float H) {
    // Asserts that the state set before each sweep has made this view the active one.
    ASSERT_EQ(&wp->GetActiveView(), &view);
    for (float zoom : {0.5f, 1.3f, 4.0f})
      for (const VlxVector3& pan : pans) {
        SCOPED_TRACE(zoom);
        view.Scale = zoom;
        // Scales the pans with content width; for the print view, 2100 / 140 = 15 turns (12.5,
        // -7.25) into (187.5, -108.75).
        view.Pan = pan * (W / 140);
        ExpectRoundTrip(W, H);
      }
  };
  sweep(wp->GetDefaultView(), 140, 90);

  // Selecting a layer and a surface activates the surface view, whose content is the 200 x 100
  // layer from SetUp.
  wp->SetLayerSelected(layer, 1);
  wp->SetSelectedSurface(layer->Surfaces->Next->Next);
  sweep(wp->GetSurfaceView(), 200, 100);

  wp->SetPrintPanelOpen(1);
  sweep(wp->GetPrintView(), 2100, 2970);
  wp->SetPrintPanelOpen(0);
  // Closes the print panel and clears the surface so that the orbit view can become active.
  wp->SetSelectedSurface(nullptr);

  wp->SetImagesPanelOpen(1);
  wp->SetPreviewMode(WorkPlace::kMode3D);
  // The viewport covers the work area: origin (382, 0), size 618 x 576, depth 0 to 1.
  D3DVIEWPORT9 vp{382, 0, 618, 576, 0, 1};
  video->SetViewport(&vp);
  for (float ax : {0.0f, 0.4f, -1.2f}) {
    wp->SetOrbitAngles(VlxVector3(ax, ax * 0.5f, 0));
    sweep(wp->GetOrbitView(), 140, 90);
  }
}

TEST_F(WorkPlaceViewTest, ViewsKeepTheirOwnZoomAndThe3DZoomIsBounded) {
  wp->ZoomIn();
  // The default view goes from 1.3 to 1.69.
  EXPECT_FLOAT_EQ(wp->GetDefaultView().Scale, 1.3f * 1.3f);
  wp->SetPrintPanelOpen(1);
  wp->ZoomOut();
  // This is the print view's own scale, and the default view's 1.69 is left untouched.
  EXPECT_FLOAT_EQ(wp->GetPrintView().Scale, 1.0f);
  wp->SetPrintPanelOpen(0);
  EXPECT_FLOAT_EQ(wp->GetDefaultView().Scale, 1.3f * 1.3f);

  wp->SetImagesPanelOpen(1);
  wp->SetPreviewMode(WorkPlace::kMode3D);
  for (int i = 0; i < 3; ++i) wp->ZoomIn();
  // 2.8561 is 1.3 to the fourth power, and a further ZoomIn leaves it unchanged.
  EXPECT_NEAR(wp->GetOrbitView().Scale, 2.8561f, 1e-5);
  wp->ZoomIn();
  EXPECT_NEAR(wp->GetOrbitView().Scale, 2.8561f, 1e-5);
  for (int i = 0; i < 10; ++i) wp->ZoomOut();
  // Ten ZoomOut calls end at the reciprocal, which is the lower bound.
  EXPECT_NEAR(wp->GetOrbitView().Scale, 1 / 2.8561f, 1e-5);
}

TEST_F(WorkPlaceViewTest, PortraitPhotoAndTargetView) {
  // In portrait the content size is swapped to 90 x 140.
  ASSERT_EQ(host->model.info.SetHorizontalPhoto(0), 0);
  float W = 0, H = 0;
  wp->GetContentSize(&W, &H);
  EXPECT_EQ(W, 90);
  EXPECT_EQ(H, 140);
  // The target view with the render-to-texture scope's unit-square world
  // puts the content corners on the target's corners.
  VlxMatrix target;
  wp->GetTargetViewMatrix(&target);
  const VlxMatrix unitSquare(2, 0, 0, 0, 0, -2, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1);
  const VlxMatrix m = unitSquare * target;
  // Each case gives a content point and its expected clip x and y: the top-left corner, the
  // bottom-right corner and the centre.
  for (auto [x, y, cx, cy] : {std::array<float, 4>{0, 0, -1, 1}, {90, 140, 1, -1}, {45, 70, 0, 0}}) {
    D3DXVECTOR3 out, in(x, y, 0);
    D3DXVec3TransformCoord(&out, &in, &m);
    EXPECT_NEAR(out.x, cx, 1e-5);
    EXPECT_NEAR(out.y, cy, 1e-5);
  }
}

TEST_F(WorkPlaceViewTest, ModesPanelsAndSelectionState) {
  EXPECT_EQ(wp->GetPreviewMode(), WorkPlace::kModeFlat);
  wp->SetPreviewMode(WorkPlace::kModeAnaglyph);
  // Anaglyph is stored, but with no panel open the effective mode stays flat.
  EXPECT_EQ(wp->GetEffectivePreviewMode(), WorkPlace::kModeFlat);
  wp->SetGenerationPanelOpen(1);
  wp->SetGenerationPreviewMode(WorkPlace::kModeCross);
  // While the generation panel is open, its own mode applies.
  EXPECT_EQ(wp->GetEffectivePreviewMode(), WorkPlace::kModeCross);
  wp->SetImagesPanelOpen(1);
  // Once the images panel is also open, the stored preview mode wins over the generation mode.
  EXPECT_EQ(wp->GetEffectivePreviewMode(), WorkPlace::kModeAnaglyph);

  wp->SetPreviewMode(WorkPlace::kModeNVidia);
  wp->SetPreviewMode(WorkPlace::kModeNVidia);
  // Setting the same mode twice toggles only once.
  EXPECT_EQ(host->toggles, 1);
  EXPECT_EQ(host->fullscreen, 1);

  EXPECT_EQ(wp->IsFrameShown(), 0);
  wp->SetLayerSelected(layer, 1);
  wp->SetLayerSelected(layer, 1);
  // Selecting the same layer again adds no duplicate entry.
  EXPECT_EQ(wp->GetSelectedLayers().size(), 1u);
  EXPECT_EQ(wp->IsFrameShown(), 1);
  wp->SetSelectedSurface(layer->Surfaces->Next);
  EXPECT_EQ(wp->IsFrameShown(), 0);  // the first surface of a normal layer
  wp->SetSelectedSurface(layer->Surfaces->Next->Next);
  EXPECT_EQ(wp->IsFrameShown(), 1);
  wp->ClearSelection();
  EXPECT_TRUE(wp->GetSelectedLayers().empty());
  EXPECT_EQ(wp->GetSelectedSurface(), nullptr);
}

}  // namespace

namespace {

// The ten resource cursors are the files drawn at build time, found by
// number through the cursor stand-in, with the hot spots their looks ask
// for. (Headless SDL makes no cursors, so the handles themselves stay null
// here.)
TEST_F(WorkPlaceViewTest, CursorsAreLoaded) {
  // The resources are under bin/Resources inside the directory named by ORVALEN_BINARY_DIR.
  const std::string folder = std::string(std::getenv("ORVALEN_BINARY_DIR")) + "/bin/Resources";
  SetResourceFolder(folder.c_str());
  const HINSTANCE program = host->GetInstance();
  // Each of the ten ids must be readable through ReadResourceCursor.
  for (int id : {102, 108, 111, 112, 113, 114, 115, 116, 117, 118}) {
    win32_internal::CursorImage image;
    EXPECT_TRUE(win32_internal::ReadResourceCursor(program, MAKEINTRESOURCE(static_cast<WORD>(id)), &image)) << id;
  }
  // Constructing the WorkPlace while the folder is set loads the cursors, and the folder is
  // cleared afterwards.
  WorkPlace loaded(host.get(), video);
  SetResourceFolder(nullptr);
  struct Want {
    int id, hotX, hotY;
    bool monochrome;
  } wants[] = {{102, 7, 20, true}, {108, 16, 16, true}, {111, 16, 16, false}, {118, 16, 16, false}};
  for (const Want& w : wants) {
    std::ifstream in(folder + "/" + std::to_string(w.id) + ".cur", std::ios::binary);
    // Reads the whole cursor file into memory for ParseCursorFile.
    const std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    win32_internal::CursorImage image;
    ASSERT_TRUE(win32_internal::ParseCursorFile(bytes.data(), bytes.size(), &image)) << w.id;
    EXPECT_EQ(image.width, 32);
    EXPECT_EQ(image.height, 32);
    EXPECT_EQ(image.hotX, w.hotX) << w.id;
    EXPECT_EQ(image.hotY, w.hotY) << w.id;
    // Black, white and clear pixels only: SDL gets them in monochrome form.
    if (w.monochrome) {
      EXPECT_TRUE(image.monochrome) << w.id;
    }
  }
}

}  // namespace
