// The engine's print path on llvmpipe: a test tile source hands the engine
// a picture and takes back the sub-tiles of one output rectangle.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "convert/ConvertTestSupport.h"
#include "convert/NovarConvert.h"
#include "convert/PrintPathTestSupport.h"
#include "framework/VlxPixelType.h"

namespace {

class PrintPathTest : public EngineFixture {};

// The print job follows the maximum texture size (2048: 1024-pixel tiles);
// a rectangle rendered at scale 1 gives the source back exactly, at other
// scales (each axis its own, as on a printer whose resolutions differ) the
// source resampled; every output pixel arrives once.
TEST_F(PrintPathTest, RescaledRectanglesCarryTheSourcePicture) {
  ASSERT_EQ(engine->BeginPrepareRotated(), 0);
  const NovarConvertJob* job = engine->GetCurrentJob();
  ASSERT_EQ(job, engine->GetPrintJob());
  EXPECT_EQ(job->Format->TileSize, 1024);
  EXPECT_EQ(job->Format->WorkSize, 2048);
  EXPECT_EQ(job->Format->ViewQuadCount, 1);
  EXPECT_TRUE(job->PrintTarget && job->SourceTarget && !job->WorkTargetA);

  struct Case {
    float scaleX, scaleY;
    RECT out;
    double tolerance;
  };
  const Case cases[] = {{1.0f, 1.0f, {0, 0, 512, 512}, 0},
                        {1.0f, 1.0f, {30, 20, 330, 220}, 0},
                        {1.5f, 1.5f, {0, 0, 600, 450}, 2},
                        {1.5f, 0.5f, {0, 0, 600, 150}, 2},
                        {0.8f, 2.0f, {40, 100, 320, 600}, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scaleX << " x " << c.scaleY);
    TestTileSource source(400, 300, c.scaleX, c.out);
    source.scaleY = c.scaleY;
    ASSERT_EQ(engine->PrepareRotated(&source), 0);
    EXPECT_EQ(source.log, "begin end ");
    EXPECT_EQ(source.deviceDepth, 0);
    const int w = c.out.right - c.out.left, h = c.out.bottom - c.out.top;
    EXPECT_EQ(source.coverage, long(w) * h);
    int compared = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Output pixel centre in source pixels.
        const double sx = (c.out.left + x + 0.5) / c.scaleX - 0.5, sy = (c.out.top + y + 0.5) / c.scaleY - 0.5;
        if (sx < 1 || sy < 1 || sx > 254 || sy > 254) continue;
        const std::uint32_t p = source.received[std::size_t(y) * w + x];
        if (c.tolerance == 0) {
          ASSERT_EQ(p, TestTileSource::Colour(int(sx + 0.5), int(sy + 0.5))) << x << ", " << y;
        } else {
          ASSERT_NEAR(double(p >> 16 & 0xFF), sx, c.tolerance) << x << ", " << y;
          ASSERT_NEAR(double(p >> 8 & 0xFF), sy, c.tolerance) << x << ", " << y;
        }
        ++compared;
      }
    EXPECT_GT(compared, 10000);
  }
  EXPECT_EQ(engine->EndPrepareRotated(), 0);
  EXPECT_EQ(engine->GetCurrentJob(), nullptr);
  EXPECT_FALSE(engine->GetPrintJob()->PrintTarget);
}

// Sub-tiles stay below the tile size less one: 1023 pixels with 1024-pixel
// tiles are two columns of 512, 512 one sub-tile. A CMYK source is rendered
// twice: every sub-tile as the CMY pass (4), then every one as the K pass
// (5).
TEST_F(PrintPathTest, SubTilesAndPasses) {
  ASSERT_EQ(engine->BeginPrepareRotated(), 0);
  TestTileSource wide(1100, 300, 1.0f, {0, 0, 1023, 100});
  ASSERT_EQ(engine->PrepareRotated(&wide), 0);
  ASSERT_EQ(wide.tiles.size(), 2u);
  EXPECT_EQ(wide.tiles[0].right - wide.tiles[0].left, 512);
  EXPECT_EQ(wide.tiles[1].left, 512);
  EXPECT_EQ(wide.tiles[1].right, 1023);

  TestTileSource square(600, 600, 1.0f, {0, 0, 512, 512});
  ASSERT_EQ(engine->PrepareRotated(&square), 0);
  ASSERT_EQ(square.tiles.size(), 1u);

  TestTileSource cmyk(1100, 300, 1.0f, {0, 0, 1023, 100}, 2);
  ASSERT_EQ(engine->PrepareRotated(&cmyk), 0);
  EXPECT_EQ(cmyk.passes, (std::vector<int>{4, 4, 5, 5}));
  EXPECT_EQ(engine->EndPrepareRotated(), 0);
}

// A failing tile source stops the rendering; it hears of it through
// OnAbort before the code comes back.
TEST_F(PrintPathTest, FailuresAreReportedToTheSource) {
  ASSERT_EQ(engine->BeginPrepareRotated(), 0);
  TestTileSource refusing(100, 100, 1.0f, {0, 0, 100, 100});
  refusing.beginResult = E_FAIL;
  EXPECT_EQ(engine->PrepareRotated(&refusing), E_FAIL);
  EXPECT_EQ(refusing.log, "begin abort ");
  EXPECT_TRUE(refusing.tiles.empty());

  TestTileSource full(100, 100, 1.0f, {0, 0, 100, 100});
  full.putResult = STG_E_MEDIUMFULL;
  EXPECT_EQ(engine->PrepareRotated(&full), STG_E_MEDIUMFULL);
  EXPECT_EQ(full.log, "begin abort ");
  EXPECT_EQ(full.deviceDepth, 0);
  EXPECT_EQ(engine->EndPrepareRotated(), 0);

  // After a device loss the targets are gone: the lost-device code, told
  // to the source.
  ASSERT_EQ(engine->BeginPrepareRotated(), 0);
  engine->OnLostDevice();
  TestTileSource lost(100, 100, 1.0f, {0, 0, 100, 100});
  EXPECT_EQ(engine->PrepareRotated(&lost), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(lost.log, "begin abort ");
  EXPECT_EQ(engine->EndPrepareRotated(), 0);
}

}  // namespace
