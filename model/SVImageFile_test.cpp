#include "model/SVImageFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "model/ImageTestSupport.h"

namespace {

using namespace image_test;

std::vector<std::uint8_t> Sublayer(SVImageFile& file, std::uint32_t s) {
  std::uint32_t w = 0, h = 0;
  file.GetSublayerBounds(s, &w, &h, nullptr, nullptr);
  std::vector<std::uint8_t> pixels(std::size_t{w} * h * (file.GetPixelKind() == 2 ? 5 : 4));
  EXPECT_EQ(file.ReadSublayer(s, pixels.data(), pixels.size()), S_OK);
  return pixels;
}

// Pictures through the safe decode path: one sub-layer each, their own size
// at (0, 0), the pixels of ImageMagick's export.
TEST(SVImageFileTest, PicturesAreOneSublayer) {
  const struct {
    const char* file;
    const char* reference;
    std::uint32_t width, height;
  } cases[] = {
      {"rgba8.png", "rgba8_ref.png", 24, 16}, {"rgba16.png", "rgba16_ref.png", 9, 7},
      {"rgb.jpg", "rgb_ref.png", 20, 14},     {"rgb.bmp", "rgb_bmp_ref.png", 17, 9},
      {"rgb.tif", "rgb_tif_ref.png", 15, 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    SVImageFile file(0xA00000, 1, 0);
    ASSERT_EQ(file.Open(Fixture(std::string("images/") + c.file).c_str(), nullptr), S_OK);
    EXPECT_EQ(file.GetPixelKind(), 1);
    ASSERT_EQ(file.GetSublayerCount(), 1u);
    std::uint32_t w = 0, h = 0;
    std::int32_t x = -1, y = -1;
    file.GetSublayerBounds(0, &w, &h, &x, &y);
    EXPECT_EQ((std::vector<std::int64_t>{w, h, x, y}), (std::vector<std::int64_t>{c.width, c.height, 0, 0}));
    EXPECT_EQ(file.GetSublayerName(0), "");
    ExpectSamePixels(Sublayer(file, 0), Reference(c.reference));
    // The whole image through ReadRegion, with a wider pitch and a
    // rectangle reaching past the image: the outside stays transparent.
    const RECT r{-1, 0, static_cast<LONG>(c.width), static_cast<LONG>(c.height)};
    const std::uint32_t pitch = (c.width + 1) * 4 + 8;
    std::vector<std::uint8_t> region(pitch * c.height, 0xAB);
    ASSERT_EQ(file.ReadRegion(0, &r, region.data(), pitch), S_OK);
    const std::vector<std::uint8_t> whole = Sublayer(file, 0);
    for (std::uint32_t row = 0; row < c.height; ++row) {
      EXPECT_EQ(region[row * pitch + 3], 0);
      ASSERT_EQ(0, std::memcmp(&region[row * pitch + 4], &whole[row * c.width * 4], c.width * 4)) << row;
    }
  }
}

// CMYK JPEG and TIFF are pixel kind 2: K, Y, M, C inks and alpha.
TEST(SVImageFileTest, CmykPicturesArePixelKind2) {
  for (const auto& [file, reference] : {std::pair{"cmyk.jpg", "cmyk_jpg_ref.cmyk"},
                                        std::pair{"cmyk.tif", "cmyk_tif_ref.cmyk"}}) {
    SCOPED_TRACE(file);
    SVImageFile image(0xA00000, 1, 0);
    ASSERT_EQ(image.Open(Fixture(std::string("images/") + file).c_str(), nullptr), S_OK);
    ASSERT_EQ(image.GetPixelKind(), 2);
    const std::vector<std::uint8_t> pixels = Sublayer(image, 0);
    const std::vector<std::uint8_t> cmyk = ReadAll(Fixture(std::string("images/") + reference));
    ASSERT_EQ(pixels.size() / 5, cmyk.size() / 4);
    for (std::size_t p = 0; p < cmyk.size() / 4; ++p)
      ASSERT_EQ((std::vector<int>{pixels[p * 5], pixels[p * 5 + 1], pixels[p * 5 + 2], pixels[p * 5 + 3],
                                  pixels[p * 5 + 4]}),
                (std::vector<int>{cmyk[p * 4 + 3], cmyk[p * 4 + 2], cmyk[p * 4 + 1], cmyk[p * 4], 255}))
          << p;
  }
}

// An animated GIF: one sub-layer per frame, each the whole screen at
// (0, 0), composited as `convert -coalesce` does.
TEST(SVImageFileTest, GifFramesAreSublayers) {
  SVImageFile file(0xA00000, 1, 0);
  ASSERT_EQ(file.Open(Fixture("images/anim.gif").c_str(), nullptr), S_OK);
  ASSERT_EQ(file.GetSublayerCount(), 5u);
  EXPECT_EQ(file.GetWidth(), 20u);
  EXPECT_EQ(file.GetHeight(), 16u);
  for (std::uint32_t f = 0; f < 5; ++f) {
    SCOPED_TRACE(f);
    std::uint32_t w = 0, h = 0;
    std::int32_t x = -1, y = -1;
    file.GetSublayerBounds(f, &w, &h, &x, &y);
    EXPECT_EQ((std::vector<std::int64_t>{w, h, x, y}), (std::vector<std::int64_t>{20, 16, 0, 0}));
    ExpectSamePixels(Sublayer(file, f), Reference("anim_ref_" + std::to_string(f) + ".png"));
  }
}

// The back end follows the extension, not ".gif" or ".psd" elsewhere in the
// path; bytes that contradict the extension are refused.
TEST(SVImageFileTest, BackEndByExtensionConfirmedByBytes) {
  TempDir dir;
  ASSERT_EQ(mkdir((dir.path + "/my.gif.files").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((dir.path + "/x.psd.d").c_str(), 0700), 0);
  for (const std::string& name : {std::string("my.gif.files/photo.jpg"), std::string("x.psd.d/photo.gif.jpg")}) {
    SVImageFile file(0xA00000, 1, 0);
    ASSERT_EQ(file.Open(dir.Copy("images/rgb.jpg", name).c_str(), nullptr), S_OK) << name;
    EXPECT_EQ(file.GetSublayerCount(), 1u);
    EXPECT_EQ(file.GetWidth(), 20u);
  }
  SVImageFile file(0xA00000, 1, 0);
  EXPECT_EQ(file.Open(dir.Copy("images/rgb.jpg", "photo.gif").c_str(), nullptr), E_FAIL);
  EXPECT_EQ(file.Open(dir.Copy("images/rgba8.png", "layers.psd").c_str(), nullptr), E_FAIL);
  EXPECT_EQ(file.Open(dir.Copy("images/layers.psd", "layers.png").c_str(), nullptr), E_FAIL);
  // A GIF under another name is still read frame by frame.
  ASSERT_EQ(file.Open(dir.Copy("images/anim.gif", "anim.png").c_str(), nullptr), S_OK);
  EXPECT_EQ(file.GetSublayerCount(), 5u);
}

// Bad input is refused at Open with nothing open afterwards.
TEST(SVImageFileTest, BadInputIsRefused) {
  TempDir dir;
  const std::string fifo = dir.Fifo("pipe.png");
  const std::string folder = dir.Folder("x.psd");
  for (const std::string& path : {Fixture("images/truncated.png"), Fixture("images/claims_100000.png"),
                                  Fixture("images/document.png"), Fixture("images/postscript.tga"), fifo, folder,
                                  dir.path + "/missing.png"}) {
    SCOPED_TRACE(path);
    SVImageFile file(0xA00000, 1, 0);
    int kind = 0;
    EXPECT_EQ(file.Open(path.c_str(), &kind), E_FAIL);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(file.GetSublayerCount(), 0u);
    EXPECT_EQ(file.GetPixelKind(), 0);
  }
}

// ImageMagick's layered PSD: its two layers with their sizes, page offsets,
// names and pixels; read whole and read on demand alike.
TEST(SVImageFileTest, LayeredPsd) {
  for (std::uint32_t limit : {0xA00000u, 0u}) {
    SCOPED_TRACE(limit);
    SVImageFile file(limit, 0, 0);
    ASSERT_EQ(file.Open(Fixture("images/layers.psd").c_str(), nullptr), S_OK);
    EXPECT_EQ(file.GetWidth(), 30u);
    EXPECT_EQ(file.GetHeight(), 20u);
    ASSERT_EQ(file.GetSublayerCount(), 2u);
    const struct {
      std::vector<std::int64_t> bounds;
      const char* name;
      const char* reference;
    } layers[] = {{{12, 8, 3, 4}, "Red layer", "layers_ref_1.png"}, {{10, 10, 15, 7}, "Blue \xC3\xBC", "layers_ref_2.png"}};
    for (std::uint32_t s = 0; s < 2; ++s) {
      std::uint32_t w = 0, h = 0;
      std::int32_t x = 0, y = 0;
      file.GetSublayerBounds(s, &w, &h, &x, &y);
      EXPECT_EQ((std::vector<std::int64_t>{w, h, x, y}), layers[s].bounds);
      EXPECT_EQ(file.GetSublayerName(s), layers[s].name);
      EXPECT_EQ(file.GetSublayerLinkId(s), 0);
      ExpectSamePixels(Sublayer(file, s), Reference(layers[s].reference));
    }
    // A buffer smaller than the layer is refused, not overrun.
    std::vector<std::uint8_t> small(12 * 8 * 4 - 1);
    EXPECT_EQ(file.ReadSublayer(0, small.data(), small.size()), E_FAIL);
  }
}

// ag-psd's layered file: a background, a group of two layers, a top layer
// with a Unicode name. The per-layer and group lists carry group numbers.
TEST(SVImageFileTest, PsdGroups) {
  for (std::uint32_t groups : {0u, 1u}) {
    SCOPED_TRACE(groups);
    SVImageFile file(0xA00000, groups, 0);
    ASSERT_EQ(file.Open(Fixture("psd/ag-rgb8-rle-layers.psd").c_str(), nullptr), S_OK);
    ASSERT_EQ(file.GetSublayerCount(), 4u);
    const char* names[] = {"Background", "Inner hidden", "Inner masked", "Top \xC3\xA9 layer"};
    const int links[] = {0, 1, 1, 0};
    const std::vector<std::int64_t> bounds[] = {{9, 6, 0, 0}, {5, 3, 1, 2}, {6, 4, 2, 1}, {4, 5, 3, 0}};
    for (std::uint32_t s = 0; s < 4; ++s) {
      EXPECT_EQ(file.GetSublayerName(s), names[s]) << s;
      EXPECT_EQ(file.GetSublayerLinkId(s), links[s]) << s;
      std::uint32_t w = 0, h = 0;
      std::int32_t x = 0, y = 0;
      file.GetSublayerBounds(s, &w, &h, &x, &y);
      EXPECT_EQ((std::vector<std::int64_t>{w, h, x, y}), bounds[s]) << s;
    }
    // A region around a layer holds the layer at its offset, 0 around it.
    std::vector<std::uint8_t> region(7 * 5 * 4, 0xAB);
    const RECT r{1, 1, 8, 6};
    ASSERT_EQ(file.ReadRegion(2, &r, region.data(), 0), S_OK);
    const std::vector<std::uint8_t> masked = Sublayer(file, 2);
    for (int row = 0; row < 4; ++row)
      EXPECT_EQ(0, std::memcmp(&region[(row * 7 + 1) * 4], &masked[row * 6 * 4], 6 * 4)) << row;
    EXPECT_EQ(region[0], 0);
    EXPECT_EQ(region[(4 * 7) * 4 + 3], 0);
  }
}

// Read on demand, a PSD whose header changed since Open is refused and the
// reader keeps what it had.
TEST(SVImageFileTest, PsdChangedSinceOpenIsRefused) {
  TempDir dir;
  const std::string path = dir.Copy("images/layers.psd", "layers.psd");
  SVImageFile file(0, 0, 0);
  ASSERT_EQ(file.Open(path.c_str(), nullptr), S_OK);
  std::vector<std::uint8_t> pixels(12 * 8 * 4);
  ASSERT_EQ(file.ReadSublayer(0, pixels.data(), pixels.size()), S_OK);
  {
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(17);
    f.put(40);  // height 20 becomes 40
  }
  EXPECT_EQ(file.ReadSublayer(0, pixels.data(), pixels.size()), E_FAIL);
  EXPECT_EQ(file.GetSublayerCount(), 2u);
  EXPECT_EQ(file.GetSublayerName(1), "Blue \xC3\xBC");
}

TEST(SVImageFileTest, BlankImageSavedAsJpeg) {
  TempDir dir;
  SVImageFile file(0xA00000, 1, 0);
  ASSERT_EQ(file.CreateBlank(2, 2), 1);
  std::uint8_t* p = file.GetPixels();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[3], 0);
  for (int i = 0; i < 4; ++i) {
    p[i * 4] = 0;
    p[i * 4 + 1] = 0;
    p[i * 4 + 2] = 255;
    p[i * 4 + 3] = 255;
  }
  const std::string path = dir.path + "/out[1].jpg";
  ASSERT_EQ(file.SaveAsJpeg(path.c_str()), S_OK);
  DecodedImageList back;
  ASSERT_EQ(DecodeImageFile(path.c_str(), {}, &back), S_OK);
  ASSERT_EQ(back.format, ImageFormat::Jpeg);
  EXPECT_GT(back.images[0].pixels[2], 240);
  EXPECT_LT(back.images[0].pixels[0], 15);
  // The real cause comes back, not a bare E_FAIL; a name in use is never
  // written over.
  EXPECT_EQ(file.SaveAsJpeg((dir.path + "/no/such/folder.jpg").c_str()), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(file.SaveAsJpeg(path.c_str()), HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS));
}

}  // namespace
