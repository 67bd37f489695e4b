/*
 * Checks ComposeOutputPage and WriteWiggleGif against RampViews, a fake view source that paints a
 * known gradient per view and logs each request. Each test builds a layout from a default
 * ConvertInfo through GetOutputPageLayout, composes into a byte page, then compares rectangles
 * with the expected gradient and the rest with the background colour. The last two tests write
 * real TIFF and GIF files and read them back through ImageMagick's identify and convert.
 */
#include "convert/OutputPictures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "convert/ResultWriter.h"
#include "framework/ResultFileTestSupport.h"
#include "model/ConvertInfo.h"

using namespace result_file_test;

namespace {

// Draws view v of n as ramps across and down whose blue level tells the
// view, and records what it was asked for.
class RampViews : public OutputViewSource {
 public:
  // One entry per RenderView call, pushed before any failure is returned, so failing calls are
  // still counted.
  struct Call {
    std::uint32_t view, count, width, height;
  };
  // Blue rises linearly from 40 for view 0 to 240 for the last view; a count below 2 avoids
  // dividing by zero. With count 4, view 1 gives 40 + 200 / 3 = 106.
  static std::uint8_t Blue(std::uint32_t view, std::uint32_t count) {
    return std::uint8_t(count < 2 ? 40 : 40 + 200 * view / (count - 1));
  }
  // Tightly packed RGB with w * 3 bytes per row: red ramps 0 to 255 across, green 0 to 255 down,
  // blue from Blue.
  static Bytes Picture(std::uint32_t view, std::uint32_t count, std::uint32_t w, std::uint32_t h) {
    Bytes px(std::size_t(w) * h * 3);
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x) {
        std::uint8_t* p = &px[(std::size_t(y) * w + x) * 3];
        // The last column reaches 255 exactly; for w = 3 the reds are 0, 127, 255. A width of 1
        // gives 0 rather than dividing by zero.
        p[0] = std::uint8_t(w < 2 ? 0 : x * 255 / (w - 1));
        p[1] = std::uint8_t(h < 2 ? 0 : y * 255 / (h - 1));
        p[2] = Blue(view, count);
      }
    return px;
  }
  HRESULT RenderView(std::uint32_t view, std::uint32_t count, std::uint32_t w, std::uint32_t h, std::uint8_t* rgb,
                     std::size_t pitch) override {
    calls.push_back({view, count, w, h});
    if (fail) return fail;
    const Bytes px = Picture(view, count, w, h);
    // Copies row by row because the destination stride `pitch` can be wider than the picture's w *
    // 3 bytes.
    for (std::uint32_t y = 0; y < h; ++y) std::copy_n(&px[std::size_t(y) * w * 3], w * 3, rgb + y * pitch);
    return S_OK;
  }
  std::vector<Call> calls;
  // When nonzero, RenderView returns it without drawing anything.
  HRESULT fail = S_OK;
};

Bytes Compose(const OutputPageLayout& layout, OutputViewSource& source, std::uint32_t view = 0,
              std::uint32_t count = 2) {
  // Prefilled with 0x55 so pixels the composer never writes show up as neither white nor black in
  // OffBackground.
  Bytes page(std::size_t(layout.width) * layout.height * 3, 0x55);
  EXPECT_EQ(ComposeOutputPage(layout, view, count, &source, page.data(), page.size()), S_OK);
  return page;
}

// The page's pixels inside `r` (which lies on the page).
Bytes Region(const Bytes& page, std::uint32_t pageWidth, const OutputRect& r) {
  Bytes out;
  // Assumes `r` lies wholly on the page; no clipping is done here.
  for (std::int32_t y = r.y; y < r.y + r.height; ++y) {
    const std::size_t at = (std::size_t(y) * pageWidth + r.x) * 3;
    out.insert(out.end(), page.begin() + at, page.begin() + at + std::size_t(r.width) * 3);
  }
  return out;
}

// How many pixels of the page outside the rectangles differ from `rgb`.
std::size_t OffBackground(const Bytes& page, const OutputPageLayout& layout, const std::vector<OutputRect>& skip,
                          std::uint32_t rgb) {
  std::size_t wrong = 0;
  for (std::uint32_t y = 0; y < layout.height; ++y)
    for (std::uint32_t x = 0; x < layout.width; ++x) {
      bool inside = false;
      for (const OutputRect& r : skip)
        inside |= std::int32_t(x) >= r.x && std::int32_t(x) < r.x + r.width && std::int32_t(y) >= r.y &&
                  std::int32_t(y) < r.y + r.height;
      if (inside) continue;
      const std::uint8_t* p = &page[(std::size_t(y) * layout.width + x) * 3];
      // `rgb` is 0xRRGGBB; each mismatched pixel counts once, whichever channel differs.
      wrong += p[0] != std::uint8_t(rgb >> 16) || p[1] != std::uint8_t(rgb >> 8) || p[2] != std::uint8_t(rgb);
    }
  return wrong;
}

OutputPageLayout LayoutOf(const ConvertInfo& model, std::uint32_t type) {
  OutputPageLayout layout;
  const char* message = nullptr;
  // The layout's message, if any, is printed when the call fails.
  EXPECT_EQ(GetOutputPageLayout(model, type, &layout, &message), S_OK) << (message ? message : "");
  return layout;
}

}  // namespace

TEST(ComposeOutputPage, PairsShowTheEyePicturesInTheirHalvesOnWhiteAndCrossSwapsThem) {
  // Runs once for a horizontal photo and once for a vertical one.
  for (std::int32_t horizontal : {1, 0}) {
    ConvertInfo model(nullptr, nullptr);
    model.HorizontalPhoto = horizontal;
    const OutputPageLayout direct = LayoutOf(model, ConvertInfo::kOutputViewDirect);
    const OutputPageLayout cross = LayoutOf(model, ConvertInfo::kOutputViewCross);
    RampViews source;
    const Bytes d = Compose(direct, source);
    const Bytes c = Compose(cross, source);
    const OutputRect& l = direct.picture[0];
    const OutputRect& r = direct.picture[1];
    // Each eye drawn once, at its rectangle's size.
    ASSERT_EQ(source.calls.size(), 4u);
    EXPECT_EQ(source.calls[0].width, std::uint32_t(l.width));
    EXPECT_EQ(source.calls[0].height, std::uint32_t(l.height));
    EXPECT_EQ(source.calls[0].count, 2u);
    EXPECT_EQ(Region(d, direct.width, l), RampViews::Picture(0, 2, l.width, l.height)) << horizontal;
    EXPECT_EQ(Region(d, direct.width, r), RampViews::Picture(1, 2, r.width, r.height)) << horizontal;
    EXPECT_EQ(OffBackground(d, direct, {l, r}, 0xFFFFFF), 0u) << horizontal;
    // The cross page is read through the direct layout's rectangles, so both layouts must place
    // the halves identically for the swap to line up.
    EXPECT_EQ(Region(c, cross.width, l), Region(d, direct.width, r)) << horizontal;
    EXPECT_EQ(Region(c, cross.width, r), Region(d, direct.width, l)) << horizontal;
  }
}

TEST(ComposeOutputPage, TheCardIsBlackWithEachEyeCutToItsHalfAndThePage) {
  ConvertInfo model(nullptr, nullptr);
  // Centres 100 mm apart on a 123 mm page, pictures typed 40 mm wide: each
  // reaches 8.5 mm past its outer page edge.
  model.SetStereoscopeCentersDistance(100);
  model.UpdateStereoscopeLayout(1);
  model.SetStereoscopeImageWidth(40.0f, 1);
  model.UpdateStereoscopeLayout(2);
  const OutputPageLayout card = LayoutOf(model, ConvertInfo::kOutputStereoscope);
  // Both pictures must overhang the page for the clipping below to be exercised.
  ASSERT_LT(card.picture[0].x, 0);
  ASSERT_GT(card.picture[1].x + card.picture[1].width, std::int32_t(card.width));
  RampViews source;
  const Bytes page = Compose(card, source);
  for (int eye = 0; eye < 2; ++eye) {
    const OutputRect& r = card.picture[eye];
    const Bytes whole = RampViews::Picture(eye, 2, r.width, r.height);
    // The visible part: the picture's columns that fall on the page.
    const std::int32_t x0 = std::max(r.x, 0), x1 = std::min(r.x + r.width, std::int32_t(card.width));
    const OutputRect visible = {x0, r.y, x1 - x0, r.height};
    Bytes expected;
    for (std::int32_t y = 0; y < r.height; ++y) {
      // Skips the picture's columns left of the page: a picture starting at x = -100 is read from
      // its column 100 on.
      const std::size_t at = (std::size_t(y) * r.width + (x0 - r.x)) * 3;
      expected.insert(expected.end(), whole.begin() + at, whole.begin() + at + std::size_t(x1 - x0) * 3);
    }
    EXPECT_EQ(Region(page, card.width, visible), expected) << "eye " << eye;
  }
  // The card's background is black; overhanging parts of the rectangles are simply never visited.
  EXPECT_EQ(OffBackground(page, card, {card.picture[0], card.picture[1]}, 0x000000), 0u);
}

TEST(ComposeOutputPage, OneViewFillsThePageAndFailuresAreReturned) {
  ConvertInfo model(nullptr, nullptr);
  // A perspectives layout has one picture covering the whole 1771 x 1181 page, so the page equals
  // one picture.
  const OutputPageLayout perspectives = LayoutOf(model, ConvertInfo::kOutputPerspectives);
  RampViews source;
  const Bytes page = Compose(perspectives, source, 3, 7);
  ASSERT_EQ(source.calls.size(), 1u);
  EXPECT_EQ(source.calls[0].view, 3u);
  EXPECT_EQ(source.calls[0].count, 7u);
  EXPECT_EQ(page, RampViews::Picture(3, 7, 1771, 1181));

  Bytes small(100);
  // A 100-byte buffer is smaller than the page, so composition is refused before any drawing.
  EXPECT_EQ(ComposeOutputPage(perspectives, 0, 7, &source, small.data(), small.size()), E_INVALIDARG);
  source.fail = E_OUTOFMEMORY;
  Bytes full(page.size());
  // A source failure is returned unchanged.
  EXPECT_EQ(ComposeOutputPage(perspectives, 0, 7, &source, full.data(), full.size()), E_OUTOFMEMORY);
}

TEST(ComposeOutputPage, APairWrittenAt300DpiReadsBackWithItsSizeResolutionAndPictures) {
  TempDir dir;
  ConvertInfo model(nullptr, nullptr);
  const OutputPageLayout direct = LayoutOf(model, ConvertInfo::kOutputViewDirect);
  RampViews source;
  const Bytes page = Compose(direct, source);
  const std::string path = dir.File("pair.tif");
  {
    ResultWriter writer(ResultWriter::kTiff, path.c_str(), direct.width, direct.height, 512, direct.dpi, direct.dpi, 1,
                        "Orvalen", ResultWriter::kColourRGB);
    ASSERT_EQ(writer.Create(), S_OK);
    // Rows are tightly packed, so the stride is width * 3 bytes.
    ASSERT_EQ(writer.WriteRows(page.data(), int(direct.width * 3), 0, 0, int(direct.width), int(direct.height)),
              S_OK);
    ASSERT_EQ(writer.Finish(), 1);
  }
  ProgramResult info = RunProgram({"identify", "-format", "%w %h %x %y %U", path});
  ASSERT_EQ(info.status, 0) << info.err;
  // Width, height, x and y resolution, and unit as reported by identify.
  EXPECT_EQ(info.out, "1771 1181 300 300 PixelsPerInch");
  const std::string raw = dir.File("pair.rgb");
  ASSERT_EQ(RunProgram({"convert", path, "-depth", "8", "rgb:" + raw}).status, 0);
  // Decoding to raw 8-bit RGB must give back the composed page byte for byte.
  EXPECT_EQ(ReadFileBytes(raw), page);
}

TEST(WriteWiggleGif, FramesRunThroughTheViewsAndBackEachViewDrawnOnce) {
  TempDir dir;
  ConvertInfo model(nullptr, nullptr);
  const OutputPageLayout gif = LayoutOf(model, ConvertInfo::kOutputGif);
  RampViews source;
  const std::string path = dir.File("wiggle.gif");
  std::vector<float> reported;
  auto progress = [](void* context, float done) { static_cast<std::vector<float>*>(context)->push_back(done); };
  // Four views give six frames (0, 1, 2, 3, 2, 1), yet each view is rendered only once; progress
  // is reported once per frame and ends at 1.
  ASSERT_EQ(WriteWiggleGif(gif, 4, &source, path.c_str(), nullptr, progress, &reported), S_OK);
  ASSERT_EQ(source.calls.size(), 4u);
  ASSERT_EQ(reported.size(), 6u);
  EXPECT_FLOAT_EQ(reported.back(), 1.0f);

  ProgramResult info = RunProgram({"identify", "-format", "%w %h %T|", path});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(info.out, "150 100 10|150 100 10|150 100 10|150 100 10|150 100 10|150 100 10|");
  // An iteration count of 0 makes the GIF loop for ever.
  EXPECT_NE(RunProgram({"identify", "-verbose", path}).out.find("Iterations: 0"), std::string::npos);
  const std::string raw = dir.File("frames.rgb");
  // -coalesce yields full frames, so each frame can be compared whole.
  ASSERT_EQ(RunProgram({"convert", path, "-coalesce", "-depth", "8", "rgb:" + raw}).status, 0);
  const Bytes frames = ReadFileBytes(raw);
  const std::size_t frameBytes = 150 * 100 * 3;
  ASSERT_EQ(frames.size(), 6 * frameBytes);
  const std::uint32_t order[] = {0, 1, 2, 3, 2, 1};
  for (std::size_t f = 0; f < 6; ++f) {
    // Each frame is nearest, on average, to the view the wiggle shows then.
    std::uint32_t best = 0;
    double bestError = 1e9;
    for (std::uint32_t v = 0; v < 4; ++v) {
      const Bytes want = RampViews::Picture(v, 4, 150, 100);
      double sum = 0;
      // Sum of absolute byte differences; the frame is matched to the view with the smallest sum.
      for (std::size_t i = 0; i < frameBytes; ++i) sum += std::abs(int(frames[f * frameBytes + i]) - int(want[i]));
      if (sum < bestError) bestError = sum, best = v;
    }
    EXPECT_EQ(best, order[f]) << "frame " << f;
    // The average error allowed per byte leaves room for the GIF palette.
    EXPECT_LT(bestError / frameBytes, 6.0) << "frame " << f;
  }

  source.fail = E_FAIL;
  EXPECT_EQ(WriteWiggleGif(gif, 4, &source, dir.File("failed.gif").c_str(), nullptr), E_FAIL);
  // A failing source leaves no failed.gif behind.
  EXPECT_EQ(FilesIn(dir.Path()).size(), 2u);  // wiggle.gif and frames.rgb only
}
