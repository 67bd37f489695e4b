#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "convert/OutputLayouts.h"
#include "platform/win32/Window.h"
#include "ui/workarea/WorkPlace.h"
#include "ui/workarea/WorkPlaceTestSupport.h"

namespace {

// The work area is 256 x 200 pixels right of the panels.
constexpr std::uint32_t kBackWidth = 382 + 256, kBackHeight = 200 + 24;
constexpr std::uint32_t kClear = 0xFF404040;
constexpr std::uint32_t kGround = 0xFF3060A0;  // the background layer
constexpr std::uint32_t kFront = 0xFFE0C020;   // the layer in front

int Ch(std::uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }
int Luminance(std::uint32_t c) {
  return static_cast<int>(std::lround(0.299 * Ch(c, 16) + 0.587 * Ch(c, 8) + 0.114 * Ch(c, 0)));
}

class WorkPlaceRenderTest : public WorkPlaceTestBase {
 protected:
  void SetUp() override {
    MakeWorkPlace(kBackWidth, kBackHeight);
    ASSERT_NE(wp, nullptr);
    ConvertInfo& info = host->model.info;
    ConvertInfo::LayerGroup* group = model_test::AddGroup(info);
    ground = AddSolidLayer(group, 64, 64, kGround, VlxVector3(0.5f, 0.5f, 0), VlxVector3(1, 1, 0));
    front = AddSolidLayer(group, 32, 32, kFront, VlxVector3(0.5f, 0.5f, 0), VlxVector3(0.25f, 0.4f, 0));
  }

  ConvertInfo::Layer* AddSolidLayer(ConvertInfo::LayerGroup* group, int w, int h, std::uint32_t colour,
                                    VlxVector3 position, VlxVector3 scale) {
    return AddLayer(group, w, h, std::vector<std::uint32_t>(std::size_t(w) * h, colour), position, scale);
  }
  ConvertInfo::Layer* AddLayer(ConvertInfo::LayerGroup* group, int w, int h, const std::vector<std::uint32_t>& texels,
                               VlxVector3 position, VlxVector3 scale) {
    ConvertInfo::Sublayer* image = model_test::AddImage(host->model.info, w, h);
    image->Texture = host->MakeTexture(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), texels);
    ConvertInfo::Layer* layer = model_test::AddLayer(group);
    ConvertInfo::Surface* s = model_test::AddSurface(layer, image);
    s->Position = VlxVector3(0.5f, 0.5f, 0);
    s->Scale = VlxVector3(1, 1, 0);
    layer->PixelWidth = static_cast<std::uint32_t>(w);
    layer->PixelHeight = static_cast<std::uint32_t>(h);
    layer->Position = position;
    layer->Scale = scale;
    return layer;
  }
  // A height-map layer: its picture and, as the second surface, the
  // heights (red channel).
  ConvertInfo::Layer* AddHeightMapLayer(ConvertInfo::LayerGroup* group, int w, int h,
                                        const std::vector<std::uint32_t>& texels,
                                        const std::vector<std::uint32_t>& heights, VlxVector3 position,
                                        VlxVector3 scale, float heightMapHeight) {
    ConvertInfo::Layer* layer = AddLayer(group, w, h, texels, position, scale);
    ConvertInfo::Sublayer* image = model_test::AddImage(host->model.info, w, h);
    image->Texture = host->MakeTexture(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), heights);
    ConvertInfo::Surface* s = model_test::AddSurface(layer, image);
    s->Position = VlxVector3(0.5f, 0.5f, 0);
    s->Scale = VlxVector3(1, 1, 0);
    layer->SurfacesType = ConvertInfo::kSurfacesHeightMap;
    layer->HeightMapHeight = heightMapHeight;
    return layer;
  }
  // Alone in the photo at 60 lpi: a 64 x 64 height-map layer filling the
  // photo's middle square (70 mm), texels and heights (0..255) from the
  // functions, drawn with a fine depth mesh.
  static constexpr int kSide = 64;
  void ShowSquareHeightMapLayer(const std::function<std::uint32_t(int, int)>& texel,
                                const std::function<int(int, int)>& height, float heightMapHeight) {
    ground->Enabled = 0;
    front->Enabled = 0;
    host->meshGridSize = 65;
    ASSERT_EQ(host->model.info.SetLenseSize(60), S_OK);
    std::vector<std::uint32_t> texels(kSide * kSide), heights(kSide * kSide);
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        texels[std::size_t(y) * kSide + x] = texel(x, y);
        heights[std::size_t(y) * kSide + x] = Grey(height(x, y));
      }
    AddHeightMapLayer(host->model.info.LayerGroups->Next, kSide, kSide, texels, heights, VlxVector3(0.5f, 0.5f, 0),
                      VlxVector3(0.5f, 0.5f * 140 / 90, 0), heightMapHeight);
  }
  static std::uint32_t Grey(int level) {
    return 0xFF000000u | std::uint32_t(level) << 16 | std::uint32_t(level) << 8 | std::uint32_t(level);
  }
  void SetMode(std::int32_t mode) {
    wp->SetImagesPanelOpen(1);
    wp->SetPreviewMode(mode);
  }

  // One frame of head 0 on the cleared back buffer, read back.
  std::vector<std::uint32_t> Frame(const char* name = nullptr) {
    std::vector<std::uint32_t> px = RenderFrame(0, kClear);
    if (name) WritePicture(name, px);
    return px;
  }
  // With ORVALEN_PICTURES set, each named frame goes there as a PPM.
  static void WritePicture(const char* name, const std::vector<std::uint32_t>& px) {
    const char* dir = std::getenv("ORVALEN_PICTURES");
    if (!dir) return;
    std::ofstream out(std::string(dir) + "/" + name + ".ppm", std::ios::binary);
    out << "P6\n" << kBackWidth << " " << kBackHeight << "\n255\n";
    for (std::uint32_t c : px) out.put(static_cast<char>(Ch(c, 16))).put(static_cast<char>(Ch(c, 8))).put(static_cast<char>(Ch(c, 0)));
  }
  static std::uint32_t At(const std::vector<std::uint32_t>& px, int x, int y) {
    return px.at(static_cast<std::size_t>(y) * kBackWidth + static_cast<std::size_t>(x)) | 0xFF000000u;
  }
  // Content point to back-buffer pixel (flat views).
  void ToPixel(float cx, float cy, float* x, float* y) {
    VlxMatrix m;
    wp->GetViewProjection(&m);
    D3DXVECTOR3 out, in(cx, cy, 0);
    D3DXVec3TransformCoord(&out, &in, &m);
    *x = (out.x * 0.5f + 0.5f) * kBackWidth;
    *y = (0.5f - out.y * 0.5f) * kBackHeight;
  }
  // First column of row y in [x0, x1) whose pixel is `colour`, or -1.
  static int FirstColumn(const std::vector<std::uint32_t>& px, int y, int x0, int x1, std::uint32_t colour) {
    for (int x = x0; x < x1; ++x)
      if (At(px, x, y) == colour) return x;
    return -1;
  }

  ConvertInfo::Layer* ground = nullptr;
  ConvertInfo::Layer* front = nullptr;
};

// A view whose zoom maps one millimetre to one pixel and whose pan puts
// pixel centres on texel centres copies an unrotated layer texel for texel,
// a plain layer as well as a height-map layer (drawn as a mesh; no
// parallax in the flat view whatever its heights).
TEST_F(WorkPlaceRenderTest, FlatViewCopiesALayerExactlyAtOnePixelPerUnit) {
  ground->Enabled = 0;
  front->Enabled = 0;
  std::vector<std::uint32_t> texels(16 * 8), heights(16 * 8);
  for (std::size_t i = 0; i < texels.size(); ++i) {
    texels[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 37 % 256) << 16 | static_cast<std::uint32_t>(i * 11 % 256) << 8 |
                static_cast<std::uint32_t>(255 - i);
    heights[i] = Grey(int(i * 97 % 256));
  }
  const float x0 = 20, y0 = 10;
  const VlxVector3 position((x0 + 8) / 140, (y0 + 4) / 90, 0), scale(16.0f / 140, 8.0f / 90, 0);
  ConvertInfo::LayerGroup* group = host->model.info.LayerGroups->Next;
  ConvertInfo::Layer* plain = AddLayer(group, 16, 8, texels, position, scale);
  ConvertInfo::Layer* mesh = AddHeightMapLayer(group, 16, 8, texels, heights, position, scale, 12);
  // The fitted extent z = W x Scale / a must equal the back-buffer height.
  const float a = 256.0f / 200.0f;
  WorkPlace::ViewRecord& view = wp->GetDefaultView();
  view.Scale = kBackHeight * a / 140.0f;
  view.Pan = VlxVector3(-0.5f, 0.5f, 0);
  // The photo's top-left corner: centre (70, 45) at the work area's centre.
  const int left = 382 + 128 - 70, top = 100 - 45;
  for (ConvertInfo::Layer* shown : {plain, mesh}) {
    SCOPED_TRACE(shown == plain ? "plain" : "height map");
    plain->Enabled = shown == plain;
    mesh->Enabled = shown == mesh;
    const std::vector<std::uint32_t> px = Frame(shown == plain ? "flat" : "flat_heightmap");
    for (int j = -1; j <= 8; ++j)
      for (int i = -1; i <= 16; ++i) {
        const bool inside = i >= 0 && i < 16 && j >= 0 && j < 8;
        const std::uint32_t want = inside ? texels[std::size_t(j) * 16 + std::size_t(i)] : kClear;
        ASSERT_EQ(At(px, left + int(x0) + i, top + int(y0) + j), want) << i << "," << j;
      }
  }
}

// A height-map layer in the anaglyph: each picture point moves by its
// height times the layer's height-map height (in lenses), half of it right
// for the left eye and half left for the right eye. White stripes on
// black over heights rising down the rows: each row's stripe lies where
// its height puts it, in the red channel (left eye) and the green (right).
TEST_F(WorkPlaceRenderTest, HeightMapLayersMoveEachPointByItsHeightPerEye) {
  const float hmh = 20;
  ShowSquareHeightMapLayer([](int x, int) { return x % 16 == 7 || x % 16 == 8 ? 0xFFFFFFFFu : 0xFF000000u; },
                           [](int, int y) { return y * 255 / (kSide - 1); }, hmh);
  SetMode(WorkPlace::kModeAnaglyph);
  const std::vector<std::uint32_t> px = Frame("anaglyph_heightmap");
  const float shift = hmh * 25.4f / 60 / 2;  // millimetres at height 1, each eye
  const float layerLeft = 35, layerTop = 45 - 35, side = 70;
  int rows = 0;
  for (int row = 8; row < 60; row += 6) {
    const float v = (row + 0.5f) / kSide, h = v;
    // The stripe of picture columns 7 and 8 (centre 8 of 64).
    const float stripe = layerLeft + side * 8.0f / kSide;
    for (int eye = 0; eye < 2; ++eye) {
      SCOPED_TRACE(testing::Message() << "row " << row << ", eye " << eye);
      float x, y;
      ToPixel(stripe + (eye == 0 ? 1 : -1) * shift * h, layerTop + side * v, &x, &y);
      // The brightest place of the eye's channel near there, centroid.
      const int shiftChannel = eye == 0 ? 16 : 8;
      double sum = 0, weight = 0;
      for (int k = int(x) - 8; k <= int(x) + 8; ++k) {
        const double c = Ch(At(px, k, int(y)), shiftChannel);
        sum += c * (k + 0.5);
        weight += c;
      }
      ASSERT_GT(weight, 200);
      EXPECT_NEAR(sum / weight, x, 1.0);
    }
    ++rows;
  }
  EXPECT_GT(rows, 5);
}

// Higher parts of a height-map layer cover lower ones: the left half of
// the picture is high and red, the right half low and green; the left eye
// sees the high half moved right over the low one, although the low half's
// triangles are drawn after it.
TEST_F(WorkPlaceRenderTest, HeightMapLayersHideLowerPartsBehindHigherOnes) {
  const float hmh = 30;
  ShowSquareHeightMapLayer([](int x, int) { return x < kSide / 2 ? 0xFFC82828u : 0xFF3CDC64u; },
                           [](int x, int) { return x < kSide / 2 ? 255 : 0; }, hmh);
  SetMode(WorkPlace::kModeAnaglyph);
  const std::vector<std::uint32_t> px = Frame("anaglyph_heightmap_step");
  const float shift = hmh * 25.4f / 60 / 2;
  float x0, x1, y, unused;
  ToPixel(70 + 1, 45, &x0, &y);               // just right of the step
  ToPixel(70 + shift - 1, 45, &x1, &unused);  // to the end of the high half's move
  ASSERT_GT(x1 - x0, 3);
  for (int x = int(x0) + 1; x < int(x1); ++x) EXPECT_EQ(Ch(At(px, x, int(y)), 16), 0xC8) << x;
  // Further right the low half shows, to the left eye as well.
  float far;
  ToPixel(70 + shift + 4, 45, &far, &unused);
  EXPECT_EQ(Ch(At(px, int(far), int(y)), 16), 0x3C);
}

// The surface view of a layer's second surface at one screen pixel a layer
// pixel: the first surface as it lies in the layer, the edited one over it
// at its own position with the overlay opacity (flat), or the first as the
// left eye and the edited one as the right (anaglyph); its frame and the
// layer's bounds drawn over them.
TEST_F(WorkPlaceRenderTest, SurfaceViewShowsTheEditedSurfaceOverTheFirst) {
  constexpr int w = 32, h = 20, dx = 4, dy = 2;
  // Gentle slopes (a few levels a pixel, different in each channel and
  // surface): the anaglyph's eyes go through the 1024 x 1024 target and
  // back, which mixes a little of the neighbours in.
  auto argb = [](int r, int g, int b) {
    return 0xFF000000u | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
  };
  std::vector<std::uint32_t> first(w * h), second(w * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      first[std::size_t(y) * w + x] = argb(6 * x + 2 * y, 9 * y + x + 20, 200 - 5 * x + 2 * y);
      second[std::size_t(y) * w + x] = argb(230 - 6 * x - y, 8 * y + 3 * x, 40 + 4 * x + 3 * y);
    }
  ConvertInfo::Layer* layer =
      AddLayer(host->model.info.LayerGroups->Next, w, h, first, VlxVector3(0.5f, 0.5f, 0), VlxVector3(0.3f, 0.3f, 0));
  ConvertInfo::Sublayer* image = model_test::AddImage(host->model.info, w, h);
  image->Texture = host->MakeTexture(w, h, second);
  ConvertInfo::Surface* edited = model_test::AddSurface(layer, image);
  // The second surface lies dx, dy layer pixels right of and below the
  // first: its texels land on pixel centres.
  edited->Position = VlxVector3(0.5f + float(dx) / w, 0.5f + float(dy) / h, 0);
  edited->Scale = VlxVector3(1, 1, 0);
  wp->SetLayerSelected(layer, 1);
  wp->SetSelectedSurface(edited);
  ASSERT_TRUE(wp->IsSurfaceViewActive());
  // One layer pixel a screen pixel: z = W x Scale / a equals the back
  // buffer's height (the layer is wider than the work area's aspect).
  WorkPlace::ViewRecord& view = wp->GetSurfaceView();
  view.Scale = kBackHeight * (256.0f / 200.0f) / w;
  view.Pan = VlxVector3(-0.5f, 0.5f, 0);
  const int left = 382 + 128 - w / 2, top = 100 - h / 2;
  struct Case {
    std::int32_t mode;
    const char* name;
  };
  for (const Case c : {Case{WorkPlace::kModeFlat, "surface_view"}, Case{WorkPlace::kModeAnaglyph, "surface_view_anaglyph"}}) {
    SCOPED_TRACE(c.name);
    SetMode(c.mode);
    const std::vector<std::uint32_t> px = Frame(c.name);
    // Inside the edited surface and away from its frame and handles.
    for (int y = dy + 3; y < h - 3; ++y)
      for (int x = dx + 3; x < w - 3; ++x) {
        const std::uint32_t a = first[std::size_t(y) * w + x];
        const std::uint32_t b = second[std::size_t(y - dy) * w + (x - dx)];
        const std::uint32_t got = At(px, left + x, top + y);
        for (int shift : {16, 8, 0}) {
          const double want = c.mode == WorkPlace::kModeFlat ? 0.5 * Ch(a, shift) + 0.5 * Ch(b, shift)
                              : shift == 16                   ? Ch(a, shift)
                                                              : Ch(b, shift);
          ASSERT_NEAR(Ch(got, shift), want, 1.0) << x << "," << y << " channel " << shift;
        }
      }
    // The layer's bounds in yellow: along their top edge.
    VlxVector3 b, e;
    host->model.info.GetLayerBounds(layer, &b, &e);
    const int edge = top + int(std::lround((b.y - e.y / 2) * h));
    int bounds = 0;
    for (int x = left + int((b.x - e.x / 2) * w) + 4; x < std::min<int>(left + int((b.x + e.x / 2) * w), kBackWidth); ++x)
      for (int y = edge - 1; y <= edge + 1; ++y) bounds += At(px, x, y) == 0xFFFFFF00u;
    EXPECT_GT(bounds, w / 2);
  }
}

// Mode 0 shows the layers without parallax, later layers over earlier
// ones, never outside the photo.
TEST_F(WorkPlaceRenderTest, FlatViewStacksLayersInsideThePhoto) {
  front->Depth = 30;
  front->Position = VlxVector3(0.95f, 0.5f, 0);  // half of it beyond the photo's right edge
  const std::vector<std::uint32_t> px = Frame();
  float cx, cy, rx, ry;
  ToPixel(70, 45, &cx, &cy);
  ToPixel(140, 45, &rx, &ry);
  EXPECT_EQ(At(px, int(cx), int(cy)), kGround);
  EXPECT_EQ(At(px, int(rx) - 3, int(ry)), kFront);
  EXPECT_EQ(At(px, int(rx) + 3, int(ry)), kClear);
}

// Anaglyph: red from the left eye, green and blue from the right; the
// front layer shifts right for the left eye and left for the right eye.
TEST_F(WorkPlaceRenderTest, AnaglyphTakesRedFromTheLeftEyeAndCyanFromTheRight) {
  front->Depth = 30;  // 30 x 25.4 / 70 / 2 = 5.44 mm each way
  SetMode(WorkPlace::kModeAnaglyph);
  struct Case {
    std::int32_t type;
    int (*red)(std::uint32_t);
    int (*green)(std::uint32_t);
    int (*blue)(std::uint32_t);
  } cases[] = {
      {0, [](std::uint32_t c) { return Ch(c, 16); }, [](std::uint32_t c) { return Ch(c, 8); },
       [](std::uint32_t c) { return Ch(c, 0); }},
      {1, Luminance, [](std::uint32_t c) { return Ch(c, 8); }, [](std::uint32_t c) { return Ch(c, 0); }},
      {2, Luminance, Luminance, Luminance},
  };
  const float shift = 30 * 25.4f / 70 / 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    host->anagliphType = c.type;
    const std::vector<std::uint32_t> px = Frame(c.type == 0 ? "anaglyph" : nullptr);
    // Points on the photo: both eyes see the front layer; only the left
    // eye does (right edge); only the right eye does (left edge); neither.
    const float half = 0.125f * 140;
    struct Probe {
      float x;
      std::uint32_t left, right;
    } probes[] = {{70, kFront, kFront},
                  {70 + half + shift - 1.5f, kFront, kGround},
                  {70 - half - shift + 1.5f, kGround, kFront},
                  {10, kGround, kGround}};
    for (const Probe& p : probes) {
      float x, y;
      ToPixel(p.x, 45, &x, &y);
      const std::uint32_t got = At(px, int(x), int(y));
      EXPECT_NEAR(Ch(got, 16), c.red(p.left), 1) << p.x;
      EXPECT_NEAR(Ch(got, 8), c.green(p.right), 1) << p.x;
      EXPECT_NEAR(Ch(got, 0), c.blue(p.right), 1) << p.x;
    }
  }
}

// Parallel: the left image is the left eye; cross: the left image is the
// right eye. The front layer's left edge moves by the parallax.
TEST_F(WorkPlaceRenderTest, StereoPairsSwapTheEyesBetweenParallelAndCross) {
  front->Depth = 30;
  auto edges = [&](std::int32_t mode, const char* name) {
    SetMode(mode);
    const std::vector<std::uint32_t> px = Frame(name);
    float lx, y, mx, my, rx, ry;
    ToPixel(0, 45, &lx, &y);
    ToPixel(70, 45, &mx, &my);
    ToPixel(140, 45, &rx, &ry);
    const int left = FirstColumn(px, int(y), int(lx), int(mx), kFront) - int(lx);
    const int right = FirstColumn(px, int(y), int(mx), int(rx), kFront) - int(mx);
    return std::pair<int, int>(left, right);
  };
  const auto parallel = edges(WorkPlace::kModeParallel, "parallel");
  const auto cross = edges(WorkPlace::kModeCross, "cross");
  ASSERT_GT(parallel.first, 0);
  ASSERT_GT(parallel.second, 0);
  // The left eye sees the front layer further right.
  EXPECT_GT(parallel.first, parallel.second);
  EXPECT_NEAR(cross.first, parallel.second, 1);
  EXPECT_NEAR(cross.second, parallel.first, 1);
}

// The pair previews lay their pictures out as the written page does: on
// the white page each eye's photo fills the rectangle LayoutStereoPair
// gives it, in landscape and portrait, with the selection frame over the
// left-hand picture.
TEST_F(WorkPlaceRenderTest, StereoPairsShowThePagesPicturesWhereTheWrittenPageHasThem) {
  constexpr std::uint32_t kWhite = 0xFFFFFFFF;
  struct Case {
    std::int32_t mode;
    std::int32_t horizontal;
    const char* name;
  };
  const Case cases[] = {{WorkPlace::kModeParallel, 1, "pair-direct"},
                        {WorkPlace::kModeCross, 1, "pair-cross"},
                        {WorkPlace::kModeParallel, 0, "pair-direct-portrait"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host->model.info.HorizontalPhoto = c.horizontal;
    const float W = c.horizontal ? 140.0f : 90.0f, H = c.horizontal ? 90.0f : 140.0f;
    const std::uint32_t pw = c.horizontal ? 1771 : 1181, ph = c.horizontal ? 1181 : 1771;
    OutputPageLayout layout;
    LayoutStereoPair(pw, ph, W, H, c.mode == WorkPlace::kModeCross, &layout);
    SetMode(c.mode);
    wp->SetLayerSelected(front, 0);
    const std::vector<std::uint32_t> px = Frame(c.name);
    // Page pixel to back-buffer pixel.
    auto screen = [&](float x, float y, float* sx, float* sy) { ToPixel(x * W / pw, y * H / ph, sx, sy); };
    for (std::uint32_t k = 0; k < 2; ++k) {
      const OutputRect& r = layout.picture[k];
      float x0, y0, x1, y1;
      screen(static_cast<float>(r.x), static_cast<float>(r.y), &x0, &y0);
      screen(static_cast<float>(r.x + r.width), static_cast<float>(r.y + r.height), &x1, &y1);
      ASSERT_GT(x1 - x0, 20.0f);
      const int midY = int((y0 + y1) / 2), midX = int((x0 + x1) / 2);
      // The picture's edges, read along its middle row and column: the
      // ground starts and ends within a pixel of the layout's rectangle,
      // the page is white beside it.
      // The pictures fill their halves' widths: read each within its half.
      float hx0, hx1, hy;
      screen(k == 0 ? 0.0f : static_cast<float>(pw / 2), 0, &hx0, &hy);
      screen(k == 0 ? static_cast<float>(pw / 2) : static_cast<float>(pw), 0, &hx1, &hy);
      int first = -1, last = -1;
      for (int x = std::max(int(x0) - 4, int(hx0)); x <= std::min(int(x1) + 4, int(hx1) - 1); ++x)
        if (At(px, x, midY) == kGround) {
          if (first < 0) first = x;
          last = x;
        }
      EXPECT_NEAR(first, x0, 1.0f) << k;
      EXPECT_NEAR(last + 1, x1, 1.0f) << k;
      int top = -1, bottom = -1;
      for (int y = int(y0) - 4; y <= int(y1) + 4; ++y)
        if (At(px, midX + int((x1 - x0) / 4), y) == kGround) {
          if (top < 0) top = y;
          bottom = y;
        }
      EXPECT_NEAR(top, y0, 1.0f) << k;
      EXPECT_NEAR(bottom + 1, y1, 1.0f) << k;
      EXPECT_EQ(At(px, midX, int(y0) - 3), kWhite) << k;
      EXPECT_EQ(At(px, midX, int(y1) + 3), kWhite) << k;
      // The front layer at the photo's middle is at the picture's middle.
      EXPECT_EQ(At(px, midX, midY), kFront) << k;
    }
    // With the front layer selected, the frame's dashes lie on the
    // left-hand picture only.
    wp->SetLayerSelected(front, 1);
    const std::vector<std::uint32_t> framed = Frame();
    float lx0, ly0, lx1, ly1, rx0, ry0, rx1, ry1;
    const OutputRect& l = layout.picture[0];
    const OutputRect& r = layout.picture[1];
    screen(static_cast<float>(l.x), static_cast<float>(l.y), &lx0, &ly0);
    screen(static_cast<float>(l.x + l.width), static_cast<float>(l.y + l.height), &lx1, &ly1);
    screen(static_cast<float>(r.x), static_cast<float>(r.y), &rx0, &ry0);
    screen(static_cast<float>(r.x + r.width), static_cast<float>(r.y + r.height), &rx1, &ry1);
    int onLeft = 0, onRight = 0;
    for (int y = 0; y < int(kBackHeight); ++y)
      for (int x = 0; x < int(kBackWidth); ++x) {
        if (At(framed, x, y) != 0xFFF8F3E5u) continue;
        onLeft += x >= int(lx0) && x < int(lx1) + 1 && y >= int(ly0) && y < int(ly1) + 1;
        onRight += x >= int(rx0) && x < int(rx1) + 1 && y >= int(ry0) && y < int(ry1) + 1;
      }
    EXPECT_GT(onLeft, 20);
    EXPECT_EQ(onRight, 0);
  }
}

// The stereoscope card is black, each eye's image in its own half at the
// layout's place.
TEST_F(WorkPlaceRenderTest, StereoscopeCardShowsEachEyeInItsHalf) {
  SetMode(WorkPlace::kModeStereoscope);
  const std::vector<std::uint32_t> px = Frame("stereoscope");
  const ConvertInfo& info = host->model.info;
  const float ow = static_cast<float>(info.GetOutputWidth(ConvertInfo::kOutputStereoscope, 0));
  const float oh = static_cast<float>(info.GetOutputHeight(ConvertInfo::kOutputStereoscope, 0));
  const float iw = info.GetStereoscopeImageWidth(), ih = info.GetStereoscopeImageHeight();
  const float d = static_cast<float>(info.GetStereoscopeCentersDistance());
  ASSERT_GT(iw, 0);
  for (float sign : {-1.0f, 1.0f}) {
    // Centre of the image on the card, in photo units; the front layer
    // sits at the centre of each eye's picture.
    const float cx = 140 / ow * (sign * d / 2 + ow / 2);
    const float cy = 90 / oh * (info.GetStereoscopeOffsetTop() + ih / 2);
    float x, y;
    ToPixel(cx, cy, &x, &y);
    EXPECT_EQ(At(px, int(x), int(y)), kFront) << sign;
    // Near the image's outer edge the ground shows.
    ToPixel(cx + sign * (140 / ow * iw / 2) * 0.9f, cy, &x, &y);
    EXPECT_EQ(At(px, int(x), int(y)), kGround) << sign;
  }
  float x, y;
  ToPixel(1, 1, &x, &y);
  EXPECT_EQ(At(px, int(x) + 1, int(y) + 1), 0xFF000000u);  // the card's corner
  ToPixel(-2, 45, &x, &y);
  EXPECT_EQ(At(px, int(x), int(y)), kClear);  // beside the card
}

// In the 3D view a layer nearer the eye is drawn larger.
TEST_F(WorkPlaceRenderTest, DepthViewDrawsNearerLayersLarger) {
  ground->Enabled = 0;
  SetMode(WorkPlace::kMode3D);
  auto width = [&](float depth, const char* name) {
    front->Depth = depth;
    const std::vector<std::uint32_t> px = Frame(name);
    int count = 0;
    for (std::uint32_t x = 382; x < kBackWidth; ++x) count += At(px, int(x), 100) == kFront;
    return count;
  };
  const int flat = width(0, nullptr);
  const int near = width(40, "depth");
  const int far = width(-40, nullptr);
  EXPECT_GT(flat, 10);
  EXPECT_GT(near, flat + 2);
  EXPECT_LT(far, flat - 2);
}

// The 3D view shows a layer through a half-transparent layer in front of
// it whatever their order in the project, and an opaque layer in front
// still hides the one behind.
TEST_F(WorkPlaceRenderTest, DepthViewShowsLayersBehindASoftShadow) {
  ground->Enabled = 0;
  front->Enabled = 0;
  SetMode(WorkPlace::kMode3D);
  constexpr std::uint32_t kBehind = 0xFFE0C020;
  struct Case {
    const char* what;
    std::uint32_t frontColour;
    bool frontFirst;  // the front layer comes first in the project
    std::uint32_t expected;
  };
  // Half-transparent black over kBehind: half of each channel.
  const std::uint32_t shaded = 0xFF706010;
  const Case cases[] = {
      {"a shadow listed before the layer behind it", 0x80000000, true, shaded},
      {"a shadow listed after the layer behind it", 0x80000000, false, shaded},
      {"an opaque layer listed before the layer behind it", 0xFF3060A0, true, 0xFF3060A0},
      {"an opaque layer listed after the layer behind it", 0xFF3060A0, false, 0xFF3060A0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConvertInfo::LayerGroup* group = model_test::AddGroup(host->model.info);
    ConvertInfo::Layer* first = nullptr;
    ConvertInfo::Layer* second = nullptr;
    const VlxVector3 middle(0.5f, 0.5f, 0), half(0.5f, 0.5f, 0);
    if (c.frontFirst) {
      first = AddSolidLayer(group, 16, 16, c.frontColour, middle, half);
      second = AddSolidLayer(group, 16, 16, kBehind, middle, VlxVector3(0.8f, 0.8f, 0));
    } else {
      first = AddSolidLayer(group, 16, 16, kBehind, middle, VlxVector3(0.8f, 0.8f, 0));
      second = AddSolidLayer(group, 16, 16, c.frontColour, middle, half);
    }
    ConvertInfo::Layer* inFront = c.frontFirst ? first : second;
    ConvertInfo::Layer* behind = c.frontFirst ? second : first;
    inFront->Depth = 30;
    behind->Depth = 0;
    const std::vector<std::uint32_t> px = Frame("depth-shadow");
    // The middle of the work area, where both layers lie.
    const std::uint32_t got = At(px, 382 + 128, 100);
    for (int shift : {0, 8, 16})
      EXPECT_NEAR(Ch(got, shift), Ch(c.expected, shift), 6) << std::hex << got;
    first->Enabled = 0;
    second->Enabled = 0;
  }
}

// NVIDIA stereo (mode 7) without the driver: the two eyes side by side in
// the stereo surface, each the size of the desktop with the photo where
// the work area shows it on the desktop, stretched onto the back buffer.
// The left half holds the left eye, which sees the front layer further
// right; around the photo lies the surface's background colour.
TEST_F(WorkPlaceRenderTest, NVidiaStereoShowsTheEyesSideBySide) {
  front->Depth = 30;
  SetMode(WorkPlace::kModeNVidia);
  EXPECT_EQ(host->toggles, 1);  // chosen while windowed: full screen
  const std::vector<std::uint32_t> px = Frame("nvidia");
  RECT desktop{};
  ASSERT_TRUE(GetWindowRect(GetDesktopWindow(), &desktop));
  ASSERT_GT(desktop.right, 0);
  // The surface (two eyes wide) goes into the back buffer's top-left
  // corner, at most one eye wide.
  const float across = float(std::min<LONG>(desktop.right, kBackWidth)) / 2 / float(desktop.right);
  const float down = float(std::min<LONG>(desktop.bottom, kBackHeight)) / float(desktop.bottom);
  const float half = float(std::min<LONG>(desktop.right, kBackWidth)) / 2;
  // A content point to the back buffer in eye 0 (left) or 1.
  auto inEye = [&](float cx, float cy, int eye, int* x, int* y) {
    VlxMatrix m;
    wp->GetViewProjection(&m);
    D3DXVECTOR3 clip, point(cx, cy, 0);
    D3DXVec3TransformCoord(&clip, &point, &m);
    *x = int(((clip.x * 0.5f + 0.5f) * float(desktop.right)) * across + float(eye) * half);
    *y = int(((-clip.y * 0.5f + 0.5f) * float(desktop.bottom)) * down);
  };
  int leftEdge[2] = {-1, -1};
  for (int eye = 0; eye < 2; ++eye) {
    SCOPED_TRACE(eye);
    int x, y;
    inEye(70, 45, eye, &x, &y);
    EXPECT_EQ(At(px, x, y), kFront);
    inEye(5, 45, eye, &x, &y);
    EXPECT_EQ(At(px, x, y), kGround);
    // Left of the photo, where the panels are on the desktop.
    EXPECT_EQ(At(px, int(float(eye) * half) + 2, y), 0xFFCCCAB5u);
    int from, to;
    inEye(30, 45, eye, &from, &y);
    inEye(70, 45, eye, &to, &y);
    leftEdge[eye] = FirstColumn(px, y, from, to, kFront) - int(float(eye) * half);
  }
  ASSERT_GT(leftEdge[0], 0);
  ASSERT_GT(leftEdge[1], 0);
  EXPECT_GT(leftEdge[0], leftEdge[1]);
}

TEST_F(WorkPlaceRenderTest, DeviceLossAndResetDrawTheSamePixels) {
  front->Depth = 30;
  SetMode(WorkPlace::kModeAnaglyph);
  const std::vector<std::uint32_t> before = Frame();
  // In the application's order: its shared effects first, then the work
  // area.
  host->transparentBG->OnLostDevice();
  host->depthMap->OnLostDevice();
  ASSERT_EQ(wp->OnLostDevice(), 0);
  ASSERT_EQ(video->Reset(), 0);
  host->transparentBG->OnResetDevice();
  host->depthMap->OnResetDevice();
  ASSERT_EQ(wp->OnResetDevice(), 0);
  EXPECT_EQ(Frame(), before);
}

// The selection frame and the photo outline are drawn over the layers.
TEST_F(WorkPlaceRenderTest, SelectionFrameAndOutline) {
  wp->SetLayerSelected(front, 1);
  const std::vector<std::uint32_t> px = Frame("selection");
  float x, y;
  ToPixel(0, 45, &x, &y);  // on the photo's left edge, below the corner mark
  ToPixel(0.0f, 0.0f, &x, &y);
  int outline = 0, frame = 0;
  for (std::uint32_t c : px) {
    outline += (c | 0xFF000000u) == 0xFF5E0000u;
    frame += (c | 0xFF000000u) == 0xFFF8F3E5u;
  }
  EXPECT_GT(outline, 4 * 25);  // four corner marks at least
  EXPECT_GT(frame, 40);
}

}  // namespace
