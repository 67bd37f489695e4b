// FillArrays: the output format, the items, the tile grid and edges, and
// the geometry written back into the model, worked from the layout's
// formulas in the tests themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "convert/ConvertTestSupport.h"
#include "convert/NovarConvert.h"
#include "convert/NovarConvertCallback.h"
#include "framework/VlxProgressIndicator.h"

namespace {

using model_test::AddGroup;
using model_test::AddImage;
using model_test::AddLayer;
using model_test::AddSurface;

class LayoutTest : public ::testing::Test {
 public:
  // A layer of `surfaces` surfaces showing a w x h picture, placed at the
  // photo's centre at half its size.
  ConvertInfo::Layer* AddPictureLayer(ConvertInfo::LayerGroup* group, int surfaces, int w = 200, int h = 100) {
    ConvertInfo::Layer* layer = AddLayer(group);
    layer->Position = {0.5f, 0.5f, 0.0f};
    layer->Scale = {0.5f, 0.5f, 0.0f};
    layer->PixelWidth = static_cast<std::uint32_t>(w);
    layer->PixelHeight = static_cast<std::uint32_t>(h);
    for (int i = 0; i < surfaces; ++i) {
      ConvertInfo::Surface* s = AddSurface(layer, AddImage(info, w, h));
      s->Position = {0.5f, 0.5f, 0.0f};
      s->Scale = {1.0f, 1.0f, 0.0f};
    }
    return layer;
  }

  TestConvertApplication app{nullptr};
  ConvertInfo& info = app.model.info;
  NovarConvert engine{nullptr, &app};
};

// One layer of one surface: a single picture in every orientation, pitch
// and antialiasing setting.
TEST_F(LayoutTest, LensPrintFormatTilesAndEdges) {
  struct Case {
    int landscape;
    int orientation;  // 2 vertical lenses, 1 horizontal
    double lpi;
    float pixelsPerLens;  // 720 / lpi
    int rounded;
    std::int16_t edgeRight, edgeBottom;  // of the last tile across and along
  };
  const Case cases[] = {
      // Landscape: last column starts at 4096 with the margin at 4110 (14
      // in), last row at 2560 with the margin at 2693 (133 in).
      {1, 2, 60, 12.0f, 12, 1024 - 14, 512 - 133},
      {1, 2, 70, 10.285714f, 11, 1024 - 14, 512 - 133},
      {1, 1, 75, 9.6f, 10, 1024 - 133, 512 - 14},
      // Portrait exchanges the two.
      {0, 2, 75, 9.6f, 10, 1024 - 133, 512 - 14},
      {0, 1, 60, 12.0f, 12, 1024 - 14, 512 - 133},
  };
  AddPictureLayer(AddGroup(info), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "landscape " << c.landscape << " orientation " << c.orientation << " lpi "
                                    << c.lpi);
    info.HorizontalPhoto = c.landscape;
    info.LenseOrientation = c.orientation;
    ASSERT_EQ(info.SetLenseSize(c.lpi), S_OK);
    TestJob j;
    ASSERT_EQ(engine.FillArrays(&j.job), 0);
    const auto& f = j.format;
    EXPECT_EQ(f.OutputType, 0);
    EXPECT_EQ(f.PageWidth, c.landscape ? 4251u : 2834u);
    EXPECT_EQ(f.PageHeight, c.landscape ? 2834u : 4251u);
    EXPECT_EQ(f.OutputWidth, f.PageWidth);
    EXPECT_EQ(f.PrintableWidth, c.landscape ? 3969u : 2552u);
    EXPECT_EQ(f.PrintableHeight, c.landscape ? 2552u : 3969u);
    EXPECT_EQ(f.MarginWidth, 141);
    EXPECT_EQ(f.MarginHeight, 141);
    EXPECT_FLOAT_EQ(f.PixelsPerLens, c.pixelsPerLens);
    EXPECT_EQ(f.PixelsPerLensRounded, c.rounded);
    EXPECT_EQ(f.WorkSize, 1024);
    EXPECT_EQ(f.TileSize, 512);
    EXPECT_EQ(f.ViewQuadCount, 110);
    EXPECT_EQ(f.MaxTextureSize, 2048);
    EXPECT_EQ(f.ViewCount, 1);
    EXPECT_EQ(f.PassCount, 1);

    // 9 x 6 tiles landscape, 6 x 9 portrait; the last ones hold the rest
    // of the page (155 and 274 pixels).
    const int columns = c.landscape ? 9 : 6;
    EXPECT_EQ(j.tiles[53].Column, columns - 1);
    EXPECT_EQ(j.tiles[53].Row, 54 / columns - 1);
    EXPECT_EQ(f.PageWidth - (columns - 1) * 512u, c.landscape ? 155u : 274u);
    for (int i = 0; i < 54; ++i) {
      const auto& t = j.tiles[i];
      ASSERT_EQ(t.Column, i % columns);
      ASSERT_EQ(t.Row, i / columns);
      const int across = (c.orientation == 2 ? t.Column : t.Row) * 512;
      const int along = (c.orientation == 2 ? t.Row : t.Column) * 512;
      const float start = static_cast<float>(across - 141) / c.pixelsPerLens;
      ASSERT_FLOAT_EQ(t.LensStart, start) << i;
      ASSERT_EQ(t.FirstLens, static_cast<int>(start) - 1) << i;
      ASSERT_EQ(t.LastLens, static_cast<int>(static_cast<float>(across + 371) / c.pixelsPerLens + 1.5f)) << i;
      ASSERT_EQ(t.FirstPixel, along - 141) << i;
      ASSERT_EQ(t.LastPixel, along + 371) << i;
      const int lastAcross = c.orientation == 2 ? columns - 1 : 54 / columns - 1;
      const int lastAlong = c.orientation == 2 ? 54 / columns - 1 : columns - 1;
      ASSERT_EQ(t.EdgeLeft, across == 0 ? 141 : -4096) << i;
      ASSERT_EQ(t.EdgeTop, along == 0 ? 141 : -4096) << i;
      ASSERT_EQ(t.EdgeRight, across == lastAcross * 512 ? c.edgeRight : -4096) << i;
      ASSERT_EQ(t.EdgeBottom, along == lastAlong * 512 ? c.edgeBottom : -4096) << i;
    }
  }
}

TEST_F(LayoutTest, LensRangesWorkedByHand) {
  // 75 lpi, 9.6 pixels a lens, vertical lenses, landscape.
  info.LenseOrientation = 2;
  ASSERT_EQ(info.SetLenseSize(75), S_OK);
  AddPictureLayer(AddGroup(info), 1);
  TestJob j;
  ASSERT_EQ(engine.FillArrays(&j.job), 0);
  // Tile 0: -141 / 9.6 = -14.6875; trunc -14, minus 1; (371 / 9.6 + 1.5)
  // = 40.15.
  EXPECT_FLOAT_EQ(j.tiles[0].LensStart, -14.6875f);
  EXPECT_EQ(j.tiles[0].FirstLens, -15);
  EXPECT_EQ(j.tiles[0].LastLens, 40);
  // Tile 53: 3955 / 9.6 = 411.98; 4467 / 9.6 + 1.5 = 466.81.
  EXPECT_EQ(j.tiles[53].FirstLens, 410);
  EXPECT_EQ(j.tiles[53].LastLens, 466);
  EXPECT_EQ(j.tiles[53].FirstPixel, 2419);
  EXPECT_EQ(j.tiles[53].LastPixel, 2931);
  EXPECT_EQ(j.tiles[53].EdgeRight, 1010);
  EXPECT_EQ(j.tiles[53].EdgeBottom, 379);
  EXPECT_EQ(j.tiles[53].EdgeLeft, -4096);
  EXPECT_EQ(j.tiles[53].EdgeTop, -4096);
}

TEST_F(LayoutTest, ItemsKindsViewsAndInterlaceWidths) {
  ConvertInfo::LayerGroup* g = AddGroup(info);
  ConvertInfo::Layer* mirrored = AddPictureLayer(g, 3);
  mirrored->Mirror = 1;
  AddPictureLayer(g, 1);
  ConvertInfo::Layer* disabled = AddPictureLayer(g, 2);
  disabled->Enabled = 0;
  ConvertInfo::Layer* replacing = AddPictureLayer(g, 2);
  replacing->SurfacesType = ConvertInfo::kSurfacesReplacing;
  ConvertInfo::Layer* heightMap = AddPictureLayer(AddGroup(info), 2);
  heightMap->SurfacesType = ConvertInfo::kSurfacesHeightMap;
  heightMap->HeightMapHeight = 2.0f;

  struct Case {
    std::uint32_t type;
    int orientation;
    double lpi;
    // Per item (mirrored, single, replacing, height map): kind, views,
    // interlace width.
    std::uint32_t kind[4];
    std::uint16_t views[4];
    std::uint16_t width[4];
  };
  const Case cases[] = {
      // 60 lpi: 12 a lens. Six views of a lens: 6 x ceil(12 / 6) = 12.
      {0, 2, 60, {1, 2, 5, 4}, {6, 12, 12, 12}, {12, 12, 12, 12}},
      // 70 lpi: 11 a lens; 6 x ceil(11 / 6) = 12.
      {0, 2, 70, {1, 2, 5, 4}, {6, 11, 11, 11}, {12, 11, 11, 11}},
      // Horizontal lenses: a height map acts as two views, 2 x ceil(10 / 2).
      {0, 1, 75, {1, 2, 5, 1}, {6, 10, 10, 2}, {12, 10, 10, 10}},
      // An anaglyph: two views of one pixel whatever the kind.
      {1, 2, 70, {1, 2, 5, 4}, {2, 2, 2, 2}, {1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " orientation " << c.orientation << " lpi " << c.lpi);
    app.gui.generationType = c.type;
    info.LenseOrientation = c.orientation;
    ASSERT_EQ(info.SetLenseSize(c.lpi), S_OK);
    TestJob j;
    ASSERT_EQ(engine.FillArrays(&j.job), 0);
    ASSERT_EQ(j.job.ItemCount, 4u);
    const ConvertInfo::Layer* layers[4] = {mirrored, model_test::ListOf(g->Layers)[1], replacing, heightMap};
    const std::uint16_t counts[4] = {6, 1, 2, 2};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(j.items[i].Layer, layers[i]) << i;
      EXPECT_EQ(j.items[i].SurfaceCount, counts[i]) << i;
      EXPECT_EQ(j.items[i].Kind, c.kind[i]) << i;
      EXPECT_EQ(j.items[i].Views, c.views[i]) << i;
      EXPECT_EQ(j.items[i].InterlaceWidth, c.width[i]) << i;
    }
    EXPECT_EQ(j.items[4].SurfaceCount, 0);
    EXPECT_EQ(j.format.ViewCount, 6) << "the mirrored layer counts twice";
  }
}

TEST_F(LayoutTest, AnaglyphFormatAndSingleTile) {
  app.gui.generationType = 1;
  AddPictureLayer(AddGroup(info), 2);
  for (int landscape : {1, 0}) {
    info.HorizontalPhoto = landscape;
    TestJob j;
    ASSERT_EQ(engine.FillArrays(&j.job), 0);
    EXPECT_EQ(j.format.PageWidth, landscape ? 510u : 340u);
    EXPECT_EQ(j.format.PageHeight, landscape ? 340u : 510u);
    EXPECT_EQ(j.format.PrintableWidth, j.format.PageWidth);
    EXPECT_EQ(j.format.MarginWidth, 0);
    EXPECT_FLOAT_EQ(j.format.PixelsPerLens, 1.0f);
    EXPECT_EQ(j.format.PixelsPerLensRounded, 1);
    EXPECT_EQ(j.format.ViewQuadCount, 1026);
    EXPECT_EQ(j.tiles[0].Column, 0);
    EXPECT_EQ(j.tiles[0].FirstLens, -1);
    EXPECT_EQ(j.tiles[0].LastLens, 513);
    EXPECT_EQ(j.tiles[0].FirstPixel, 0);
    EXPECT_EQ(j.tiles[0].LastPixel, 512);
    EXPECT_FLOAT_EQ(j.tiles[0].LensStart, 0.0f);
  }
}

// The picture 200 x 100 fills its layer, which covers half the photo
// (70 x 45 mm). Worked by hand: the picture's aspect needs no correction
// (200 x 1 / 200 = 100 x 1 / 100); the layer's does: A = 140 x 0.5 / 200 =
// 0.35, B = 90 x 0.5 / 100 = 0.45, so y is stretched by 0.45 / 0.35.
// The picture's extent is then 200 x 128.57 pixels, its bounds the middle
// half of the photo, and its work transform the identity.
TEST_F(LayoutTest, GeometryWrittenBackIntoTheModel) {
  ConvertInfo::Layer* layer = AddPictureLayer(AddGroup(info), 1);
  ConvertInfo::Surface* surface = layer->Surfaces->Next;
  info.LenseOrientation = 2;
  ASSERT_EQ(info.SetLenseSize(60), S_OK);
  struct Case {
    int antialiasing;
    float outputScaleX;  // 3969 / 200 x 0.5, divided by a = 12 when on
  };
  for (const Case& c : {Case{1, 3969.0f / 200.0f * 0.5f / 12.0f}, Case{0, 3969.0f / 200.0f * 0.5f}}) {
    TestJob j;
    j.format.AntialiasingEnable = static_cast<std::uint8_t>(c.antialiasing);
    ASSERT_EQ(engine.FillArrays(&j.job), 0);
    EXPECT_FLOAT_EQ(layer->WorkShiftX, -1.0f);
    EXPECT_FLOAT_EQ(layer->WorkPosition.x, 0.5f);
    EXPECT_NEAR(layer->WorkExtent.x, 0.5f, 1e-5);
    EXPECT_NEAR(layer->WorkExtent.y, 0.5f, 1e-5);
    EXPECT_NEAR(surface->WorkScale.x, 1.0f, 1e-5);
    EXPECT_NEAR(surface->WorkScale.y, 1.0f, 1e-5);
    EXPECT_NEAR(surface->WorkBoundsCentre.x, 0.5f, 1e-5);
    EXPECT_NEAR(surface->WorkBoundsCentre.y, 0.5f, 1e-5);
    EXPECT_NEAR(surface->WorkBoundsSize.x, 0.5f, 1e-5);
    EXPECT_NEAR(surface->WorkBoundsSize.y, 0.5f, 1e-5);
    EXPECT_EQ(surface->Image->WorkExtentX, 200);
    EXPECT_EQ(surface->Image->WorkExtentY, 129);  // ceil(100 x 0.45 / 0.35)
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(surface->Image->WorkTransform.m[r][k], r == k ? 1.0f : 0.0f, 1e-4) << r << k;
    EXPECT_NEAR(surface->OutputScaleX, c.outputScaleX, 1e-4);
    EXPECT_NEAR(surface->OutputScaleY, 2552.0f / 129.0f * 0.5f, 1e-4);
    EXPECT_NEAR(surface->ScaledWidth, 200.0f * c.outputScaleX, 1e-3);
    EXPECT_EQ(surface->ScaledPixelWidth, c.antialiasing ? 166 : 1985);  // ceil(165.375), ceil(1984.5)
    EXPECT_NEAR(surface->ScaledHeight, 1276.0f, 1e-2);
  }
}

// A rotated layer: its work extent is the rotated rectangle's box, and a
// quarter turn exchanges the picture's extent.
TEST_F(LayoutTest, QuarterTurnExchangesTheExtent) {
  ConvertInfo::Layer* layer = AddPictureLayer(AddGroup(info), 1);
  layer->Rotation = static_cast<float>(M_PI / 2);
  TestJob j;
  ASSERT_EQ(engine.FillArrays(&j.job), 0);
  const ConvertInfo::Sublayer* picture = layer->Surfaces->Next->Image;
  EXPECT_EQ(picture->WorkExtentX, 129);
  EXPECT_EQ(picture->WorkExtentY, 200);
  // 70 x 45 mm turned: 45 x 70 mm, that is 45 / 140 and 70 / 90 of the photo.
  EXPECT_NEAR(layer->WorkExtent.x, 45.0f / 140.0f, 1e-5);
  EXPECT_NEAR(layer->WorkExtent.y, 70.0f / 90.0f, 1e-5);
  // The bounds turn about the layer's centre: 45 x 70 mm around it.
  const ConvertInfo::Surface* s = layer->Surfaces->Next;
  EXPECT_NEAR(s->WorkBoundsSize.x, 45.0f / 140.0f, 1e-5);
  EXPECT_NEAR(s->WorkBoundsSize.y, 70.0f / 90.0f, 1e-5);
  EXPECT_NEAR(s->WorkBoundsCentre.x, 0.5f, 1e-5);
}

TEST_F(LayoutTest, HeightMapShiftAndMargin) {
  ConvertInfo::Layer* layer = AddPictureLayer(AddGroup(info), 2);
  layer->SurfacesType = ConvertInfo::kSurfacesHeightMap;
  layer->HeightMapHeight = 3.0f;
  info.LenseOrientation = 2;
  ASSERT_EQ(info.SetLenseSize(60), S_OK);
  TestJob j;
  ASSERT_EQ(engine.FillArrays(&j.job), 0);
  ASSERT_EQ(j.items[0].Kind, NovarConvertJob::kKindHeightMap);
  // 200 px x 3 x (25.4 / 60 mm) / (0.5 x 140 mm) = 3.6286.
  const float lens = 25.4f / 60.0f;
  EXPECT_NEAR(layer->WorkShiftX, 200.0f * 3.0f * lens / (0.5f * 140.0f), 1e-4);
  EXPECT_NEAR(layer->WorkShiftY, 100.0f * 3.0f * lens / (0.5f * 90.0f), 1e-4);
  // Margin m = ceil(3.63) + 3 = 7 on both sides of the 200-pixel extent.
  EXPECT_EQ(layer->Surfaces->Next->Image->WorkExtentX, 214);
  EXPECT_NEAR(layer->Surfaces->Next->WorkBoundsSize.x, 0.5f * 214.0f / 200.0f, 1e-5);
  // The widened transform maps the extent's edge 7 / 214 in to the picture's.
  D3DXVECTOR3 in(7.0f / 214.0f, 0.5f, 0.0f), out;
  D3DXVec3TransformCoord(&out, &in, &layer->Surfaces->Next->Image->WorkTransform);
  EXPECT_NEAR(out.x, 0.0f, 1e-4);
}

TEST_F(LayoutTest, RefusalsShowTheirMessages) {
  struct Case {
    const char* what;
    std::function<void(LayoutTest&)> setUp;
    const char* message;
  };
  const Case cases[] = {
      {"ten enabled layers overrun the nine item slots",
       [](LayoutTest& t) {
         ConvertInfo::LayerGroup* g = AddGroup(t.info);
         for (int i = 0; i < 10; ++i) t.AddPictureLayer(g, 1);
       },
       "message_error_too_many_layers"},
      {"more than twice the pixels a lens (25 > 24 at 60 lpi)",
       [](LayoutTest& t) { t.AddPictureLayer(AddGroup(t.info), 25); }, "message_error_too_many_surfaces_in_layer"},
      {"a negative height map",
       [](LayoutTest& t) {
         ConvertInfo::Layer* l = t.AddPictureLayer(AddGroup(t.info), 2);
         l->SurfacesType = ConvertInfo::kSurfacesHeightMap;
         l->HeightMapHeight = -1.0f;
       },
       "message_error_heightmap_height_cant_be_negative"},
      {"an output type the panel does not offer", [](LayoutTest& t) { t.app.gui.generationType = 7; },
       "message_error_output_type_not_supported"},
      {"a stereoscope page of 0 mm",
       [](LayoutTest& t) {
         t.app.gui.generationType = 5;
         t.info.CustomOutputHeight = 0;
       },
       "message_error_stereoscope_page_size"},
  };
  // The eye pairs and the card with vario lenses, which give no parallax.
  std::vector<Case> all(std::begin(cases), std::end(cases));
  for (std::uint32_t type : {ConvertInfo::kOutputViewDirect, ConvertInfo::kOutputViewCross,
                             ConvertInfo::kOutputStereoscope})
    all.push_back({"an eye pair or card with vario lenses",
                   [type](LayoutTest& t) {
                     t.AddPictureLayer(AddGroup(t.info), 2);
                     t.info.LenseOrientation = ConvertInfo::kLenseVario;
                     t.app.gui.generationType = static_cast<int>(type);
                   },
                   "message_error_output_type_not_supported"});
  for (const Case& c : all) {
    SCOPED_TRACE(c.what);
    // Each case on a project of its own.
    info.Clear();
    info.LenseOrientation = ConvertInfo::kLenseStereo;
    app.gui.messages.clear();
    app.gui.generationType = 0;
    ASSERT_EQ(info.SetLenseSize(60), S_OK);
    c.setUp(*this);
    TestJob j;
    EXPECT_EQ(engine.FillArrays(&j.job), E_FAIL);
    ASSERT_EQ(app.gui.messages.size(), 1u);
    EXPECT_EQ(app.gui.messages[0].first, "message_text_error");
    EXPECT_NE(app.gui.messages[0].second.find(c.message), std::string::npos) << app.gui.messages[0].second;
    EXPECT_LE(j.job.ItemCount, NovarConvertJob::kMaxItems);
  }
  // 24 surfaces at 12 pixels a lens pass.
  info.Clear();
  info.LenseOrientation = ConvertInfo::kLenseStereo;
  app.gui.messages.clear();
  app.gui.generationType = 0;
  AddPictureLayer(AddGroup(info), 24);
  TestJob j;
  EXPECT_EQ(engine.FillArrays(&j.job), 0);
  EXPECT_TRUE(app.gui.messages.empty());
  // The lens print, the GIF and the perspectives show views, which vario
  // lenses have.
  info.LenseOrientation = ConvertInfo::kLenseVario;
  for (std::uint32_t type : {ConvertInfo::kOutputLensPrint, ConvertInfo::kOutputGif, ConvertInfo::kOutputPerspectives}) {
    SCOPED_TRACE(type);
    app.gui.generationType = static_cast<int>(type);
    TestJob vario;
    EXPECT_EQ(engine.FillArrays(&vario.job), 0);
    EXPECT_TRUE(app.gui.messages.empty());
  }
}

TEST_F(LayoutTest, PitchAndQuadCountLimits) {
  struct Case {
    float lpi;
    std::uint16_t quads;
    HRESULT want;
  };
  const Case cases[] = {
      {0.0f, 110, E_FAIL},   {NAN, 110, E_FAIL},   {INFINITY, 110, E_FAIL}, {4.9f, 110, E_FAIL},
      {150.5f, 110, E_FAIL}, {5.0f, 110, 0},       {150.0f, 110, 0},
      // At 150 lpi a tile spans up to 110 lenses (512 / 4.8 + 2.5 + 1):
      // fewer view quads would be drawn past.
      {150.0f, 100, E_FAIL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lpi);
    app.gui.messages.clear();
    TestJob j;
    j.format.OutputType = 0;
    j.format.HorizontalPhoto = 1;
    j.format.LenseSize = c.lpi;
    if (std::isfinite(c.lpi) && c.lpi >= 5.0f) {
      NovarConvert::FillOutputFormat(&j.format);
      for (int i = 0; i < 54; ++i) {
        j.tiles[i].Column = i % 9;
        j.tiles[i].Row = i / 9;
      }
      info.LenseOrientation = 2;
      NovarConvert::FillTileOrigins(&info, &j.format, j.format.PixelsPerLens, j.tiles);
      j.format.ViewQuadCount = c.quads;
    }
    EXPECT_EQ(engine.CheckJobLimits(&j.job), c.want);
    EXPECT_EQ(app.gui.messages.size(), c.want == 0 ? 0u : 1u);
  }
  int widest = 0;
  TestJob j;
  j.format.OutputType = 0;
  j.format.HorizontalPhoto = 1;
  j.format.LenseSize = 150.0f;
  NovarConvert::FillOutputFormat(&j.format);
  for (int i = 0; i < 54; ++i) {
    j.tiles[i].Column = i % 9;
    j.tiles[i].Row = i / 9;
  }
  NovarConvert::FillTileOrigins(&info, &j.format, j.format.PixelsPerLens, j.tiles);
  for (const auto& t : j.tiles) widest = std::max(widest, t.LastLens - t.FirstLens);
  EXPECT_LE(widest, 110);
  EXPECT_GT(widest, 100);
}

TEST_F(LayoutTest, ProgressGoesToTheCallbacks) {
  struct Recorder : NovarConvertCallback {
    HRESULT OnConvertProgress(float f) override {
      seen.push_back(f);
      return 0;
    }
    int IsGenerationAborted() override { return 0; }
    std::vector<float> seen;
  } first, second;
  engine.AddCallback(&first);
  engine.AddCallback(&second);
  AddPictureLayer(AddGroup(info), 1);
  VlxProgressIndicator progress;
  progress.Push(1.0f);
  TestJob j;
  j.job.Progress = &progress;
  ASSERT_EQ(engine.FillArrays(&j.job), 0);
  const std::vector<float> want = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 1.0f};
  ASSERT_EQ(first.seen.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(first.seen[i], want[i], 1e-6);
  EXPECT_EQ(second.seen, first.seen);
}

// The picture output types: the page and picture of the type's layout, one
// pixel a lens, RGB; the items count the lens print's views.
TEST_F(LayoutTest, PictureTypesTakeTheirPageAndPictureSizeFromTheLayout) {
  const struct {
    std::uint8_t type;
    std::uint32_t pageW, pageH, pictureW, pictureH;
  } cases[] = {
      {2, 150, 100, 150, 100},
      {3, 1771, 1181, 885, 569},
      {4, 1771, 1181, 885, 569},
      {6, 1771, 1181, 1771, 1181},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.type));
    NovarConvertJob::OutputFormat f = {};
    f.OutputType = c.type;
    f.ICM_mode = 1;
    ASSERT_EQ(engine.FillPictureFormat(&f), 0);
    EXPECT_EQ(f.PageWidth, c.pageW);
    EXPECT_EQ(f.OutputHeight, c.pageH);
    EXPECT_EQ(f.PrintableWidth, c.pictureW);
    EXPECT_EQ(f.PrintableHeight, c.pictureH);
    EXPECT_EQ(f.PixelsPerLens, 1.0f);
    EXPECT_EQ(f.ICM_mode, 0);
    EXPECT_EQ(f.TileSize, 512);
    EXPECT_EQ(f.ImagesPerVariant, 1);
  }
  // A card that cannot be laid out is refused with the layout's message.
  info.CustomOutputWidth = 0;
  NovarConvertJob::OutputFormat f = {};
  f.OutputType = 5;
  EXPECT_EQ(engine.FillPictureFormat(&f), E_FAIL);
  ASSERT_EQ(app.gui.messages.size(), 1u);
  EXPECT_NE(app.gui.messages[0].second.find("message_error_stereoscope_page_size"), std::string::npos);

  // Views: a views layer its surfaces, any other the lens print's pixels
  // a lens (ceil(720 / 70) = 11).
  EXPECT_EQ(NovarConvert::GetLensPrintPixelsPerLensRounded(70.0f), 11u);
  EXPECT_EQ(NovarConvert::GetLensPrintPixelsPerLensRounded(60.0f), 12u);
  ConvertInfo::LayerGroup* group = AddGroup(info);
  TestJob j;
  j.items[0].Layer = AddPictureLayer(group, 4);
  j.items[0].SurfaceCount = 4;
  j.items[1].Layer = AddPictureLayer(group, 1);
  j.items[1].SurfaceCount = 1;
  j.format.OutputType = 2;
  NovarConvert::FillLayerSlots(&info, &j.format, 11, j.items);
  EXPECT_EQ(j.items[0].Views, 4);
  EXPECT_EQ(j.items[1].Views, 11);
  EXPECT_EQ(j.items[0].InterlaceWidth, 1);
}

}  // namespace
