// The project preview on a real device (llvmpipe): compared with the
// photo view drawn on screen, its layout rules, and the copy a saved
// project file carries for the thumbnailer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

#include "framework/VlxFrameRequests.h"
#include "model/ConvertInfoImageFile.h"
#include "model/ConvertInfoLayer.h"
#include "model/ConvertInfoSurface.h"
#include "model/ProjectSave.h"
#include "model/ProjectTestSupport.h"
#include "model/ovp/OvpHeader.h"
#include "model/ovp/OvpPreview.h"
#include "model/ovp/OvpSource.h"
#include "tests/support/TempDir.h"
#include "ui/workarea/WorkPlace.h"
#include "ui/workarea/WorkPlaceTestSupport.h"

namespace {

// The back buffer size the photo view is drawn into; the first test samples it through the view
// projection.
constexpr std::uint32_t kPreviewBackWidth = 382 + 620, kPreviewBackHeight = 420 + 24;


class WorkPlacePreviewTest : public WorkPlaceTestBase {
 protected:
  // Each test starts from a work place with one empty layer group that all its layers go into.
  void SetUp() override {
    MakeWorkPlace(kPreviewBackWidth, kPreviewBackHeight);
    ASSERT_NE(wp, nullptr);
    group = model_test::AddGroup(host->model.info);
  }
  ConvertInfo& info() { return host->model.info; }

  // Adds an enabled layer with one surface of the given texels, placed by photo-relative position
  // and scale and turned by rotation.
  ConvertInfo::Layer* AddLayer(std::uint32_t w, std::uint32_t h, const std::vector<std::uint32_t>& texels,
                               VlxVector3 position, VlxVector3 scale, float rotation = 0.0f) {
    ConvertInfo::Layer* layer = model_test::AddLayer(group);
    AddSurface(layer, w, h, texels);
    layer->PixelWidth = w;
    layer->PixelHeight = h;
    layer->Position = position;
    layer->Scale = scale;
    layer->Rotation = rotation;
    return layer;
  }
  ConvertInfo::Surface* AddSurface(ConvertInfo::Layer* layer, std::uint32_t w, std::uint32_t h,
                                   const std::vector<std::uint32_t>& texels) {
    ConvertInfo::Sublayer* image = model_test::AddImage(info(), static_cast<int>(w), static_cast<int>(h));
    image->Texture = host->MakeTexture(w, h, texels);
    ConvertInfo::Surface* s = model_test::AddSurface(layer, image);
    // A centred surface at full scale fills its layer's rectangle, so a layer's solid colour shows
    // throughout it.
    s->Position = VlxVector3(0.5f, 0.5f, 0);
    s->Scale = VlxVector3(1, 1, 0);
    return s;
  }
  // Sixteen texels, for the 4 x 4 textures the tests use.
  static std::vector<std::uint32_t> Solid(std::uint32_t argb) { return std::vector<std::uint32_t>(16, argb); }
  // kind 0 runs red with x and green with y at blue 128, kind 1 runs red down and green and blue
  // with x; for n up to 64 each channel stays within 0..255 (x * 4 peaks at 252).
  static std::vector<std::uint32_t> Gradient(std::uint32_t n, int kind) {
    std::vector<std::uint32_t> t(std::size_t(n) * n);
    for (std::uint32_t y = 0; y < n; ++y)
      for (std::uint32_t x = 0; x < n; ++x) {
        const std::uint32_t r = kind ? 255 - y * 3 : x * 4, g = kind ? 64 + x * 2 : y * 4, b = kind ? x * 3 : 128;
        t[std::size_t(y) * n + x] = 0xFF000000u | r << 16 | g << 8 | b;
      }
    return t;
  }

  // The preview's pixel (x, y) as A8R8G8B8.
  static std::uint32_t PreviewAt(const std::uint8_t* px, std::int32_t w, int x, int y) {
    // Reads the four bytes as stored; the first test's dump shows they hold blue, green, red,
    // alpha in that order.
    std::uint32_t v = 0;
    std::memcpy(&v, px + (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4, 4);
    return v;
  }
  // Maps a photo fraction to a truncated preview pixel, e.g. 0.8 of width 150 is column 120.
  std::uint32_t PreviewAtPhoto(float fx, float fy, std::int32_t w, std::int32_t h) {
    return PreviewAt(wp->GetProjectPreviewPixels(), w, static_cast<int>(fx * static_cast<float>(w)),
                     static_cast<int>(fy * static_cast<float>(h)));
  }

  ConvertInfo::LayerGroup* group = nullptr;
};

// The preview equals the photo view on screen reduced bilinearly to its
// size, within 2 levels on smooth content away from layer edges.
TEST_F(WorkPlacePreviewTest, PreviewIsABilinearReductionOfThePhotoView) {
  // A full-photo background layer with a gradient, and a smaller turned front layer over it, so
  // edges and smooth content both occur.
  AddLayer(64, 64, Gradient(64, 0), VlxVector3(0.5f, 0.5f, 0), VlxVector3(1, 1, 0));
  ConvertInfo::Layer* front = AddLayer(64, 64, Gradient(64, 1), VlxVector3(0.6f, 0.45f, 0), VlxVector3(0.35f, 0.4f, 0), 0.3f);

  // The photo view, flat, on the back buffer.
  ASSERT_EQ(video->BeginScene(), 0);
  // The viewport covers the whole back buffer, matching the size the samples below index into.
  const D3DVIEWPORT9 vp{0, 0, kPreviewBackWidth, kPreviewBackHeight, 0, 1};
  video->SetViewport(&vp);
  video->Clear(VLX_CLEAR_TARGET | VLX_CLEAR_ZBUFFER, kClear, 1.0f, 0);
  wp->Render(0);
  ASSERT_EQ(video->EndScene(), 0);
  IDirect3DSurface9* back = nullptr;
  video->GetDevice()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  const std::vector<std::uint32_t> screen = render_test::ReadSurface(video->GetDevice(), back);
  back->Release();

  std::int32_t w = 0, h = 0;
  ASSERT_EQ(wp->RenderProjectPreview(&w, &h), S_OK);
  ASSERT_EQ(w, 150);
  ASSERT_EQ(h, 96);
  // The preview took the render lock once and released it.
  EXPECT_EQ(host->lockDepth, 0);
  EXPECT_EQ(host->lockEntries, 1);
  const std::uint8_t* px = wp->GetProjectPreviewPixels();
  ASSERT_NE(px, nullptr);
  // Writes the preview as a binary PPM when the variable is set, reordering bytes 2, 1, 0 into
  // red, green, blue.
  if (const char* pictures = std::getenv("ORVALEN_PICTURES")) {
    std::ofstream out(std::string(pictures) + "/project-preview.ppm", std::ios::binary);
    out << "P6\n" << w << " " << h << "\n255\n";
    for (int i = 0; i < w * h; ++i) out.put(char(px[i * 4 + 2])).put(char(px[i * 4 + 1])).put(char(px[i * 4]));
  }

  // The photo size that the 150 x 96 preview implies.
  const float W = 140, H = 90;
  VlxMatrix m;
  wp->GetViewProjection(&m);
  auto screenAt = [&](int x, int y, int shift) {
    return static_cast<float>(Ch(screen[std::size_t(y) * kPreviewBackWidth + std::size_t(x)], shift));
  };
  int compared = 0, worst = 0;
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      // The centre of preview pixel (i, j) in photo units, e.g. i = 0 gives 0.5 / 150 * 140, about
      // 0.47.
      const VlxVector3 photo((static_cast<float>(i) + 0.5f) / static_cast<float>(w) * W,
                             (static_cast<float>(j) + 0.5f) / static_cast<float>(h) * H, 0);
      // Skip two preview pixels on either side of the front layer's edges
      // and of the photo's.
      const VlxVector3 rel = photo - VlxVector3(front->Position.x * W, front->Position.y * H, 0);
      const float c = std::cos(-front->Rotation), s = std::sin(-front->Rotation);
      const float lx = rel.x * c - rel.y * s, ly = rel.x * s + rel.y * c;
      // Two and a half preview pixels in photo units, 2.5 * 140 / 150, about 2.33.
      const float margin = 2.5f * W / static_cast<float>(w);
      const float ex = std::fabs(std::fabs(lx) - front->Scale.x * W / 2), ey = std::fabs(std::fabs(ly) - front->Scale.y * H / 2);
      const bool insideX = std::fabs(lx) < front->Scale.x * W / 2, insideY = std::fabs(ly) < front->Scale.y * H / 2;
      if ((ex < margin && (insideY || ey < margin)) || (ey < margin && (insideX || ex < margin))) continue;
      if (i < 2 || j < 2 || i >= w - 2 || j >= h - 2) continue;
      const VlxVector3 clip = photo * m;
      // Clip space to back-buffer pixels with pixel centres at whole numbers and y flipped, so
      // floor and the fractions give the four neighbours and their weights.
      const float fx = (clip.x * 0.5f + 0.5f) * kPreviewBackWidth - 0.5f, fy = (0.5f - clip.y * 0.5f) * kPreviewBackHeight - 0.5f;
      const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
      const float ax = fx - static_cast<float>(x0), ay = fy - static_cast<float>(y0);
      const std::uint32_t p = PreviewAt(px, w, i, j);
      // Every sampled pixel is covered by the background layer and so is opaque.
      EXPECT_EQ(Ch(p, 24), 255);
      for (int shift : {16, 8, 0}) {
        const float expected = (1 - ay) * ((1 - ax) * screenAt(x0, y0, shift) + ax * screenAt(x0 + 1, y0, shift)) +
                               ay * ((1 - ax) * screenAt(x0, y0 + 1, shift) + ax * screenAt(x0 + 1, y0 + 1, shift));
        const int diff = std::abs(Ch(p, shift) - static_cast<int>(std::lround(expected)));
        worst = std::max(worst, diff);
      }
      ++compared;
    }
  // The skipped edge bands must leave most of the preview compared.
  EXPECT_GT(compared, w * h / 2);
  EXPECT_LE(worst, 2);
}

// Size by orientation; every enabled layer flat with its first surface in
// the layer's own rectangle, whatever its kind; disabled layers left out;
// transparent where no layer lies; a second render replaces the first.
TEST_F(WorkPlacePreviewTest, LayoutRules) {
  constexpr std::uint32_t kBlue = 0xFF2040C0, kRed = 0xFFC02020, kGreen = 0xFF20C040, kYellow = 0xFFE0E020,
                          kMagenta = 0xFFC020C0, kGrey = 0xFF808080;
  // Blue spans the full width and the middle half of the height, 0.25 to 0.75.
  AddLayer(4, 4, Solid(kBlue), VlxVector3(0.5f, 0.5f, 0), VlxVector3(1, 0.5f, 0));
  // Disabled, so blue shows where it would lie.
  ConvertInfo::Layer* off = AddLayer(4, 4, Solid(kRed), VlxVector3(0.2f, 0.5f, 0), VlxVector3(0.2f, 0.2f, 0));
  off->Enabled = 0;
  ConvertInfo::Layer* replacing = AddLayer(4, 4, Solid(kGreen), VlxVector3(0.8f, 0.5f, 0), VlxVector3(0.2f, 0.2f, 0));
  // A replacing layer whose first surface has its own canvas place; the preview ignores it and
  // draws the surface in the layer's rectangle.
  replacing->SurfacesType = ConvertInfo::kSurfacesReplacing;
  replacing->Surfaces->Next->CanvasPosition = VlxVector3(0.5f, 0.9f, 0);
  replacing->Surfaces->Next->CanvasSize = VlxVector3(0.2f, 0.2f, 0);
  // A second surface the preview never draws.
  AddSurface(replacing, 4, 4, Solid(kYellow));
  ConvertInfo::Layer* relief = AddLayer(4, 4, Solid(kMagenta), VlxVector3(0.5f, 0.5f, 0), VlxVector3(0.1f, 0.2f, 0));
  // A height-map layer whose first surface is the magenta picture, with a grey second surface.
  relief->SurfacesType = ConvertInfo::kSurfacesHeightMap;
  AddSurface(relief, 4, 4, Solid(kGrey));

  for (int horizontal : {1, 0}) {
    SCOPED_TRACE(horizontal ? "landscape" : "portrait");
    // Switching the photo's orientation swaps the preview's sides between 150 and 96.
    info().HorizontalPhoto = horizontal;
    std::int32_t w = 0, h = 0;
    ASSERT_EQ(wp->RenderProjectPreview(&w, &h), S_OK);
    EXPECT_EQ(w, horizontal ? 150 : 96);
    EXPECT_EQ(h, horizontal ? 96 : 150);
    EXPECT_EQ(PreviewAtPhoto(0.2f, 0.5f, w, h), kBlue) << "a disabled layer is left out";
    EXPECT_EQ(PreviewAtPhoto(0.8f, 0.5f, w, h), kGreen) << "the first surface in the layer's rectangle";
    EXPECT_EQ(PreviewAtPhoto(0.5f, 0.9f, w, h), 0u) << "not at its canvas: nothing there";
    EXPECT_EQ(PreviewAtPhoto(0.5f, 0.5f, w, h), kMagenta) << "a height-map layer's picture, flat";
    // Above the blue band, so no layer covers it.
    EXPECT_EQ(PreviewAtPhoto(0.5f, 0.1f, w, h), 0u);
  }
  const std::uint8_t* first = wp->GetProjectPreviewPixels();
  ASSERT_NE(first, nullptr);
  // Freeing leaves no pixels, and freeing again when nothing is held must do no harm.
  wp->FreeProjectPreview();
  EXPECT_EQ(wp->GetProjectPreviewPixels(), nullptr);
  wp->FreeProjectPreview();
}

// A project saved with the work area's preview carries it in its header
// block, where the thumbnailer's reader finds it pixel for pixel.
TEST_F(WorkPlacePreviewTest, SavedProjectCarriesThePreviewForTheThumbnailer) {
  class PreviewHost : public TestProjectHost {
   public:
    explicit PreviewHost(WorkPlace* wp) : wp(wp) {}
    // Renders through the work place, copies the pixels into the file's preview and keeps a copy,
    // all before freeing the work place's preview.
    int RenderProjectPreview(OvpPreview* preview) override {
      std::int32_t w = 0, h = 0;
      if (FAILED(wp->RenderProjectPreview(&w, &h))) return 0;
      preview->width = static_cast<std::uint32_t>(w);
      preview->height = static_cast<std::uint32_t>(h);
      const std::uint8_t* px = wp->GetProjectPreviewPixels();
      preview->pixels.assign(px, px + std::size_t(w) * std::size_t(h) * 4);
      rendered = preview->pixels;
      wp->FreeProjectPreview();
      return 1;
    }
    WorkPlace* wp;
    std::vector<std::uint8_t> rendered;
  };
  ConvertInfo::Sublayer* image = AddTestImage(info(), 32, 32, 1, 7, "/tmp/ground.png", "ground");
  image->Texture = host->MakeTexture(32, 32, Gradient(32, 0));
  ConvertInfo::Layer* layer = model_test::AddLayer(group);
  ConvertInfo::Surface* s = model_test::AddSurface(layer, image);
  s->Position = VlxVector3(0.5f, 0.5f, 0);
  s->Scale = VlxVector3(1, 1, 0);
  layer->Position = VlxVector3(0.5f, 0.5f, 0);
  // The layer covers 0.1 to 0.9 of the photo, so the margins stay transparent.
  layer->Scale = VlxVector3(0.8f, 0.8f, 0);
  layer->PixelWidth = layer->PixelHeight = 32;

  TempDir dir;
  const std::string path = dir.Path() + "/preview.ovp";
  PreviewHost projectHost(wp.get());
  // SaveProject calls the host's RenderProjectPreview to get the preview it writes.
  ASSERT_EQ(SaveProject(info(), projectHost, path.c_str(), 1), S_OK) << projectHost.OnlyMessage();
  ASSERT_EQ(projectHost.rendered.size(), 150u * 96u * 4u);

  OvpFileSource file;
  ASSERT_TRUE(file.Open(path));
  OvpHeader header;
  ASSERT_EQ(ReadOvpHeader(file, header), OvpStatus::Ok);
  OvpPreview preview;
  // Reading goes through the header, as the thumbnailer does, and must give back the rendered
  // bytes.
  ASSERT_EQ(ReadOvpPreview(file, header, preview), OvpStatus::Ok);
  EXPECT_EQ(preview.width, 150u);
  EXPECT_EQ(preview.height, 96u);
  EXPECT_EQ(preview.pixels, projectHost.rendered);
  // The layer's middle carries its texture, its margin nothing.
  EXPECT_EQ(preview.pixels[(48 * 150 + 75) * 4 + 3], 255);
  EXPECT_EQ(preview.pixels[(2 * 150 + 2) * 4 + 3], 0);
}

}  // namespace

// The photo view asks for the next frame only where the rocking phase
// changes what it draws: the layers-move preview of the images or the
// generation panel, the print panel closed, and a layer the phase moves
// (its depth between the eyes of stereo lenses, or surfaces that
// cross-fade). The flat view draws the same picture at every phase, and
// an idle program then draws nothing. Each case also draws both ends of
// the phase: they differ exactly where the next frame is asked for.
TEST_F(WorkPlacePreviewTest, OnlyAPhaseThatChangesThePictureAsksForTheNextFrame) {
  constexpr std::int32_t kFlat = WorkPlace::kModeFlat, kMove = WorkPlace::kModeLayersMove;
  constexpr std::int32_t kStereo = ConvertInfo::kLenseStereo, kVario = ConvertInfo::kLenseVario;
  struct Case {
    const char* what;
    bool layer;
    int images, generation, print;
    std::int32_t mode;  // of the open panel
    float depth;
    int surfaces;
    std::int32_t orientation;
    bool asks;
  };
  // Each case sets the panels, the open panel's mode, one layer's depth and surface count, and the
  // lens orientation, and says whether a frame is asked for.
  const Case cases[] = {
      {"panels closed", true, 0, 0, 0, kMove, 120, 2, kStereo, false},
      {"images panel, flat", true, 1, 0, 0, kFlat, 120, 1, kStereo, false},
      {"images panel, flat, two surfaces", true, 1, 0, 0, kFlat, 0, 2, kStereo, false},
      {"images panel, layers move, a deep layer", true, 1, 0, 0, kMove, 120, 1, kStereo, true},
      {"images panel, layers move, two surfaces", true, 1, 0, 0, kMove, 0, 2, kStereo, true},
      {"images panel, layers move, a layer at depth 0", true, 1, 0, 0, kMove, 0, 1, kStereo, false},
      {"images panel, layers move, a deep layer under vario lenses", true, 1, 0, 0, kMove, 120, 1, kVario, false},
      {"generation panel, flat", true, 0, 1, 0, kFlat, 120, 2, kStereo, false},
      {"generation panel, layers move", true, 0, 1, 0, kMove, 120, 1, kStereo, true},
      {"print panel over the images panel", true, 1, 0, 1, kMove, 120, 2, kStereo, false},
      {"no layer to rock", false, 1, 0, 0, kMove, 120, 1, kStereo, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Layers from earlier cases stay in the group, so they are disabled to leave only this case's
    // layer drawn.
    for (ConvertInfo::Layer* l = group->Layers->Next; l; l = l->Next) l->Enabled = 0;
    if (c.layer) {
      ConvertInfo::Layer* layer =
          AddLayer(4, 4, Solid(0xFFFF0000u), VlxVector3(0.5f, 0.5f, 0), VlxVector3(0.4f, 0.4f, 0));
      if (c.surfaces > 1) AddSurface(layer, 4, 4, Solid(0xFF0000FFu));
      layer->Depth = c.depth;
    }
    info().LenseOrientation = c.orientation;
    wp->SetPreviewMode(c.mode);
    // Both modes get the same value, so whichever panel is open sees the case's mode.
    wp->SetGenerationPreviewMode(c.mode);
    wp->SetImagesPanelOpen(c.images);
    wp->SetGenerationPanelOpen(c.generation);
    wp->SetPrintPanelOpen(c.print);
    // Drains pending requests so only those made by the render below are counted.
    VlxTakeFrameRequests(0.0);
    wp->SetAnimationPhase(0.0f);
    // Each render clears to the same grey, so the two ends differ only through what the phase
    // moves.
    const std::vector<std::uint32_t> start = RenderFrame(0, 0xFF404040u);
    EXPECT_EQ(VlxTakeFrameRequests(0.0).now, c.asks);
    wp->SetAnimationPhase(1.0f);
    const std::vector<std::uint32_t> end = RenderFrame(0, 0xFF404040u);
    EXPECT_EQ(VlxTakeFrameRequests(0.0).now, c.asks);
    EXPECT_EQ(start != end, c.asks) << "the phase's ends draw " << (start != end ? "different" : "the same")
                                    << " pictures";
  }
}
