// The print view read back from the device: the chosen result's copies on
// the page of a real printer (a queue of the test CUPS server), where the
// result's own layout puts them, clipped to the printable area, framed when
// they are pitch-test sheets, and following a drag of the copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "convert/ResultFile.h"
#include "framework/VlxPrinter.h"
#include "platform/print/testing/CupsTestServer.h"
#include "ui/workarea/WorkPlaceInputTestSupport.h"

namespace {

using namespace workplace_input_test;
using orvalen_test::CupsTestServer;

constexpr std::uint32_t kClear = 0xFF404040;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kResult = 0xFF20C040;  // the result's pixels
constexpr std::uint32_t kUnused = 0xFFFF00FF;  // the preview texture beyond the result
constexpr std::uint32_t kBlack = 0xFF000000;

class WorkPlacePrintViewTest : public WorkPlaceInputTest {
 protected:
  void SetUp() override {
    std::string why;
    if (!server.Start(&why)) GTEST_SKIP() << why;
    WorkPlaceInputTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(printers.EnumPrinters(), 0);
    ASSERT_TRUE(printers.SelectPrinterByName(server.Queue().c_str()));
    host->printer = printers.GetCurrentPrinter();
    wp->SetPrintPanelOpen(1);
  }
  void TearDown() override {
    WorkPlaceInputTest::TearDown();
    server.Stop();
  }

  // A result of 600 x 450 pixels at 300 dpi (508 x 381 tenths of a
  // millimetre on paper) in the model's list of `type`, chosen in the print
  // panel; its preview shows kResult over the used part of its texture.
  ResultFile::Image* ChooseResult(std::uint32_t type) {
    auto list = std::make_unique<ResultFile>(&info().PageOffsets[type]);
    ResultFile::Image* image =
        list->AddImage(nullptr, video, "/nonexistent/result.tif", "result", 0, 600, 450, 300, 300, 1, 1, 2, 0.0, 1);
    _VlxTexture* preview = nullptr;
    EXPECT_EQ(image->GetPreviewTexture(&preview, nullptr, nullptr), 0);
    if (!preview) return nullptr;
    VlxTextureDesc desc{};
    preview->GetDesc(0, &desc);
    const VlxVector3 used = image->GetPreviewTextureScale();
    const std::uint32_t usedW = static_cast<std::uint32_t>(used.x * desc.width + 0.5f);
    const std::uint32_t usedH = static_cast<std::uint32_t>(used.y * desc.height + 0.5f);
    VlxLockedRect lr{};
    EXPECT_EQ(preview->LockRect(0, &lr, nullptr), 0);
    for (std::uint32_t y = 0; y < desc.height; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(lr.bits) + std::size_t(y) * lr.pitch);
      for (std::uint32_t x = 0; x < desc.width; ++x) row[x] = x < usedW && y < usedH ? kResult : kUnused;
    }
    preview->UnlockRect(0);
    host->selectedList = list.get();
    host->selectedImage = image;
    info().SetResultFile(type, std::move(list));
    return image;
  }

  std::vector<std::uint32_t> Frame() { return RenderFrame(0, kClear); }
  static std::uint32_t At(const std::vector<std::uint32_t>& px, Pixel p) {
    return px.at(static_cast<std::size_t>(p.y) * kBackWidth + static_cast<std::size_t>(p.x)) | 0xFF000000u;
  }

  // The page's printable area in tenths of a millimetre.
  VlxVector3 PrintableMin() const {
    return VlxVector3(host->printer->GetPhysicalOffsetXTenthsMm(), host->printer->GetPhysicalOffsetYTenthsMm(), 0);
  }
  VlxVector3 PrintableMax() const {
    return VlxVector3(host->printer->GetPhysicalWidthTenthsMm(), host->printer->GetPhysicalHeightTenthsMm(), 0) -
           PrintableMin();
  }
  bool Printable(VlxVector3 q) const {
    const VlxVector3 lo = PrintableMin(), hi = PrintableMax();
    return q.x > lo.x && q.y > lo.y && q.x < hi.x && q.y < hi.y;
  }

  // Every copy where the result's layout puts it: each pixel of the work
  // area whose page point lies well inside a copy and inside the printable
  // area shows the result, and each pixel well outside every copy does not.
  // Points within `margin` page units of a copy's edge are not judged.
  void ExpectCopiesAt(const std::vector<std::uint32_t>& px, const ResultFile::Image* image, int across, int down,
                      int centreX, int centreY, const char* what) {
    SCOPED_TRACE(what);
    const VlxVector3 size = image->GetPrintSize();
    std::vector<VlxVector3> corners;
    for (int j = 0; j < down; ++j)
      for (int i = 0; i < across; ++i)
        corners.push_back(image->GetCopyPositionMm(host->printer, i, j, info().ViewDistance, info().ViewAngle, centreX,
                                                   centreY));
    const float margin = 15.0f;  // about 1.5 pixels at this zoom
    int inside = 0, checked = 0;
    for (int y = 0; y < static_cast<int>(kBackHeight); y += 2)
      for (int x = 382; x < static_cast<int>(kBackWidth); x += 2) {
        const VlxVector3 q = ContentOf(Pixel{x, y});
        bool in = false, near = false;
        for (const VlxVector3& c : corners) {
          const bool wide = q.x > c.x - margin && q.x < c.x + size.x + margin && q.y > c.y - margin &&
                            q.y < c.y + size.y + margin;
          const bool narrow = q.x > c.x + margin && q.x < c.x + size.x - margin && q.y > c.y + margin &&
                              q.y < c.y + size.y - margin;
          in = in || narrow;
          near = near || (wide && !narrow);
        }
        const VlxVector3 m(margin, margin, 0), n(margin, -margin, 0);
        const bool printable = Printable(q + m) && Printable(q - m) && Printable(q + n) && Printable(q - n);
        const bool unprintable = !Printable(q + m) && !Printable(q - m) && !Printable(q + n) && !Printable(q - n);
        if (near || (!printable && !unprintable)) continue;
        in = in && printable;
        ++checked;
        const std::uint32_t got = At(px, Pixel{x, y});
        if (in) {
          ++inside;
          ASSERT_EQ(got, kResult) << "page point " << q.x << ", " << q.y << " inside a copy";
        } else {
          ASSERT_NE(got, kResult) << "page point " << q.x << ", " << q.y << " outside every copy";
          ASSERT_NE(got, kUnused) << "page point " << q.x << ", " << q.y;
        }
      }
    EXPECT_GT(inside, across * down * 100) << "every copy covers many pixels";
    EXPECT_GT(checked, inside);
  }

  CupsTestServer server;
  VlxPrinter printers{nullptr};
};

// Two copies across and three down, laid out from the page offset or
// centred on either axis, land where the result's layout puts them; the
// rest of the page stays white.
TEST_F(WorkPlacePrintViewTest, CopiesLandWhereTheLayoutPutsThem) {
  ResultFile::Image* image = ChooseResult(ConvertInfo::kOutputLensPrint);
  ASSERT_NE(image, nullptr);
  host->gui.copiesX = 2;
  host->gui.copiesY = 3;
  info().PageOffsets[ConvertInfo::kOutputLensPrint] = VlxVector3(300.0f, 400.0f, 0.0f);
  struct Case {
    const char* what;
    int centreX, centreY;
  };
  for (const Case& c : {Case{"from the page offset", 0, 0}, Case{"centred across", 1, 0},
                        Case{"centred down", 0, 1}, Case{"centred both ways", 1, 1}}) {
    host->gui.centreX = c.centreX;
    host->gui.centreY = c.centreY;
    const std::vector<std::uint32_t> px = Frame();
    ExpectCopiesAt(px, image, 2, 3, c.centreX, c.centreY, c.what);
    EXPECT_EQ(image->GetCopiesAcross(), 2) << c.what;
    EXPECT_EQ(image->GetCopiesDown(), 3) << c.what;
    // A point of the page away from the copies is white paper.
    const VlxVector3 lo = PrintableMin();
    EXPECT_EQ(At(px, PixelOf(lo + VlxVector3(30, 30, 0))), kWhite) << c.what;
  }
}

// Copies that reach past the printable area show only their printable
// part; the page outside it stays as white as the paper.
TEST_F(WorkPlacePrintViewTest, CopiesAreClippedToThePrintableArea) {
  ResultFile::Image* image = ChooseResult(ConvertInfo::kOutputLensPrint);
  ASSERT_NE(image, nullptr);
  const VlxVector3 lo = PrintableMin();
  ASSERT_GT(lo.x, 20.0f) << "the test queue's page has margins";
  host->gui.copiesX = 1;
  host->gui.copiesY = 1;
  // The copy starts on the paper's left edge, half of its margin above.
  info().PageOffsets[ConvertInfo::kOutputLensPrint] = VlxVector3(0.0f, 600.0f, 0.0f);
  const std::vector<std::uint32_t> px = Frame();
  const float y = 600.0f + 190.0f;
  EXPECT_EQ(At(px, PixelOf(VlxVector3(lo.x / 2, y, 0))), kWhite) << "in the unprintable margin";
  EXPECT_EQ(At(px, PixelOf(VlxVector3(lo.x + 30, y, 0))), kResult) << "inside the printable area";
  ExpectCopiesAt(px, image, 1, 1, 0, 0, "the printable part");
}

// Copies of a pitch-test sheet carry a black frame; copies of other
// results do not.
TEST_F(WorkPlacePrintViewTest, PitchTestCopiesAreFramed) {
  for (std::uint32_t type : {ConvertInfo::kPitchTest, ConvertInfo::kOutputLensPrint}) {
    SCOPED_TRACE(type);
    ResultFile::Image* image = ChooseResult(type);
    ASSERT_NE(image, nullptr);
    host->gui.copiesX = 2;
    host->gui.copiesY = 1;
    info().PageOffsets[type] = VlxVector3(300.0f, 400.0f, 0.0f);
    const std::vector<std::uint32_t> px = Frame();
    const VlxVector3 size = image->GetPrintSize();
    // Along each copy's left edge and across its top edge, some pixel
    // within a pixel of the edge is black exactly when it is a pitch test.
    for (int i = 0; i < 2; ++i) {
      const VlxVector3 c = image->GetCopyPositionMm(host->printer, i, 0, info().ViewDistance, info().ViewAngle, 0, 0);
      for (const VlxVector3& edge : {VlxVector3(c.x, c.y + size.y / 2, 0), VlxVector3(c.x + size.x / 2, c.y, 0)}) {
        const Pixel p = PixelOf(edge);
        bool black = false;
        for (int d = -1; d <= 1; ++d)
          black = black || At(px, Pixel{p.x + (edge.x == c.x ? d : 0), p.y + (edge.y == c.y ? d : 0)}) == kBlack;
        EXPECT_EQ(black, type == ConvertInfo::kPitchTest) << "copy " << i;
      }
    }
  }
}

// Dragging the copies moves them on the page: the next frame draws them
// at the new offset, and undo draws them where they were.
TEST_F(WorkPlacePrintViewTest, DraggedCopiesAreDrawnAtTheNewOffset) {
  ResultFile::Image* image = ChooseResult(ConvertInfo::kOutputLensPrint);
  ASSERT_NE(image, nullptr);
  host->gui.copiesX = 2;
  host->gui.copiesY = 3;
  const VlxVector3 start(300.0f, 400.0f, 0.0f);
  info().PageOffsets[ConvertInfo::kOutputLensPrint] = start;
  const VlxVector3 size = image->GetPrintSize();
  const Pixel from = PixelOf(start + VlxVector3(size.x / 2, size.y / 2, 0)), to{from.x + 30, from.y + 25};
  Drag(from, to);
  const VlxVector3 moved = info().PageOffsets[ConvertInfo::kOutputLensPrint];
  ASSERT_GT(moved.x - start.x, 200.0f);
  ASSERT_GT(moved.y - start.y, 200.0f);
  std::vector<std::uint32_t> px = Frame();
  ExpectCopiesAt(px, image, 2, 3, 0, 0, "after the drag");
  // The first copy's top-left corner, where it was before, is paper now.
  EXPECT_EQ(At(px, PixelOf(start + VlxVector3(40, 40, 0))), kWhite);
  EXPECT_EQ(At(px, PixelOf(moved + VlxVector3(40, 40, 0))), kResult);
  ASSERT_EQ(history().Undo(), 1);
  px = Frame();
  ExpectCopiesAt(px, image, 2, 3, 0, 0, "after undo");
  EXPECT_EQ(At(px, PixelOf(start + VlxVector3(40, 40, 0))), kResult);
}

}  // namespace
