// The picture output types generated on a real device (llvmpipe) from a
// small project (a background and two layers at different depths), every
// file read back by ImageMagick: the pairs against each other and against
// the anaglyph's eyes, the card's rectangles, the GIF's frames against the
// perspectives.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "convert/ConvertTestSupport.h"
#include "convert/NovarConvert.h"
#include "convert/OutputLayouts.h"
#include "framework/ResultFileTestSupport.h"
#include "appframe/TextureCache.h"
#include "model/ConvertInfoImageFile.h"
#include "model/ConvertInfoLayer.h"
#include "model/ConvertInfoSurface.h"

using namespace result_file_test;

namespace {

constexpr Colour kSky{40, 90, 160};

struct Image {
  std::uint32_t width = 0, height = 0;
  Bytes rgb;
  const std::uint8_t* At(std::uint32_t x, std::uint32_t y) const { return &rgb[(std::size_t(y) * width + x) * 3]; }
};

bool NearColour(const std::uint8_t* p, Colour c, int tolerance = 3) {
  return std::abs(p[0] - c.r) <= tolerance && std::abs(p[1] - c.g) <= tolerance && std::abs(p[2] - c.b) <= tolerance;
}

class PictureOutputs : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(engine->IsReady());
    info().LenseOrientation = ConvertInfo::kLenseStereo;
    // 60 lenses per inch: 12 views; a depth of 6 lenses moves the outer
    // views 3 lenses (1.27 mm) each way.
    ASSERT_EQ(info().SetLenseSize(60), S_OK);
    ConvertInfo::LayerGroup* group = model_test::AddGroup(info());
    AddSolidLayer(group, kSky, 0.5f, 0.5f, 1.0f, 1.0f, 0.0f);
    AddSolidLayer(group, kLayerRed, 0.35f, 0.5f, 0.3f, 0.4f, 6.0f);
    AddSolidLayer(group, kLayerGreen, 0.7f, 0.5f, 0.2f, 0.3f, -6.0f);
  }

  // A layer of one solid picture, centred at (x, y) of the photo, w x h of
  // it, at `depth` lenses.
  void AddSolidLayer(ConvertInfo::LayerGroup* group, Colour c, float x, float y, float w, float h, float depth) {
    ConvertInfo::Layer* layer = model_test::AddLayer(group);
    layer->Position = {x, y, 0};
    layer->Scale = {w, h, 0};
    layer->Depth = depth;
    layer->PixelWidth = 64;
    layer->PixelHeight = 40;
    ConvertInfo::Sublayer* sub = model_test::AddImage(info(), 64, 40);
    sub->Pixels = std::make_unique<TextureCache>(video, "", 64, 40, 2048, 2048, FALSE, TextureCache::kRgba);
    ASSERT_EQ(sub->Pixels->Allocate(TRUE), 0);
    BYTE* p = sub->Pixels->GetPixels();
    for (int i = 0; i < 64 * 40; ++i, p += 4) p[0] = c.b, p[1] = c.g, p[2] = c.r, p[3] = 255;
    ASSERT_EQ(sub->Pixels->CreateTexture(&sub->Texture), 0);
    ConvertInfo::Surface* s = model_test::AddSurface(layer, sub);
    s->Position = {0.5f, 0.5f, 0};
    s->Scale = {1, 1, 0};
  }

  // Generates output type `type` into `name` in the output folder.
  std::string Generate(std::uint32_t type, const std::string& name) {
    const std::string path = out.File(name);
    const std::int32_t flag = ConvertInfo::GetOutputSaveFlag(type);
    if (flag >= 0) info().SaveFlags[flag] = 1;
    std::snprintf(info().OutputFileNames[ConvertInfo::GetOutputFileNameSlot(type)], ConvertInfo::kPathSize, "%s",
                  path.c_str());
    app->gui.generationType = type;
    app->gui.messages.clear();
    EXPECT_EQ(engine->ProcessNewVariant(), 0) << type;
    return path;
  }
  Image Read(const std::string& path, const std::string& frame = "") {
    Image image;
    ProgramResult size = RunProgram({"identify", "-format", "%w %h", path + frame});
    EXPECT_EQ(size.status, 0) << size.err;
    std::sscanf(size.out.c_str(), "%u %u", &image.width, &image.height);
    const std::string raw = temp.File("decoded.rgb");
    std::filesystem::remove(raw);
    ProgramResult r = RunProgram({"convert", path + frame, "-depth", "8", "rgb:" + raw});
    EXPECT_EQ(r.status, 0) << r.err;
    image.rgb = ReadFileBytes(raw);
    return image;
  }
  std::string Identify(const std::string& path, const char* format) {
    return RunProgram({"identify", "-format", format, path}).out;
  }
  // The first column, on row y, from x0 on, whose pixel is near `c`.
  static int FirstColumn(const Image& image, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, Colour c) {
    for (std::uint32_t x = x0; x < x1; ++x)
      if (NearColour(image.At(x, y), c)) return int(x);
    return -1;
  }

  TempDir temp;
  TempDir out;
};

TEST_F(PictureOutputs, PairsShowTheAnaglyphsEyesSideBySideAtTheirRealSize) {
  const std::string direct = Generate(ConvertInfo::kOutputViewDirect, "direct.tif");
  const std::string cross = Generate(ConvertInfo::kOutputViewCross, "cross.tif");
  const std::string anaglyph = Generate(ConvertInfo::kOutputAnagliph, "anaglyph.tif");
  EXPECT_EQ(Identify(direct, "%w %h %x %y %U"), "1771 1181 300 300 PixelsPerInch");
  const Image d = Read(direct), c = Read(cross);
  ASSERT_EQ(d.rgb.size(), std::size_t(1771) * 1181 * 3);
  ASSERT_EQ(c.rgb.size(), d.rgb.size());

  OutputPageLayout layout;
  const char* message = nullptr;
  ASSERT_EQ(GetOutputPageLayout(info(), ConvertInfo::kOutputViewDirect, &layout, &message), S_OK);
  const OutputRect& l = layout.picture[0];
  const OutputRect& r = layout.picture[1];
  // Cross is direct with the halves swapped.
  std::size_t differ = 0;
  for (std::int32_t y = 0; y < l.height; ++y)
    for (std::int32_t x = 0; x < l.width; ++x)
      for (int k = 0; k < 3; ++k) {
        differ += std::abs(d.At(l.x + x, l.y + y)[k] - c.At(r.x + x, r.y + y)[k]) > 2;
        differ += std::abs(d.At(r.x + x, r.y + y)[k] - c.At(l.x + x, l.y + y)[k]) > 2;
      }
  EXPECT_EQ(differ, 0u);
  // Outside the pictures the page is white.
  EXPECT_TRUE(NearColour(d.At(5, 5), {255, 255, 255}, 0));
  EXPECT_TRUE(NearColour(d.At(1765, 1175), {255, 255, 255}, 0));

  // The red layer (depth 6) lies further right in the left eye than in the
  // right one, by two times 1.27 mm; the green one (depth -6) the other
  // way. 885 px show 140 mm.
  const std::uint32_t row = std::uint32_t(l.y + l.height / 2);
  const float pxPerMm = float(l.width) / 140.0f;
  const int redLeft = FirstColumn(d, row, l.x, l.x + l.width, kLayerRed) - l.x;
  const int redRight = FirstColumn(d, row, r.x, r.x + r.width, kLayerRed) - r.x;
  const int greenLeft = FirstColumn(d, row, l.x, l.x + l.width, kLayerGreen) - l.x;
  const int greenRight = FirstColumn(d, row, r.x, r.x + r.width, kLayerGreen) - r.x;
  EXPECT_NEAR(redLeft - redRight, 2 * 1.27f * pxPerMm, 2.0f);
  EXPECT_NEAR(greenRight - greenLeft, 2 * 1.27f * pxPerMm, 2.0f);
  // The red layer's middle: 0.35 of the photo plus its shift.
  EXPECT_NEAR(redLeft, (0.35f - 0.15f) * l.width + 1.27f * pxPerMm, 2.0f);

  // The anaglyph's red comes from the left eye and its green and blue from
  // the right: each channel matches the pair's eye at the anaglyph's size.
  const Image a = Read(anaglyph);
  ASSERT_EQ(a.width, 510u);
  for (const auto& [eye, rect] : {std::pair<int, OutputRect>{0, l}, {1, r}}) {
    const std::string half = temp.File("half.tif");
    char crop[64];
    std::snprintf(crop, sizeof crop, "%dx%d+%d+%d", rect.width, rect.height, rect.x, rect.y);
    ASSERT_EQ(RunProgram({"convert", direct, "-crop", crop, "+repage", "-resize", "510x340!", half}).status, 0);
    const Image e = Read(half);
    std::size_t far = 0, compared = 0;
    // Away from the layers' edges, where resampling differs.
    for (std::uint32_t y = 20; y < 320; y += 7)
      for (std::uint32_t x = 20; x < 490; x += 7) {
        const bool flat = NearColour(e.At(x - 3, y), {e.At(x, y)[0], e.At(x, y)[1], e.At(x, y)[2]}, 2) &&
                          NearColour(e.At(x + 3, y), {e.At(x, y)[0], e.At(x, y)[1], e.At(x, y)[2]}, 2);
        if (!flat) continue;
        ++compared;
        if (eye == 0) far += std::abs(a.At(x, y)[0] - e.At(x, y)[0]) > 6;
        else far += std::abs(a.At(x, y)[1] - e.At(x, y)[1]) > 6 || std::abs(a.At(x, y)[2] - e.At(x, y)[2]) > 6;
      }
    EXPECT_GT(compared, 1000u);
    EXPECT_LT(far, compared / 50) << "eye " << eye;
  }
}

TEST_F(PictureOutputs, TheCardsPicturesSitWhereTheLayoutPutsThemOnBlack) {
  const struct {
    const char* what;
    std::int32_t horizontal;
    std::uint32_t centres;
  } cases[] = {{"landscape", 1, 60}, {"portrait", 0, 60}, {"centres 70 mm apart", 1, 70}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    info().HorizontalPhoto = c.horizontal;
    info().SetStereoscopeCentersDistance(c.centres);
    info().UpdateStereoscopeLayout(1);
    const std::string path = Generate(ConvertInfo::kOutputStereoscope, std::string("card") + c.what + ".tif");
    EXPECT_EQ(Identify(path, "%w %h %x"), "1452 685 300");
    const Image card = Read(path);
    ASSERT_EQ(card.rgb.size(), std::size_t(1452) * 685 * 3);
    // The sky fills each eye's picture: the box of the pixels that are not
    // black in each half is the picture's rectangle.
    const double mm = 300.0 / 25.4;
    const double pageW = 123.0, imageW = info().GetStereoscopeImageWidth(), imageH = info().GetStereoscopeImageHeight();
    const double top = info().GetStereoscopeOffsetTop();
    for (int eye = 0; eye < 2; ++eye) {
      const std::uint32_t x0 = eye ? 726 : 0, x1 = eye ? 1452 : 726;
      int left = 9999, right = -1, upper = 9999, lower = -1;
      for (std::uint32_t y = 0; y < 685; ++y)
        for (std::uint32_t x = x0; x < x1; ++x)
          if (!NearColour(card.At(x, y), {0, 0, 0}, 0)) {
            left = std::min(left, int(x)), right = std::max(right, int(x));
            upper = std::min(upper, int(y)), lower = std::max(lower, int(y));
          }
      const double centre = pageW / 2 + (eye ? 0.5 : -0.5) * c.centres;
      EXPECT_NEAR(left, (centre - imageW / 2) * mm, 1.5) << "eye " << eye;
      EXPECT_NEAR(right + 1, (centre + imageW / 2) * mm, 1.5) << "eye " << eye;
      EXPECT_NEAR(upper, top * mm, 1.5) << "eye " << eye;
      EXPECT_NEAR(lower + 1, (top + imageH) * mm, 1.5) << "eye " << eye;
    }
  }
}

TEST_F(PictureOutputs, TheGifWigglesThroughThePerspectives) {
  const std::string gif = Generate(ConvertInfo::kOutputGif, "wiggle.gif");
  const std::string views = Generate(ConvertInfo::kOutputPerspectives, "view.tif");
  // 12 views at 60 lenses per inch: 22 frames of 150 x 100, 100 ms each,
  // looping for ever.
  std::string frames;
  for (int i = 0; i < 22; ++i) frames += "150 100 10|";
  EXPECT_EQ(Identify(gif, "%w %h %T|"), frames);
  EXPECT_NE(RunProgram({"identify", "-verbose", gif}).out.find("Iterations: 0"), std::string::npos);
  for (int v = 1; v <= 12; ++v) {
    char name[32];
    std::snprintf(name, sizeof name, "view_i%02d.tif", v);
    EXPECT_EQ(Identify(out.File(name), "%w %h %x"), "1771 1181 300") << name;
  }
  EXPECT_EQ(FilesIn(out.Path()).size(), 13u);
  // Frame f shows view 0, 1, ..., 11, 10, ..., 1: each frame is the
  // perspective of its view reduced to the GIF's size.
  for (int f = 0; f < 22; ++f) {
    const int v = f < 12 ? f : 22 - f;
    char name[32];
    std::snprintf(name, sizeof name, "view_i%02d.tif", v + 1);
    const std::string small = temp.File("small.png");
    ASSERT_EQ(RunProgram({"convert", out.File(name), "-resize", "150x100!", small}).status, 0);
    const Image want = Read(small);
    const Image got = Read(gif, "[" + std::to_string(f) + "]");
    ASSERT_EQ(got.rgb.size(), want.rgb.size());
    double sum = 0;
    for (std::size_t i = 0; i < got.rgb.size(); ++i) sum += std::abs(got.rgb[i] - want.rgb[i]);
    EXPECT_LT(sum / double(got.rgb.size()), 8.0) << "frame " << f;
  }
}

TEST_F(PictureOutputs, ACardThatCannotBeLaidOutGivesAMessageAndNoFile) {
  for (std::uint32_t* side : {&info().CustomOutputWidth, &info().CustomOutputHeight}) {
    const std::uint32_t kept = *side;
    *side = 0;
    app->gui.generationType = ConvertInfo::kOutputStereoscope;
    info().SaveFlags[5] = 1;
    std::snprintf(info().OutputFileNames[7], ConvertInfo::kPathSize, "%s", out.File("card.tif").c_str());
    EXPECT_EQ(engine->ProcessNewVariant(), E_FAIL);
    ASSERT_EQ(app->gui.messages.size(), 1u);
    EXPECT_NE(app->gui.messages[0].second.find("stereoscope"), std::string::npos);
    app->gui.messages.clear();
    *side = kept;
  }
  info().SetStereoscopeImageWidth(61.0f, 1);
  info().UpdateStereoscopeLayout(2);
  EXPECT_EQ(engine->ProcessNewVariant(), E_FAIL);
  EXPECT_EQ(app->gui.messages.size(), 1u);
  EXPECT_TRUE(FilesIn(out.Path()).empty());
}

TEST_F(PictureOutputs, VarioLensesShowTheViewsUnshifted) {
  info().LenseOrientation = ConvertInfo::kLenseVario;
  const std::string gif = Generate(ConvertInfo::kOutputGif, "vario.gif");
  const Image first = Read(gif, "[0]");
  for (int f : {5, 11, 17}) EXPECT_EQ(Read(gif, "[" + std::to_string(f) + "]").rgb, first.rgb) << "frame " << f;
}

}  // namespace
