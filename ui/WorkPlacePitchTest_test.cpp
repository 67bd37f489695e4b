// The pitch-test sheet rendered on llvmpipe into TIFF files that libtiff's
// tools and ImageMagick read back.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "convert/PitchTestRender.h"
#include "tests/support/FullDisk.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "ui/WorkPlace.h"
#include "ui/WorkPlaceTestSupport.h"

namespace {

constexpr std::uint32_t kBackWidth = 382 + 400, kBackHeight = 300 + 24;

class WorkPlacePitchTestTest : public WorkPlaceTestBase {
 protected:
  void SetUp() override {
    MakeWorkPlace(kBackWidth, kBackHeight);
    ASSERT_NE(wp, nullptr);
    host->tempFolder = dir.Path();
  }
  ConvertInfo& info() { return host->model.info; }
  // Renders the sheet into its file inside a scene, as the command does.
  HRESULT Generate() {
    EXPECT_EQ(video->BeginScene(), 0);
    const HRESULT hr = wp->GeneratePitchTest(1);
    EXPECT_EQ(video->EndScene(), 0);
    return hr;
  }
  // One line of the sheet through ImageMagick: bytes a pixel as the
  // colour space gives them (gray 1, cmyk 4).
  std::vector<std::uint8_t> Line(const std::string& file, int x, int y, int w, int h, const char* space) {
    const std::string raw = dir.File("line.raw");
    const ProgramResult r =
        RunProgram({"convert", file, "-crop",
                    std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) + "+" + std::to_string(y),
                    "+repage", "-depth", "8", std::string(space) + ":" + raw});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string bytes = TempDir::Read(raw);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
  }
  // The mean distance between the rises of a pattern of ink levels (a
  // level above 128 is ink), from pixel `from` on.
  static double Period(const std::vector<std::uint8_t>& ink, std::size_t stride, std::size_t channel,
                       std::size_t from) {
    std::vector<std::size_t> rises;
    for (std::size_t i = (from + 1) * stride; i + channel < ink.size(); i += stride)
      if (ink[i + channel] > 128 && ink[i - stride + channel] <= 128) rises.push_back(i / stride);
    if (rises.size() < 3) return 0;
    return static_cast<double>(rises.back() - rises.front()) / static_cast<double>(rises.size() - 1);
  }

  // Grey levels as ink levels.
  static std::vector<std::uint8_t> Inked(std::vector<std::uint8_t> grey) {
    for (std::uint8_t& v : grey) v = static_cast<std::uint8_t>(255 - v);
    return grey;
  }

  TempDir dir;
};

// RGB and CMYK sheets, straight and turned: the page size by orientation,
// written in bands of 1024 rows, the resolution tags at 720 dpi, and in
// every strip the lens pattern repeating at 720 / pitch pixels.
TEST_F(WorkPlacePitchTestTest, SheetFilesCarryEachStripAtItsPitch) {
  struct Case {
    std::int32_t lenseOrientation, horizontalPhoto, icm;
    std::uint32_t width, height;
    const char* photometric;
  } cases[] = {{ConvertInfo::kLenseVario, 1, 0, 3969, 2552, "RGB color"},
               {ConvertInfo::kLenseStereo, 0, 1, 2552, 3969, "separated"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.icm ? "CMYK, turned" : "RGB, straight");
    info().LenseOrientation = k.lenseOrientation;
    info().HorizontalPhoto = k.horizontalPhoto;
    host->icmMode = k.icm;
    const std::string file = dir.File(k.icm ? "cmyk.tif" : "rgb.tif");
    info().SaveFlags[0] = 1;
    std::snprintf(info().OutputFileNames[0], sizeof info().OutputFileNames[0], "%s", file.c_str());
    ASSERT_EQ(Generate(), S_OK);
    EXPECT_TRUE(host->gui.messages.empty());

    const ProgramResult tiff = RunProgram({"tiffinfo", file});
    ASSERT_EQ(tiff.status, 0) << tiff.err;
    EXPECT_NE(tiff.out.find("Image Width: " + std::to_string(k.width) + " Image Length: " + std::to_string(k.height)),
              std::string::npos)
        << tiff.out;
    EXPECT_NE(tiff.out.find(k.photometric), std::string::npos) << tiff.out;
    EXPECT_NE(tiff.out.find("Rows/Strip: 1024"), std::string::npos) << tiff.out;
    EXPECT_NE(tiff.out.find("Resolution: 720, 720"), std::string::npos) << tiff.out;

    PitchTestRender* render = wp->GetPitchTest();
    const bool turned = k.lenseOrientation == ConvertInfo::kLenseStereo;
    // The photo's long side runs across the strips in both cases.
    const std::uint32_t sheetWidth = 140;
    const std::uint32_t n = render->GetStripCount(sheetWidth);
    ASSERT_GE(n, 3u);
    for (std::uint32_t s = 0; s < n; ++s) {
      const double pitch = render->GetStripPitch(s, n);
      const int across = static_cast<int>(render->GetStripCentre(s, n, sheetWidth) / 25.4f * 720);
      // Straight: the strip is a column, lenses stacked down it. Turned:
      // the strip is a row, lenses side by side along it.
      const std::vector<std::uint8_t> line =
          turned ? Line(file, 0, static_cast<int>(k.height) - 1 - across, static_cast<int>(k.width), 1, "cmyk")
                 : Line(file, across, 0, 1, static_cast<int>(k.height), "gray");
      // The strips start 7 mm from the sheet's top, below the reference
      // line at 6 mm.
      const std::size_t top = 8 * 720 / 25.4;
      const double period = turned ? Period(line, 4, 3, top) : Period(Inked(line), 1, 0, top);
      EXPECT_NEAR(period, 720.0 / pitch, 720.0 / pitch * 0.002) << "strip " << s << " pitch " << pitch;
    }
  }
}

// Without a file name the sheet goes to a fresh file of the private
// temporary folder; a file that a queued print job uses is refused with
// the in-use message and nothing written.
TEST_F(WorkPlacePitchTestTest, TemporaryAndInUseSheets) {
  info().SaveFlags[0] = 0;
  ASSERT_EQ(Generate(), S_OK);
  const ProgramResult list = RunProgram({"ls", dir.Path()});
  ASSERT_EQ(list.status, 0);
  EXPECT_NE(list.out.find("_pt.tif"), std::string::npos) << list.out;
  EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 1) << "one file: " << list.out;

  const std::string used = dir.File("used.tif");
  info().SaveFlags[0] = 1;
  std::snprintf(info().OutputFileNames[0], sizeof info().OutputFileNames[0], "%s", used.c_str());
  host->queuedPath = used;
  const int shown = host->gui.processingShown;
  EXPECT_EQ(Generate(), E_FAIL);
  ASSERT_EQ(host->gui.messages.size(), 1u);
  // Without a language table the text is its identifier.
  EXPECT_NE(host->gui.messages[0].second.find("message_error_cannot_write_used_file"), std::string::npos);
  EXPECT_EQ(host->gui.processingShown, shown) << "refused before the processing dialog";
  struct stat st {};
  EXPECT_NE(stat(used.c_str(), &st), 0);
}

// A write that fails (the file may not grow) reports the error and leaves
// the previous sheet's file as it was.
TEST_F(WorkPlacePitchTestTest, WriteFailureKeepsThePreviousSheet) {
  const std::string file = dir.File("sheet.tif");
  info().SaveFlags[0] = 1;
  std::snprintf(info().OutputFileNames[0], sizeof info().OutputFileNames[0], "%s", file.c_str());
  ASSERT_EQ(Generate(), S_OK);
  const std::string before = TempDir::Read(file);
  ASSERT_GT(before.size(), 1000000u);
  ASSERT_EQ(info().SetLenseSize(60.0), S_OK);  // a different sheet
  {
    FileSizeLimit limit(100000);
    EXPECT_EQ(Generate(), STG_E_MEDIUMFULL);
  }
  ASSERT_EQ(host->gui.messages.size(), 1u);
  EXPECT_EQ(host->gui.processingShown, host->gui.processingHidden);
  EXPECT_EQ(TempDir::Read(file), before);
  const ProgramResult list = RunProgram({"ls", "-A", dir.Path()});
  EXPECT_EQ(list.out, "sheet.tif\n") << "no staging file left";
}

}  // namespace
