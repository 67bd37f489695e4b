/*
 * Tests the bitmap calls through their public signatures. Pixels must round-trip unchanged,
 * layouts other than 32-bit top-down BI_RGB are refused, scaling averages the covered area both
 * down and up, and refused copies leave the original usable. Make builds a bitmap from a top-down
 * header. Pixels reads one back with a size query followed by a full copy of its rows.
 */
#include "platform/com/DibBitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

BITMAPINFO Info(int w, int h) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  return bi;
}

HBITMAP Make(int w, int h, const std::vector<BYTE>& px) {
  BITMAPINFO bi = Info(w, h);
  return CreateDIBitmap(nullptr, &bi.bmiHeader, CBM_INIT, px.data(), &bi, DIB_RGB_COLORS);
}

std::vector<BYTE> Pixels(HBITMAP b, int& w, int& h) {
  BITMAPINFO bi{};
  // With null bits, the result is the height and the header receives the width.
  h = GetDIBits(nullptr, b, 0, 0, nullptr, &bi, DIB_RGB_COLORS);
  w = bi.bmiHeader.biWidth;
  std::vector<BYTE> px(static_cast<std::size_t>(w) * h * 4);
  EXPECT_EQ(GetDIBits(nullptr, b, 0, h, px.data(), &bi, DIB_RGB_COLORS), h);
  return px;
}

}  // namespace

TEST(DibBitmap, KeepsPixelsAsGiven) {
  std::vector<BYTE> px = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // 1 × 3, top to bottom
  HBITMAP b = Make(1, 3, px);
  ASSERT_NE(b, nullptr);
  int w = 0, h = 0;
  EXPECT_EQ(Pixels(b, w, h), px);
  EXPECT_EQ(w, 1);
  EXPECT_EQ(h, 3);
  std::vector<BYTE> row(4);
  BITMAPINFO bi{};
  // Asking for 5 rows from row 2 of a 3-row bitmap copies only the last row.
  EXPECT_EQ(GetDIBits(nullptr, b, 2, 5, row.data(), &bi, DIB_RGB_COLORS), 1) << "clipped to the bitmap";
  EXPECT_EQ(row, std::vector<BYTE>({9, 10, 11, 12}));
  EXPECT_TRUE(DeleteBitmap(b));
}

TEST(DibBitmap, RefusesOtherLayouts) {
  std::vector<BYTE> px(16);
  BITMAPINFO bottomUp = Info(2, 2);
  bottomUp.bmiHeader.biHeight = 2;
  BITMAPINFO bits24 = Info(2, 2);
  bits24.bmiHeader.biBitCount = 24;
  BITMAPINFO zero = Info(0, 2);
  // 40000 is past the 32767 cap, and width 0 is below the minimum of 1.
  BITMAPINFO huge = Info(40000, 1);
  for (BITMAPINFO* bi : {&bottomUp, &bits24, &zero, &huge})
    EXPECT_EQ(CreateDIBitmap(nullptr, &bi->bmiHeader, CBM_INIT, px.data(), bi, DIB_RGB_COLORS), nullptr);
  BITMAPINFO ok = Info(2, 2);
  // Any init other than CBM_INIT is refused even with a valid layout.
  EXPECT_EQ(CreateDIBitmap(nullptr, &ok.bmiHeader, 0, px.data(), &ok, DIB_RGB_COLORS), nullptr);
  EXPECT_EQ(CreateDIBitmap(nullptr, &ok.bmiHeader, CBM_INIT, nullptr, &ok, DIB_RGB_COLORS), nullptr);
  std::uint64_t notABitmap[4] = {};
  // A zeroed buffer lacks the tag, so it is refused rather than freed.
  EXPECT_FALSE(DeleteBitmap(reinterpret_cast<HBITMAP>(notABitmap)));
  EXPECT_FALSE(DeleteBitmap(nullptr));
}

TEST(DibBitmap, ScaledCopyAveragesTheCoveredArea) {
  // 4 × 2: left half black, right half white; the bottom-right pixel red.
  std::vector<BYTE> px;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      BYTE v = x < 2 ? 0 : 255;
      if (x == 3 && y == 1) px.insert(px.end(), {0, 0, 255, 255});
      else px.insert(px.end(), {v, v, v, 255});
    }
  HBITMAP b = Make(4, 2, px);
  HBITMAP half = static_cast<HBITMAP>(CopyImage(b, IMAGE_BITMAP, 2, 1, 0));
  ASSERT_NE(half, nullptr);
  int w = 0, h = 0;
  std::vector<BYTE> out = Pixels(half, w, h);
  ASSERT_EQ(w, 2);
  ASSERT_EQ(h, 1);
  // The left target averages four black pixels. The right averages three white pixels and one red
  // one: blue and green (3 × 255 + 0) / 4 round to 191, red stays 255.
  EXPECT_EQ(out, std::vector<BYTE>({0, 0, 0, 255, 191, 191, 255, 255}));
  DeleteBitmap(half);

  // Three times larger: each source pixel becomes a 3 × 3 block.
  // LR_COPYDELETEORG frees the original (the leak checker sees it otherwise).
  HBITMAP big = static_cast<HBITMAP>(CopyImage(b, IMAGE_BITMAP, 12, 6, LR_COPYDELETEORG));
  ASSERT_NE(big, nullptr);
  out = Pixels(big, w, h);
  ASSERT_EQ(w, 12);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 12; ++x)
      EXPECT_EQ(0, std::memcmp(&out[(y * 12 + x) * 4], &px[((y / 3) * 4 + x / 3) * 4], 4)) << x << "," << y;
  DeleteBitmap(big);
}

TEST(DibBitmap, CopyRefusesBadSizesAndKeepsTheOriginal) {
  std::vector<BYTE> px(4, 9);
  HBITMAP b = Make(1, 1, px);
  // Each refused call returns before LR_COPYDELETEORG takes effect, so b survives; the TRUE from
  // the final DeleteBitmap shows this.
  EXPECT_EQ(CopyImage(b, IMAGE_BITMAP, 40000, 1, LR_COPYDELETEORG), nullptr);
  EXPECT_EQ(CopyImage(b, IMAGE_BITMAP, -1, 1, LR_COPYDELETEORG), nullptr);
  EXPECT_EQ(CopyImage(b, 1, 1, 1, LR_COPYDELETEORG), nullptr);
  // A 0 × 0 request keeps the 1 × 1 size, so the copy must match byte for byte.
  HBITMAP same = static_cast<HBITMAP>(CopyImage(b, IMAGE_BITMAP, 0, 0, 0));
  ASSERT_NE(same, nullptr);
  int w = 0, h = 0;
  EXPECT_EQ(Pixels(same, w, h), px);
  EXPECT_TRUE(DeleteBitmap(same));
  EXPECT_TRUE(DeleteBitmap(b));
}
