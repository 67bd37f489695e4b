// Region rendering on llvmpipe: a surface's picture rotated, placed and
// resampled to output scale, compared with a plain CPU resampling of the
// same placement; windows off the picture; scales that cannot be split.
#include <gtest/gtest.h>

#include <cmath>

#include "convert/EngineMatrix.h"
#include "convert/EngineRigTestSupport.h"
#include "render/RenderTestSupport.h"

namespace {

using engine_test::Argb;
using engine_test::EngineRig;

// A surface placed by hand: picture pw x ph turned by `angle` inside its
// extent (the box around the turned picture), at output scale (sx, sy).
struct PlacedSurface {
  ConvertInfo::Layer* layer;
  ConvertInfo::Surface* surface;
  NovarConvertJob::LayerItem item{};
  double ew, eh;

  PlacedSurface(EngineRig& rig, int pw, int ph, float angle, float sx, float sy,
                const engine_test::PixelFunction& colour) {
    ConvertInfo::Sublayer* picture = rig.AddPicture(pw, ph, colour);
    layer = rig.AddLayer({picture});
    surface = layer->Surfaces->Next;
    const double c = std::fabs(std::cos(angle)), s = std::fabs(std::sin(angle));
    ew = std::ceil(pw * c + ph * s - 1e-6);
    eh = std::ceil(pw * s + ph * c - 1e-6);
    // Extent fractions to picture fractions (row vectors): centre, to
    // pixels, turn back, to picture fractions, uncentre.
    picture->WorkTransform = EngineTranslation(-0.5f, -0.5f) * EngineScaling(float(ew), float(eh)) *
                             EngineRotation(-angle) * EngineScaling(1.0f / pw, 1.0f / ph) *
                             EngineTranslation(0.5f, 0.5f);
    picture->WorkExtentX = static_cast<int>(ew);
    picture->WorkExtentY = static_cast<int>(eh);
    surface->OutputScaleX = sx;
    surface->OutputScaleY = sy;
    surface->ScaledPixelWidth = static_cast<int>(std::ceil(ew * sx));
    surface->ScaledPixelHeight = static_cast<int>(std::ceil(eh * sy));
    item.Layer = layer;
    item.Kind = NovarConvertJob::kKindSingle;
    item.SurfaceCount = 1;
    item.Views = 1;
  }
};

// A smooth picture: any filter gives about the value at the sample point.
// (Up to 180 x 120 pixels without saturating.)
std::uint32_t Gradient(int x, int y) { return Argb(std::min(255, x * 7 / 5), std::min(255, y * 2), 128); }

std::vector<std::uint32_t> ReadTexture(EngineRig& rig, IDirect3DTexture9* t) {
  IDirect3DSurface9* s = nullptr;
  t->GetSurfaceLevel(0, &s);
  std::vector<std::uint32_t> px = render_test::ReadSurface(rig.video->GetDevice(), s);
  s->Release();
  return px;
}

class RegionTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig.engine);
    rig.Info().HorizontalPhoto = 1;
    rig.Info().LenseOrientation = 2;
    ASSERT_EQ(rig.Info().SetLenseSize(60), S_OK);
    // Any project gives the job its targets.
    rig.AddLayer({rig.AddPicture(8, 8, [](int, int) { return Argb(0, 0, 0); })});
    ASSERT_EQ(rig.StartJob(0), 0);
  }
  EngineRig rig;
};

// 1:1 without a turn copies the picture exactly, noise included.
TEST_F(RegionTest, UnturnedPlacementAtScaleOneIsExact) {
  auto noise = [](int x, int y) {
    const std::uint32_t h = std::uint32_t(x) * 2654435761u ^ std::uint32_t(y) * 40503u;
    return Argb(int(h & 0xFF), int(h >> 8 & 0xFF), int(h >> 16 & 0xFF));
  };
  PlacedSurface placed(rig, 300, 200, 0.0f, 1.0f, 1.0f, noise);
  const RECT rect = {0, 0, 300, 200};
  IDirect3DTexture9* target = rig.j->job.SourceTarget.Get();
  ASSERT_EQ(rig.engine->RenderScaledRegion(&rig.j->job, &placed.item, placed.surface, rect, target, -1, nullptr), 0);
  const std::vector<std::uint32_t> px = ReadTexture(rig, target);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x) ASSERT_EQ(px[std::size_t(y) * 512 + x], noise(x, y)) << x << ", " << y;
}

// Turned and scaled pictures against a CPU bilinear sample of the same
// placement, away from the picture's edges.
TEST_F(RegionTest, TurnedAndScaledPlacementMatchesTheReference) {
  struct Case {
    float angle, sx, sy;
  };
  const Case cases[] = {{0.3f, 1.0f, 1.0f}, {0.0f, 2.5f, 1.5f}, {-0.7f, 0.3f, 0.45f}, {1.2f, 1.7f, 0.8f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "angle " << c.angle << " scale " << c.sx << " x " << c.sy);
    const int pw = 180, ph = 120;
    PlacedSurface placed(rig, pw, ph, c.angle, c.sx, c.sy, Gradient);
    const int w = std::min(400, placed.surface->ScaledPixelWidth), h = std::min(400, placed.surface->ScaledPixelHeight);
    const RECT rect = {0, 0, w, h};
    IDirect3DTexture9* target = rig.j->job.SourceTarget.Get();
    ASSERT_EQ(rig.engine->RenderScaledRegion(&rig.j->job, &placed.item, placed.surface, rect, target, -1, nullptr),
              0);
    const std::vector<std::uint32_t> px = ReadTexture(rig, target);
    const double cs = std::cos(c.angle), sn = std::sin(c.angle);
    int compared = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Output pixel centre -> extent -> picture pixels (turned back
        // about the centres).
        const double ex = (x + 0.5) / c.sx - placed.ew / 2, ey = (y + 0.5) / c.sy - placed.eh / 2;
        const double qx = ex * cs + ey * sn + pw / 2.0, qy = -ex * sn + ey * cs + ph / 2.0;
        const double guard = 3.0 + 1.0 / std::min(c.sx, c.sy);
        if (qx < guard || qy < guard || qx > pw - guard || qy > ph - guard) continue;
        // The gradient is linear: its value at the sample point.
        const double r = 1.4 * (qx - 0.5), g = 2 * (qy - 0.5);
        const std::uint32_t p = px[std::size_t(y) * 512 + x];
        ++compared;
        ASSERT_NEAR(double(p >> 16 & 0xFF), r, 3.0) << x << ", " << y;
        ASSERT_NEAR(double(p >> 8 & 0xFF), g, 3.0) << x << ", " << y;
        ASSERT_EQ(p >> 24, 0xFFu) << x << ", " << y;
      }
    EXPECT_GT(compared, 1000);
  }
}

// A window that misses the picture clears the target and says so; a scale
// no 128 pieces can bring within the textures is refused with a message.
TEST_F(RegionTest, WindowsOffThePictureAndImpossibleScales) {
  PlacedSurface placed(rig, 100, 100, 0.0f, 1.0f, 1.0f, Gradient);
  IDirect3DTexture9* target = rig.j->job.WorkTargetA.Get();
  const float inside[4] = {10, 10, 60, 60};
  ASSERT_EQ(rig.engine->PrepareSurfaceWindow(&rig.j->job, target, &placed.item, placed.surface, inside, 0), 0);
  EXPECT_NE(ReadTexture(rig, target)[5 * 1024 + 5], 0u);
  const float outside[4] = {150, 10, 300, 60};
  EXPECT_EQ(rig.engine->PrepareSurfaceWindow(&rig.j->job, target, &placed.item, placed.surface, outside, 0),
            E_INVALIDARG);
  EXPECT_EQ(ReadTexture(rig, target)[5 * 1024 + 5], 0u);

  placed.surface->OutputScaleX = placed.surface->OutputScaleY = 0.001f;
  const RECT rect = {0, 0, 400, 400};
  rig.app->gui.messages.clear();
  EXPECT_EQ(rig.engine->RenderScaledRegion(&rig.j->job, &placed.item, placed.surface, rect,
                                           rig.j->job.SourceTarget.Get(), -1, nullptr),
            E_FAIL);
  ASSERT_EQ(rig.app->gui.messages.size(), 1u);
  const std::string& text = rig.app->gui.messages[0].second;
  EXPECT_TRUE(text.find("too large") != std::string::npos || text.find("need_smallest") != std::string::npos) << text;
}

}  // namespace
