// The pitch-test sheet rendered on llvmpipe into TIFF files that libtiff's
// tools and ImageMagick read back.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "convert/PitchTestRender.h"
#include "convert/ResultFile.h"
#include "model/History.h"
#include "model/HistoryElementNumber.h"
#include "tests/support/FullDisk.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "ui/workarea/WorkPlace.h"
#include "ui/workarea/WorkPlaceTestSupport.h"

namespace {

constexpr std::uint32_t kSheetBackWidth = 382 + 400, kSheetBackHeight = 300 + 24;

class WorkPlacePitchTestTest : public WorkPlaceTestBase {
 protected:
  void SetUp() override {
    MakeWorkPlace(kSheetBackWidth, kSheetBackHeight);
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
    const std::uint32_t steps = host->model.history.GetCount();
    ASSERT_EQ(Generate(), S_OK);
    EXPECT_TRUE(host->gui.messages.empty());
    // One entry in the pitch-test list, offered by the print panel, with
    // one undo step holding the fitted page offset.
    ResultFile* list = info().GetResultFile(ConvertInfo::kPitchTest);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 1u);
    EXPECT_STREQ(list->GetImage(0)->GetPath(), file.c_str());
    EXPECT_STREQ(list->GetImage(0)->GetTitle(), file.c_str());
    EXPECT_EQ(list->GetImage(0)->GetColorMode(), k.icm ? 2 : 1);
    EXPECT_EQ(list->GetImage(0)->GetWidth(), k.width);
    EXPECT_EQ(list->GetPageOffsetPointer(), &info().PageOffsets[ConvertInfo::kPitchTest]);
    EXPECT_EQ(host->printTypes.back(), 7);
    ASSERT_EQ(host->model.history.GetCount(), steps + 1);
    auto* offset = dynamic_cast<HistoryElementNumber<VlxVector3>*>(
        host->model.history.GetGroup(host->model.history.GetCount() - 1)->GetElement(0));
    ASSERT_NE(offset, nullptr);
    EXPECT_EQ(offset->GetKind(), HistoryElementTemplateCB::kPageOffset);
    EXPECT_EQ(offset->GetTarget(), &info().PageOffsets[ConvertInfo::kPitchTest]);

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
  ResultFile* sheets = info().GetResultFile(ConvertInfo::kPitchTest);
  ASSERT_NE(sheets, nullptr);
  ASSERT_EQ(sheets->GetCount(), 1u);
  // Without a language table the title is its identifier.
  EXPECT_STREQ(sheets->GetImage(0)->GetTitle(), "gui_print_type_pitch_test");
  const std::string temporary = sheets->GetImage(0)->GetPath();
  EXPECT_EQ(temporary.rfind(dir.Path(), 0), 0u);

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
  EXPECT_EQ(info().GetResultFile(ConvertInfo::kPitchTest), sheets) << "the previous list stays";

  // The next sheet replaces the list, and the temporary file goes with it.
  host->queuedPath.clear();
  ASSERT_EQ(Generate(), S_OK);
  EXPECT_NE(stat(temporary.c_str(), &st), 0);
  EXPECT_EQ(stat(used.c_str(), &st), 0);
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
  ResultFile* list = info().GetResultFile(ConvertInfo::kPitchTest);
  const std::uint32_t steps = host->model.history.GetCount();
  ASSERT_EQ(info().SetLenseSize(60.0), S_OK);  // a different sheet
  {
    FileSizeLimit limit(100000);
    EXPECT_EQ(Generate(), STG_E_MEDIUMFULL);
  }
  ASSERT_EQ(host->gui.messages.size(), 1u);
  EXPECT_EQ(host->gui.processingShown, host->gui.processingHidden);
  EXPECT_EQ(TempDir::Read(file), before);
  EXPECT_EQ(info().GetResultFile(ConvertInfo::kPitchTest), list);
  EXPECT_EQ(list->GetCount(), 1u);
  EXPECT_EQ(host->model.history.GetCount(), steps);
  const ProgramResult files = RunProgram({"ls", "-A", dir.Path()});
  EXPECT_EQ(files.out, "sheet.tif\n") << "no staging file left";
}

// While the pitch-test window is open the sheet replaces the work area's
// picture: stretched over the photo rectangle, black lens lines on white,
// and nothing drawn outside the photo.
TEST_F(WorkPlacePitchTestTest, PreviewCoversThePhoto) {
  constexpr std::uint32_t kClear = 0xFF404040;
  ASSERT_EQ(video->BeginScene(), 0);
  const D3DVIEWPORT9 vp{0, 0, kSheetBackWidth, kSheetBackHeight, 0, 1};
  video->SetViewport(&vp);
  video->Clear(VLX_CLEAR_TARGET | VLX_CLEAR_ZBUFFER, kClear, 1.0f, 0);
  EXPECT_EQ(wp->GeneratePitchTest(0), S_OK);
  ASSERT_EQ(video->EndScene(), 0);
  IDirect3DSurface9* back = nullptr;
  video->GetDevice()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  const std::vector<std::uint32_t> px = render_test::ReadSurface(video->GetDevice(), back);
  back->Release();
  if (const char* pictures = std::getenv("ORVALEN_PICTURES")) {
    std::ofstream out(std::string(pictures) + "/pitch-test-preview.ppm", std::ios::binary);
    out << "P6\n" << kSheetBackWidth << " " << kSheetBackHeight << "\n255\n";
    for (std::uint32_t c : px) out.put(char(c >> 16)).put(char(c >> 8)).put(char(c));
  }
  VlxMatrix m;
  wp->GetViewProjection(&m);
  auto pixel = [&](float x, float y) {
    const VlxVector3 c = VlxVector3(x, y, 0) * m;
    const int bx = static_cast<int>((c.x * 0.5f + 0.5f) * kSheetBackWidth), by = static_cast<int>((0.5f - c.y * 0.5f) * kSheetBackHeight);
    return px[std::size_t(by) * kSheetBackWidth + std::size_t(bx)] & 0xFFFFFFu;
  };
  int black = 0, white = 0;
  for (float y = 20; y < 80; y += 0.37f) {
    const std::uint32_t c = pixel(10.5f, y);
    black += c < 0x303030u;
    white += c > 0xD0D0D0u;
  }
  EXPECT_GT(black, 10);
  EXPECT_GT(white, 10);
  EXPECT_EQ(pixel(-5, 45), kClear & 0xFFFFFFu);
  EXPECT_EQ(pixel(145, 45), kClear & 0xFFFFFFu);
}

}  // namespace
