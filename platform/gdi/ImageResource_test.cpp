/*
 * Checks the BMP loader against ImageMagick. The tests make BMP3 files in a temporary resource
 * folder, load them by resource ID and compare every pixel with ImageMagick's text dump. A
 * hand-built 32-bit top-down file and a list of corrupted copies of it test
 * CreateBitmapFromBmpFile directly. The fixture points the resource folder at its temporary
 * directory and clears that setting afterwards.
 */
#include "platform/gdi/ImageResource.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "platform/win32/Handle.h"
#include "platform/win32/OsError.h"
#include "platform/win32/Resource.h"
#include "platform/win32/ResultCodes.h"
#include "tests/support/Patched.h"
#include "tests/support/RunProgram.h"

namespace {

// The pixels of an image file as ImageMagick reads them: 0xRRGGBB row by row.
std::vector<DWORD> PixelsByImageMagick(const std::string& path, int* width, int* height) {
  // txt:- prints one line per pixel, of the form "x,y: (...)  #RRGGBB ...", after a header line
  // that gives the size.
  const ProgramResult r = RunProgram({"convert", path, "-depth", "8", "txt:-"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.out);
  std::string line;
  std::getline(lines, line);  // "# ImageMagick pixel enumeration: W,H,255,srgb"
  EXPECT_EQ(std::sscanf(line.c_str(), "# ImageMagick pixel enumeration: %d,%d", width, height), 2);
  std::vector<DWORD> px(static_cast<size_t>(*width) * static_cast<size_t>(*height));
  while (std::getline(lines, line)) {
    int x, y;
    unsigned rgb;
    const size_t hash = line.find('#');
    // Skips any line that lacks a coordinate pair or a hex colour.
    if (std::sscanf(line.c_str(), "%d,%d:", &x, &y) != 2 || hash == std::string::npos) continue;
    std::sscanf(line.c_str() + hash + 1, "%6x", &rgb);
    // at() throws on a coordinate outside the reported size, so that case cannot go unnoticed.
    px.at(static_cast<size_t>(y) * static_cast<size_t>(*width) + static_cast<size_t>(x)) = rgb;
  }
  return px;
}

// The bitmap's pixels as 0xRRGGBB.
std::vector<DWORD> PixelsOf(HBITMAP bitmap, int* width, int* height) {
  BITMAP b{};
  EXPECT_EQ(GetObjectA(bitmap, sizeof b, &b), static_cast<int>(sizeof b));
  EXPECT_EQ(b.bmBitsPixel, 32);
  *width = b.bmWidth;
  *height = b.bmHeight;
  std::vector<DWORD> px;
  for (int y = 0; y < b.bmHeight; ++y)
    for (int x = 0; x < b.bmWidth; ++x) {
      const BYTE* p = static_cast<const BYTE*>(b.bmBits) + y * b.bmWidthBytes + x * 4;
      // The bytes are B, G, R, repacked as 0xRRGGBB so the values compare with ImageMagick's; the
      // fourth byte is ignored.
      px.push_back(static_cast<DWORD>(p[2] << 16 | p[1] << 8 | p[0]));
    }
  return px;
}

class ImageResourceTest : public ::testing::Test {
 protected:
  void SetUp() override { SetResourceFolder(dir.Path().c_str()); }
  void TearDown() override { SetResourceFolder(nullptr); }
  TempDir dir;
};

TEST_F(ImageResourceTest, BitmapsReadAsImageMagickReadsThem) {
  struct Case {
    const char* file;
    std::vector<std::string> make;  // ImageMagick's arguments before the output
  };
  // The cases give a 24-bit gradient with one lime dot, 12-colour and 200-colour paletted files,
  // and a bilevel file, so both the direct and the paletted decode paths run.
  const Case cases[] = {
      {"109.bmp", {"-size", "7x5", "gradient:red-blue", "-fill", "lime", "-draw", "point 1,1"}},
      {"110.bmp", {"-size", "40x6", "gradient:yellow-navy", "-colors", "12", "-type", "Palette"}},
      {"111.bmp", {"-size", "9x3", "xc:white", "-fill", "black", "-draw", "point 2,1", "-type", "bilevel"}},
      {"112.bmp", {"-size", "300x2", "plasma:", "-colors", "200", "-type", "Palette", "-compress", "None"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<std::string> argv = {"convert"};
    argv.insert(argv.end(), c.make.begin(), c.make.end());
    // The BMP3: prefix asks ImageMagick for a bitmap file with the 40-byte info header.
    argv.push_back("BMP3:" + dir.File(c.file));
    ASSERT_EQ(RunProgram(argv).status, 0);
    int w = 0, h = 0, iw = 0, ih = 0;
    const std::vector<DWORD> want = PixelsByImageMagick(dir.File(c.file), &iw, &ih);
    // atoi stops at the dot, so "109.bmp" gives resource ID 109.
    const int id = std::atoi(c.file);
    auto bitmap = static_cast<HBITMAP>(
        LoadImageA(nullptr, MAKEINTRESOURCE(static_cast<WORD>(id)), IMAGE_BITMAP, 0, 0, LR_DEFAULTSIZE));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(PixelsOf(bitmap, &w, &h), want);
    EXPECT_EQ(w, iw);
    EXPECT_EQ(h, ih);
    EXPECT_TRUE(DeleteObject(bitmap));
  }
  // The same file by path, and the size check.
  auto byPath = static_cast<HBITMAP>(LoadImageA(nullptr, dir.File("109.bmp").c_str(), IMAGE_BITMAP, 7, 5,
                                                LR_LOADFROMFILE));
  ASSERT_NE(byPath, nullptr);
  DeleteObject(byPath);
  // 14 x 10 is not the file's 7 x 5, and nothing is stretched.
  EXPECT_EQ(LoadImageA(nullptr, MAKEINTRESOURCE(109), IMAGE_BITMAP, 14, 10, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // No 120.bmp is ever written.
  EXPECT_EQ(LoadImageA(nullptr, MAKEINTRESOURCE(120), IMAGE_BITMAP, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // Icons are not supported.
  EXPECT_EQ(LoadImageA(nullptr, MAKEINTRESOURCE(109), IMAGE_ICON, 0, 0, 0), nullptr);
}

// A 32-bit top-down bitmap file, written by hand (ImageMagick writes
// neither form as BMP3).
std::vector<BYTE> TopDown32(int w, int h) {
  // 14 + 40 header bytes, so the pixels start at offset 54, as written at offset 10. Compression
  // (offset 30) and the colour count stay zero.
  std::vector<BYTE> f(14 + 40);
  auto put32 = [&](size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + static_cast<size_t>(i)] = static_cast<BYTE>(v >> (8 * i));
  };
  f[0] = 'B';
  f[1] = 'M';
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(w));
  // A negative height marks the rows as top-down.
  put32(22, static_cast<std::uint32_t>(-h));
  f[26] = 1;
  f[28] = 32;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The pixel at (x, y) becomes 0xRRGGBB = (x + y, y, x); for example (1, 0) gives 0x010001.
      // The 0x80 byte must be dropped.
      f.push_back(static_cast<BYTE>(x));        // blue
      f.push_back(static_cast<BYTE>(y));        // green
      f.push_back(static_cast<BYTE>(x + y));    // red
      f.push_back(0x80);
    }
  return f;
}

TEST(BmpFileTest, TopDown32BitRowsStayInOrder) {
  const std::vector<BYTE> f = TopDown32(3, 2);
  HBITMAP b = CreateBitmapFromBmpFile(f.data(), f.size());
  ASSERT_NE(b, nullptr);
  int w, h;
  const std::vector<DWORD> px = PixelsOf(b, &w, &h);
  // Row y = 0 comes first, then row y = 1, as in the file.
  EXPECT_EQ(px, (std::vector<DWORD>{0x000000, 0x010001, 0x020002, 0x010100, 0x020101, 0x030102}));
  DeleteObject(b);
}

TEST(BmpFileTest, MalformedFilesAreRefused) {
  const std::vector<BYTE> good = TopDown32(3, 2);
  auto with = [&](size_t at, std::vector<BYTE> bytes) { return Patched(good, at, bytes); };
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
  };
  // Each case breaks one check: a pixel offset of 0x7FFFFFFF, an offset of 20 that lies before the
  // palette at 54, a header size of 65535, compression 1, 16 bits, zero width, a height of
  // 0x40000000 (above kMaxSide) and two planes.
  const Case cases[] = {
      {"empty", {}},
      {"not BM", with(0, {'P', 'K'})},
      {"cut pixels", std::vector<BYTE>(good.begin(), good.end() - 1)},
      {"pixel offset past the end", with(10, {0xFF, 0xFF, 0xFF, 0x7F})},
      {"pixel offset inside the header", with(10, {20, 0, 0, 0})},
      {"header larger than the file", with(14, {0xFF, 0xFF, 0, 0})},
      {"compressed", with(30, {1, 0, 0, 0})},
      {"sixteen bits", with(28, {16, 0})},
      {"zero width", with(18, {0, 0, 0, 0})},
      {"huge height", with(22, {0, 0, 0, 0x40})},
      {"two planes", with(26, {2, 0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HBITMAP b = CreateBitmapFromBmpFile(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(b, nullptr);
    // Frees the bitmap if one was made by mistake, so a failing case leaks nothing.
    if (b) DeleteObject(b);
  }
}

}  // namespace
