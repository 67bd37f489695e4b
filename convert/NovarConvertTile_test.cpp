// Tiles of lens prints and anaglyphs rendered on llvmpipe and compared with
// a plain CPU reference of the same page.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "convert/EngineReferenceTestSupport.h"
#include "convert/EngineRigTestSupport.h"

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
  void AddLayer(const engine_reference::Layer& l) {
    std::vector<ConvertInfo::Sublayer*> pictures;
    for (std::uint32_t c : l.surfaces) pictures.push_back(rig.AddPicture(64, 40, [c](int, int) { return c; }));
    rig.AddLayer(pictures, static_cast<float>(l.depth), float(l.cx), float(l.cy), float(l.sx), float(l.sy));
    page.layers.push_back(l);
  }
  // Compares the rendered pixels of the tiles `want` selects with the
  // reference: every certain pixel within `tolerance` per channel.
  // Returns the number of pixels compared.
  int Compare(double tolerance, double guard, double edgeGuard,
              const std::function<bool(const NovarConvertJob::Tile&)>& want) {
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
          if (uncertain) continue;
          ++compared;
          const std::uint8_t* p = rig.Pixel(x, y);
          if (std::fabs(p[0] - e.r) > tolerance || std::fabs(p[1] - e.g) > tolerance ||
              std::fabs(p[2] - e.b) > tolerance) {
            if (++failures <= 5)
              ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << int(p[0]) << " " << int(p[1]) << " "
                            << int(p[2]) << ", expected " << e.r << " " << e.g << " " << e.b;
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

}  // namespace
