/*
 * Checks the bitmap operations of PsdBitmap.h and the PsdRect helpers against pixel values worked
 * out by hand. Each test builds small PsdTestBitmap objects, most filled with one value, applies
 * one operation and reads pixels back through at(x, y) or the raw pixels array in row order. The
 * alpha mappings and the source-over cases are tables run in a loop, so a new case is one more
 * row. The scratch-buffer test works on a zeroed document it allocates and frees itself.
 */
#include "psd/PsdBitmap.h"

#include <gtest/gtest.h>

#include "psd/PsdTestBitmap.h"

#include <cstdlib>
#include <vector>

#include "psd/PsdStatus.h"

namespace {

using Bmp = PsdTestBitmap;

// Packs channels in the header's order (alpha 24-31 down to blue 0-7); no masking, so each
// argument must already be 0..255.
uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }
uint32_t AlphaOf(uint32_t p) { return p >> 24; }

// A size below 1 fails creation with NullBitmap and leaves the width 0; operations on bitmaps of
// different sizes fail with BitmapSizeMismatch.
TEST(PsdBitmap, CreationAndSizeErrors) {
  PsdBitmap b{};
  EXPECT_EQ(PsdBitmapCreate(&b, 0, 5), PsdStatus::NullBitmap);
  EXPECT_EQ(b.width, 0);
  EXPECT_EQ(PsdBitmapFill(nullptr, 0), PsdStatus::NullBitmap);
  Bmp small(3, 3), big(4, 4);
  EXPECT_EQ(PsdBitmapCopy(&small, &big), PsdStatus::BitmapSizeMismatch);
  EXPECT_EQ(PsdBitmapComposite(&small, &big), PsdStatus::BitmapSizeMismatch);
  // Pad needs exactly 3 + 2 x 2 = 7 by 7; this bitmap is one column short (6 x 7).
  Bmp padTooSmall(3 + 2 * 2 - 1, 3 + 2 * 2);
  EXPECT_EQ(PsdBitmapPad(&padTooSmall, &small, 2, 2), PsdStatus::BitmapSizeMismatch);
  EXPECT_EQ(PsdBitmapApplyMask(&small, nullptr), PsdStatus::NullMask);
}

// Each case runs on a 2 x 1 bitmap and reads pixel (1, 0), so an operation that stopped after the
// first pixel would fail; colour 10, 20, 30 (0x0A141E) must come through untouched.
TEST(PsdBitmap, AlphaMappingsFollowTheirTables) {
  struct Case {
    const char* name;
    int (*apply)(PsdBitmap*);
    std::vector<std::pair<uint32_t, uint32_t>> alphaInOut;
  };
  // Worked values: scale 50 maps 127 to 127 x 100 / 50 = 254 and 128 to 256, clamped to 255; the
  // ramped harden maps 23 to 230 and 24 to 255; invert covered maps 1 to 254 but keeps 0.
  const Case cases[] = {
      {"scale 50", [](PsdBitmap* b) { return PsdBitmapScaleAlpha(b, 50); }, {{0, 0}, {127, 254}, {128, 255}, {255, 255}}},
      {"harden ramp", [](PsdBitmap* b) { return PsdBitmapHardenAlpha(b, true); }, {{0, 0}, {23, 230}, {24, 255}}},
      {"harden", [](PsdBitmap* b) { return PsdBitmapHardenAlpha(b, false); }, {{0, 0}, {1, 255}, {23, 255}}},
      {"invert covered", PsdBitmapInvertCoveredAlpha, {{0, 0}, {1, 254}, {255, 0}}},
      {"invert", PsdBitmapInvertAlpha, {{0, 255}, {200, 55}}},
  };
  for (const Case& c : cases) {
    for (auto [in, out] : c.alphaInOut) {
      Bmp b(2, 1, Argb(in, 10, 20, 30));
      ASSERT_EQ(c.apply(&b), 0) << c.name;
      EXPECT_EQ(AlphaOf(b.at(1, 0)), out) << c.name << " alpha " << in;
      EXPECT_EQ(b.at(1, 0) & 0xFFFFFF, 0x0A141Eu) << c.name << ": colour must stay";
    }
  }
  Bmp b(1, 1);
  // Percent must lie in 1..100; 0 and 101 are both rejected.
  EXPECT_EQ(PsdBitmapScaleAlpha(&b, 0), PsdStatus::BadPercent);
  EXPECT_EQ(PsdBitmapScaleAlpha(&b, 101), PsdStatus::BadPercent);
}

// With the identity contour, the plain result equals the input alpha, and the ramped result is
// alpha x ramp[alpha] >> 8.
TEST(PsdBitmap, ContourWithAndWithoutRamp) {
  uint8_t identity[256];
  for (int i = 0; i < 256; ++i) identity[i] = uint8_t(i);
  // The ramp's 11 x i rule ends at index 20 (220), after which it jumps to 242 and 253.
  EXPECT_EQ(kPsdContourRamp[20], 220);
  EXPECT_EQ(kPsdContourRamp[21], 242);
  EXPECT_EQ(kPsdContourRamp[22], 253);
  for (int a : {0, 10, 100, 255}) {
    Bmp plain(1, 1, Argb(a, 0, 0, 0)), ramped(1, 1, Argb(a, 0, 0, 0));
    PsdBitmapApplyContour(&plain, identity, true, false);
    PsdBitmapApplyContour(&ramped, identity, true, true);
    EXPECT_EQ(int(AlphaOf(plain.at(0, 0))), a);
    EXPECT_EQ(int(AlphaOf(ramped.at(0, 0))), (a * kPsdContourRamp[a]) >> 8);
  }
  // Ramp at 10 is 110, so 10 x 110 = 1100, and 1100 >> 8 = 4.
  Bmp ten(1, 1, Argb(10, 0, 0, 0));
  PsdBitmapApplyContour(&ten, identity, true, true);
  EXPECT_EQ(AlphaOf(ten.at(0, 0)), 4u);
  // Without anti-aliasing the contour is read at whole percents: alpha 4 is
  // 1.57 percent, read at trunc(1 * 2.55 + 0.5) = 3.
  Bmp stepped(1, 1, Argb(4, 0, 0, 0));
  PsdBitmapApplyContour(&stepped, identity, false, false);
  EXPECT_EQ(AlphaOf(stepped.at(0, 0)), 3u);
  // A null contour still returns 0 and leaves alpha 77 as it was.
  Bmp none(1, 1, Argb(77, 0, 0, 0));
  EXPECT_EQ(PsdBitmapApplyContour(&none, nullptr, true, true), 0);
  EXPECT_EQ(AlphaOf(none.at(0, 0)), 77u);
}

TEST(PsdBitmap, CompositeSourceOver) {
  struct Case {
    uint32_t dst, src, expected;
  };
  const Case cases[] = {
      {Argb(255, 10, 20, 30), Argb(0, 200, 200, 200), Argb(255, 10, 20, 30)},   // transparent source
      {Argb(255, 10, 20, 30), Argb(255, 1, 2, 3), Argb(255, 1, 2, 3)},           // opaque source
      {Argb(0, 10, 20, 30), Argb(100, 1, 2, 3), Argb(100, 1, 2, 3)},             // empty destination
      // opaque destination: ((d << 8) + 128 * (s - d)) >> 8
      {Argb(255, 0, 100, 200), Argb(128, 200, 100, 0), Argb(255, 100, 100, 100)},
      // partial destination: r = 32768 / (128 + (128 * 128 >> 8)) = 170,
      // alpha = 128 + (127 * 128 >> 8) = 191
      {Argb(128, 0, 0, 255), Argb(128, 255, 0, 0), Argb(191, (170 * 255) >> 8, 0, (86 * 255) >> 8)},
  };
  // Each case composites one 1 x 1 source over one 1 x 1 destination and compares the whole pixel,
  // alpha included.
  for (const Case& c : cases) {
    Bmp d(1, 1, c.dst), s(1, 1, c.src);
    ASSERT_EQ(PsdBitmapComposite(&d, &s), 0);
    EXPECT_EQ(d.at(0, 0), c.expected) << std::hex << c.dst << " over " << c.src;
  }
}

TEST(PsdBitmap, CopyRectClipsBothSides) {
  Bmp src(6, 6), dst(6, 6, 0xDEADBEEF);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) src.at(x, y) = uint32_t(y * 10 + x);
  // Rect fields are left, top, right, bottom. This destination rectangle clips to (0, 0)-(3, 3) of
  // dst, moving the source start by +3, so dst(0, 0) gets src(3, 3) = 33 and dst(2, 2) gets src(5,
  // 5) = 55, while dst(3, 3) keeps its fill.
  const PsdRect at{-3, -3, 3, 3};
  ASSERT_EQ(PsdBitmapCopyRect(&dst, &src, &at, nullptr), 0);
  EXPECT_EQ(dst.at(0, 0), 33u);
  EXPECT_EQ(dst.at(2, 2), 55u);
  EXPECT_EQ(dst.at(3, 3), 0xDEADBEEFu);
  // A source rectangle smaller than the destination one copies only what it
  // holds and never reads past it.
  Bmp tiny(2, 2, 7), wide(5, 5, 1);
  // The source rectangle holds one pixel, tiny(1, 1) = 7, so only wide(0, 0) changes and its
  // neighbours keep 1.
  const PsdRect whole{0, 0, 5, 5}, one{1, 1, 2, 2};
  ASSERT_EQ(PsdBitmapCopyRect(&wide, &tiny, &whole, &one), 0);
  EXPECT_EQ(wide.at(0, 0), 7u);
  EXPECT_EQ(wide.at(1, 0), 1u);
  EXPECT_EQ(wide.at(0, 1), 1u);
  // A destination rectangle wholly outside the bitmap copies nothing but still answers 0.
  const PsdRect outside{10, 10, 12, 12};
  ASSERT_EQ(PsdBitmapCopyRect(&wide, &tiny, &outside, nullptr), 0);
}

TEST(PsdBitmap, ShiftAndPad) {
  Bmp b(4, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) b.at(x, y) = uint32_t(y * 4 + x + 1);
  // Rows hold 1..4 and 5..8; a shift of -2 moves each row left by two and fills the last two
  // columns with 0xF.
  ASSERT_EQ(PsdBitmapShift(&b, -2, 0, 0xF), 0);
  const uint32_t left[] = {3, 4, 0xF, 0xF, 7, 8, 0xF, 0xF};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(b.pixels[i], left[i]) << i;
  // Moving down by one drops the old second row, puts the old first row into it and fills row 0
  // with 0xA.
  ASSERT_EQ(PsdBitmapShift(&b, 0, 1, 0xA), 0);
  const uint32_t down[] = {0xA, 0xA, 0xA, 0xA, 3, 4, 0xF, 0xF};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(b.pixels[i], down[i]) << i;
  // A shift as large as the width moves everything out, so every pixel becomes the fill.
  ASSERT_EQ(PsdBitmapShift(&b, 4, 0, 0xB), 0);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(b.pixels[i], 0xBu);

  // Padding 1 on each side turns 2 x 1 into 4 x 3 with the source at (1, 1) and (2, 1).
  Bmp src(2, 1, 5), padded(4, 3);
  ASSERT_EQ(PsdBitmapPad(&padded, &src, 1, 1), 0);
  EXPECT_EQ(padded.at(0, 0), kPsdEmptyPixel);
  EXPECT_EQ(padded.at(1, 1), 5u);
  EXPECT_EQ(padded.at(2, 1), 5u);
  EXPECT_EQ(padded.at(3, 1), kPsdEmptyPixel);
}

// Coordinates are 16.16 fixed point, so 1 << 15 is half a pixel and 1 << 16 is one whole pixel.
TEST(PsdBitmap, SampleInterpolatesAndStaysInside) {
  Bmp b(2, 2);
  b.at(0, 0) = Argb(0, 0, 0, 0);
  b.at(1, 0) = Argb(64, 64, 64, 64);
  b.at(0, 1) = Argb(128, 128, 128, 128);
  b.at(1, 1) = Argb(255, 255, 255, 255);
  EXPECT_EQ(PsdBitmapSample(&b, 0, 0), b.at(0, 0));
  // Half way along x: (0 * 32 + 64 * 32) >> 6 = 32 in every channel.
  EXPECT_EQ(PsdBitmapSample(&b, 1 << 15, 0), Argb(32, 32, 32, 32));
  // Both fractions a half: (0 * 64 + 64 * 64 + 128 * 64 + 255 * 64) >> 8.
  const uint32_t both = (64 * 64 + 128 * 64 + 255 * 64) >> 8;
  EXPECT_EQ(PsdBitmapSample(&b, 1 << 15, 1 << 15), Argb(both, both, both, both));
  // Clamped at the last column and row: exactly the corner pixel.
  EXPECT_EQ(PsdBitmapSample(&b, int64_t(1) << 16, int64_t(1) << 16), b.at(1, 1));
  // x = 99 clamps to the last column and the negative y to row 0, giving pixel (1, 0).
  EXPECT_EQ(PsdBitmapSample(&b, int64_t(99) << 16, -5), b.at(1, 0));

  // Resampling a uniform 1 x 3 bitmap to 3 x 6 must give the same value at all 18 pixels.
  Bmp tall(1, 3, 0x11223344), resized(3, 6);
  ASSERT_EQ(PsdBitmapResize(&resized, &tall), 0);
  for (int i = 0; i < 18; ++i) EXPECT_EQ(resized.pixels[i], 0x11223344u);
}

TEST(PsdBitmap, MaskScalesOutsideByDefaultColourAndInsideByPlane) {
  // The plane covers (1, 1)-(3, 3) row by row: 0 clears (1, 1), 255 keeps 200 at (2, 1), 128 gives
  // 200 x 128 >> 8 = 100 at (1, 2), and 64 gives 50 at (2, 2); outside the plane the default 128
  // applies.
  Bmp b(4, 4, Argb(200, 1, 2, 3));
  uint8_t plane[4] = {0, 255, 128, 64};
  PsdMask m{};
  m.left = 1, m.top = 1, m.right = 3, m.bottom = 3, m.width = 2, m.height = 2;
  m.defaultColor = 128;
  m.plane = plane;
  ASSERT_EQ(PsdBitmapApplyMask(&b, &m), 0);
  EXPECT_EQ(AlphaOf(b.at(1, 1)), 0u);
  EXPECT_EQ(AlphaOf(b.at(2, 1)), 200u);
  EXPECT_EQ(AlphaOf(b.at(1, 2)), 100u);
  EXPECT_EQ(AlphaOf(b.at(2, 2)), 50u);
  EXPECT_EQ(AlphaOf(b.at(0, 1)), 100u);  // left column, scaled once
  EXPECT_EQ(AlphaOf(b.at(0, 0)), 50u);   // corner, scaled twice
  EXPECT_EQ(b.at(0, 0) & 0xFFFFFF, 0x010203u);
}

TEST(PsdBitmap, ScratchBufferGrowsAndIsReused) {
  // calloc leaves decodeBuffer null and decodeCapacity 0, so the first call must allocate.
  PsdDocument* doc = static_cast<PsdDocument*>(std::calloc(1, sizeof(PsdDocument)));
  PsdBitmap b{};
  ASSERT_EQ(PsdBitmapFromScratch(&b, 4, 4, doc), 0);
  // 4 x 4 pixels need only 64 bytes, yet the capacity becomes 0x3000.
  EXPECT_EQ(doc->decodeCapacity, 0x3000);
  uint8_t* first = doc->decodeBuffer;
  // 10 x 10 x 4 = 400 bytes fits the existing capacity, so the same buffer is handed out again.
  ASSERT_EQ(PsdBitmapFromScratch(&b, 10, 10, doc), 0);
  EXPECT_EQ(doc->decodeBuffer, first);
  // 100 x 100 x 4 = 40000 bytes exceeds 0x3000, so the buffer grows to exactly that size and the
  // bitmap points at its start.
  ASSERT_EQ(PsdBitmapFromScratch(&b, 100, 100, doc), 0);
  EXPECT_EQ(doc->decodeCapacity, 40000);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(b.pixels), doc->decodeBuffer);
  // The document was built with calloc rather than loaded, so the test releases both the buffer
  // and the document itself.
  std::free(doc->decodeBuffer);
  std::free(doc);
}

TEST(PsdRect, Operations) {
  PsdRect a{0, 0, 10, 10}, b{10, 0, 20, 10}, out;
  // Right and bottom are exclusive, so rectangles that only touch at x = 10 do not intersect.
  EXPECT_FALSE(PsdRectIntersect(&a, &b, &out));
  PsdRect c{5, 5, 15, 15};
  // The output may be one of the inputs; a becomes (5, 5)-(10, 10).
  EXPECT_TRUE(PsdRectIntersect(&a, &c, &a));
  EXPECT_EQ(a.left, 5);
  EXPECT_EQ(a.right, 10);
  PsdRect r{0, 0, 10, 10};
  // Shrinking a width of 10 by 8 on each side would cross over; the rectangle collapses to its
  // centre, left = right = 5, while top and bottom stay.
  PsdRectInflate(&r, -8, 0);
  EXPECT_EQ(r.left, 5);
  EXPECT_EQ(r.right, 5);
  EXPECT_EQ(r.bottom, 10);
  PsdRect top{0, 0, 10, 4}, tall{0, 0, 10, 10};
  // The part of tall not covered by top is the band from y = 4 to 10.
  ASSERT_TRUE(PsdRectDifference(&top, &tall, &out));
  EXPECT_EQ(out.top, 4);
  EXPECT_EQ(out.bottom, 10);
  PsdRect skew{1, 2, 3, 4};
  // No difference is produced when the rectangles do not share edges the way top and tall do.
  EXPECT_FALSE(PsdRectDifference(&top, &skew, &out));
  // Contains treats right as exclusive: x = 10 lies outside a rectangle ending at 10.
  EXPECT_TRUE(PsdRectContains(&tall, 0, 9));
  EXPECT_FALSE(PsdRectContains(&tall, 10, 0));
}

}  // namespace
