#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "model/ImageLoadTestSupport.h"
#include "model/ImageTestSupport.h"

namespace {

using namespace image_test;
using namespace model_test;

std::vector<ConvertInfo::Sublayer*> SublayersOf(const ConvertInfo::ImageFile* file) {
  return ListOf(file->Sublayers);
}

// Width, height, offset x and y, then the bounds.
std::vector<std::int64_t> Geometry(const ConvertInfo::Sublayer* s) {
  return {s->Width, s->Height, s->OffsetX, s->OffsetY, s->Bounds[0], s->Bounds[1], s->Bounds[2], s->Bounds[3]};
}

// The rectangle (x, y, w, h) of a larger B, G, R, A picture of width `pitch`.
std::vector<std::uint8_t> Crop(const std::vector<std::uint8_t>& pixels, int pitch, int x, int y, int w, int h) {
  std::vector<std::uint8_t> out;
  for (int row = y; row < y + h; ++row)
    out.insert(out.end(), pixels.begin() + (row * pitch + x) * 4, pixels.begin() + (row * pitch + x + w) * 4);
  return out;
}

class LoadImagesTest : public ::testing::Test {
 protected:
  int Load(const std::vector<std::string>& paths, int kind) {
    loaded.clear();
    return p.info.LoadImages(ImageProject::Files(paths), &loaded, kind, p.host);
  }
  ImageProject p;
  std::vector<ConvertInfo::ImageFile*> loaded;
};

// Pictures of every kind load with load kind 1 as one unnamed sub-layer of
// their own size at (0, 0) holding ImageMagick's pixels, with a texture, the
// file's times and the load kind.
TEST_F(LoadImagesTest, PicturesLoadAsOneSublayer) {
  const struct {
    const char* file;
    const char* reference;
    int width, height;
  } cases[] = {{"rgba8.png", "rgba8_ref.png", 24, 16}, {"rgba16.png", "rgba16_ref.png", 9, 7},
               {"rgb.jpg", "rgb_ref.png", 20, 14},     {"rgb.bmp", "rgb_bmp_ref.png", 17, 9},
               {"rgb.tif", "rgb_tif_ref.png", 15, 11}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_EQ(Load({Fixture(std::string("images/") + c.file)}, 1), 1);
    ASSERT_EQ(loaded.size(), 1u);
    const ConvertInfo::ImageFile* file = loaded[0];
    EXPECT_EQ(p.ImageFiles().front(), file);
    EXPECT_STREQ(file->FileName, Fixture(std::string("images/") + c.file).c_str());
    EXPECT_EQ(file->LoadKind, 1u);
    EXPECT_EQ((std::vector<std::uint32_t>{file->Width, file->Height}),
              (std::vector<std::uint32_t>{std::uint32_t(c.width), std::uint32_t(c.height)}));
    EXPECT_NE(file->LastWriteTime.dwHighDateTime, 0u);
    ASSERT_EQ(SublayersOf(file).size(), 1u);
    const ConvertInfo::Sublayer* s = SublayersOf(file)[0];
    EXPECT_EQ(Geometry(s), (std::vector<std::int64_t>{c.width, c.height, 0, 0, 0, 0, c.width, c.height}));
    EXPECT_STREQ(s->Name, "");
    EXPECT_EQ(s->Owner, file);
    EXPECT_NE(s->Texture, nullptr);
    EXPECT_EQ(s->FullyTransparent, 0u);
    EXPECT_EQ(s->Pixels->GetPixelKind(), 1);
    ExpectSamePixels(PixelsOf(s), Reference(c.reference));
  }
  EXPECT_EQ(p.ImageFiles().size(), 5u) << "each at the front of the list";
  EXPECT_TRUE(p.host.messages.empty());
  EXPECT_EQ(p.host.dialogOpen, 0);
  EXPECT_EQ(p.host.dialogLoading, 1);
  EXPECT_FLOAT_EQ(p.host.shownProgress.back(), 1.0f);
}

// A CMYK JPEG is pixel kind 2: K, Y, M, C inks and alpha; its texture is
// made through an RGB copy.
TEST_F(LoadImagesTest, CmykPictureKeepsItsInks) {
  ASSERT_EQ(Load({Fixture("images/cmyk.jpg")}, 1), 1);
  const ConvertInfo::Sublayer* s = SublayersOf(loaded[0])[0];
  ASSERT_EQ(s->Pixels->GetPixelKind(), 2);
  const std::vector<std::uint8_t> pixels = PixelsOf(s);
  const std::vector<std::uint8_t> cmyk = ReadAll(Fixture("images/cmyk_jpg_ref.cmyk"));
  ASSERT_EQ(pixels.size() / 5, cmyk.size() / 4);
  for (std::size_t i = 0; i < cmyk.size() / 4; ++i)
    ASSERT_EQ((std::vector<int>{pixels[i * 5], pixels[i * 5 + 1], pixels[i * 5 + 2], pixels[i * 5 + 3], pixels[i * 5 + 4]}),
              (std::vector<int>{cmyk[i * 4 + 3], cmyk[i * 4 + 2], cmyk[i * 4 + 1], cmyk[i * 4], 255}))
        << i;
  EXPECT_NE(s->Texture, nullptr);
}

// An animated GIF: one sub-layer per frame, each the whole screen, as
// `convert -coalesce` composites it. Frame 0 is wholly transparent; in the
// others colour is spread into the clear pixels, which stay clear.
TEST_F(LoadImagesTest, GifFramesAreSublayersPreparedForFiltering) {
  ASSERT_EQ(Load({Fixture("images/anim.gif")}, 1), 1);
  const std::vector<ConvertInfo::Sublayer*> frames = SublayersOf(loaded[0]);
  ASSERT_EQ(frames.size(), 5u);
  for (std::size_t f = 0; f < frames.size(); ++f) {
    SCOPED_TRACE(f);
    EXPECT_EQ(Geometry(frames[f]), (std::vector<std::int64_t>{20, 16, 0, 0, 0, 0, 20, 16}));
    ExpectSamePixels(PixelsOf(frames[f]), Reference("anim_ref_" + std::to_string(f) + ".png"));
    EXPECT_EQ(frames[f]->FullyTransparent, f == 0 ? 1u : 0u);
  }
  // Frame 1: a red square at (2, 2) on a clear screen; (0, 0) is clear
  // and now red.
  const std::vector<std::uint8_t> frame1 = PixelsOf(frames[1]);
  EXPECT_EQ((std::vector<int>{frame1[0], frame1[1], frame1[2], frame1[3]}), (std::vector<int>{0, 0, 255, 0}));
}

// A layered PSD by load kind: 1 each layer at its own bounds with its
// name; 2 the merged image alone, unnamed; 3 every layer cut to the union
// of all of them.
TEST_F(LoadImagesTest, LayeredPsdByLoadKind) {
  const std::string psd = Fixture("images/layers.psd");
  const std::vector<std::uint8_t> red = Reference("layers_ref_1.png");
  const std::vector<std::uint8_t> blue = Reference("layers_ref_2.png");

  ASSERT_EQ(Load({psd}, 1), 1);
  std::vector<ConvertInfo::Sublayer*> s = SublayersOf(loaded[0]);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(Geometry(s[0]), (std::vector<std::int64_t>{12, 8, 3, 4, 3, 4, 15, 12}));
  EXPECT_EQ(Geometry(s[1]), (std::vector<std::int64_t>{10, 10, 15, 7, 15, 7, 25, 17}));
  EXPECT_STREQ(s[0]->Name, "Red layer");
  EXPECT_STREQ(s[1]->Name, "Blue \xC3\xBC");
  ExpectSamePixels(PixelsOf(s[0]), red);
  ExpectSamePixels(PixelsOf(s[1]), blue);

  ASSERT_EQ(Load({psd}, 2), 1);
  s = SublayersOf(loaded[0]);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(Geometry(s[0]), (std::vector<std::int64_t>{30, 20, 0, 0, 0, 0, 30, 20}));
  EXPECT_STREQ(s[0]->Name, "");
  const std::vector<std::uint8_t> merged = PixelsOf(s[0]);
  EXPECT_EQ((std::vector<int>{merged[0], merged[1], merged[2], merged[3]}), (std::vector<int>{230, 240, 250, 255}));

  // Union of (3, 4)-(15, 12) and (15, 7)-(25, 17): 22 x 13 at (3, 4).
  ASSERT_EQ(Load({psd}, 3), 1);
  s = SublayersOf(loaded[0]);
  ASSERT_EQ(s.size(), 2u);
  for (const ConvertInfo::Sublayer* sub : s)
    EXPECT_EQ(Geometry(sub), (std::vector<std::int64_t>{22, 13, 3, 4, 3, 4, 25, 17})) << sub->Name;
  EXPECT_STREQ(s[1]->Name, "Blue \xC3\xBC");
  ExpectSamePixels(Crop(PixelsOf(s[0]), 22, 0, 0, 12, 8), red);
  ExpectSamePixels(Crop(PixelsOf(s[1]), 22, 12, 3, 10, 10), blue);
  // Outside its layer each sub-layer is clear.
  EXPECT_EQ(PixelsOf(s[0])[(12 * 22 + 21) * 4 + 3], 0);
  EXPECT_EQ(PixelsOf(s[1])[3], 0);
}

// ag-psd's file with a group of two layers: load kind 4 cuts the group's
// members to the group's union and keeps their group number; the layers
// outside groups keep their own bounds and number 0.
TEST_F(LoadImagesTest, PsdGroupMembersShareTheGroupsUnion) {
  ASSERT_EQ(Load({Fixture("psd/ag-rgb8-rle-layers.psd")}, 4), 1);
  const std::vector<ConvertInfo::Sublayer*> s = SublayersOf(loaded[0]);
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ((std::vector<int>{s[0]->LinkId, s[1]->LinkId, s[2]->LinkId, s[3]->LinkId}), (std::vector<int>{0, 1, 1, 0}));
  EXPECT_EQ(Geometry(s[0]), (std::vector<std::int64_t>{9, 6, 0, 0, 0, 0, 9, 6}));
  // (1, 2)-(6, 5) and (2, 1)-(8, 5).
  EXPECT_EQ(Geometry(s[1]), (std::vector<std::int64_t>{7, 4, 1, 1, 1, 1, 8, 5}));
  EXPECT_EQ(Geometry(s[2]), (std::vector<std::int64_t>{7, 4, 1, 1, 1, 1, 8, 5}));
  EXPECT_EQ(Geometry(s[3]), (std::vector<std::int64_t>{4, 5, 3, 0, 3, 0, 7, 5}));
  EXPECT_STREQ(s[3]->Name, "Top \xC3\xA9 layer");
  // Load kind 1 of the same file numbers no group.
  ASSERT_EQ(Load({Fixture("psd/ag-rgb8-rle-layers.psd")}, 1), 1);
  for (const ConvertInfo::Sublayer* sub : SublayersOf(loaded[0])) EXPECT_EQ(sub->LinkId, 0);
}

// In-memory images are named after the temporary folder, the process, a
// counter that runs across files and runs, and the sub-layer's number.
TEST_F(LoadImagesTest, CacheNamesCountAcrossFilesAndRuns) {
  p.info.CacheFileCounter = 7;
  ASSERT_EQ(Load({Fixture("images/layers.psd"), Fixture("images/rgb.bmp")}, 1), 1);
  ASSERT_EQ(Load({Fixture("images/rgb.jpg")}, 1), 1);
  char expected[3][128];
  const int pid = static_cast<int>(getpid());
  std::snprintf(expected[0], sizeof expected[0], "/tmp/orvalen-test/p%04d_f07_l00", pid);
  std::snprintf(expected[1], sizeof expected[1], "/tmp/orvalen-test/p%04d_f08_l01", pid);
  std::snprintf(expected[2], sizeof expected[2], "/tmp/orvalen-test/p%04d_f10_l00", pid);
  const std::vector<ConvertInfo::ImageFile*> files = p.ImageFiles();  // newest first
  EXPECT_STREQ(SublayersOf(files[2])[0]->Pixels->GetName(), expected[0]);
  EXPECT_STREQ(SublayersOf(files[2])[1]->Pixels->GetName(), expected[1]);
  EXPECT_STREQ(SublayersOf(files[0])[0]->Pixels->GetName(), expected[2]);
  EXPECT_EQ(p.info.CacheFileCounter, 11);
}

// Bad input is refused with a clear message naming the file, and changes
// nothing: no image file is added and the dialog is gone.
TEST_F(LoadImagesTest, BadInputChangesNothing) {
  TempDir dir;
  const std::string fifo = dir.Fifo("pipe.png");
  const std::string folder = dir.Folder("x.psd");
  const std::string tooLong = dir.path + "/" + std::string(300, 'a') + ".png";
  for (const std::string& path :
       {Fixture("images/truncated.png"), Fixture("images/truncated.jpg"), Fixture("images/pages_3x7000.tif"),
        Fixture("images/huge_screen.gif"), Fixture("images/claims_100000.png"), Fixture("images/document.png"), fifo,
        folder, dir.path + "/missing.png", dir.Copy("images/rgba8.png", "png.psd"), tooLong}) {
    SCOPED_TRACE(path);
    p.host.messages.clear();
    EXPECT_EQ(Load({path}, 1), 0);
    EXPECT_TRUE(loaded.empty());
    EXPECT_TRUE(p.ImageFiles().empty());
    ASSERT_EQ(p.host.messages.size(), 1u);
    // A name the project could not hold whole says that it is too long.
    EXPECT_EQ(p.host.messages[0],
              (path == tooLong ? "message_error_path_too_long: " : "message_error_loading_texture: ") + path);
    EXPECT_EQ(p.host.titles[0], "message_text_error");
    EXPECT_EQ(p.host.dialogOpen, 0);
  }
  EXPECT_EQ(p.host.progress.GetDepth(), 1u) << "every range was closed";
}

// Loading stops at the first file that fails; the files before it stay in
// the image list, the failing one adds nothing.
TEST_F(LoadImagesTest, FilesBeforeAFailureStay) {
  EXPECT_EQ(Load({Fixture("images/rgb.bmp"), Fixture("images/truncated.png"), Fixture("images/rgb.jpg")}, 3), 0);
  ASSERT_EQ(loaded.size(), 1u);
  ASSERT_EQ(p.ImageFiles().size(), 1u);
  EXPECT_EQ(p.ImageFiles()[0]->Width, 17u);
  EXPECT_EQ(p.host.messages.size(), 1u);
}

// A texture that cannot be made is reported with its code, and its file is
// not added.
TEST_F(LoadImagesTest, TextureFailureIsReported) {
  p.video.failTextures = true;
  EXPECT_EQ(Load({Fixture("images/rgba8.png")}, 1), 0);
  EXPECT_TRUE(p.ImageFiles().empty());
  ASSERT_EQ(p.host.messages.size(), 1u);
  EXPECT_EQ(p.host.messages[0], "message_error_creating_texture (8007000e)");
  EXPECT_EQ(p.host.dialogOpen, 0);
}

TEST_F(LoadImagesTest, UnknownLoadKindLoadsNothing) {
  EXPECT_EQ(Load({Fixture("images/rgba8.png")}, 0), 0);
  EXPECT_EQ(Load({Fixture("images/rgba8.png")}, 5), 0);
  EXPECT_TRUE(p.ImageFiles().empty());
}

}  // namespace
