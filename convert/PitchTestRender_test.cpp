// The pitch-test sheet: strip count and places, pattern textures, the
// colour list, and the sheet drawn on llvmpipe and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "convert/ConvertTestSupport.h"
#include "convert/PitchTestRender.h"
#include "render/VlxRenderToTexture.h"

namespace {

class PitchTestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    video = render_test::MakeVideo(16, 16);
    ASSERT_NE(video, nullptr);
    app = std::make_unique<TestConvertApplication>(video);
    ASSERT_EQ(app->model.info.SetLenseSize(70.0), S_OK);
    sheet = std::make_unique<PitchTestRender>(video, app.get());
    ASSERT_EQ(sheet->Init(), 0);
  }
  void TearDown() override {
    sheet.reset();
    app.reset();
    if (video) {
      video->Shutdown();
      video->Release();
    }
  }
  // The 40 x 20 mm sheet for a file of pw x ph pixels in one tile, on a
  // target cleared to `background`; the pixels read back.
  std::vector<std::uint32_t> RenderFile(std::uint32_t pw, std::uint32_t ph, std::uint32_t background, int colorMode,
                                        int pass) {
    _VlxTexture* target = nullptr;
    EXPECT_EQ(video->CreateTexture(pw, ph, 1, VLX_FMT_A8R8G8B8, &target, 1), 0);
    if (!target) return std::vector<std::uint32_t>(std::size_t(pw) * ph);
    video->BeginScene();
    {
      VlxRenderToTexture scope(video, target->GetNativeTexture(), nullptr, 1, 1);
      video->Clear(VLX_CLEAR_TARGET, background, 1.0f, 0);
      EXPECT_EQ(sheet->Render(0, 0, 40, 20, 360, 360, pw, ph, pw, ph, 0, 0, 0, colorMode, pass), 0);
    }
    video->EndScene();
    IDirect3DSurface9* surface = nullptr;
    target->GetNativeTexture()->GetSurfaceLevel(0, &surface);
    std::vector<std::uint32_t> px = render_test::ReadSurface(video->GetDevice(), surface);
    surface->Release();
    target->Release();
    return px;
  }

  VlxVideoManagerDirectGraphics* video = nullptr;
  std::unique_ptr<TestConvertApplication> app;
  std::unique_ptr<PitchTestRender> sheet;
};

TEST_F(PitchTestTest, StripCountAndCentres) {
  EXPECT_EQ(sheet->GetStripCount(140), 9u);
  EXPECT_EQ(sheet->GetStripCount(90), 5u);
  EXPECT_EQ(sheet->GetStripCount(39), 1u) << "narrower than 3 x 10 + 2 x 5";
  EXPECT_EQ(sheet->GetStripCount(40), 3u);
  for (std::uint32_t s = 0; s < 9; ++s) EXPECT_FLOAT_EQ(sheet->GetStripCentre(s, 9, 140), 10.0f + 15.0f * s);
  for (std::uint32_t s = 0; s < 5; ++s) EXPECT_FLOAT_EQ(sheet->GetStripCentre(s, 5, 90), 15.0f + 15.0f * s);
  EXPECT_FLOAT_EQ(sheet->GetStripCentre(0, 1, 20), 10.0f);
  // Left strip smallest, middle the project's pitch.
  EXPECT_NEAR(sheet->GetStripPitch(0, 9), 70.0 - 0.4, 1e-6);
  EXPECT_DOUBLE_EQ(sheet->GetStripPitch(4, 9), 70.0);
  EXPECT_NEAR(sheet->GetStripPitch(8, 9), 70.4, 1e-6);
  sheet->pitchStep = 0.0f;
  EXPECT_DOUBLE_EQ(sheet->GetStripPitch(0, 9), 70.0);
}

TEST_F(PitchTestTest, NonPositiveStripStepIsRefused) {
  struct Case {
    int width, interval;
  };
  for (const Case c : {Case{0, 0}, Case{5, -5}, Case{0, 5}, Case{-3, 10}}) {
    sheet->stripWidth = c.width;
    sheet->stripInterval = c.interval;
    EXPECT_EQ(sheet->GetStripCount(140), 0u) << c.width << " " << c.interval;
    EXPECT_EQ(sheet->Render(1, 0, 140, 90, 720, 720, 64, 64, 64, 64, 0, 0, 0, 1, 0), E_INVALIDARG);
  }
}

TEST_F(PitchTestTest, PatternTexturesAt70LensesPerInch) {
  struct Case {
    int type;
    int colorMode, pass;
    std::int32_t rows, height;
    // The middle strip's rows 0..rows-1.
    std::vector<std::uint32_t> expected;
  };
  const std::uint32_t W = 0xFFFFFFFFu, B = 0xFF000000u, K = 0xFFFF0000u;
  // 720 / 70 = 10.29: 11 rows, 12 for the normal type (6 white, 6 black);
  // the exact line is ceil(11 / 10.29) = 2 rows.
  const Case cases[] = {
      {0, 1, 0, 12, 16, {W, W, W, W, W, W, B, B, B, B, B, B}},
      {1, 1, 0, 11, 16, {B, B, W, W, W, W, W, W, W, W, W}},
      {0, 2, 0, 12, 16, {B, B, B, B, B, B, B, B, B, B, B, B}},
      {0, 2, 1, 12, 16, {B, B, B, B, B, B, K, K, K, K, K, K}},
      {1, 2, 1, 11, 16, {K, K, B, B, B, B, B, B, B, B, B}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " mode " << c.colorMode << " pass " << c.pass);
    ASSERT_EQ(sheet->CreateLineTextures(9, c.type, c.colorMode, c.pass), 0);
    const auto& sizes = sheet->GetStripTextureSizes();
    ASSERT_EQ(sizes.size(), 9u);
    EXPECT_EQ(sizes[4].Rows, c.rows);
    EXPECT_EQ(sizes[4].Height, c.height);
    _VlxTexture* t = sheet->GetStripTexture(4);
    ASSERT_NE(t, nullptr);
    VlxLockedRect lr{};
    ASSERT_EQ(t->LockRect(0, &lr, nullptr), 0);
    for (std::int32_t j = 0; j < c.rows; ++j)
      EXPECT_EQ(*reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(lr.bits) + j * lr.pitch),
                c.expected[j])
          << j;
    t->UnlockRect(0);
  }
}

TEST_F(PitchTestTest, ColourListFillAndTrim) {
  sheet->FillColorList();
  auto& colors = sheet->GetColors();
  ASSERT_EQ(colors.size(), 12u);  // ceil(10.29) = 11, even 12
  for (int i = 0; i < 12; ++i) EXPECT_EQ(colors[i].R, i < 6 ? 255 : 0) << i;
  EXPECT_EQ(colors[11].K, 255);
  colors.resize(30, PitchTestRender::kWhite);
  int count = 0, maximum = 0;
  sheet->TrimColorList(&count, &maximum);
  EXPECT_EQ(maximum, 20);  // 2 x (int)10.29
  EXPECT_EQ(count, 20);
  colors.resize(3);
  colors[2] = {1, 2, 3, 4, 5, 6, 7};
  sheet->FillColorList();
  ASSERT_EQ(colors.size(), 12u);
  EXPECT_EQ(colors[11].G, 2) << "a list that was not empty repeats its last colour";
  // The custom strip runs through the list once a lens.
  ASSERT_EQ(sheet->CreateLineTextures(9, 2, 1, 0), 0);
  EXPECT_EQ(sheet->GetStripTextureSizes()[0].Rows, 12);
}

// A 40 x 20 mm sheet (three strips at 34, 36 and 38 lpi) at 360 dpi for a
// file: 567 x 283 pixels, one tile. Columns of each strip repeat every
// 360 / pitch pixels, half white and half black.
TEST_F(PitchTestTest, SheetRenderedAndReadBack) {
  app->LoadFont();
  ConvertInfo& info = app->model.info;
  info.Resolution = 360;
  ASSERT_EQ(info.SetLenseSize(36.0), S_OK);
  sheet->pitchStep = 2.0f;
  const std::uint32_t pw = 567, ph = 283;
  const std::uint32_t grey = 0xFF808080u;
  const std::vector<std::uint32_t> px = RenderFile(pw, ph, grey, 1, 0);
  auto at = [&](int x, int y) { return px[std::size_t(y) * pw + x]; };
  // For looking at the sheet: ORVALEN_PITCHTEST_PPM names a file to write.
  if (const char* dump = std::getenv("ORVALEN_PITCHTEST_PPM")) {
    std::ofstream out(dump, std::ios::binary);
    out << "P6\n" << pw << " " << ph << "\n255\n";
    for (std::uint32_t p : px) out << char(p >> 16 & 0xFF) << char(p >> 8 & 0xFF) << char(p & 0xFF);
  }
  const std::uint32_t white = 0xFFFFFFFFu, black = 0xFF000000u;

  const int stripTop = static_cast<int>(7.0f / 20 * ph);  // 99
  const double pitches[3] = {34, 36, 38};
  for (int s = 0; s < 3; ++s) {
    SCOPED_TRACE(s);
    // Left edges 0, 15, 30 mm; the strip is 10 mm (141.75 pixels) wide.
    const double left = 15.0 * s * pw / 40.0;
    const int x = static_cast<int>(left + 70);
    EXPECT_EQ(at(x, stripTop - 2), grey) << "above the strip";
    // Starts of the white halves down the strip.
    std::vector<int> starts;
    for (int y = stripTop; y < static_cast<int>(ph); ++y) {
      const std::uint32_t p = at(x, y);
      ASSERT_TRUE(p == white || p == black) << std::hex << p << " at " << std::dec << y;
      if (p == white && (y == stripTop || at(x, y - 1) == black)) starts.push_back(y);
    }
    ASSERT_GE(starts.size(), 10u);
    EXPECT_EQ(starts[0], stripTop);
    const double period = double(starts.back() - starts.front()) / double(starts.size() - 1);
    EXPECT_NEAR(period, 360.0 / pitches[s], 0.1);
    // Left and right of the strip lies the background (gaps of 5 mm).
    if (s < 2) {
      EXPECT_EQ(at(static_cast<int>(left + 141.75 + 20), 150), grey);
    }
  }

  // The reference line at 6 mm (84) runs across the whole sheet, one lens
  // of 10 pixels at 36 lpi: 5 white rows, then 5 black.
  const int lineTop = static_cast<int>(6.0f / 20 * ph);
  for (int x : {2, 170, 300, 560}) {
    SCOPED_TRACE(x);
    EXPECT_EQ(at(x, lineTop), white);
    EXPECT_EQ(at(x, lineTop + 4), white);
    EXPECT_EQ(at(x, lineTop + 5), black);
    EXPECT_EQ(at(x, lineTop + 9), black);
    EXPECT_EQ(at(x, lineTop + 11), grey);
  }

  // Labels (4 mm down, 2 mm high) and the title (3 mm high at the corner)
  // are drawn in blue.
  auto inked = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (at(x, y) != grey && (at(x, y) & 0xFF) > (at(x, y) >> 16 & 0xFF)) ++n;
    return n;
  };
  EXPECT_GT(inked(0, 0, 200, 40), 20) << "title";
  for (int s = 0; s < 3; ++s) {
    const int left = static_cast<int>(15.0 * s * pw / 40.0);
    EXPECT_GT(inked(left, 57, left + 100, 83), 10) << "label " << s;
  }
  EXPECT_EQ(inked(340, 5, 560, 50), 0) << "nothing right of the title above the labels";
}

// The second CMYK pass inks black only and draws no text.
TEST_F(PitchTestTest, SecondCmykPassHasNoText) {
  app->LoadFont();
  ConvertInfo& info = app->model.info;
  info.Resolution = 360;
  ASSERT_EQ(info.SetLenseSize(36.0), S_OK);
  const std::uint32_t pw = 567, ph = 283;
  const std::vector<std::uint32_t> px = RenderFile(pw, ph, 0x00000000u, 2, 1);
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < static_cast<int>(pw); ++x) ASSERT_EQ(px[std::size_t(y) * pw + x], 0u) << x << "," << y;
  // K ink (red channel) in the second half of each lens.
  const int stripTop = static_cast<int>(7.0f / 20 * ph);
  EXPECT_EQ(px[std::size_t(stripTop) * pw + 70], 0xFF000000u);
  EXPECT_EQ(px[std::size_t(stripTop + 7) * pw + 70], 0xFFFF0000u);
}

// Every creation Render makes (the strip geometry, then each strip's
// texture) fails in turn: Render returns the failure and draws nothing
// more; once creations succeed again it draws.
TEST_F(PitchTestTest, EachCreationFailingInTurn) {
  _VlxTexture* target = nullptr;
  ASSERT_EQ(video->CreateTexture(64, 64, 1, VLX_FMT_A8R8G8B8, &target, 1), 0);
  int failures = 0;
  for (int skip = 0;; ++skip) {
    SCOPED_TRACE(skip);
    PitchTestRender fresh(video, app.get());
    ASSERT_EQ(fresh.Init(), 0);
    video->BeginScene();
    HRESULT hr;
    {
      VlxRenderToTexture scope(video, target->GetNativeTexture(), nullptr, 1, 1);
      D3d9FailCreationAfter(video->GetDevice(), skip);
      hr = fresh.Render(1, 0, 140, 90, 720, 720, 64, 64, 64, 64, 0, 0, 0, 1, 0);
      D3d9FailCreationAfter(video->GetDevice(), -1);
    }
    video->EndScene();
    if (hr == 0) break;
    ++failures;
    EXPECT_EQ(hr, E_OUTOFMEMORY);
  }
  EXPECT_EQ(failures, 10) << "the geometry and nine strip textures";
  D3d9FailCreationAfter(video->GetDevice(), 0);
  PitchTestRender failing(video, app.get());
  EXPECT_EQ(failing.Init(), E_OUTOFMEMORY) << "the declaration";
  D3d9FailCreationAfter(video->GetDevice(), -1);
  target->Release();
}

// Turned a quarter: a sheet point (x, y) lands on target (y, 1 - x), so
// the strips lie across the target, the left strip at the bottom, and
// their lenses run along the target's x.
TEST_F(PitchTestTest, RotatedSheetLiesAcrossTheTarget) {
  ConvertInfo& info = app->model.info;
  info.Resolution = 360;
  ASSERT_EQ(info.SetLenseSize(36.0), S_OK);
  const std::uint32_t size = 128, grey = 0xFF808080u;
  _VlxTexture* target = nullptr;
  ASSERT_EQ(video->CreateTexture(size, size, 1, VLX_FMT_A8R8G8B8, &target, 1), 0);
  std::vector<std::uint32_t> px[2];
  for (int rotated : {0, 1}) {
    video->BeginScene();
    {
      VlxRenderToTexture scope(video, target->GetNativeTexture(), nullptr, 1, 1);
      video->Clear(VLX_CLEAR_TARGET, grey, 1.0f, 0);
      EXPECT_EQ(sheet->Render(1, rotated, 40, 20, 360, 360, size, size, size, size, 0, 0, 0, 1, 0), 0);
    }
    video->EndScene();
    IDirect3DSurface9* surface = nullptr;
    target->GetNativeTexture()->GetSurfaceLevel(0, &surface);
    px[rotated] = render_test::ReadSurface(video->GetDevice(), surface);
    surface->Release();
  }
  target->Release();
  auto at = [&](int rotated, int x, int y) { return px[rotated][std::size_t(y) * size + x]; };
  auto pattern = [](std::uint32_t p) { return p == 0xFFFFFFFFu || p == 0xFF000000u; };
  // Unturned: strip 0 spans x 0..32 from y 44 down, a gap follows to 48.
  EXPECT_TRUE(pattern(at(0, 16, 100)));
  EXPECT_EQ(at(0, 40, 100), grey);
  // Turned: sheet x 0..10 mm (strip 0) is target y 96..128, the gap
  // (10..15 mm) y 80..96; the strips start at target x 45.
  EXPECT_TRUE(pattern(at(1, 100, 112)));
  EXPECT_EQ(at(1, 100, 88), grey);
  EXPECT_TRUE(pattern(at(1, 100, 64)));
  EXPECT_EQ(at(1, 20, 112), grey) << "left of the strips' start";
  // Lenses run along x: the pattern changes along a row, not down a column
  // inside one lens.
  int changesAlongRow = 0;
  for (int x = 50; x < 127; ++x) changesAlongRow += at(1, x, 112) != at(1, x + 1, 112);
  EXPECT_GT(changesAlongRow, 4);
}

}  // namespace
