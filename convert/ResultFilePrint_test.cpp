#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "convert/ConvertTestSupport.h"
#include "convert/NovarConvert.h"
#include "convert/PrintPathTestSupport.h"
#include "convert/ResultFile.h"
#include "convert/ResultWriter.h"
#include "framework/VlxPrinter.h"
#include "framework/VlxPrinterQueue.h"
#include "platform/d3d9/Direct3D9.h"
#include "platform/print/testing/CupsTestServer.h"
#include "tests/support/TempDir.h"

namespace {

using orvalen_test::CupsTestServer;
using orvalen_test::Raster;

struct Rgb {
  std::uint8_t r, g, b;
};
constexpr Rgb kPureRed{255, 0, 0}, kPureBlue{0, 0, 255}, kWhite{255, 255, 255};

// A result TIFF whose left half is red and right half blue.
void WriteHalves(const std::string& path, std::uint32_t width, std::uint32_t height, std::uint32_t dpi) {
  std::vector<std::uint8_t> px(std::size_t(width) * height * 3);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      const Rgb c = x < width / 2 ? kPureRed : kPureBlue;
      std::uint8_t* p = &px[(std::size_t(y) * width + x) * 3];
      p[0] = c.r, p[1] = c.g, p[2] = c.b;
    }
  ResultWriter w(ResultWriter::kTiff, path.c_str(), width, height, 512, dpi, dpi, 1, "test", ResultWriter::kColourRGB);
  ASSERT_EQ(w.Create(), S_OK);
  ASSERT_EQ(w.WriteRows(px.data(), int(width * 3), 0, 0, int(width), int(height)), S_OK);
  ASSERT_EQ(w.Finish(), 1);
}

bool NearRgb(const unsigned char* p, Rgb c) {
  return std::abs(p[0] - c.r) <= 2 && std::abs(p[1] - c.g) <= 2 && std::abs(p[2] - c.b) <= 2;
}

class ResultPrint : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!server_.Start(&why)) GTEST_SKIP() << why;
    ASSERT_EQ(printers_.EnumPrinters(), S_OK);
    printer_ = printers_.FindPrinter(server_.Queue().c_str());
    ASSERT_NE(printer_, nullptr);
  }
  void TearDown() override { server_.Stop(); }

  // Queues the image and waits for the worker; the job's result.
  HRESULT Print(ResultFile::Image* image) {
    VlxPrinterQueue queue;
    EXPECT_EQ(queue.AddTask(image, printer_), S_OK);
    queue.WaitUntilEmpty();
    HRESULT result = S_OK;
    while (VlxPrinterQueue::Error* error = queue.PopError()) {
      result = error->GetResult();
      error->ReleaseTask();
      delete error;
    }
    return result;
  }
  // The page of the `jobs`th job CUPS received, rendered at `dpi`.
  Raster Page(int jobs = 1, int dpi = 100) {
    Raster r;
    EXPECT_EQ(CupsTestServer::WaitUntilIdle(server_.Queue()), jobs);
    EXPECT_TRUE(orvalen_test::RenderFirstPage(server_.Output(), dpi, &r));
    return r;
  }

  CupsTestServer server_;
  VlxPrinter printers_{nullptr};
  VlxPrinter::Printer* printer_ = nullptr;
  TempDir dir_;
  VlxVector3 offset_{254, 254, 0};  // one inch from the paper's corner
  ResultFile list_{&offset_};
};

TEST_F(ResultPrint, CopiesOfAnImageAtThePrintersResolutionLandWhereTheLayoutPutsThem) {
  // 300 x 150 pixels at 300 dpi: one inch by half an inch on a 300-dpi page.
  const std::string path = dir_.File("halves.tif");
  WriteHalves(path, 300, 150, 300);
  struct Case {
    int centre;
    double x0, y0;  // inches of copy (0, 0) on the paper
  };
  // A4 at 300 dpi is 2479 x 3508 dots; two copies across are 600 dots
  // wide, three down 450 high.
  const Case cases[] = {{0, 1.0, 1.0}, {1, (2479 - 600) / 2 / 300.0, (3508 - 450) / 2 / 300.0}};
  int jobs = 0;
  for (const Case& c : cases) {
    ResultFile::Image* image = list_.AddImage(nullptr, nullptr, path.c_str(), "halves", 0, 300, 150, 300, 300, 512,
                                              512, 2, 0, 1);
    image->SetCopies(2, 3, 30, 10, c.centre, c.centre);
    ASSERT_EQ(Print(image), S_OK) << c.centre;
    const Raster page = Page(++jobs);
    auto at = [&](double x, double y) { return page.At(int(x * 100), int(y * 100)); };
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 3; ++j) {
        const double x = c.x0 + i, y = c.y0 + j * 0.5;
        EXPECT_TRUE(NearRgb(at(x + 0.2, y + 0.25), kPureRed)) << c.centre << " copy " << i << "," << j;
        EXPECT_TRUE(NearRgb(at(x + 0.8, y + 0.25), kPureBlue)) << c.centre << " copy " << i << "," << j;
      }
    EXPECT_TRUE(NearRgb(at(c.x0 - 0.1, c.y0 + 0.25), kWhite)) << "left of the copies";
    EXPECT_TRUE(NearRgb(at(c.x0 + 2.1, c.y0 + 0.25), kWhite)) << "right of the copies";
    EXPECT_TRUE(NearRgb(at(c.x0 + 0.5, c.y0 + 1.6), kWhite)) << "below the copies";
    std::filesystem::remove(server_.Output());
    list_.Clear();
  }
}

TEST_F(ResultPrint, ATemporaryResultStaysOnDiskUntilItsQueuedCopyHasPrinted) {
  const std::string path = dir_.File("temporary.tif");
  WriteHalves(path, 300, 150, 300);
  ResultFile::Image* image =
      list_.AddImage(nullptr, nullptr, path.c_str(), "temp", 1, 300, 150, 300, 300, 512, 512, 2, 0, 1);
  VlxPrinterQueue queue;
  ASSERT_EQ(queue.AddTask(image, printer_), S_OK);
  list_.Clear();  // a new run replaced the list
  queue.WaitUntilEmpty();
  EXPECT_EQ(queue.HasErrors(), 0);
  EXPECT_FALSE(std::filesystem::exists(path)) << "gone with its last holder";
  const Raster page = Page();
  EXPECT_TRUE(NearRgb(page.At(120, 125), kPureRed));
}

TEST_F(ResultPrint, AFailedJobIsReportedAndNothingReachesThePrinter) {
  const std::string path = dir_.File("gone.tif");
  WriteHalves(path, 300, 150, 300);
  struct Case {
    const char* what;
    std::function<void(ResultFile::Image**)> spoil;
  };
  const Case cases[] = {
      {"the result file is gone", [&](ResultFile::Image**) { std::filesystem::remove(path); }},
      {"the result file is not a result TIFF", [&](ResultFile::Image**) { TempDir::Write(path, "not a tiff"); }},
  };
  for (const Case& c : cases) {
    WriteHalves(path, 300, 150, 300);
    ResultFile::Image* image =
        list_.AddImage(nullptr, nullptr, path.c_str(), "t", 0, 300, 150, 300, 300, 512, 512, 2, 0, 1);
    c.spoil(&image);
    EXPECT_LT(Print(image), 0) << c.what;
    EXPECT_EQ(CupsTestServer::WaitUntilIdle(server_.Queue()), 0) << c.what;
    EXPECT_FALSE(std::filesystem::exists(server_.Output())) << c.what;
    list_.Clear();
  }
}

// A spool folder that fills up while the page is written (a file-size
// limit on this process stands in for a full disk) and a queue that no
// longer accepts jobs each end as a failed job, and no page is announced
// as printed.
TEST_F(ResultPrint, AFullSpoolFolderOrARefusingQueueFailsTheJob) {
  const std::string path = dir_.File("halves.tif");
  WriteHalves(path, 300, 150, 300);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct Case {
    const char* what;
    std::function<void()> spoil, mend;
  };
  const Case cases[] = {
      {"the spool folder is full",
       [&] {
         std::signal(SIGXFSZ, SIG_IGN);
         rlimit small = saved;
         small.rlim_cur = 512;
         setrlimit(RLIMIT_FSIZE, &small);
       },
       [&] {
         setrlimit(RLIMIT_FSIZE, &saved);
         std::signal(SIGXFSZ, SIG_DFL);
       }},
      {"the queue refuses jobs", [&] { orvalen_test::RunProgram({"cupsreject", "-h", server_.Socket(), server_.Queue()}); },
       [&] { orvalen_test::RunProgram({"cupsaccept", "-h", server_.Socket(), server_.Queue()}); }},
  };
  for (const Case& c : cases) {
    ResultFile::Image* image =
        list_.AddImage(nullptr, nullptr, path.c_str(), "t", 0, 300, 150, 300, 300, 512, 512, 2, 0, 1);
    c.spoil();
    const HRESULT result = Print(image);
    c.mend();
    EXPECT_LT(result, 0) << c.what;
    EXPECT_EQ(CupsTestServer::WaitUntilIdle(server_.Queue()), 0) << c.what;
    EXPECT_FALSE(std::filesystem::exists(server_.Output())) << c.what;
    list_.Clear();
  }
}

TEST_F(ResultPrint, APrinterThatWentAwayEndsInTheNoDeviceError) {
  const std::string path = dir_.File("halves.tif");
  WriteHalves(path, 300, 150, 300);
  ResultFile::Image* image = list_.AddImage(nullptr, nullptr, path.c_str(), "t", 0, 300, 150, 300, 300, 512, 512, 2, 0, 1);
  std::unique_ptr<VlxPrinterQueue::Task> copy(image->CreateQueuedCopy(printer_));
  ASSERT_NE(copy, nullptr);
  server_.Stop();  // the queue is deleted
  EXPECT_EQ(copy->Execute(), VLX_E_PRINT_NO_DC);
}

// A CMYK result TIFF of one colour.
void WriteCmyk(const std::string& path, std::uint32_t width, std::uint32_t height, std::uint32_t dpi,
               const std::uint8_t cmyk[4]) {
  std::vector<std::uint8_t> px(std::size_t(width) * height * 4);
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = cmyk[i % 4];
  ResultWriter w(ResultWriter::kTiff, path.c_str(), width, height, 512, dpi, dpi, 1, "test", ResultWriter::kColourCMYK);
  ASSERT_EQ(w.Create(), S_OK);
  ASSERT_EQ(w.WriteRows(px.data(), int(width * 4), 0, 0, int(width), int(height)), S_OK);
  ASSERT_EQ(w.Finish(), 1);
}

// The application as a print job sees it: the engine's effects and the
// render lock, taken by the worker around its device work. A thread that
// must wait for the lock first gives the device's context up, as the
// program's does.
class PrintApplication : public TestConvertApplication {
 public:
  explicit PrintApplication(VlxVideoManagerDirectGraphics* video) : TestConvertApplication(video), video(video) {}
  HRESULT EnterRenderLock() override {
    if (!lock.try_lock()) {
      video->EndDeviceUse();
      lock.lock();
    }
    ++locks;
    return 0;
  }
  HRESULT LeaveRenderLock() override {
    lock.unlock();
    return 0;
  }
  VlxVideoManagerDirectGraphics* video;
  std::recursive_mutex lock;
  std::atomic<int> locks{0};
};

// Prints through the job's own engine on the device.
class ScaledPrint : public ResultPrint {
 protected:
  void SetUp() override {
    ResultPrint::SetUp();
    if (IsSkipped()) return;
    video = render_test::MakeVideo(16, 16);
    ASSERT_NE(video, nullptr);
    app = std::make_unique<PrintApplication>(video);
  }
  void TearDown() override {
    list_.Clear();
    app.reset();
    if (video) {
      video->Shutdown();
      video->Release();
    }
    ResultPrint::TearDown();
  }
  // The print worker draws on the device too: this thread, which made the
  // device and then only waits, gives the context up first as the main loop
  // does when it presents, or the worker would wait for it forever.
  HRESULT Print(ResultFile::Image* image) {
    EXPECT_EQ(D3d9EndDeviceUse(video->GetDevice()), D3D_OK);
    return ResultPrint::Print(image);
  }
  ResultFile::Image* Add(const std::string& path, std::uint32_t w, std::uint32_t h, std::uint32_t dpi, int colour = 1) {
    return list_.AddImage(app.get(), video, path.c_str(), "scaled", 0, w, h, dpi, dpi, 512, 512, 2, 0, colour);
  }
  // Sets the printer's resolution (x across the paper's width in portrait).
  void SetResolution(int x, int y) {
    auto* dm = static_cast<DEVMODEA*>(GlobalLock(printer_->devMode));
    dm->dmPrintQuality = static_cast<std::int16_t>(x);
    dm->dmYResolution = static_cast<std::int16_t>(y);
    GlobalUnlock(printer_->devMode);
    printer_->RecreateDC();
  }

  VlxVideoManagerDirectGraphics* video = nullptr;
  std::unique_ptr<PrintApplication> app;
};

// The page as printed is looked at on the paper: a landscape page reaches
// the printer turned a quarter counter-clockwise onto the portrait sheet
// (its top edge along the paper's left edge, its left edge along the
// paper's bottom), so page point (x, y) lies at paper point (y, H - x), H
// the paper's height. Positions in inches; the raster is 100 dpi.
const unsigned char* PagePixel(const Raster& paper, int orientation, double x, double y) {
  const double px = orientation == 1 ? y : x;
  const double py = orientation == 1 ? paper.height / 100.0 - x : y;
  return paper.At(int(px * 100), int(py * 100));
}

// 720 x 360 pixels at 720 dpi (one inch by half an inch, left half red,
// right half blue) printed through the engine at other resolutions, equal
// and unequal, portrait and landscape: two copies across, one inch from
// the page's corner, each its size on paper and its colours kept.
TEST_F(ScaledPrint, AnImageAtAnotherResolutionIsRescaledToItsSizeOnPaper) {
  const std::string path = dir_.File("halves720.tif");
  WriteHalves(path, 720, 360, 720);
  struct Case {
    int orientation, dpiX, dpiY;
  };
  const Case cases[] = {{0, 300, 300}, {1, 300, 300}, {0, 600, 300}, {1, 600, 300}, {0, 1440, 720}};
  int jobs = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << ", " << c.dpiX << " x " << c.dpiY);
    printer_->SetOrientation(c.orientation);
    SetResolution(c.dpiX, c.dpiY);
    // The printer took the resolution (the page's x runs along the paper's
    // long edge in landscape).
    ASSERT_EQ(printer_->GetDpiAlong(), c.orientation ? c.dpiY : c.dpiX);
    ASSERT_EQ(printer_->GetDpiAcross(), c.orientation ? c.dpiX : c.dpiY);
    ResultFile::Image* image = Add(path, 720, 360, 720);
    image->SetCopies(2, 1, 30, 10, 0, 0);
    app->locks = 0;
    ASSERT_EQ(Print(image), S_OK);
    EXPECT_GT(app->locks.load(), 0) << "device work under the render lock";
    const Raster paper = Page(++jobs);
    auto at = [&](double x, double y) { return PagePixel(paper, c.orientation, x, y); };
    for (int i = 0; i < 2; ++i) {
      EXPECT_TRUE(NearRgb(at(1.0 + i + 0.2, 1.25), kPureRed)) << "copy " << i;
      EXPECT_TRUE(NearRgb(at(1.0 + i + 0.8, 1.25), kPureBlue)) << "copy " << i;
    }
    EXPECT_TRUE(NearRgb(at(0.9, 1.25), kWhite)) << "left of the copies";
    EXPECT_TRUE(NearRgb(at(3.1, 1.25), kWhite)) << "one inch wide a copy, not more";
    EXPECT_TRUE(NearRgb(at(1.5, 0.9), kWhite)) << "above the copies";
    EXPECT_TRUE(NearRgb(at(1.5, 1.6), kWhite)) << "half an inch high, not more";
    std::filesystem::remove(server_.Output());
    list_.Clear();
  }
}

// A page the engine cannot render is a failed job, and no half-rendered
// page reaches the printer.
TEST_F(ScaledPrint, AFailedRescaleIsReportedAndNothingReachesThePrinter) {
  const std::string path = dir_.File("halves720.tif");
  struct Case {
    const char* what;
    std::function<void()> spoil;
  };
  const Case cases[] = {
      {"the result file is gone", [&] { std::filesystem::remove(path); }},
      {"the device cannot make the print targets", [&] { D3d9FailCreationAfter(video->GetDevice(), 0); }},
  };
  for (const Case& c : cases) {
    WriteHalves(path, 720, 360, 720);
    ResultFile::Image* image = Add(path, 720, 360, 720);
    c.spoil();
    EXPECT_LT(Print(image), 0) << c.what;
    D3d9FailCreationAfter(video->GetDevice(), -1);
    EXPECT_EQ(CupsTestServer::WaitUntilIdle(server_.Queue()), 0) << c.what;
    EXPECT_FALSE(std::filesystem::exists(server_.Output())) << c.what;
    list_.Clear();
  }
}

// A result TIFF of a pattern that shows any misplaced or mixed-up pixel:
// red rising across, green rising down, blue in 16-pixel squares.
void WritePattern(const std::string& path, std::uint32_t width, std::uint32_t height, std::uint32_t dpi) {
  std::vector<std::uint8_t> px(std::size_t(width) * height * 3);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = &px[(std::size_t(y) * width + x) * 3];
      p[0] = std::uint8_t(x * 255 / width), p[1] = std::uint8_t(y * 255 / height);
      p[2] = (x / 16 + y / 16) % 2 ? 255 : 0;
    }
  ResultWriter w(ResultWriter::kTiff, path.c_str(), width, height, 512, dpi, dpi, 1, "test", ResultWriter::kColourRGB);
  ASSERT_EQ(w.Create(), S_OK);
  ASSERT_EQ(w.WriteRows(px.data(), int(width * 3), 0, 0, int(width), int(height)), S_OK);
  ASSERT_EQ(w.Finish(), 1);
}

// The print worker renders with its own engine on the device the main
// thread keeps drawing frames on (the application's engine rendering, then
// presenting, each frame inside the render lock as the main loop does):
// the page equals the one printed alone, and every frame equals the first.
// The ThreadSanitizer build runs this test too (scripts/tsan.sh).
TEST_F(ScaledPrint, PrintingWhileFramesRenderGivesThePagePrintedAlone) {
  const std::string path = dir_.File("pattern.tif");
  WritePattern(path, 1440, 1080, 720);  // 2 x 1.5 inches
  SetResolution(600, 300);              // 1200 x 450 print pixels: 3 x 1 tiles
  ResultFile::Image* image = Add(path, 1440, 1080, 720);
  ASSERT_EQ(Print(image), S_OK);
  const Raster alone = Page(1, 150);
  std::filesystem::remove(server_.Output());

  NovarConvert frames(video, app.get());
  app->EnterRenderLock();
  ASSERT_EQ(frames.Init(), 0);
  ASSERT_EQ(frames.BeginPrepareRotated(), 0);
  app->LeaveRenderLock();
  std::vector<std::uint32_t> first;
  int framesWhilePrinting = 0;
  {
    VlxPrinterQueue queue;
    ASSERT_EQ(queue.AddTask(image, printer_), S_OK);
    for (bool printing = true; printing;) {
      TestTileSource source(300, 200, 1.3f, {0, 0, 390, 260});
      app->EnterRenderLock();
      ASSERT_EQ(video->BeginScene(), 0);
      video->Clear(VLX_CLEAR_TARGET, 0xFF203040u, 1.0f, 0);
      const HRESULT rendered = frames.PrepareRotated(&source);
      video->EndScene();
      app->LeaveRenderLock();
      video->Present();
      ASSERT_EQ(rendered, S_OK);
      if (first.empty()) first = source.received;
      ASSERT_EQ(source.received, first) << "frame " << framesWhilePrinting;
      printing = queue.GetTaskCount() > 0;
      framesWhilePrinting += printing;
    }
    queue.WaitUntilEmpty();
    EXPECT_EQ(queue.HasErrors(), 0);
  }
  app->EnterRenderLock();
  frames.EndPrepareRotated();
  app->LeaveRenderLock();
  EXPECT_GT(framesWhilePrinting, 0) << "the frames ran beside the print";
  const Raster together = Page(2, 150);
  ASSERT_EQ(together.width, alone.width);
  ASSERT_EQ(together.height, alone.height);
  EXPECT_TRUE(together.rgb == alone.rgb) << "the page differs from the one printed alone";
}

TEST_F(ScaledPrint, ACmykResultIsPrintedInTheLightItsInksLeave) {
  const std::string path = dir_.File("cmyk.tif");
  const std::uint8_t ink[4] = {200, 0, 0, 100};
  WriteCmyk(path, 720, 360, 720, ink);
  ResultFile::Image* image = Add(path, 720, 360, 720, 2);
  ASSERT_EQ(Print(image), S_OK);
  const Raster page = Page();
  // Each channel: (65280 - ink (255 - K) - 256 K) / 256.
  EXPECT_TRUE(NearRgb(page.At(150, 125), Rgb{33, 155, 155}));
}

}  // namespace
