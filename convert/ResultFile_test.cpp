/*
 * Checks ResultFile without a printer: the list of result images sharing one page offset, the
 * reference-counted file that deletes a temporary result when its last holder lets go, the layout
 * maths that fits, counts and places copies on a printer page in dots and tenths of a millimetre,
 * and the preview texture made once on a test video device. Layout tests build a ResultPrinterPage
 * by hand, so each expected dot count can be traced from the page numbers. The preview tests
 * change a static maximum texture size and restore it at the end.
 */
#include "convert/ResultFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "render/VlxTexture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestVideo.h"

namespace {

// An A4 sheet at 720 dpi with 5 mm margins, in dots and in tenths of a mm.
ResultPrinterPage A4At720() {
  // Dots follow from the millimetres at 720 dpi: 210 mm is 8.27 inches, or 5953 dots, and a 5 mm
  // margin is 142 dots.
  ResultPrinterPage p;
  p.physicalWidth = 5953;
  p.physicalHeight = 8419;
  p.offsetX = 142;
  p.offsetY = 142;
  p.physicalWidthMm10 = 2100;
  p.physicalHeightMm10 = 2970;
  p.offsetXMm10 = 50;
  p.offsetYMm10 = 50;
  p.dpiAlong = 720;
  p.dpiAcross = 720;
  return p;
}

// The list keeps a pointer to offset, so a test moves the page offset by assigning to it and reads
// FitToPrinter's result back from it.
struct ListFixture {
  VlxVector3 offset{0, 0, 0};
  ResultFile list{&offset};
  // The defaults describe a 4251 x 2834 image at 720 dpi with lens code 2, no lens pitch, a saved
  // rather than temporary file and colour mode 1.
  ResultFile::Image* Add(const char* path, std::uint32_t w = 4251, std::uint32_t h = 2834, std::int32_t lens = 2,
                         double lpi = 0, int temporary = 0) {
    return list.AddImage(nullptr, nullptr, path, "title", temporary, w, h, 720, 720, 512, 512, lens, lpi, 1);
  }
};

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

TEST(ResultFileList, AddsImagesInOrderSharingThePageOffsetAndClearsThem) {
  ListFixture f;
  ResultFile::Image* a = f.Add("/tmp/a.tif");
  ResultFile::Image* b = f.Add("/tmp/b.psd");
  ASSERT_EQ(f.list.GetCount(), 2u);
  EXPECT_EQ(f.list.GetImage(0), a);
  EXPECT_EQ(f.list.GetImage(1), b);
  EXPECT_STREQ(a->GetName(), "/tmp/a.tif");
  EXPECT_STREQ(b->GetTitle(), "title");
  EXPECT_EQ(f.list.GetPageOffsetPointer(), &f.offset);
  f.list.SetPageOffset(VlxVector3(12, 34, 5));
  VlxVector3 got;
  f.list.GetPageOffset(&got);
  EXPECT_EQ(got.x, 12);
  EXPECT_EQ(got.y, 34);
  EXPECT_EQ(got.z, 5);
  EXPECT_EQ(f.offset.y, 34) << "the list writes the model's offset";
  f.list.Clear();
  EXPECT_EQ(f.list.GetCount(), 0u);
}

TEST(ResultFileList, OnlyTiffJpsAndPsdListsArePrintable) {
  struct Case {
    std::vector<const char*> paths;
    int printable;
  };
  // Only the extension decides, regardless of case: one .psb among printable files makes the list
  // unprintable, while an empty list or a name without an extension stays printable.
  const Case cases[] = {
      {{}, 1},
      {{"/r/a.tif", "/r/b.JPS", "/r/c.psd"}, 1},
      {{"/r/noext"}, 1},
      {{"/r/a.tif", "/r/big.psb"}, 0},
      {{"/r/BIG.PSB"}, 0},
  };
  for (const Case& c : cases) {
    ListFixture f;
    for (const char* p : c.paths) f.Add(p);
    EXPECT_EQ(f.list.IsPrintable(), c.printable) << (c.paths.empty() ? "empty" : c.paths.back());
  }
}

TEST(ResultFileFile, ATemporaryFileGoesWithItsLastHolderAndASavedOneStays) {
  TempDir dir;
  const std::string temp = dir.File("temp.tif"), saved = dir.File("saved.tif");
  TempDir::Write(temp, "x");
  TempDir::Write(saved, "y");
  {
    ListFixture f;
    f.Add(temp.c_str(), 10, 10, 2, 0, 1);
    f.Add(saved.c_str(), 10, 10, 2, 0, 0);
    // A queued print copy holds the temporary file past its list.
    ResultFile::File* held = f.list.GetImage(0)->GetFile();
    // The extra reference stands in for a queued print copy. After Clear it is the last one, so
    // its Release deletes the file and returns null.
    held->AddRef();
    f.list.Clear();
    EXPECT_TRUE(Exists(temp)) << "still held by the print copy";
    EXPECT_EQ(held->Release(), nullptr);
    EXPECT_FALSE(Exists(temp));
  }
  EXPECT_TRUE(Exists(saved));
}

TEST(ResultFileFile, ReferencesDroppedOnManyThreadsDeleteTheFileOnceAtTheEnd) {
  TempDir dir;
  const std::string temp = dir.File("shared.tif");
  TempDir::Write(temp, "x");
  // The file is created with one reference. Another 16000 are added and then dropped from eight
  // threads at once, so a lost update would show as a wrong final count or an early deletion.
  auto* file = new ResultFile::File(temp.c_str(), 1);
  constexpr int kThreads = 8, kRefs = 2000;
  for (int i = 0; i < kThreads * kRefs; ++i) file->AddRef();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([file] {
      for (int i = 0; i < kRefs; ++i) file->Release();
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(file->GetRefCount(), 1u);
  EXPECT_TRUE(Exists(temp));
  EXPECT_EQ(file->Release(), nullptr);
  EXPECT_FALSE(Exists(temp));
}

TEST(ResultFileLayout, FittingKeepsTheImageInsideThePrintableArea) {
  struct Case {
    const char* what;
    VlxVector3 offset;
    float paperWidth;
    int copiesAcross;
    float x, y;
    int doesNotFit;
  };
  // The image is 4251 x 2834 at 720 dpi: 1499.6 x 999.8 tenths of a mm.
  const Case cases[] = {
      {"pulled in from the paper's edge", {0, 0, 0}, 2100, 1, 50, 50, 0},
      {"kept where it fits", {300, 400, 0}, 2100, 1, 300, 400, 0},
      {"pulled back from the far edges", {1000, 2500, 0}, 2100, 1, 550.34f, 1920.23f, 0},
      {"centred when wider than the printable width", {300, 400, 0}, 1500, 1, 0.17f, 400, 1},
      {"copies that do not fit keep the offset", {300, 400, 0}, 2100, 2, 300, 400, 1},
  };
  // Far edge traced: 2970 - 50 - 999.8 = 1920.2 tenths of a mm down. When the paper is narrower
  // than the image, the offset becomes half the difference, about 0.2, and doesNotFit is set.
  for (const Case& c : cases) {
    ListFixture f;
    ResultFile::Image* image = f.Add("/r/a.tif");
    image->SetCopies(c.copiesAcross, 1, 30, 10, 0, 0);
    f.offset = c.offset;
    ResultPrinterPage page = A4At720();
    page.physicalWidthMm10 = c.paperWidth;
    // The flag starts at -1 so each case shows that FitToPrinter wrote it.
    int doesNotFit = -1;
    image->FitToPrinter(page, &doesNotFit);
    EXPECT_NEAR(f.offset.x, c.x, 0.05) << c.what;
    EXPECT_NEAR(f.offset.y, c.y, 0.05) << c.what;
    EXPECT_EQ(doesNotFit, c.doesNotFit) << c.what;
  }
  ListFixture f;
  f.offset = VlxVector3(1, 2, 3);
  // A null printer leaves the offset unchanged, and a null flag pointer is accepted.
  f.Add("/r/a.tif")->FitToPrinter(static_cast<VlxPrinter::Printer*>(nullptr), nullptr);
  EXPECT_EQ(f.offset.x, 1) << "no printer changes nothing";
}

TEST(ResultFileLayout, CopiesThatFitAreCountedFromTheOffsetOrTheMarginAndNeverZero) {
  ListFixture f;
  ResultFile::Image* image = f.Add("/r/a.tif", 2000, 1000);
  const ResultPrinterPage page = A4At720();
  struct Case {
    VlxVector3 offset;
    int across, down;
  };
  // Printable 5953 - 141 - 142 = 5670 dots across from a 5 mm offset:
  // 2 copies of 2000; 8419 - 141 - 142 = 8136 down: 8 copies of 1000.
  const Case cases[] = {{{50, 50, 0}, 2, 8}, {{1200, 1500, 0}, 1, 4}, {{2100, 2970, 0}, 1, 1}, {{9000, 9000, 0}, 1, 1}};
  // Offsets at or beyond the paper's far edge still give one copy each way, never zero.
  for (const Case& c : cases) {
    f.offset = c.offset;
    int across = 0, down = 0;
    image->GetCopiesFit(page, &across, &down);
    EXPECT_EQ(across, c.across) << c.offset.x;
    EXPECT_EQ(down, c.down) << c.offset.y;
  }
  f.offset = VlxVector3(2000, 2000, 0);
  int across = 0, down = 0;
  // Counting from the margins ignores the 2000 offset and gives the same 2 x 8 as a 5 mm offset.
  // An image larger than the page still counts as one copy.
  image->GetCopiesFitFromMargins(page, &across, &down);
  EXPECT_EQ(across, 2) << "from the margin the offset does not count";
  EXPECT_EQ(down, 8);
  ResultFile::Image* huge = f.Add("/r/b.tif", 100000, 100000);
  huge->GetCopiesFitFromMargins(page, &across, &down);
  EXPECT_EQ(across, 1);
  EXPECT_EQ(down, 1);
}

TEST(ResultFileLayout, CopiesLieOnAGridThatCentresOnThePhysicalPage) {
  ListFixture f;
  ResultFile::Image* image = f.Add("/r/a.tif", 1000, 700, 2, 0);
  f.offset = VlxVector3(25.5f, 51, 0);  // 60 dots at 600 dpi, 144 at 720
  image->SetCopies(2, 3, 30, 10, 0, 0);
  ResultPrinterPage page = A4At720();
  page.dpiAlong = 600;  // copies are 833 dots wide at 600 dpi
  page.dpiAcross = 720;
  std::int32_t x = 0, y = 0;
  // Each axis is truncated to dots at its own resolution: 25.5 tenths of a mm at 600 dpi is 60.2
  // dots, so 60. A 1000-dot copy made at 720 dpi is 833 dots at 600 dpi, and copy row 2 lies 2 x
  // 700 dots down.
  image->GetCopyPosition(page, 1, 2, 30, 10, 0, 0, &x, &y);
  EXPECT_EQ(x, 60 + 833);
  EXPECT_EQ(y, 144 + 1400);
  // With both centre flags set, the whole grid (2 x 833 across, 3 x 700 down) is centred on the
  // physical sheet, margins included.
  image->GetCopyPosition(page, 1, 2, 30, 10, 1, 1, &x, &y);
  EXPECT_EQ(x, (5953 - 1666) / 2 + 833);
  EXPECT_EQ(y, (8419 - 2100) / 2 + 1400);
  // Copy (0, 0) converts the truncated dots back to tenths of a mm, so the result differs slightly
  // from the 25.5 and 51 that were set.
  const VlxVector3 mm = image->GetCopyPositionMm(page, 0, 0, 30, 10, 0, 0);
  EXPECT_NEAR(mm.x, 60 / 600.0 * 254, 0.01);
  EXPECT_NEAR(mm.y, 144 / 720.0 * 254, 0.01);
}

TEST(ResultFileLayout, TheLensCorrectionMovesOnlyTheCopiesAcrossTheLenses) {
  // 60 lenses per inch at 720 dpi: a lens is 12 dots; a copy 4251 dots.
  // Seen from 50 cm at a 30 degree view angle the zone is 7595.5 dots wide:
  // copy 1 starts at 354 lenses, copy 2 at 708 lenses plus 0.4407 of one.
  for (std::int32_t lens : {1, 2}) {
    // Lens code 2 corrects the copies across x and lens code 1 across y. The other axis keeps
    // plain multiples of the copy size.
    ListFixture f;
    ResultFile::Image* image = f.Add("/r/a.tif", 4251, 4251, lens, 60);
    image->SetCopies(3, 3, 50, 30, 0, 0);
    const ResultPrinterPage page = A4At720();
    std::int32_t x1, y1, x2, y2;
    image->GetCopyPosition(page, 1, 1, 50, 30, 0, 0, &x1, &y1);
    image->GetCopyPosition(page, 2, 2, 50, 30, 0, 0, &x2, &y2);
    // 4248 is 354 lenses of 12 dots. 8501 is 708.4407 lenses, or 8501.3 dots, truncated.
    const std::int32_t corrected1 = 4248, corrected2 = 8501, plain1 = 4251, plain2 = 8502;
    EXPECT_EQ(lens == 2 ? x1 : y1, corrected1) << lens;
    EXPECT_EQ(lens == 2 ? x2 : y2, corrected2) << lens;
    EXPECT_EQ(lens == 2 ? y1 : x1, plain1) << lens;
    EXPECT_EQ(lens == 2 ? y2 : x2, plain2) << lens;
  }
}

TEST(ResultFileLayout, WithoutAViewAngleCopiesStartOnWholeLensesInsteadOfNowhere) {
  ListFixture f;
  ResultFile::Image* image = f.Add("/r/a.tif", 4251, 1000, 2, 60);
  image->SetCopies(3, 1, 30, 0, 0, 0);
  std::int32_t x = 0, y = 0;
  // Copy 2 lands at 708 whole lenses, 8496 dots, rather than at 2 x 4251 dots, because 4251 dots
  // is 354.25 lenses of 12.
  image->GetCopyPosition(A4At720(), 2, 0, 30, 0, 0, 0, &x, &y);
  EXPECT_EQ(x, 708 * 12);
}

TEST(ResultFileLayout, CopyOffsetsArePositionsInTheDeviceContext) {
  ListFixture f;
  ResultFile::Image* image = f.Add("/r/a.tif", 1000, 700, 2, 0);
  f.offset = VlxVector3(25.5f, 51, 0);  // 72 and 144 dots at 720 dpi
  image->SetCopies(2, 3, 30, 10, 0, 0);
  std::vector<std::int32_t> across, down;
  // Unlike GetCopyPosition, these offsets are measured from the printable origin, so the 142-dot
  // margin is subtracted. 25.5 tenths of a mm is 72 dots at 720 dpi.
  image->FillCopyOffsets(A4At720(), 0, 0, &across, &down);
  EXPECT_EQ(across, (std::vector<std::int32_t>{72 - 142, 72 - 142 + 1000}));
  EXPECT_EQ(down, (std::vector<std::int32_t>{144 - 142, 144 - 142 + 700, 144 - 142 + 1400}));
}

// A video manager whose next texture creation can be made to fail.
class FailingTextureVideo : public VlxVideoManagerDirectGraphics {
 public:
  HRESULT CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t format,
                        _VlxTexture** out, std::uint32_t usage) override {
    // The failure is one-shot: the flag is cleared before failing, so the next creation goes to
    // the real device.
    if (failNext) {
      failNext = false;
      return E_OUTOFMEMORY;
    }
    return VlxVideoManagerDirectGraphics::CreateTexture(width, height, levels, format, out, usage);
  }
  bool failNext = false;
};

using ResultFilePreview = TestVideoFixtureOf<FailingTextureVideo>;

TEST_F(ResultFilePreview, TheTextureIsAPowerOfTwoAndTheStepsStayBelowIt) {
  struct Case {
    std::uint32_t width, height, divisor, maximum;
    std::uint32_t texW, texH, stepsX, stepsY, usedW, usedH;
  };
  const Case cases[] = {
      {4251, 2834, 2048, 1024, 1024, 1024, 493, 739, 1023, 1022},
      {512, 300, 512, 1024, 512, 512, 511, 512, 511, 300},
      {4251, 2834, 512, 1024, 1024, 1024, 123, 184, 1021, 1018},
  };
  for (const Case& c : cases) {
    // The maximum is static and shared by every image, so it is reset to 1024 after the loop.
    ResultFile::Image::SetMaxTextureSize(c.maximum, c.maximum);
    VlxVector3 offset(0, 0, 0);
    ResultFile list(&offset);
    ResultFile::Image* image =
        list.AddImage(nullptr, video, "/r/a.tif", "t", 0, c.width, c.height, 720, 720, c.divisor, c.divisor, 2, 0, 1);
    _VlxTexture* texture = nullptr;
    std::uint32_t sx = 0, sy = 0;
    ASSERT_EQ(image->GetPreviewTexture(&texture, &sx, &sy), 0);
    VlxTextureDesc desc{};
    ASSERT_EQ(texture->GetDesc(0, &desc), 0);
    EXPECT_EQ(desc.width, c.texW) << c.width;
    EXPECT_EQ(desc.height, c.texH) << c.height;
    EXPECT_EQ(sx, c.stepsX) << c.width;
    EXPECT_EQ(sy, c.stepsY) << c.height;
    // The scale is the used part of the power-of-two texture over its size; for the 512 x 300
    // image that is 511 of 512 across and 300 of 512 down.
    const VlxVector3 scale = image->GetPreviewTextureScale();
    EXPECT_FLOAT_EQ(scale.x, float(c.usedW) / c.texW);
    EXPECT_FLOAT_EQ(scale.y, float(c.usedH) / c.texH);
    _VlxTexture* again = nullptr;
    // The second call passes null step pointers and must return the cached texture instead of
    // making a new one.
    EXPECT_EQ(image->GetPreviewTexture(&again, nullptr, nullptr), 0);
    EXPECT_EQ(again, texture) << "made once";
  }
  ResultFile::Image::SetMaxTextureSize(1024, 1024);
}

TEST_F(ResultFilePreview, AFailedTextureIsReportedAndTriedAgain) {
  VlxVector3 offset(0, 0, 0);
  ResultFile list(&offset);
  ResultFile::Image* image = list.AddImage(nullptr, video, "/r/a.tif", "t", 0, 510, 340, 720, 720, 512, 512, 2, 0, 1);
  video->failNext = true;
  _VlxTexture* texture = nullptr;
  // A failed creation leaves the out pointer null and the scale at zero and keeps nothing, so the
  // next call creates the texture.
  EXPECT_EQ(image->GetPreviewTexture(&texture, nullptr, nullptr), E_OUTOFMEMORY);
  EXPECT_EQ(texture, nullptr);
  EXPECT_EQ(image->GetPreviewTextureScale().x, 0);
  EXPECT_EQ(image->GetPreviewTexture(&texture, nullptr, nullptr), 0);
  EXPECT_NE(texture, nullptr);
}

}  // namespace
