// Tiles of lens prints and anaglyphs rendered on llvmpipe and compared with
// a plain CPU reference of the same page.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "convert/EngineReferenceTestSupport.h"
#include "convert/EngineRigTestSupport.h"
#include "framework/VlxPixelType.h"

namespace {

using engine_reference::Page;
using engine_test::Argb;
using engine_test::EngineRig;

const std::uint32_t kPalette[] = {Argb(255, 0, 0), Argb(0, 255, 0),   Argb(0, 0, 255),   Argb(255, 255, 0),
                                  Argb(0, 255, 255), Argb(255, 0, 255), Argb(128, 64, 0), Argb(0, 128, 64),
                                  Argb(64, 0, 128),  Argb(200, 200, 200), Argb(30, 30, 30), Argb(250, 128, 20)};

std::uint32_t PaletteColour(std::size_t i) {
  // Beyond the palette: distinct greys-and-hues so neighbouring views differ.
  if (i < std::size(kPalette)) return kPalette[i];
  return Argb(int(i * 37 % 256), int(i * 91 % 256), int(i * 53 % 256));
}

// Builds the same project in the engine and in the reference.
struct Project {
  EngineRig rig;
  Page page;

  Project(double lpi, int antialiasing, int outputType = 0) {
    ConvertInfo& info = rig.Info();
    info.HorizontalPhoto = 1;
    info.LenseOrientation = 2;
    EXPECT_EQ(info.SetLenseSize(lpi), S_OK);
    rig.app->antialiasing = antialiasing;
    page.lensesPerInch = lpi;
    page.antialiasing = antialiasing;
    page.outputType = outputType;
    if (outputType == 1) {
      page.width = page.printableWidth = 510;
      page.height = page.printableHeight = 340;
      page.margin = 0;
    }
  }
  // An empty project on the same device and engine.
  void Reset() {
    rig.FinishJob();
    rig.Info().Clear();
    rig.group = nullptr;
    page.layers.clear();
  }
  void AddLayer(const engine_reference::Layer& l) {
    std::vector<ConvertInfo::Sublayer*> pictures;
    // Large enough that no view is stretched past what one scaling step
    // can pad (about 85 times).
    for (std::uint32_t c : l.surfaces) pictures.push_back(rig.AddPicture(256, 160, [c](int, int) { return c; }));
    rig.AddLayer(pictures, static_cast<float>(l.depth), float(l.cx), float(l.cy), float(l.sx), float(l.sy));
    page.layers.push_back(l);
  }
  // A height-map layer of one w x h picture and its height map, both
  // sampled from the reference layer's functions at pixel centres.
  ConvertInfo::Layer* AddHeightMapLayer(const engine_reference::Layer& l, int w, int h) {
    auto at = [w, h](int x, int y) { return std::pair((x + 0.5) / w, (y + 0.5) / h); };
    ConvertInfo::Sublayer* picture = rig.AddPicture(w, h, [&](int x, int y) {
      const auto [u, v] = at(x, y);
      const engine_reference::Colour c = l.picture(u, v);
      return Argb(int(std::lround(c.r)), int(std::lround(c.g)), int(std::lround(c.b)));
    });
    ConvertInfo::Sublayer* heights = rig.AddPicture(w, h, [&](int x, int y) {
      const auto [u, v] = at(x, y);
      const int level = int(std::lround(255 * l.height(u, v)));
      return Argb(level, level, level);
    });
    ConvertInfo::Layer* layer =
        rig.AddLayer({picture, heights}, float(l.depth), float(l.cx), float(l.cy), float(l.sx), float(l.sy));
    layer->SurfacesType = ConvertInfo::kSurfacesHeightMap;
    layer->HeightMapHeight = float(l.heightMapHeight);
    page.layers.push_back(l);
    return layer;
  }
  // Compares the rendered pixels of the tiles `want` selects with the
  // reference: every certain pixel within `tolerance` per channel of what
  // the reference gives with its pictures moved by up to `displacement`
  // pixels either way. Returns the number of pixels compared.
  int Compare(double tolerance, double guard, double edgeGuard,
              const std::function<bool(const NovarConvertJob::Tile&)>& want, double displacement = 0) {
    const auto& f = rig.j->format;
    int compared = 0, failures = 0;
    for (std::uint32_t i = 0; i < rig.TileCount(); ++i) {
      const auto& t = rig.j->tiles[i];
      if (want && !want(t)) continue;
      const int x0 = f.OutputType == 1 ? 0 : t.Column * 512, y0 = f.OutputType == 1 ? 0 : t.Row * 512;
      const int x1 = std::min<int>(x0 + 512, f.OutputWidth), y1 = std::min<int>(y0 + 512, f.OutputHeight);
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
          bool uncertain = false;
          const engine_reference::Colour e = page.Expected(x, y, guard, edgeGuard, &uncertain);
          engine_reference::Colour low = e, high = e;
          for (int k = -4; k <= 4 && displacement > 0 && !uncertain; ++k) {
            const engine_reference::Colour o = page.Expected(x, y, guard, edgeGuard, &uncertain, displacement * k / 4);
            low = {std::min(low.r, o.r), std::min(low.g, o.g), std::min(low.b, o.b), 0};
            high = {std::max(high.r, o.r), std::max(high.g, o.g), std::max(high.b, o.b), 0};
          }
          if (uncertain) continue;
          ++compared;
          const std::uint8_t* p = rig.Pixel(x, y);
          auto outside = [tolerance](double v, double lo, double hi) {
            return v < lo - tolerance || v > hi + tolerance;
          };
          if (outside(p[0], low.r, high.r) || outside(p[1], low.g, high.g) || outside(p[2], low.b, high.b)) {
            if (++failures <= 5)
              ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << int(p[0]) << " " << int(p[1]) << " "
                            << int(p[2]) << ", expected " << low.r << "-" << high.r << " " << low.g << "-" << high.g
                            << " " << low.b << "-" << high.b;
          }
        }
    }
    EXPECT_EQ(failures, 0);
    return compared;
  }
};

// One layer of N solid surfaces at depth 0 over the whole page: every lens
// shows the N colours in view order, the margins the border pattern. Where
// the interlace width equals the pixels per lens (60 lpi, 12 px; N dividing
// 12) nothing is resampled and the page is bit-exact.
TEST(TileRender, FlatColoursOverWholePages) {
  struct Case {
    double lpi;
    int views, antialiasing;
    double tolerance, guard;
    bool wholePage;
  };
  // Corner tiles hold all four page edges' margins and the printable
  // area's corners.
  const Case cases[] = {{60, 4, 1, 0, 0.01, true}, {60, 12, 0, 0, 0.01, false}, {75, 3, 1, 2, 1.0, false}};
  const std::function<bool(const NovarConvertJob::Tile&)> all, corners = [](const NovarConvertJob::Tile& t) { return (t.Column == 0 && t.Row == 0) || (t.Column == 8 && t.Row == 5); };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lpi << " lpi, " << c.views << " views, antialiasing " << c.antialiasing);
    Project project(c.lpi, c.antialiasing);
    engine_reference::Layer l;
    for (int i = 0; i < c.views; ++i) l.surfaces.push_back(PaletteColour(i));
    project.AddLayer(l);
    ASSERT_EQ(project.rig.StartJob(0), 0);
    ASSERT_EQ(project.rig.RenderTiles(c.wholePage ? all : corners), 0);
    std::ostringstream name;
    name << "flat_" << c.lpi << "_" << c.views << "_" << c.antialiasing;
    project.rig.SavePicture(name.str());
    const double lens = 720.0 / c.lpi;
    const int compared = project.Compare(c.tolerance, c.guard, c.antialiasing ? lens : 1.0,
                                         c.wholePage ? all : corners);
    EXPECT_GT(compared, c.wholePage ? 4251 * 2834 / 2 : 512 * 512 / 2);
  }
}


// Every view count from 2 to the most a layer may hold, antialiasing off
// and on: a tile's lenses at the interlace pitch can need more than 1024
// work-target columns (60 lpi, 23 views: 1058), and the tile must still
// match the reference to its right edge.
class ViewCounts : public testing::TestWithParam<std::tuple<double, int>> {};

TEST_P(ViewCounts, EveryViewCountMatchesTheReference) {
  const double lpi = std::get<0>(GetParam());
  const int antialiasing = std::get<1>(GetParam());
  const int most = static_cast<int>(2 * 720.0 / lpi);
  // A tile in the middle of the page, and the last column's, whose lens
  // range is the widest.
  const std::function<bool(const NovarConvertJob::Tile&)> middle = [](const NovarConvertJob::Tile& t) {
    return t.Column == 4 && t.Row == 2;
  };
  Project project(lpi, antialiasing);
  for (int views = 2; views <= most; ++views) {
    SCOPED_TRACE(testing::Message() << lpi << " lpi, " << views << " views, antialiasing " << antialiasing);
    project.Reset();
    engine_reference::Layer l;
    for (int i = 0; i < views; ++i) l.surfaces.push_back(PaletteColour(i));
    project.AddLayer(l);
    ASSERT_EQ(project.rig.StartJob(0), 0);
    ASSERT_EQ(project.rig.RenderTiles(middle), 0);
    const auto& item = project.rig.j->items[0];
    const bool exact = item.InterlaceWidth == 720.0 / lpi;
    project.Compare(exact ? 0 : 3, exact ? 0.01 : 1.0, antialiasing ? 720.0 / lpi : 1.0, middle);
    if (::testing::Test::HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Pitches, ViewCounts,
                         testing::Combine(testing::Values(60.0, 70.0, 75.0), testing::Values(0, 1)));

// Anaglyphs of a stereo pair (a layer of two surfaces: left eye, right
// eye) in the three colour modes, against the formulas: colour takes red
// from the left eye and green and blue from the right; half colour the
// left eye's luminance as red; grey both eyes' luminance.
TEST(TileRender, AnaglyphModes) {
  for (int type : {0, 1, 2}) {
    SCOPED_TRACE(testing::Message() << "anaglyph type " << type);
    Project project(60, 1, 1);
    project.rig.app->anagliphType = type;
    project.page.anaglyphType = type;
    engine_reference::Layer pair;
    pair.surfaces = {Argb(200, 100, 50), Argb(30, 140, 240)};
    project.AddLayer(pair);
    ASSERT_EQ(project.rig.StartJob(1), 0);
    ASSERT_EQ(project.rig.RenderTiles(), 0);
    EXPECT_GT(project.Compare(1, 0.01, 1.0, nullptr), 500 * 300);
  }
}

// One-pixel lines at picture columns 0, 255 and 509 of a picture that
// fills the anaglyph (resampled by the photo's aspect, so a little
// blurred): each line's brightest output column is its page column, and
// the lines at the page's edges are not lost. The eyes' merge starts at the
// tile's first lens, one column before the page.
TEST(TileRender, AnaglyphColumnsAreNotShifted) {
  Project project(60, 1, 1);
  ConvertInfo::Sublayer* picture = project.rig.AddPicture(510, 340, [](int x, int) {
    return x == 0 || x == 509 || x == 255 ? Argb(255, 255, 255) : Argb(0, 0, 0);
  });
  project.rig.AddLayer({picture});
  ASSERT_EQ(project.rig.StartJob(1), 0);
  ASSERT_EQ(project.rig.RenderTiles(), 0);
  project.rig.SavePicture("anaglyph_lines");
  for (int y : {0, 170, 339}) {
    SCOPED_TRACE(testing::Message() << "row " << y);
    for (int channel : {0, 1, 2}) {
      auto at = [&](int x) { return int(project.rig.Pixel(x, y)[channel]); };
      EXPECT_GT(at(0), 200);
      EXPECT_GT(at(0), at(1) + 100);
      EXPECT_GT(at(509), 200);
      EXPECT_GT(at(509), at(508) + 100);
      EXPECT_GT(at(255), at(254));
      EXPECT_GT(at(255), at(256));
      EXPECT_LE(std::abs(at(254) - at(256)), 4);
      for (int x = 3; x < 250; ++x) ASSERT_EQ(at(x), 0) << x;
    }
  }
}

// A background at depth 0 and a smaller foreground at depth 4: each view
// shows the foreground moved by (0.5 - i / (n - 1)) x 4 lenses; exact away
// from the foreground's edges (a pixel, or a lens with antialiasing on).
TEST(TileRender, ParallaxOfAForeground) {
  for (int antialiasing : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "antialiasing " << antialiasing);
    Project project(60, antialiasing);
    engine_reference::Layer back, front;
    back.surfaces = {Argb(40, 90, 200)};
    front.surfaces = {Argb(240, 200, 20)};
    front.depth = 4;
    front.cx = 0.3;
    front.cy = 0.35;
    front.sx = 0.2;
    front.sy = 0.3;
    project.AddLayer(back);
    project.AddLayer(front);
    ASSERT_EQ(project.rig.StartJob(0), 0);
    // The tiles the foreground's left and right edges cross.
    const std::function<bool(const NovarConvertJob::Tile&)> edges = [](const NovarConvertJob::Tile& t) {
      return (t.Column == 1 || t.Column == 2) && t.Row == 1;
    };
    ASSERT_EQ(project.rig.RenderTiles(edges), 0);
    project.rig.SavePicture(antialiasing ? "parallax_aa" : "parallax");
    EXPECT_GT(project.Compare(0, 0.01, antialiasing ? 12.0 : 1.0, edges), 2 * 512 * 400);
  }
}

// Horizontal lenses (LenseOrientation 1): the same interlacing turned a
// quarter, the lenses counted down the page, the views in the same order
// as with vertical lenses: a flat-colour layer at 60 lpi shows band b of
// every lens from view b, that is surface 3 - b. The margins' pattern runs
// across the rows.
TEST(TileRender, HorizontalLensesInterlaceRows) {
  Project project(60, 1);
  project.rig.Info().LenseOrientation = 1;
  engine_reference::Layer l;
  l.surfaces = {kPalette[0], kPalette[1], kPalette[2], kPalette[3]};
  project.AddLayer(l);
  ASSERT_EQ(project.rig.StartJob(0), 0);
  const std::function<bool(const NovarConvertJob::Tile&)> first = [](const NovarConvertJob::Tile& t) {
    return t.Column <= 1 && t.Row <= 1;
  };
  ASSERT_EQ(project.rig.RenderTiles(first), 0);
  project.rig.SavePicture("horizontal");
  // Lens j covers rows 141 + 12 j to 141 + 12 j + 11, band b its rows
  // 3 b to 3 b + 2.
  for (int y = 141; y < 141 + 12 * 70; ++y) {
    const int band = (y - 141) % 12 / 3;
    const engine_reference::Colour e = engine_reference::FromArgb(kPalette[3 - band]);
    for (int x : {141, 300, 700}) {
      const std::uint8_t* p = project.rig.Pixel(x, y);
      ASSERT_EQ(p[0], e.r) << x << ", " << y;
      ASSERT_EQ(p[1], e.g) << x << ", " << y;
      ASSERT_EQ(p[2], e.b) << x << ", " << y;
    }
  }
  // The top margin: lenses counted down from the printable edge, black
  // then white halves.
  for (int y = 0; y < 141; ++y) {
    const double u = (y + 0.5 - 141) / 12.0, frac = u - std::floor(u);
    if (std::fabs(frac - 0.5) < 0.1 || frac < 0.1 || frac > 0.9) continue;
    ASSERT_EQ(project.rig.Pixel(500, y)[0], frac < 0.5 ? 0 : 255) << y;
  }
}

// Horizontal lenses over whole pages, landscape and portrait, antialiasing
// off and on: with one view a pixel (12 surfaces at 60 lpi), row o of every
// lens shows view o, surface 11 - o, down to the last lens, which the
// printable area cuts short: no row of the printable area stays black.
// With 4 surfaces each view takes 3 rows.
TEST(TileRender, HorizontalLensesKeepTheViewOrderDownWholePages) {
  struct Case {
    int landscape, antialiasing, views;
  };
  for (const Case c : {Case{1, 0, 12}, Case{1, 1, 12}, Case{0, 0, 12}, Case{0, 1, 12}, Case{1, 0, 4}}) {
    SCOPED_TRACE(testing::Message() << (c.landscape ? "landscape" : "portrait") << ", antialiasing "
                                    << c.antialiasing << ", " << c.views << " views");
    Project project(60, c.antialiasing);
    project.rig.Info().LenseOrientation = 1;
    project.rig.Info().HorizontalPhoto = c.landscape;
    engine_reference::Layer l;
    for (int i = 0; i < c.views; ++i) l.surfaces.push_back(kPalette[i]);
    project.AddLayer(l);
    ASSERT_EQ(project.rig.StartJob(0), 0);
    ASSERT_EQ(project.rig.RenderTiles(), 0);
    project.rig.SavePicture(std::string("horizontal_") + (c.landscape ? "landscape" : "portrait") +
                            (c.antialiasing ? "_aa_" : "_") + std::to_string(c.views));
    const int width = project.rig.j->format.OutputWidth, height = project.rig.j->format.OutputHeight;
    ASSERT_EQ(width, c.landscape ? 4251 : 2834);
    ASSERT_EQ(height, c.landscape ? 2834 : 4251);
    std::vector<int> columns;
    for (int x = 141; x < width - 141; x += 29) columns.push_back(x);
    columns.push_back(width - 142);
    for (int y = 141; y < height - 141; ++y) {
      const int view = (y - 141) % 12 / (12 / c.views);
      const engine_reference::Colour e = engine_reference::FromArgb(kPalette[c.views - 1 - view]);
      for (int x : columns) {
        const std::uint8_t* p = project.rig.Pixel(x, y);
        ASSERT_EQ(p[0], e.r) << x << ", " << y;
        ASSERT_EQ(p[1], e.g) << x << ", " << y;
        ASSERT_EQ(p[2], e.b) << x << ", " << y;
      }
    }
  }
}

// A height-map layer through the whole tile road: its views rendered into
// the layer's caches as a run does, then tiles interlaced from them. Each
// point of the picture moves sideways as a layer at its height times the
// layer's height-map height would; the pages match the reference within
// a pixel of that movement. The picture's triangle waves are steep enough
// (2 to 4 levels a page pixel) that a point two pixels off fails.
TEST(TileRender, HeightMapLayersMoveEachPointByItsHeight) {
  auto triangle = [](double x) { return 1 - std::fabs(2 * (x - std::floor(x)) - 1); };
  struct Case {
    const char* name;
    int outputType, antialiasing;
    std::function<double(double, double)> height;
    double depth;
    double periods;  // of the red wave across the layer; green has 0.7 of them
    // Page pixels left uncompared at the picture's edges: the filter's
    // reach (a lens with antialiasing on), and a picture pixel (3.3 page
    // pixels here) more, since the mesh runs between pixel corners and
    // ends at the left edge of the last column and the top of the last row.
    double edgeGuard;
  };
  const Case cases[] = {
      {"rows", 0, 1, [](double, double v) { return v; }, 0, 16, 16},
      {"columns", 0, 0, [](double u, double) { return u; }, 1, 16, 6},
      {"anaglyph", 1, 1, [](double, double v) { return 1 - v; }, 0, 2, 3},
  };
  // A tile inside the layer and one over its right edge.
  const std::function<bool(const NovarConvertJob::Tile&)> tiles = [](const NovarConvertJob::Tile& t) {
    return (t.Column == 2 && t.Row == 2) || (t.Column == 5 && t.Row == 3);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project project(60, c.antialiasing, c.outputType);
    engine_reference::Layer l;
    l.cx = 0.45;
    l.sx = 0.5;
    l.sy = 0.5 * 140 * 450 / (600 * 90.0);  // the picture's aspect
    l.depth = c.depth;
    l.heightMapHeight = 3;
    l.height = c.height;
    const double red = c.periods, green = 0.7 * c.periods;
    l.picture = [=](double u, double v) {
      return engine_reference::Colour{255 * triangle(red * u), 255 * triangle(green * u + 0.25), 40 + 150 * v, 1};
    };
    for (int k = 0; k <= 2 * red; ++k) l.kinks.push_back(k / (2 * red));
    for (int k = 0; k <= 2 * green + 1; ++k) l.kinks.push_back((k / 2.0 - 0.25) / green);
    ConvertInfo::Layer* layer = project.AddHeightMapLayer(l, 600, 450);
    ASSERT_EQ(project.rig.StartJob(c.outputType), 0);
    ASSERT_EQ(project.rig.j->items[0].Kind, NovarConvertJob::kKindHeightMap);
    ASSERT_EQ(project.rig.engine->PrepareScaledTexturesToCacheFiles(&project.rig.j->job), 0);
    ASSERT_EQ(layer->ScaledCaches.size(), std::size_t(project.rig.j->items[0].Views));
    const auto want = c.outputType == 0 ? tiles : nullptr;
    ASSERT_EQ(project.rig.RenderTiles(want), 0);
    project.rig.SavePicture(std::string("heightmap_") + c.name);
    EXPECT_GT(project.Compare(2, 0.01, c.edgeGuard, want, 1.0), c.outputType ? 40000 : 150000);
  }
}

// A CMYK job renders each tile twice: the CMY pass fills C, M and Y of the
// 4-byte page pixels, the K pass their K, as RgbToCmyk turns the colour.
TEST(TileRender, CmykPassesFillTheInks) {
  Project project(60, 1);
  engine_reference::Layer l;
  l.surfaces = {Argb(200, 120, 40)};
  project.AddLayer(l);
  ASSERT_EQ(project.rig.StartJob(0), 0);
  NovarConvertJob& job = project.rig.j->job;
  job.ColorMode = 2;
  NovarConvertJob::Tile& tile = project.rig.j->tiles[22];
  for (int pass : {4, 5}) {
    job.PassKind = pass;
    ASSERT_EQ(project.rig.engine->RenderTile(&job, &tile), 0);
    ASSERT_EQ(project.rig.engine->ReadBackTile(&job, &tile), 0);
  }
  const BYTE bgra[4] = {40, 120, 200, 255};
  BYTE kymca[5];
  RgbToCmyk(kymca, bgra);
  const int w = project.rig.j->format.OutputWidth;
  for (int y = tile.Row * 512 + 10; y < tile.Row * 512 + 500; y += 61)
    for (int x = tile.Column * 512; x < tile.Column * 512 + 512; x += 7) {
      const std::uint8_t* p = project.rig.pixels.data() + (std::size_t(y) * w + x) * 4;
      ASSERT_NEAR(p[0], kymca[3], 1) << x << ", " << y;  // C
      ASSERT_NEAR(p[1], kymca[2], 1) << x << ", " << y;  // M
      ASSERT_NEAR(p[2], kymca[1], 1) << x << ", " << y;  // Y
      ASSERT_NEAR(p[3], kymca[0], 1) << x << ", " << y;  // K
    }
}

}  // namespace
