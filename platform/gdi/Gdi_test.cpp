/*
 * Tests the GDI layer through its public calls: which DIB sections can be made and how their rows
 * are laid out, how bitmaps move between memory contexts, and how printer contexts behave. The
 * printer tests share one fixture that starts a CUPS test server for each test, or skips the test
 * when the server cannot start. A printer context's document calls must come in the order
 * StartDocA, StartPage, EndPage, EndDoc. Each printed job is read back as a PDF, checked for size
 * and page count, and rendered at 100 dpi so single pixels can be sampled.
 */
#include "platform/gdi/Gdi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/print/Spooler.h"
#include "platform/print/testing/CupsTestServer.h"

namespace {

using orvalen_test::CupsTestServer;

// Builds an uncompressed header for CreateDIBSection; a negative h asks for top-down rows, and the
// tests rely on that.
BITMAPINFO Header(LONG w, LONG h, WORD bits) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = bits;
  bi.bmiHeader.biCompression = BI_RGB;
  return bi;
}

TEST(GdiBitmap, DibSectionsAreTopDownRowsPaddedToFourBytes) {
  struct Case {
    LONG w, h;
    WORD bits;
    bool made;
    LONG rowBytes;
  };
  // Rows are padded to a multiple of four bytes. 5 pixels at 24 bits are 15 bytes, so a row takes
  // 16; 4 pixels at 32 bits are exactly 16; 1 pixel at 24 bits takes 4. The expected refusals are
  // bottom-up (positive height), zero width, 8 bits, and a side of 40000.
  const Case cases[] = {
      {5, -3, 24, true, 16},   {4, -2, 32, true, 16},   {1, -1, 24, true, 4},
      {5, 3, 24, false, 0},    {0, -3, 24, false, 0},   {5, -3, 8, false, 0},
      {40000, -1, 24, false, 0}, {1, -40000, 24, false, 0},
  };
  for (const Case& c : cases) {
    BITMAPINFO bi = Header(c.w, c.h, c.bits);
    // Starts from a non-null value so that a refusal is seen to reset the out pointer to null.
    void* bits = reinterpret_cast<void*>(1);
    HBITMAP b = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    EXPECT_EQ(b != nullptr, c.made) << c.w << "x" << c.h << "x" << c.bits;
    if (!b) {
      EXPECT_EQ(bits, nullptr);
      continue;
    }
    BITMAP bm{};
    ASSERT_EQ(GetObjectA(b, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmWidth, c.w);
    // The reported height is positive: for the {5, -3} case it is 3.
    EXPECT_EQ(bm.bmHeight, -c.h);
    EXPECT_EQ(bm.bmWidthBytes, c.rowBytes);
    EXPECT_EQ(bm.bmBitsPixel, c.bits);
    EXPECT_EQ(bm.bmBits, bits);
    // Reads the last byte of the pixel block, rowBytes * rows - 1 (16 * 3 - 1 = 47 for the first
    // case). This expects the block to be at least that long and zero-filled.
    EXPECT_EQ(static_cast<BYTE*>(bits)[c.rowBytes * (-c.h) - 1], 0);
    EXPECT_TRUE(DeleteObject(b));
  }
}

TEST(GdiBitmap, ABitmapLivesInOneContextAtATime) {
  BITMAPINFO bi = Header(2, -2, 24);
  void* bits = nullptr;
  HBITMAP a = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HBITMAP b = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC one = CreateCompatibleDC(nullptr);
  HDC two = CreateCompatibleDC(one);
  ASSERT_TRUE(a && b && one && two);
  // SelectObject returns what the context held before, here the 1x1 default bitmap of a new
  // context.
  HGDIOBJ stock = SelectObject(one, a);
  ASSERT_NE(stock, nullptr) << "a new context holds the default bitmap";
  BITMAP bm{};
  ASSERT_EQ(GetObjectA(stock, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 1);
  EXPECT_EQ(bm.bmHeight, 1);
  // A bitmap selected into a context cannot be deleted.
  EXPECT_FALSE(DeleteObject(a)) << "a selected bitmap stays";
  // A bitmap already in one context is refused by another.
  EXPECT_EQ(SelectObject(two, a), nullptr) << "already in another context";
  // Replacing a releases it, so the next line can delete it.
  EXPECT_EQ(SelectObject(one, b), a);
  EXPECT_TRUE(DeleteObject(a));
  EXPECT_EQ(SelectObject(one, stock), b);
  // Unlike other bitmaps, the default bitmap may sit in two contexts at once.
  EXPECT_EQ(SelectObject(two, stock), stock) << "the default bitmap is in any context";
  EXPECT_EQ(SelectObject(one, b), stock);
  EXPECT_TRUE(DeleteDC(one));
  // DeleteDC releases b, so b can now be deleted.
  EXPECT_TRUE(DeleteObject(b)) << "deleting the context lets go of its bitmap";
  // A memory context reports itself as a raster display.
  EXPECT_EQ(GetDeviceCaps(two, TECHNOLOGY), DT_RASDISPLAY);
  EXPECT_TRUE(DeleteDC(two));
}

// Each test gets a fresh server; TearDown stops it even when the test failed.
class PrinterDcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!server_.Start(&why)) GTEST_SKIP() << why;
  }
  void TearDown() override { server_.Stop(); }

  // Fetches the queue's default settings record into a block of kDevModeBlockSize bytes. It uses
  // EXPECT rather than ASSERT because a gtest ASSERT cannot return from a function that returns a
  // value.
  std::vector<BYTE> Defaults() {
    HANDLE h = nullptr;
    std::vector<BYTE> block(kDevModeBlockSize);
    EXPECT_TRUE(OpenPrinterA(server_.Queue().c_str(), &h, nullptr));
    EXPECT_EQ(DocumentPropertiesA(nullptr, h, nullptr, reinterpret_cast<DEVMODEA*>(block.data()),
                                  nullptr, DM_OUT_BUFFER),
              IDOK);
    ClosePrinter(h);
    return block;
  }

  CupsTestServer server_;
};

// At 300 dpi an A4 sheet is about 2479 x 3508 dots. The printable area starts 75 dots (0.25 inch)
// in and 150 dots (0.5 inch) down, and HORZRES is the width less two 75-dot side margins.
TEST_F(PrinterDcTest, ReportsThePageOfItsSettings) {
  EXPECT_EQ(CreateDCA(nullptr, "No_Such_Printer", nullptr, nullptr), nullptr);
  HDC dc = CreateDCA(nullptr, server_.Queue().c_str(), nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 300);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 300);
  EXPECT_NEAR(GetDeviceCaps(dc, PHYSICALWIDTH), 2479, 1);
  EXPECT_NEAR(GetDeviceCaps(dc, PHYSICALHEIGHT), 3508, 1);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETX), 75);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETY), 150);
  EXPECT_NEAR(GetDeviceCaps(dc, HORZRES), 2479 - 150, 1);
  EXPECT_TRUE(DeleteDC(dc));

  std::vector<BYTE> block = Defaults();
  auto* dm = reinterpret_cast<DEVMODEA*>(block.data());
  // Landscape together with a print quality of 600 changes the resolution and page size that are
  // reported.
  dm->dmOrientation = DMORIENT_LANDSCAPE;
  dm->dmPrintQuality = 600;
  dc = CreateDCA(nullptr, server_.Queue().c_str(), nullptr, dm);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 600);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 300);
  EXPECT_NEAR(GetDeviceCaps(dc, PHYSICALWIDTH), 3508, 1);
  EXPECT_NEAR(GetDeviceCaps(dc, PHYSICALHEIGHT), 4958, 2);
  EXPECT_TRUE(DeleteDC(dc));

  // Settings that are not a sound record, or are another printer's, make no context.
  dm->dmCopies = 0;
  EXPECT_EQ(CreateDCA(nullptr, server_.Queue().c_str(), nullptr, dm), nullptr);
  dm->dmCopies = 1;
  // A sound record given under another printer's name is refused as well.
  EXPECT_EQ(CreateDCA(nullptr, "Orvalen_PDF", nullptr, dm), nullptr);
}

TEST_F(PrinterDcTest, DocumentCallsKeepTheirOrder) {
  HDC dc = CreateDCA(nullptr, server_.Queue().c_str(), nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  DOCINFOA di{sizeof(DOCINFOA), "order", nullptr, nullptr, 0};
  EXPECT_EQ(StartPage(dc), SP_ERROR) << "no document yet";
  EXPECT_EQ(EndDoc(dc), SP_ERROR);
  EXPECT_EQ(AbortDoc(dc), SP_ERROR);
  // A DOCINFO with an output path asks for print-to-file, and StartDocA refuses it.
  DOCINFOA toFile{sizeof(DOCINFOA), "order", "/tmp/x.pdf", nullptr, 0};
  EXPECT_EQ(StartDocA(dc, &toFile), SP_ERROR) << "printing to a file is not offered";
  ASSERT_GT(StartDocA(dc, &di), 0);
  EXPECT_EQ(StartDocA(dc, &di), SP_ERROR) << "one document at a time";
  EXPECT_EQ(EndPage(dc), SP_ERROR) << "no page yet";
  ASSERT_GT(StartPage(dc), 0);
  EXPECT_EQ(StartPage(dc), SP_ERROR);
  // An aborted document prints nothing.
  EXPECT_GT(AbortDoc(dc), 0);
  EXPECT_EQ(EndDoc(dc), SP_ERROR);
  EXPECT_EQ(CupsTestServer::WaitUntilIdle(server_.Queue()), 0);
  EXPECT_TRUE(DeleteDC(dc));
}

// Pixel of the rendered page at a printer-dot position given in 300 dpi
// units from the paper's corner, rendered at 100 dpi.
const unsigned char* PaperPixel(const orvalen_test::Raster& r, int x300, int y300) {
  // At 100 dpi one rendered pixel covers 3 by 3 printer dots. For example, dot (381, 756) becomes
  // pixel (127, 252).
  return r.At(x300 / 3, y300 / 3);
}

TEST_F(PrinterDcTest, ABitmapComesOutWhereAndAsLargeAsItWasPlaced) {
  HDC dc = CreateDCA(nullptr, server_.Queue().c_str(), nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  // 300 x 150 dots (1 x 0.5 inch): red, with a blue right half in 32-bit
  // rows, then the same again as 24-bit rows further down.
  BITMAPINFO bi24 = Header(300, -150, 24);
  BITMAPINFO bi32 = Header(300, -150, 32);
  void* bits24 = nullptr;
  void* bits32 = nullptr;
  HBITMAP b24 = CreateDIBSection(dc, &bi24, DIB_RGB_COLORS, &bits24, nullptr, 0);
  HBITMAP b32 = CreateDIBSection(dc, &bi32, DIB_RGB_COLORS, &bits32, nullptr, 0);
  ASSERT_TRUE(b24 && b32);
  // Rows are 900 bytes (300 * 3, already a multiple of four) and 1200 bytes (300 * 4). Bytes are
  // stored B, G, R, so blue sets byte 0 and red sets byte 2.
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 300; ++x) {
      bool blue = x >= 150;
      BYTE* p24 = static_cast<BYTE*>(bits24) + y * 900 + x * 3;
      BYTE* p32 = static_cast<BYTE*>(bits32) + y * 1200 + x * 4;
      p24[0] = p32[0] = blue ? 255 : 0;
      p24[1] = p32[1] = 0;
      p24[2] = p32[2] = blue ? 0 : 255;
    }
  HDC mem = CreateCompatibleDC(dc);
  DOCINFOA di{sizeof(DOCINFOA), "Placed bitmap", nullptr, nullptr, 0};
  ASSERT_GT(StartDocA(dc, &di), 0);
  ASSERT_GT(StartPage(dc), 0);
  HGDIOBJ old = SelectObject(mem, b32);
  // The destination size equals the source size, so no stretching takes place.
  EXPECT_TRUE(BitBlt(dc, 300, 600, 300, 150, mem, 0, 0, SRCCOPY));
  SelectObject(mem, b24);
  // Only the blue half, through a source offset.
  EXPECT_TRUE(BitBlt(dc, 900, 1200, 150, 150, mem, 150, 0, SRCCOPY));
  // Any raster operation other than SRCCOPY is refused.
  EXPECT_FALSE(BitBlt(dc, 0, 0, 10, 10, mem, 0, 0, 0x00EE0086)) << "SRCCOPY only";
  // Puts the original bitmap back so that b24 and b32 are free to be deleted.
  SelectObject(mem, old);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(mem);
  DeleteObject(b24);
  DeleteObject(b32);
  DeleteDC(dc);

  // Exactly one job must reach the server; its output is the PDF checked below.
  ASSERT_EQ(CupsTestServer::WaitUntilIdle(server_.Queue()), 1);
  orvalen_test::PdfInfo info;
  ASSERT_TRUE(orvalen_test::ReadPdfInfo(server_.Output(), &info)) << server_.Output();
  EXPECT_EQ(info.pages, 1);
  // 595 x 842 points is A4.
  EXPECT_NEAR(info.width, 595, 1);
  EXPECT_NEAR(info.height, 842, 1);

  orvalen_test::Raster r;
  ASSERT_TRUE(orvalen_test::RenderFirstPage(server_.Output(), 100, &r));
  // 8.27 inches at 100 dpi gives 827 pixels.
  ASSERT_EQ(r.width, 827);
  // Device (0, 0) is 75 dots right of and 150 below the paper's corner.
  auto expect = [&](int x, int y, int red, int green, int blue, const char* what) {
    // Adds the printable-area offset to convert device dots to paper dots.
    const unsigned char* p = PaperPixel(r, 75 + x, 150 + y);
    EXPECT_NEAR(p[0], red, 40) << what;
    EXPECT_NEAR(p[1], green, 40) << what;
    EXPECT_NEAR(p[2], blue, 40) << what;
  };
  // First bitmap: device (300..600, 600..750).
  expect(306, 606, 255, 0, 0, "red, top-left inside");
  expect(444, 744, 255, 0, 0, "red, just left of the middle");
  expect(456, 606, 0, 0, 255, "blue, just right of the middle");
  expect(594, 744, 0, 0, 255, "blue, bottom-right inside");
  expect(294, 606, 255, 255, 255, "white left of it");
  expect(606, 606, 255, 255, 255, "white right of it");
  expect(306, 594, 255, 255, 255, "white above it");
  expect(306, 756, 255, 255, 255, "white below it");
  // Second: device (900..1050, 1200..1350), blue only.
  expect(906, 1206, 0, 0, 255, "second, top-left");
  expect(1044, 1344, 0, 0, 255, "second, bottom-right");
  expect(1056, 1206, 255, 255, 255, "second, right of it");
  expect(894, 1206, 255, 255, 255, "second, left of it");
}

TEST_F(PrinterDcTest, LandscapeAndCopiesReachThePrintedDocument) {
  std::vector<BYTE> block = Defaults();
  auto* dm = reinterpret_cast<DEVMODEA*>(block.data());
  dm->dmOrientation = DMORIENT_LANDSCAPE;
  dm->dmCopies = 2;
  HDC dc = CreateDCA(nullptr, server_.Queue().c_str(), nullptr, dm);
  ASSERT_NE(dc, nullptr);
  BITMAPINFO bi = Header(300, -150, 24);
  void* bits = nullptr;
  HBITMAP b = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  // 300 pixels at 24 bits give 900-byte rows, and there are 150 rows.
  std::memset(bits, 0, 900 * 150);  // black
  HDC mem = CreateCompatibleDC(dc);
  SelectObject(mem, b);
  DOCINFOA di{sizeof(DOCINFOA), "Landscape", nullptr, nullptr, 0};
  ASSERT_GT(StartDocA(dc, &di), 0);
  ASSERT_GT(StartPage(dc), 0);
  EXPECT_TRUE(BitBlt(dc, 300, 300, 300, 150, mem, 0, 0, SRCCOPY));
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(mem);
  DeleteObject(b);
  DeleteDC(dc);

  ASSERT_EQ(CupsTestServer::WaitUntilIdle(server_.Queue()), 1);
  orvalen_test::PdfInfo info;
  ASSERT_TRUE(orvalen_test::ReadPdfInfo(server_.Output(), &info));
  // The two copies appear as two pages in the one PDF.
  EXPECT_EQ(info.pages, 2) << "one page per copy";
  orvalen_test::Raster r;
  ASSERT_TRUE(orvalen_test::RenderFirstPage(server_.Output(), 100, &r));
  // The landscape page lies on the A4 paper turned a quarter
  // counter-clockwise: its left edge along the paper's bottom, its top along
  // the paper's left edge. Device (0, 0) is at the printable area's corner:
  // 0.5 inch above the paper's bottom (its bottom margin) and 0.25 inch from
  // its left (its left margin). The 1 x 0.5 inch bitmap at device (1, 1)
  // inches so covers 1.25..1.75 inch from the left and 1.5..2.5 inch above
  // the bottom (11.69 inch high).
  ASSERT_EQ(r.width, 827);
  auto dark = [&](double xIn, double yFromBottomIn) {
    // Image rows count from the top, so a distance above the bottom is turned around. For example,
    // 1.55 inch above the bottom becomes row (11.693 - 1.55) * 100 = 1014.
    const int y = static_cast<int>((11.693 - yFromBottomIn) * 100);
    return r.At(static_cast<int>(xIn * 100), y)[0] < 60;
  };
  // Each sample lies 0.05 inch inside or outside an edge of the covered box, 1.25..1.75 inch
  // across and 1.5..2.5 inch up.
  EXPECT_TRUE(dark(1.30, 1.55));
  EXPECT_TRUE(dark(1.70, 2.45));
  EXPECT_FALSE(dark(1.20, 2.0));
  EXPECT_FALSE(dark(1.80, 2.0));
  EXPECT_FALSE(dark(1.5, 1.45));
  EXPECT_FALSE(dark(1.5, 2.55));
}

TEST_F(PrinterDcTest, AJobForAPrinterThatWentAwayFails) {
  HDC dc = CreateDCA(nullptr, server_.Queue().c_str(), nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  DOCINFOA di{sizeof(DOCINFOA), "gone", nullptr, nullptr, 0};
  ASSERT_GT(StartDocA(dc, &di), 0);
  ASSERT_GT(StartPage(dc), 0);
  ASSERT_GT(EndPage(dc), 0);
  // Stopping the server after the page is finished leaves the job nowhere to go.
  server_.Stop();
  EXPECT_EQ(EndDoc(dc), SP_ERROR);
  // The context can still be deleted after the failed EndDoc.
  EXPECT_TRUE(DeleteDC(dc));
}

}  // namespace
