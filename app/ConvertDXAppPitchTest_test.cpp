// The pitch-test sheet in the whole program as the user meets it: shown in
// the work area while "Show the pitch test" is checked, generated tile by
// tile into its file with the panel's Generate button, listed in the print
// panel and printed. The work area, its renderer and the host that hands
// the renderer its application are the program's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/RunningAppTestSupport.h"
#include "convert/ResultFile.h"
#include "framework/VlxPrinterQueue.h"
#include "tests/support/RunProgram.h"
#include "ui/GUI.h"
#include "ui/GUIControlAccess.h"
#include "ui/GUIDialogNewDesign.h"

namespace {

using namespace gui_controls;

// Grey pixels, rows from the top.
struct Grey {
  int width = 0, height = 0;
  std::vector<std::uint8_t> value;
  int At(int x, int y) const { return value[std::size_t(y) * width + x]; }
};

// A frame's pixels inside [x0, x1) x [y0, y1) as grey.
Grey Crop(const std::vector<std::uint32_t>& argb, int x0, int y0, int x1, int y1) {
  Grey g;
  g.width = x1 - x0;
  g.height = y1 - y0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const std::uint32_t p = argb[std::size_t(y) * RunningApp::kWidth + x];
      g.value.push_back(std::uint8_t((((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255)) / 3));
    }
  return g;
}

// The picture mirrored about its diagonal when its strips stand one below
// the other (stackedDown), so that they stand side by side, the top one
// leftmost.
Grey StripsLeftToRight(const Grey& g, bool stackedDown) {
  if (!stackedDown) return g;
  Grey t;
  t.width = g.height;
  t.height = g.width;
  t.value.resize(g.value.size());
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) t.value[std::size_t(x) * t.width + y] = g.value[std::size_t(y) * g.width + x];
  return t;
}

// A strip found in a picture whose strips stand side by side.
struct Strip {
  int first, last;  // columns
  double period;    // mean pixels from one dark line to the next down its middle column
  int lines;        // dark lines down that column
};

// The mean spacing of the lines that start at `starts`, leaving out the
// spacings to the title, the labels and the reference line (more than
// half again, or less than half, the middle spacing).
double MeanSpacing(const std::vector<int>& starts) {
  std::vector<int> gaps;
  for (std::size_t i = 1; i < starts.size(); ++i) gaps.push_back(starts[i] - starts[i - 1]);
  if (gaps.empty()) return 0.0;
  std::vector<int> sorted = gaps;
  std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
  const int middle = sorted[sorted.size() / 2];
  double sum = 0;
  int n = 0;
  for (int g : gaps)
    if (2 * g >= middle && 2 * g <= 3 * middle) sum += g, ++n;
  return n ? sum / n : 0.0;
}

// Columns of which at least a fifth is dark belong to a strip; a strip is a
// run of such columns at least `minWidth` wide. Titles, labels and the
// reference line are too thin or too light to count.
std::vector<Strip> FindStrips(const Grey& g, int minWidth) {
  std::vector<Strip> strips;
  int start = -1;
  for (int x = 0; x <= g.width; ++x) {
    int dark = 0;
    for (int y = 0; x < g.width && y < g.height; ++y) dark += g.At(x, y) < 128;
    const bool inStrip = x < g.width && dark * 5 >= g.height;
    if (inStrip && start < 0) start = x;
    if (!inStrip && start >= 0) {
      if (x - start >= minWidth) {
        const int mid = (start + x - 1) / 2;
        std::vector<int> lineStarts;
        for (int y = 1; y < g.height; ++y)
          if (g.At(mid, y) < 128 && g.At(mid, y - 1) >= 128) lineStarts.push_back(y);
        strips.push_back(Strip{start, x - 1, MeanSpacing(lineStarts), int(lineStarts.size())});
      }
      start = -1;
    }
  }
  return strips;
}

struct Orientation {
  const char* name;
  int radio;           // the parameters panel's lens-orientation radio
  bool stackedDown;    // the strips stand one below the other
  std::size_t strips;  // 10 mm strips with 5 mm between them that fit the 140 x 90 mm photo across the lenses
};

// Stereo lenses stand upright: the sheet is turned a quarter so that the
// lines run along them and the strips stack down the 90 mm side; flip
// lenses lie across, the strips stand side by side along the 140 mm side.
const Orientation kOrientations[] = {{"Stereo", 35, true, 5}, {"Flip", 36, false, 9}};

class PitchTestSheet : public WholeProgramTest {
 protected:
  GUI* Gui(RunningApp& running) { return dynamic_cast<GUI*>(running.app.GetGUI()); }
  void ShowPitchTest(GUI* gui, const Orientation& o) {
    Press(Radio(gui->parametersPanel, o.radio));
    if (!IsChecked(gui->parametersPanel, 40)) Press(Check(gui->parametersPanel, 40));
  }
  // The work area's photo: the box around the pure black of its outline.
  static bool FindPhoto(const std::vector<std::uint32_t>& frame, int* x0, int* y0, int* x1, int* y1) {
    *x0 = RunningApp::kWidth, *y0 = RunningApp::kHeight, *x1 = -1, *y1 = -1;
    for (int y = 30; y < RunningApp::kHeight - 30; ++y)
      for (int x = 390; x < RunningApp::kWidth; ++x)
        if ((frame[std::size_t(y) * RunningApp::kWidth + x] & 0xFFFFFF) == 0) {
          *x0 = std::min(*x0, x), *y0 = std::min(*y0, y), *x1 = std::max(*x1, x), *y1 = std::max(*y1, y);
        }
    return *x1 - *x0 > 100 && *y1 - *y0 > 100;
  }
  // A written sheet read back by ImageMagick as grey.
  Grey ReadSheet(const std::string& path) {
    const std::string raw = data.dir.File("sheet.grey");
    Grey g;
    const ProgramResult size = RunProgram({"identify", "-format", "%w %h", path});
    std::istringstream(size.out) >> g.width >> g.height;
    EXPECT_EQ(RunProgram({"convert", path, "-colorspace", "Gray", "-depth", "8", "gray:" + raw}).status, 0);
    const std::string bytes = TempDir::Read(raw);
    g.value.assign(bytes.begin(), bytes.end());
    EXPECT_EQ(g.value.size(), std::size_t(g.width) * g.height);
    g.value.resize(std::size_t(g.width) * g.height);
    std::remove(raw.c_str());
    return g;
  }
};

// The work area shows the sheet over the photo in place of the project:
// strips of black lines on white, one strip for each pitch.
TEST_F(PitchTestSheet, ShowingThePitchTestDrawsTheSheetInTheWorkArea) {
  RunningApp running("");
  ASSERT_EQ(running.created, 0);
  GUI* gui = Gui(running);
  ASSERT_NE(gui, nullptr);
  for (const Orientation& o : kOrientations) {
    SCOPED_TRACE(o.name);
    ShowPitchTest(gui, o);
    ASSERT_EQ(gui->IsPitchTestWindowOpen(), 1);
    const std::vector<std::uint32_t> frame = running.DrawSettledFrame();
    SavePicture(frame, (std::string("pitch-test-preview-") + o.name + ".png").c_str());
    int x0, y0, x1, y1;
    ASSERT_TRUE(FindPhoto(frame, &x0, &y0, &x1, &y1));
    // Inside the photo's outline.
    const Grey photo = StripsLeftToRight(Crop(frame, x0 + 2, y0 + 2, x1 - 1, y1 - 1), o.stackedDown);
    int white = 0;
    for (std::uint8_t v : photo.value) white += v > 240;
    EXPECT_GT(white, int(photo.value.size()) / 3) << "white paper between the strips";
    const std::vector<Strip> strips = FindStrips(photo, 20);
    ASSERT_EQ(strips.size(), o.strips);
    for (const Strip& s : strips) EXPECT_GT(s.lines, 40) << "lines across the strip at column " << s.first;
  }
}

// Generate renders the sheet at 720 dpi into the file named in the panel;
// ImageMagick reads it back: the photo's size, every strip's lines one
// lens apart at its own pitch around the project's 70 lenses an inch. The
// sheet becomes the print panel's pitch-test entry.
TEST_F(PitchTestSheet, GenerateWritesTheSheetTileByTileAndListsItForPrinting) {
  RunningApp running("");
  ASSERT_EQ(running.created, 0);
  ConvertDXApp& app = running.app;
  GUI* gui = Gui(running);
  ASSERT_NE(gui, nullptr);
  for (const Orientation& o : kOrientations) {
    SCOPED_TRACE(o.name);
    ShowPitchTest(gui, o);
    running.DrawSettledFrame();
    const std::string sheet = data.dir.File(std::string("pitch test ") + o.name + ".tif");
    if (!IsChecked(gui->pitchTestPanel, 294)) Press(Check(gui->pitchTestPanel, 294));
    ASSERT_EQ(app.GetModel()->SaveFlags[0], 1u);
    SetEditText(gui->pitchTestPanel, 295, sheet.c_str());
    gui->OnControlEvent(VLX_GUI_EVENT_EDITBOX_CHANGE, 295, Edit(gui->pitchTestPanel, 295));
    ASSERT_EQ(std::string(app.GetModel()->OutputFileNames[0]), sheet);

    Press(Button(gui->pitchTestPanel, 297));
    EXPECT_FALSE(gui->messageBox->visible) << "no failure shown";
    ASSERT_TRUE(std::filesystem::exists(sheet));

    // The photo of 140 x 90 mm at 720 dpi, landscape.
    const ProgramResult info = RunProgram({"identify", "-units", "PixelsPerInch", "-format", "%w %h %x %y", sheet});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(info.out, "3969 2552 720 720");
    const Grey page = ReadSheet(sheet);
    ASSERT_EQ(page.width, 3969);
    const std::string png = std::string(std::getenv("ORVALEN_BINARY_DIR")) + "/screens/pitch-test-sheet-" + o.name + ".png";
    EXPECT_EQ(RunProgram({"convert", sheet, "-resize", "25%", png}).status, 0);

    const std::vector<Strip> strips = FindStrips(StripsLeftToRight(page, o.stackedDown), 200);
    ASSERT_EQ(strips.size(), o.strips);
    // Pitches step by 0.1 lens an inch, the middle strip's is the
    // project's: from left to right, or from the bottom up for the turned
    // sheet. Half a step between neighbours tells each strip's own pitch.
    const double middle = double(strips.size() / 2);
    for (std::size_t i = 0; i < strips.size(); ++i) {
      const double step = o.stackedDown ? middle - double(i) : double(i) - middle;
      const double period = 720.0 / (70.0 + 0.1 * step);
      EXPECT_NEAR(strips[i].period, period, (720.0 / 69.9 - 720.0 / 70.0) / 2) << "strip " << i;
      EXPECT_GT(strips[i].lines, 200) << "strip " << i;
    }

    // Listed, with the print panel showing its entry.
    ResultFile* list = app.GetModel()->GetResultFile(ConvertInfo::kPitchTest);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 1u);
    EXPECT_EQ(std::string(list->GetImage(0)->GetPath()), sheet);
    EXPECT_EQ(gui->GetSelectedPrintType(), ConvertInfo::kPitchTest);
  }
}

// Without a file name but with a printer, the sheet goes to a temporary
// file and is listed under the pitch test's own title. The print view
// shows its copies framed in black, and printing sends the sheet.
TEST_F(PitchTestSheet, AGeneratedSheetIsShownFramedInThePrintViewAndPrints) {
  RunningApp running("");
  ASSERT_EQ(running.created, 0);
  ConvertDXApp& app = running.app;
  orvalen_test::CupsTestServer server;
  if (const std::string why = UseTestPrinter(app, server); !why.empty()) GTEST_SKIP() << why;
  GUI* gui = Gui(running);
  ASSERT_NE(gui, nullptr);
  ShowPitchTest(gui, kOrientations[1]);
  running.DrawSettledFrame();
  Press(Button(gui->pitchTestPanel, 297));
  EXPECT_FALSE(gui->messageBox->visible) << "no failure shown";
  ResultFile* list = app.GetModel()->GetResultFile(ConvertInfo::kPitchTest);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetCount(), 1u);
  const std::string sheet = list->GetImage(0)->GetPath();
  EXPECT_TRUE(std::filesystem::exists(sheet)) << sheet;
  EXPECT_EQ(std::string(list->GetImage(0)->GetTitle()), Text("gui_print_type_pitch_test"));

  // The print panel: the pitch-test entry chosen, the sheet on the page.
  gui->OnControlEvent(VLX_GUI_EVENT_BUTTON_CLICKED, 6, nullptr);
  EXPECT_EQ(gui->IsPitchTestWindowOpen(), 0) << "the print view replaces the sheet's preview";
  ASSERT_EQ(gui->GetSelectedPrintType(), ConvertInfo::kPitchTest);
  const std::vector<std::uint32_t> view = running.DrawSettledFrame();
  SavePicture(view, "pitch-test-print-view.png");
  // The copy's frame: upright black lines longer than any dash of the
  // printable area's outline; the sheet's own lines lie across.
  int framed = 0;
  for (int x = 390; x < RunningApp::kWidth; ++x) {
    int run = 0, longest = 0;
    for (int y = 30; y < RunningApp::kHeight - 30; ++y) {
      run = (view[std::size_t(y) * RunningApp::kWidth + x] & 0xFFFFFF) == 0 ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    framed += longest >= 100;
  }
  EXPECT_GE(framed, 2) << "both sides of the copy's frame";

  EXPECT_EQ(app.PrintSelectedResults(), S_OK);
  ASSERT_NE(app.GetPrinterQueue(), nullptr);
  app.GetPrinterQueue()->WaitUntilEmpty();
  EXPECT_EQ(app.GetPrinterQueue()->HasErrors(), 0);
  EXPECT_EQ(orvalen_test::CupsTestServer::WaitUntilIdle(server.Queue()), 1);
  orvalen_test::Raster page;
  ASSERT_TRUE(orvalen_test::RenderFirstPage(server.Output(), 72, &page));
  int dark = 0;
  for (std::size_t i = 0; i < page.rgb.size(); i += 3) dark += page.rgb[i] < 128;
  EXPECT_GT(dark, page.width * page.height / 20) << "the sheet's lines on the printed page";
  EXPECT_EQ(RunProgram({"pdftoppm", "-r", "50", "-png", "-singlefile", server.Output(),
                        std::string(std::getenv("ORVALEN_BINARY_DIR")) + "/screens/pitch-test-printed"})
                .status,
            0);
  server.Stop();
}

}  // namespace
