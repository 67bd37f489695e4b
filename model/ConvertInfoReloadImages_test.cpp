#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "model/ImageLoadTestSupport.h"
#include "model/ImageTestSupport.h"

namespace {

using namespace image_test;
using namespace model_test;

void SetTime(const std::string& path, time_t seconds) {
  const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Writes the fixture's bytes over the file at `path`; returns the path.
std::string CopyOver(const std::string& path, const std::string& fixture) {
  const std::vector<std::uint8_t> bytes = ReadAll(Fixture(fixture));
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::uint64_t Ticks(const FILETIME& t) { return (std::uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime; }

// What a sub-layer holds, to tell whether a reload touched it.
struct Held {
  explicit Held(const ConvertInfo::Sublayer* s)
      : pixels(s->Pixels.get()), texture(s->Texture), width(s->Width), height(s->Height), offset(s->ProjectDataOffset) {}
  bool operator==(const Held&) const = default;
  const TextureCache* pixels;
  const _VlxTexture* texture;
  std::int32_t width, height;
  std::uint64_t offset;
};

class ReloadImagesTest : public ::testing::Test {
 protected:
  // Adds the files (copied into the folder under `names`, all dated at
  // 1000000000) with mode 5 and load kind 1; one layer per sub-layer.
  void AddCopies(const std::vector<std::pair<std::string, std::string>>& copies) {
    std::vector<std::string> paths;
    for (const auto& [fixture, name] : copies) {
      paths.push_back(dir.Copy(fixture, name));
      SetTime(paths.back(), 1000000000);
    }
    AddFilesTarget target;
    target.Mode = AddFilesTarget::kGroupPerFile;
    ASSERT_EQ(p.info.AddFiles(ImageProject::Files(paths), target, 1, p.host), 1) << (p.host.messages.empty() ? "" : p.host.messages[0]);
    for (ConvertInfo::Sublayer* s : p.info.GetUsedSublayers()) s->ProjectDataOffset = 4096;  // as if saved
    p.host.messages.clear();
  }
  // Replaces a file of the folder by another fixture, dated later.
  void Replace(const std::string& name, const std::string& fixture) {
    SetTime(dir.Copy(fixture, name), 1000000100);
  }
  ConvertInfo::Sublayer* Used(std::size_t i) { return p.info.GetUsedSublayers().at(i); }

  ImageDir dir;
  ImageProject p;
};

// Nothing changed on disk: nothing is read or fitted, nothing is shown,
// and the undo history is cleared all the same.
TEST_F(ReloadImagesTest, NothingChangedStillClearsTheHistory) {
  AddCopies({{"images/rgba8.png", "a.png"}});
  const Held before(Used(0));
  const VlxVector3 position = p.info.GetAllLayers()[0]->Position;
  ASSERT_EQ(p.history.GetCount(), 1u);
  EXPECT_EQ(p.info.ReloadImages(0, p.host), 1);
  EXPECT_TRUE(Held(Used(0)) == before);
  EXPECT_TRUE(p.host.reloaded.empty());
  EXPECT_TRUE(p.host.messages.empty());
  EXPECT_EQ(p.history.GetCount(), 0u);
  EXPECT_FLOAT_EQ(p.info.GetAllLayers()[0]->Position.x, position.x);
  EXPECT_EQ(p.host.dialogOpen, 0);
  EXPECT_EQ(p.host.recordingSwitches, (std::vector<int>{0, 1}));
}

// A PNG that grew on disk is read whole again: new pixels, size and file
// time, its stored pixels marked out of date, the GUI told, and its layer
// fitted to the photo again with recording off.
TEST_F(ReloadImagesTest, ChangedPictureIsReadAgainAndRefitted) {
  AddCopies({{"images/rgba16.png", "a.png"}});
  ConvertInfo::Layer* layer = p.info.GetAllLayers()[0];
  const VlxVector3 scale = layer->Scale;
  Replace("a.png", "images/rgba8.png");
  EXPECT_EQ(p.info.ReloadImages(0, p.host), 1);
  ConvertInfo::Sublayer* s = Used(0);
  EXPECT_EQ((std::vector<std::int64_t>{s->Width, s->Height, s->Bounds[2], s->Bounds[3]}),
            (std::vector<std::int64_t>{24, 16, 24, 16}));
  EXPECT_EQ((std::vector<std::uint32_t>{s->Owner->Width, s->Owner->Height}), (std::vector<std::uint32_t>{24, 16}));
  ExpectSamePixels(PixelsOf(s), Reference("rgba8_ref.png"));
  EXPECT_NE(s->Texture, nullptr);
  EXPECT_EQ(s->ProjectDataOffset, ConvertInfo::Sublayer::kNotStored);
  EXPECT_EQ(Ticks(s->Owner->LastWriteTime), (1000000100ull + 11644473600ull) * 10000000ull);
  EXPECT_EQ(p.host.reloaded, std::vector<ConvertInfo::Sublayer*>{s});
  EXPECT_EQ((std::vector<std::uint32_t>{layer->PixelWidth, layer->PixelHeight}), (std::vector<std::uint32_t>{24, 16}));
  // Both sizes cover the 140 x 90 mm photo's width; the height follows the
  // new aspect ratio.
  EXPECT_FLOAT_EQ(scale.y, (7.0f / 90.0f) / (9.0f / 140.0f));
  EXPECT_FLOAT_EQ(layer->Scale.y, (16.0f / 90.0f) / (24.0f / 140.0f));
  EXPECT_FLOAT_EQ(layer->Scale.x, 1.0f);
  EXPECT_EQ(p.history.GetCount(), 0u) << "the refit recorded nothing that stays";
  EXPECT_TRUE(p.host.messages.empty());
  // Reloaded at the new time: the next run finds nothing to do.
  p.host.reloaded.clear();
  EXPECT_EQ(p.info.ReloadImages(0, p.host), 1);
  EXPECT_TRUE(p.host.reloaded.empty());
}

// An edited PSD is matched by layer name: "Blue ü" moved, shrank and is
// now the file's first layer; "Red layer" was renamed, so it keeps its
// pixels and is listed as not reloaded.
TEST_F(ReloadImagesTest, PsdLayersAreFoundByName) {
  AddCopies({{"images/layers.psd", "art.psd"}});
  ConvertInfo::Sublayer* red = Used(0);
  ConvertInfo::Sublayer* blue = Used(1);
  ASSERT_STREQ(blue->Name, "Blue \xC3\xBC");
  const Held redBefore(red);
  Replace("art.psd", "images/layers_edited.psd");
  EXPECT_EQ(p.info.ReloadImages(0, p.host), 1);
  EXPECT_EQ((std::vector<std::int64_t>{blue->Width, blue->Height, blue->OffsetX, blue->OffsetY}),
            (std::vector<std::int64_t>{8, 5, 20, 12}));
  ExpectSamePixels(PixelsOf(blue), Reference("layers_edited_ref_1.png"));
  EXPECT_TRUE(Held(red) == redBefore);
  EXPECT_EQ(p.host.reloaded, std::vector<ConvertInfo::Sublayer*>{blue});
  ASSERT_EQ(p.host.messages.size(), 1u);
  EXPECT_EQ(p.host.messages[0], "message_error_images_not_reloaded: " + dir.path + "/art.psd: Red layer");
  EXPECT_EQ(p.host.dialogOpenAtMessage[0], 0) << "shown after the dialog closed";
  // Blue's layer was fitted to its new place in the file.
  ConvertInfo::Layer* blueLayer = p.info.GetAllLayers()[1];
  EXPECT_NEAR(blueLayer->Position.x, 24.0f / 30.0f, 1e-5);
}

// Both layers of a PSD saved again unchanged are read again, each by its
// name; their geometry is the same, so no layer moves.
TEST_F(ReloadImagesTest, EveryUsedLayerOfAChangedFileIsRead) {
  AddCopies({{"images/layers.psd", "art.psd"}});
  const std::vector<ConvertInfo::Layer*> layers = p.info.GetAllLayers();
  layers[0]->Position = VlxVector3(0.25f, 0.25f, 0.0f);  // moved by the user
  const TextureCache* oldRed = Used(0)->Pixels.get();
  Replace("art.psd", "images/layers.psd");
  EXPECT_EQ(p.info.ReloadImages(0, p.host), 1);
  EXPECT_EQ(p.host.reloaded, (std::vector<ConvertInfo::Sublayer*>{Used(0), Used(1)}));
  EXPECT_NE(Used(0)->Pixels.get(), oldRed);
  ExpectSamePixels(PixelsOf(Used(0)), Reference("layers_ref_1.png"));
  ExpectSamePixels(PixelsOf(Used(1)), Reference("layers_ref_2.png"));
  EXPECT_FLOAT_EQ(layers[0]->Position.x, 0.25f) << "same geometry: not fitted again";
  EXPECT_TRUE(p.host.messages.empty());
}

// A file that is gone, damaged or no longer a picture keeps everything:
// pixels, texture, size, stored pixels and file time, so the next reload
// tries it again; it is named in the message.
TEST_F(ReloadImagesTest, UnreadableFilesKeepEverything) {
  const struct {
    const char* name;
    void (*spoil)(const std::string& path);
  } cases[] = {
      {"gone", [](const std::string& path) { ASSERT_EQ(unlink(path.c_str()), 0); }},
      {"truncated", [](const std::string& path) {
         SetTime(CopyOver(path, "images/truncated.png"), 1000000100);
       }},
      {"pdf", [](const std::string& path) { SetTime(CopyOver(path, "images/document.png"), 1000000100); }},
      {"huge", [](const std::string& path) { SetTime(CopyOver(path, "images/claims_100000.png"), 1000000100); }},
      {"fifo", [](const std::string& path) {
         ASSERT_EQ(unlink(path.c_str()), 0);
         ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
       }},
      {"directory", [](const std::string& path) {
         ASSERT_EQ(unlink(path.c_str()), 0);
         ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ImageProject q;
    const std::string path = dir.Copy("images/rgba8.png", std::string(c.name) + ".png");
    SetTime(path, 1000000000);
    AddFilesTarget target;
    ASSERT_EQ(q.info.AddFiles(ImageProject::Files({path}), target, 1, q.host), 1);
    ConvertInfo::Sublayer* s = q.info.GetUsedSublayers()[0];
    s->ProjectDataOffset = 4096;
    const Held before(s);
    const std::uint64_t time = Ticks(s->Owner->LastWriteTime);
    c.spoil(path);
    EXPECT_EQ(q.info.ReloadImages(1, q.host), 1);
    EXPECT_TRUE(Held(s) == before);
    EXPECT_EQ(Ticks(s->Owner->LastWriteTime), time);
    EXPECT_EQ(s->Owner->Width, 24u);
    EXPECT_TRUE(q.host.reloaded.empty());
    EXPECT_EQ(q.host.messages, std::vector<std::string>{"message_error_images_not_reloaded: " + path});
    EXPECT_EQ(q.history.GetCount(), 0u);
    EXPECT_EQ(q.host.dialogOpen, 0);
  }
}

// A damaged file that is mended later is read at the next reload, because
// the failed run kept the old file time.
TEST_F(ReloadImagesTest, MendedFileIsReadNextTime) {
  AddCopies({{"images/rgba8.png", "a.png"}});
  Replace("a.png", "images/truncated.png");
  EXPECT_EQ(p.info.ReloadImages(0, p.host), 1);
  EXPECT_TRUE(p.host.reloaded.empty());
  Replace("a.png", "images/rgba16.png");
  EXPECT_EQ(p.info.ReloadImages(0, p.host), 1);
  ASSERT_EQ(p.host.reloaded.size(), 1u);
  EXPECT_EQ(Used(0)->Width, 9);
}

// With `all`, unchanged files are read again too; two files of the same
// name in a moved project are found beside the project file.
TEST_F(ReloadImagesTest, AllReloadsAndMissingFilesAreFoundBesideTheProject) {
  AddCopies({{"images/rgba8.png", "a.png"}, {"images/rgb.bmp", "b.bmp"}});
  EXPECT_EQ(p.info.ReloadImages(1, p.host), 1);
  EXPECT_EQ(p.host.reloaded.size(), 2u);

  // The project and its pictures moved to another folder.
  ImageDir moved;
  moved.Copy("images/rgba16.png", "a.png");
  p.host.projectFileName = moved.path + "/project.ovp";
  ASSERT_EQ(unlink((dir.path + "/a.png").c_str()), 0);
  p.host.reloaded.clear();
  EXPECT_EQ(p.info.ReloadImages(0, p.host), 1);
  ASSERT_EQ(p.host.reloaded.size(), 1u);
  EXPECT_EQ(p.host.reloaded[0]->Width, 9);
  EXPECT_STREQ(p.host.reloaded[0]->Owner->FileName, (dir.path + "/a.png").c_str()) << "the recorded name stays";
}

// A texture that cannot be made ends the run at once with 0: the old
// pixels and texture stay and the history is kept.
TEST_F(ReloadImagesTest, TextureFailureKeepsTheOldImage) {
  AddCopies({{"images/rgba8.png", "a.png"}});
  const Held before(Used(0));
  Replace("a.png", "images/rgba16.png");
  p.video.failTextures = true;
  EXPECT_EQ(p.info.ReloadImages(0, p.host), 0);
  EXPECT_TRUE(Held(Used(0)) == before);
  EXPECT_EQ(p.host.messages, std::vector<std::string>{"message_error_creating_texture (8007000e)"});
  EXPECT_EQ(p.history.GetCount(), 1u);
  EXPECT_EQ(p.host.dialogOpen, 0);
  EXPECT_EQ(p.host.recordingSwitches, std::vector<int>{}) << "the refit step never ran";
}

}  // namespace
