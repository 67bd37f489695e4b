#include "platform/imagedecode/ImageDecode.h"

#include <gtest/gtest.h>
#include <magick/api.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/imagedecode/MagickSession.h"
#include "platform/imagedecode/testing/PngReference.h"

namespace {

std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

std::string TempPath(const std::string& name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/orvalen-decode-" + std::to_string(getpid()) + "-" + name;
}

// Hands the fixture straight to GraphicsMagick as `magick`, as the decode
// path's process set-up leaves it; true when it gives no image and an error.
bool MagickRefuses(const char* fixture, const char* magick) {
  EnsureMagickReady();
  const std::vector<std::uint8_t> bytes = ReadAll(ImageFixture(fixture));
  ExceptionInfo ex;
  GetExceptionInfo(&ex);
  ImageInfo* info = CloneImageInfo(nullptr);
  std::strcpy(info->magick, magick);
  Image* image = BlobToImage(info, bytes.data(), bytes.size(), &ex);
  const bool refused = !image && ex.severity >= ErrorException;
  if (image) DestroyImageList(image);
  DestroyImageInfo(info);
  DestroyExceptionInfo(&ex);
  return refused;
}

// Lossless pictures against ImageMagick's own 8-bit PNG export: every
// sample exact where the pixel is not fully transparent.
TEST(ImageDecodeTest, LosslessPicturesMatchImageMagicksExport) {
  const struct {
    const char* file;
    const char* reference;
    ImageFormat format;
    bool alpha;
  } cases[] = {
      {"rgba8.png", "rgba8_ref.png", ImageFormat::Png, true},
      {"rgba16.png", "rgba16_ref.png", ImageFormat::Png, true},  // 16-bit samples rounded to 8
      {"rgb.bmp", "rgb_bmp_ref.png", ImageFormat::Bmp, false},
      {"rgb.tif", "rgb_tif_ref.png", ImageFormat::Tiff, false},
      {"rgb.jpg", "rgb_ref.png", ImageFormat::Jpeg, false},  // same libjpeg, same samples
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    DecodedImageList list;
    ASSERT_EQ(DecodeImageFile(ImageFixture(c.file).c_str(), {}, &list), S_OK);
    PngReference ref;
    ASSERT_TRUE(ReadPngReference(ImageFixture(c.reference), &ref));
    EXPECT_EQ(list.format, c.format);
    ASSERT_EQ(list.images.size(), 1u);
    const DecodedImage& img = list.images[0];
    EXPECT_EQ(img.hasAlpha, c.alpha);
    EXPECT_FALSE(img.cmyk);
    ASSERT_EQ(img.width, ref.width);
    ASSERT_EQ(img.height, ref.height);
    ASSERT_EQ(img.pixels.size(), ref.bgra.size());
    int compared = 0;
    for (std::size_t i = 0; i < ref.bgra.size(); i += 4) {
      if (ref.bgra[i + 3] == 0) {
        EXPECT_EQ(img.pixels[i + 3], 0) << i / 4;
        continue;
      }
      ++compared;
      for (int k = 0; k < 4; ++k) ASSERT_EQ(img.pixels[i + k], ref.bgra[i + k]) << "pixel " << i / 4 << " byte " << k;
    }
    EXPECT_GT(compared, 0);
  }
}

// CMYK JPEG and TIFF keep their inks (K, Y, M, C, A) when asked, matching
// ImageMagick's raw 8-bit CMYK export; otherwise they come out as RGB.
TEST(ImageDecodeTest, CmykPicturesKeepTheirInks) {
  for (const auto& [file, reference] : {std::pair{"cmyk.jpg", "cmyk_jpg_ref.cmyk"},
                                        std::pair{"cmyk.tif", "cmyk_tif_ref.cmyk"}}) {
    SCOPED_TRACE(file);
    ImageDecodeOptions o;
    o.keepCmyk = true;
    DecodedImageList list;
    ASSERT_EQ(DecodeImageFile(ImageFixture(file).c_str(), o, &list), S_OK);
    ASSERT_EQ(list.images.size(), 1u);
    const DecodedImage& img = list.images[0];
    ASSERT_TRUE(img.cmyk);
    const std::vector<std::uint8_t> cmyk = ReadAll(ImageFixture(reference));
    ASSERT_EQ(cmyk.size(), std::size_t{img.width} * img.height * 4);
    for (std::size_t p = 0; p < cmyk.size() / 4; ++p) {
      const std::uint8_t* d = &img.pixels[p * 5];
      const std::uint8_t* r = &cmyk[p * 4];
      ASSERT_EQ((std::vector<int>{d[0], d[1], d[2], d[3], d[4]}), (std::vector<int>{r[3], r[2], r[1], r[0], 255}))
          << "pixel " << p;
    }
    DecodedImageList rgb;
    ASSERT_EQ(DecodeImageFile(ImageFixture(file).c_str(), {}, &rgb), S_OK);
    ASSERT_FALSE(rgb.images[0].cmyk);
    ASSERT_EQ(rgb.images[0].pixels.size(), std::size_t{img.width} * img.height * 4);
    // The first pixel of each gradient: inks turned into the matching colour.
    const std::uint8_t* p = rgb.images[0].pixels.data();
    const std::uint8_t* inks = img.pixels.data();
    EXPECT_NEAR(p[2], (255 - inks[3]) * (255 - inks[0]) / 255, 2);  // red from cyan and black
  }
}

// The three pictures that used to reach the decoder are refused by what
// their first bytes claim, before any decoding.
TEST(ImageDecodeTest, RefusedBeforeDecoding) {
  const struct {
    const char* file;
    ImageDecodeLimits limits;
    HRESULT expected;
  } cases[] = {
      {"claims_40000.png", kPictureDecodeLimits, IMAGEDECODE_E_TOO_LARGE},
      {"claims_40000.png", kTextureDecodeLimits, IMAGEDECODE_E_TOO_LARGE},
      {"claims_16000.png", kTextureDecodeLimits, IMAGEDECODE_E_TOO_LARGE},
      {"claims_16000.png", kPictureDecodeLimits, IMAGEDECODE_E_TOO_LARGE},
      {"claims_100000.png", kPictureDecodeLimits, IMAGEDECODE_E_TOO_LARGE},
      {"postscript.tga", kTextureDecodeLimits, IMAGEDECODE_E_FORMAT},
      {"document.png", kPictureDecodeLimits, IMAGEDECODE_E_FORMAT},
      {"truncated.png", kPictureDecodeLimits, IMAGEDECODE_E_CORRUPT},
      // Data that ends inside the scan: GraphicsMagick pads it with grey and
      // warns only.
      {"truncated.jpg", kPictureDecodeLimits, IMAGEDECODE_E_CORRUPT},
      // Three pages, each within the limit of one picture, together past it.
      {"pages_3x7000.tif", kPictureDecodeLimits, IMAGEDECODE_E_TOO_LARGE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ImageDecodeOptions o;
    o.limits = c.limits;
    DecodedImageList list;
    EXPECT_EQ(DecodeImageFile(ImageFixture(c.file).c_str(), o, &list), c.expected);
    EXPECT_TRUE(list.images.empty());
  }
}

// A PNG whose chunk claims more bytes than the file has left ends early:
// refused before libpng walks the claimed length (hundreds of megabytes for
// a file of a few hundred bytes). A chunk that ends inside the file is
// read as before.
TEST(ImageDecodeTest, PngChunksPastTheEndAreRefused) {
  const std::vector<std::uint8_t> png = ReadAll(ImageFixture("rgba8.png"));
  ASSERT_GT(png.size(), 12u);
  const std::vector<std::uint8_t> iend(png.end() - 12, png.end());
  ASSERT_EQ(0, std::memcmp(&iend[4], "IEND", 4));
  // The picture with a text chunk of `claimed` bytes before its end, of
  // which `text` is there; the chunk's checksum when it is whole.
  auto withText = [&](std::uint32_t claimed, const std::string& text, bool thenEnd) {
    std::vector<std::uint8_t> out(png.begin(), png.end() - 12);
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(claimed >> shift));
    const std::size_t type = out.size();
    out.insert(out.end(), {'t', 'E', 'X', 't'});
    out.insert(out.end(), text.begin(), text.end());
    if (thenEnd) {
      std::uint32_t crc = 0xFFFFFFFFu;  // CRC-32 of type and data, as PNG checks it
      for (std::size_t i = type; i < out.size(); ++i) {
        crc ^= out[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
      }
      crc ^= 0xFFFFFFFFu;
      for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(crc >> shift));
      out.insert(out.end(), iend.begin(), iend.end());
    }
    return out;
  };
  const std::string text("Comment\0fuzz", 12);
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    HRESULT expected;
  } cases[] = {
      {"whole text chunk", withText(12, text, true), S_OK},
      {"hundreds of megabytes claimed", withText(626458624, text, false), IMAGEDECODE_E_CORRUPT},
      {"one byte more than the file has", withText(12 + 4 + 12 + 1, text, true), IMAGEDECODE_E_CORRUPT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DecodedImageList list;
    EXPECT_EQ(DecodeImage(c.bytes.data(), c.bytes.size(), ImageDecodeOptions{}, &list), c.expected);
    EXPECT_EQ(list.images.size(), c.expected == S_OK ? 1u : 0u);
  }
}

// Behind the header check, GraphicsMagick's own limits hold: handed the
// 40000 x 40000 picture directly, it refuses it instead of decoding it.
TEST(ImageDecodeTest, MagickResourceLimitsRefuseWhatTheHeaderCheckWouldMiss) {
  const MagickResourceLimits limits = CurrentMagickResourceLimits();
  EXPECT_EQ(limits.width, 30000);
  EXPECT_EQ(limits.height, 30000);
  EXPECT_EQ(limits.pixels, std::int64_t{1} << 27);
  EXPECT_EQ(limits.memory, std::int64_t{2} << 30);
  EXPECT_EQ(limits.map, std::int64_t{2} << 30);
  EXPECT_EQ(limits.disk, 0);

  // libpng is told the width limit.
  EXPECT_TRUE(MagickRefuses("claims_40000.png", "PNG"));
}

// GraphicsMagick would hand PostScript to Ghostscript whatever format it is
// told; the guard refuses running any program.
TEST(ImageDecodeTest, DelegatesAreNotRun) {
  EXPECT_TRUE(MagickRefuses("postscript.tga", "TGA"));
}

TEST(ImageDecodeTest, OnlyRegularFilesAreRead) {
  const std::string fifo = TempPath("pipe.png");
  const std::string dir = TempPath("folder.png");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  DecodedImageList list;
  EXPECT_EQ(DecodeImageFile(fifo.c_str(), {}, &list), IMAGEDECODE_E_NOT_REGULAR);
  EXPECT_EQ(DecodeImageFile(dir.c_str(), {}, &list), IMAGEDECODE_E_NOT_REGULAR);
  EXPECT_TRUE(FAILED(DecodeImageFile(TempPath("missing.png").c_str(), {}, &list)));
  unlink(fifo.c_str());
  rmdir(dir.c_str());
}

// A 2 x 1 TGA: decoded when its name says TGA, refused under another name.
TEST(ImageDecodeTest, TgaOnlyByItsName) {
  std::vector<std::uint8_t> tga(18, 0);
  tga[2] = 2;
  tga[12] = 2;
  tga[14] = 1;
  tga[16] = 24;
  tga[17] = 0x20;
  for (std::uint8_t v : {10, 20, 30, 40, 50, 60}) tga.push_back(v);
  for (const auto& [name, expected] : {std::pair{"pic.TGA", S_OK}, std::pair{"pic.png", IMAGEDECODE_E_FORMAT}}) {
    const std::string path = TempPath(name);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(tga.data()), tga.size());
    DecodedImageList list;
    EXPECT_EQ(DecodeImageFile(path.c_str(), {}, &list), expected) << name;
    if (expected == S_OK) {
      ASSERT_EQ(list.images.size(), 1u);
      EXPECT_EQ(list.images[0].pixels, (std::vector<std::uint8_t>{10, 20, 30, 255, 40, 50, 60, 255}));
    }
    std::remove(path.c_str());
  }
  // Headers that contradict themselves are not TGA.
  for (int field : {1, 2, 16, 17}) {
    std::vector<std::uint8_t> bad = tga;
    bad[field] = field == 17 ? 0xC0 : 7;
    ImageHeader h;
    EXPECT_FALSE(ReadImageHeader(bad.data(), bad.size(), true, &h)) << field;
  }
  ImageHeader h;
  EXPECT_FALSE(ReadImageHeader(tga.data(), tga.size() - 1, true, &h));  // pixels cut short
}

// Sizes come from each format's header; multi-page TIFFs report their
// largest page, and a cut-short header is no header.
TEST(ImageDecodeTest, HeaderSizes) {
  const struct {
    const char* file;
    ImageFormat format;
    std::uint32_t width, height;
  } cases[] = {
      {"rgba8.png", ImageFormat::Png, 24, 16}, {"rgb.jpg", ImageFormat::Jpeg, 20, 14},
      {"cmyk.tif", ImageFormat::Tiff, 18, 12}, {"rgb.bmp", ImageFormat::Bmp, 17, 9},
      {"anim.gif", ImageFormat::Gif, 20, 16},  {"claims_100000.png", ImageFormat::Png, 100000, 100000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<std::uint8_t> bytes = ReadAll(ImageFixture(c.file));
    ImageHeader h;
    ASSERT_TRUE(ReadImageHeader(bytes.data(), bytes.size(), false, &h));
    EXPECT_EQ(h.format, c.format);
    EXPECT_EQ(h.width, c.width);
    EXPECT_EQ(h.height, c.height);
    EXPECT_FALSE(ReadImageHeader(bytes.data(), 9, false, &h));
  }
  // A multi-page file reports every page, so it can be refused whole.
  const std::vector<std::uint8_t> pages = ReadAll(ImageFixture("pages_3x7000.tif"));
  ImageHeader h;
  ASSERT_TRUE(ReadImageHeader(pages.data(), pages.size(), false, &h));
  EXPECT_EQ(h.largestPixels, 49000000u);
  EXPECT_EQ(h.totalPixels, 147000000u);
}

// A TIFF whose pages each give their width and height twice, first 200 x
// 200 and then 1 x 1: the header is read as the decoder reads it (the first
// entry), so the pages' total is held against the limit.
TEST(ImageDecodeTest, ATiffsRepeatedSizeTagsAreCheckedAsTheDecoderReadsThem) {
  const char* file = "pages_3x200_repeated_size_1x1.tif";
  const std::vector<std::uint8_t> bytes = ReadAll(ImageFixture(file));
  ImageHeader h;
  ASSERT_TRUE(ReadImageHeader(bytes.data(), bytes.size(), false, &h));
  EXPECT_EQ(h.width, 200u);
  EXPECT_EQ(h.height, 200u);
  EXPECT_EQ(h.totalPixels, 120000u);

  // Each page within the limit of one picture, the three together past it.
  ImageDecodeOptions small;
  small.limits = {512, 512, 100000, 1 << 20};
  DecodedImageList list;
  EXPECT_EQ(DecodeImageFile(ImageFixture(file).c_str(), small, &list), IMAGEDECODE_E_TOO_LARGE);
  EXPECT_TRUE(list.images.empty());

  // Within the picture limits the decoder gives the pages the header said.
  ASSERT_EQ(DecodeImageFile(ImageFixture(file).c_str(), ImageDecodeOptions{}, &list), S_OK);
  ASSERT_EQ(list.images.size(), 3u);
  for (const DecodedImage& image : list.images) {
    EXPECT_EQ(image.width, h.width);
    EXPECT_EQ(image.height, h.height);
  }
}

}  // namespace
