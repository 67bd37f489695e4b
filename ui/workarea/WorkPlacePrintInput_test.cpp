// Gestures of the print view: the chosen result's copies dragged on the
// page of a real printer (a queue of the test CUPS server), the centring
// boxes that pin an axis, the copies that count as grabbable, and the pan.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "convert/ResultFile.h"
#include "framework/VlxPrinter.h"
#include "model/HistoryElement.h"
#include "platform/print/testing/CupsTestServer.h"
#include "platform/win32/Input.h"
#include "ui/workarea/WorkPlaceInputTestSupport.h"

namespace {

using namespace workplace_input_test;
using orvalen_test::CupsTestServer;

// The result: 600 x 450 pixels at 300 dpi, 508 x 381 tenths of a millimetre
// on paper, its list's page offset 40 mm from the left and 50 mm down.
constexpr float kImageWidth = 508.0f, kImageHeight = 381.0f;
const VlxVector3 kStartOffset(400.0f, 500.0f, 0.0f);

class WorkPlacePrintInputTest : public WorkPlaceInputTest {
 protected:
  void SetUp() override {
    std::string why;
    if (!server.Start(&why)) GTEST_SKIP() << why;
    WorkPlaceInputTest::SetUp();
    ASSERT_EQ(printers.EnumPrinters(), 0);
    ASSERT_TRUE(printers.SelectPrinterByName(server.Queue().c_str()));
    host->printer = printers.GetCurrentPrinter();
    list = std::make_unique<ResultFile>(&info().PageOffsets[0]);
    image = list->AddImage(nullptr, video, "/nonexistent/result.tif", "result", 0, 600, 450, 300, 300, 1, 1, 2, 0.0,
                           1);
    host->selectedList = list.get();
    host->selectedImage = image;
    wp->SetPrintPanelOpen(1);
  }
  void TearDown() override {
    list.reset();
    WorkPlaceInputTest::TearDown();
    server.Stop();
  }
  VlxVector3 Offset() const { return host->model.info.PageOffsets[0]; }
  // The middle of the page across, in tenths of a millimetre.
  float PageMiddleX() const { return host->printer->GetPhysicalWidthTenthsMm() / 2; }

  CupsTestServer server;
  VlxPrinter printers{nullptr};
  std::unique_ptr<ResultFile> list;
  ResultFile::Image* image = nullptr;
};

// A press on the copies grabs the result; the drag moves the page offset by
// the mouse's whole movement on each axis the centring boxes leave free,
// and is one undo step that restores the offset exactly (and asks the GUI
// to fit the results to the printer again). A press that grabs nothing
// changes nothing and records nothing.
TEST_F(WorkPlacePrintInputTest, DraggingTheCopiesMovesThePageOffsetInOneStep) {
  struct Case {
    const char* what;
    std::function<void(TestWorkPlaceHost&)> setUp;
    VlxVector3 press;  // page point, tenths of a millimetre
    bool grabbed, followX, followY;
  };
  const VlxVector3 middle = kStartOffset + VlxVector3(kImageWidth / 2, kImageHeight / 2, 0);
  const Case cases[] = {
      {"inside the result", [](TestWorkPlaceHost&) {}, middle, true, true, true},
      {"centred across: only the offset down follows",
       [](TestWorkPlaceHost& h) { h.gui.centreX = 1; }, VlxVector3(0, middle.y, 0), true, false, true},
      {"centred down: only the offset across follows",
       [](TestWorkPlaceHost& h) { h.gui.centreY = 1; }, VlxVector3(middle.x, 0, 0), true, true, false},
      {"centred both ways: the result cannot be grabbed",
       [](TestWorkPlaceHost& h) { h.gui.centreX = h.gui.centreY = 1; }, VlxVector3(0, 0, 0), false,
       false, false},
      {"the second of two copies across from the settings",
       [](TestWorkPlaceHost& h) {
         h.gui.copiesX = 2;
         h.gui.copiesFromSettings = 1;
       },
       middle + VlxVector3(kImageWidth, 0, 0), true, true, true},
      {"where a second copy would be, without copies from the settings",
       [](TestWorkPlaceHost& h) {
         h.gui.copiesX = 2;
         h.gui.copiesFromSettings = 0;
       },
       middle + VlxVector3(kImageWidth, 0, 0), false, false, false},
      {"beside the result", [](TestWorkPlaceHost&) {}, kStartOffset + VlxVector3(-40, kImageHeight / 2, 0), false,
       false, false},
      {"without a chosen result", [](TestWorkPlaceHost& h) { h.selectedImage = nullptr; }, middle, false,
       false, false},
      {"without a printer", [](TestWorkPlaceHost& h) { h.printer = nullptr; }, middle, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host->gui.centreX = host->gui.centreY = 0;
    host->gui.copiesX = host->gui.copiesY = 1;
    host->gui.copiesFromSettings = 1;
    host->selectedImage = image;
    host->printer = printers.GetCurrentPrinter();
    host->gui.restored.clear();
    info().PageOffsets[0] = kStartOffset;
    c.setUp(*host);
    // The view of the page stays as the real printer's page sets it, so
    // that each case's pixels stand for the same page points.
    const bool printer = host->printer != nullptr;
    host->printer = printers.GetCurrentPrinter();
    VlxVector3 press = c.press;
    if (host->gui.centreX) press.x = PageMiddleX();
    if (host->gui.centreY) press.y = host->printer->GetPhysicalHeightTenthsMm() / 2;
    const Pixel from = PixelOf(press), to{from.x + 23, from.y - 17};
    const VlxVector3 moved = ContentOf(to) - ContentOf(from);
    if (!printer) host->printer = nullptr;
    const std::uint32_t steps = history().GetCount();

    Drag(from, to);
    EXPECT_EQ(wp->GetDragKind(), WorkPlace::kDragNone);
    const VlxVector3 after = Offset();
    EXPECT_NEAR(after.x, kStartOffset.x + (c.followX ? moved.x : 0.0f), 0.01f);
    EXPECT_NEAR(after.y, kStartOffset.y + (c.followY ? moved.y : 0.0f), 0.01f);
    if (!c.grabbed) {
      EXPECT_EQ(history().GetCount(), steps);
      continue;
    }
    ASSERT_GT(std::fabs(moved.x), 10.0f);
    ASSERT_EQ(history().GetCount(), steps + 1);
    ASSERT_EQ(history().Undo(), 1);
    EXPECT_EQ(std::memcmp(&host->model.info.PageOffsets[0], &kStartOffset, sizeof kStartOffset), 0);
    ASSERT_FALSE(host->gui.restored.empty());
    EXPECT_EQ(host->gui.restored.back().first, HistoryElementTemplateCB::kPageOffset);
    ASSERT_EQ(history().Redo(), 1);
    EXPECT_EQ(std::memcmp(&host->model.info.PageOffsets[0], &after, sizeof after), 0);
  }
}

// Space with the left button, or the middle button, pans the page view and
// the wheel zooms it; the page offset and the history stay. The cursor announces the grab over
// the copies and the pan while Space is held.
TEST_F(WorkPlacePrintInputTest, PanningMovesTheViewNotTheResult) {
  const VlxVector3 middle = kStartOffset + VlxVector3(kImageWidth / 2, kImageHeight / 2, 0);
  info().PageOffsets[0] = kStartOffset;
  Send(WM_MOUSEMOVE, PixelOf(middle));
  EXPECT_EQ(wp->GetCursorChoice(), WorkPlace::kCursorMove);
  for (int space : {1, 0}) {
    SCOPED_TRACE(space ? "space and left button" : "middle button");
    const Pixel from = PixelOf(middle), to{from.x - 40, from.y + 30};
    const VlxVector3 grabbed = ContentOf(from);
    const std::uint32_t steps = history().GetCount();
    Pan(space, from, to);
    // The grabbed page point is under the mouse again.
    const VlxVector3 now = ContentOf(to);
    EXPECT_NEAR(now.x, grabbed.x, 0.5f);
    EXPECT_NEAR(now.y, grabbed.y, 0.5f);
    EXPECT_EQ(std::memcmp(&host->model.info.PageOffsets[0], &kStartOffset, sizeof kStartOffset), 0);
    EXPECT_EQ(history().GetCount(), steps);
    EXPECT_EQ(wp->GetDragKind(), WorkPlace::kDragNone);
  }
  // Away from the copies the cursor is left as it was.
  const int before = wp->GetCursorChoice();
  Send(WM_MOUSEMOVE, PixelOf(kStartOffset - VlxVector3(100, 100, 0)));
  EXPECT_EQ(wp->GetCursorChoice(), before);
  // The wheel zooms the page view alone.
  const float page = wp->GetPrintView().Scale, photo = wp->GetDefaultView().Scale;
  Send(WM_MOUSEWHEEL, PixelOf(middle), static_cast<WPARAM>(static_cast<std::uint32_t>(120) << 16));
  EXPECT_FLOAT_EQ(wp->GetPrintView().Scale, page * 1.3f);
  EXPECT_EQ(wp->GetDefaultView().Scale, photo);
}

}  // namespace
