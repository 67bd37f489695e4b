/*
 * Exercises TextureCache through its public calls with GoogleTest: allocation and header, raw byte
 * ranges, the layout conversions of WriteRect and ReadRect, edge repetition, copies between
 * images, the transparent fill, and textures made on a test video device. Most tests build small
 * images with MakeCache, fill them with FillPattern or FromPicture, and inspect them through
 * PixelOf, which assumes the unpadded, top-row-first layout. Expected values come from separate
 * routes where possible: clamped coordinates, RgbToCmyk, ConvertPixelRow or an outside image
 * reader. Sentinel bytes (0xCD, 0xEE) and an out pointer of 1 show whether a call wrote anything.
 */
#include "appframe/TextureCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestVideo.h"

namespace {

using Bytes = std::vector<BYTE>;

// Every cache made here has no video manager, so CreateTexture cannot succeed on it. The 2048
// maximum texture size matters only to CreateTexture.
std::unique_ptr<TextureCache> MakeCache(int kind, int w, int h, BOOL header = FALSE) {
  auto c = std::make_unique<TextureCache>(nullptr, "test", w, h, 2048, 2048, FALSE, kind);
  // A failed Allocate is only recorded, not fatal, so the caller still gets the cache back and its
  // later checks report the damage.
  EXPECT_EQ(c->Allocate(header), S_OK);
  return c;
}

// The offset is (y x width + x) x bytes per pixel. It is computed in size_t so that large rows
// cannot overflow int. It holds only because rows have no padding.
Bytes PixelOf(TextureCache& c, int x, int y) {
  const int b = c.GetBytesPerPixel();
  const BYTE* p = c.GetPixels() + (std::size_t(y) * c.GetWidth() + x) * b;
  return Bytes(p, p + b);
}

// Writes v.size() bytes, so a value shorter than the pixel changes only its leading bytes.
void SetPixel(TextureCache& c, int x, int y, const Bytes& v) {
  std::memcpy(c.GetPixels() + (std::size_t(y) * c.GetWidth() + x) * c.GetBytesPerPixel(), v.data(), v.size());
}

// Every pixel distinct, alpha never 0.
void FillPattern(TextureCache& c) {
  const int b = c.GetBytesPerPixel();
  for (int y = 0; y < c.GetHeight(); ++y)
    for (int x = 0; x < c.GetWidth(); ++x) {
      Bytes v(b);
      // The factors 17, 59 and 31 give neighbouring pixels and channels different bytes. The
      // values wrap modulo 256.
      for (int i = 0; i < b; ++i) v[i] = BYTE(17 * x + 59 * y + 31 * i + 1);
      // The last byte is the alpha in both layouts (BGRA and KYMCA). 1 + (7x + 3y) % 250 always
      // lies in 1..250, so no pixel counts as transparent.
      v[b - 1] = BYTE(1 + (x * 7 + y * 3) % 250);
      SetPixel(c, x, y, v);
    }
}

// --- allocation, header and raw bytes ---

TEST(TextureCacheTest, AllocateWritesAHeaderThatImageMagickReadsBack) {
  // The TempDir is the only place anything reaches the disk. The cache itself never writes a file.
  TempDir dir;
  auto c = MakeCache(TextureCache::kRgba, 5, 3, TRUE);
  FillPattern(*c);
  const std::string path = dir.File("image.tga");
  // The header sits just before the first pixel. The file is header plus pixels; the 32 spare
  // bytes are left out.
  const BYTE* block = c->GetPixels() - TextureCache::kHeaderSize;
  TempDir::Write(path, std::string(reinterpret_cast<const char*>(block), TextureCache::kHeaderSize + 5 * 3 * 4));
  const std::string raw = dir.File("image.rgba");
  // ImageMagick's convert reads the TGA and writes plain 8-bit RGBA. A nonzero status fails with
  // its error output.
  const ProgramResult r = RunProgram({"convert", path, "-depth", "8", "rgba:" + raw});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string got = TempDir::Read(raw);
  ASSERT_EQ(got.size(), 5u * 3 * 4);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      const Bytes bgra = PixelOf(*c, x, y);
      const BYTE* rgba = reinterpret_cast<const BYTE*>(got.data()) + (y * 5 + x) * 4;
      // The outside reader gives R, G, B, A with row 0 first. Matching the stored B, G, R, A at
      // the same (x, y) shows that the header makes the reader see the first stored row as the top
      // row.
      EXPECT_EQ(Bytes(rgba, rgba + 4), (Bytes{bgra[2], bgra[1], bgra[0], bgra[3]})) << x << "," << y;
    }
}

// An image wider or higher than the header's 16-bit fields gets its block
// with a header of zeros, which describes no image, rather than one that
// describes another.
TEST(TextureCacheTest, AllocateRefusesOnlyWhatItCannotHold) {
  // Each case pairs a size and pixel kind with the expected Allocate result and with whether the
  // header should describe the image.
  struct Case {
    int kind, w, h;
    BOOL header;
    HRESULT want;
    bool described;  // a header naming the image's size was written
  } cases[] = {
      {TextureCache::kRgba, 65536, 1, TRUE, S_OK, false},
      {TextureCache::kCmykAlpha, 1, 65536, TRUE, S_OK, false},
      {TextureCache::kRgba, 65536, 1, FALSE, S_OK, false},
      {TextureCache::kRgba, 65535, 1, TRUE, S_OK, true},
      {TextureCache::kRgba, -1, 4, FALSE, E_INVALIDARG, false},
      {TextureCache::kRgba, 4, -1, FALSE, E_INVALIDARG, false},
      {3, 4, 4, FALSE, E_INVALIDARG, false},  // no such pixel kind
  };
  // A fresh cache per case, because Allocate returns 0 without doing anything when a block is
  // already held.
  for (const Case& k : cases) {
    TextureCache c(nullptr, "x", k.w, k.h, 2048, 2048, FALSE, k.kind);
    EXPECT_EQ(c.Allocate(k.header), k.want) << k.w << "x" << k.h;
    // CheckUnallocated is the inverse of success here: E_INVALIDARG exactly when a block was made.
    EXPECT_EQ(c.CheckUnallocated(), k.want == S_OK ? E_INVALIDARG : S_OK);
    EXPECT_EQ(c.GetPixels() != nullptr, k.want == S_OK);
    if (k.want != S_OK) continue;
    const BYTE* header = c.GetPixels() - TextureCache::kHeaderSize;
    // A header is all zeros unless it was asked for and both sizes fit 16 bits. 65535 fits; 65536
    // does not, so that block gets a zero header even with writeHeader TRUE.
    EXPECT_EQ(std::count(header, header + TextureCache::kHeaderSize, 0) == TextureCache::kHeaderSize, !k.described)
        << k.w << "x" << k.h;
  }
}

// 4 x 65536 x 16385 is 2^32 + 262144: in 32 bits it would be a 256 KiB
// block under a 4 GiB image. The last pixel must be inside the block
// (AddressSanitizer reports it otherwise).
TEST(TextureCacheTest, SizesAreComputedIn64Bits) {
  // The test only trusts a 64-bit size if the block reaches the last pixel, so the image is sized
  // so that its byte count needs more than 32 bits.
  TextureCache c(nullptr, "big", 65536, 16385, 2048, 2048, FALSE, TextureCache::kRgba);
  EXPECT_EQ(c.GetPixelBytes(), 4ull * 65536 * 16385);
  const HRESULT hr = c.Allocate(FALSE);
  // Machines without 4 GiB to spare skip the test instead of failing it.
  if (hr == E_OUTOFMEMORY) GTEST_SKIP() << "4 GiB not available";
  ASSERT_EQ(hr, S_OK);
  // The one-pixel rectangle at (65535, 16384) is the last pixel. Writing there touches the final 4
  // bytes of a block sized in 64 bits.
  const RECT last{65535, 16384, 65536, 16385};
  const BYTE pixel[4] = {1, 2, 3, 4};
  ASSERT_EQ(c.WriteRect(last, pixel, 4, VlxPixelType_BGRA), S_OK);
  BYTE back[4] = {};
  // ReadBytes at pixel bytes - 4 reads those same 4 bytes through a separate offset path.
  ASSERT_EQ(c.ReadBytes(c.GetPixelBytes() - 4, 4, back), S_OK);
  EXPECT_EQ(Bytes(back, back + 4), Bytes(pixel, pixel + 4));
  // The out pointer starts at 1, so the test can see that CreateTexture sets it to null on failure
  // instead of leaving it alone.
  _VlxTexture* t = reinterpret_cast<_VlxTexture*>(1);
  EXPECT_EQ(c.CreateTexture(&t), E_FAIL) << "no video manager";
  EXPECT_EQ(t, nullptr);
}

TEST(TextureCacheTest, FreeClearAndRawBytes) {
  // A 3 x 2 CMYK image has 5 x 3 x 2 = 30 pixel bytes.
  auto c = MakeCache(TextureCache::kCmykAlpha, 3, 2);
  FillPattern(*c);
  const Bytes data{9, 8, 7};
  // Offset 27 with count 3 ends exactly at byte 30, the end of the pixels, which is still inside
  // the range.
  EXPECT_EQ(c->WriteBytes(27, 3, data.data()), S_OK);  // the last three bytes
  Bytes back(3);
  EXPECT_EQ(c->ReadBytes(27, 3, back.data()), S_OK);
  EXPECT_EQ(back, data);
  // Ranges that leave the 30 pixel bytes copy nothing.
  struct Range {
    std::uint64_t offset, count;
  } bad[] = {{28, 3}, {31, 0}, {~0ull, 2}, {1, ~0ull}};
  // Each bad range must be refused: 28 + 3 = 31 passes the end, and offset 31 is past it even with
  // count 0. {~0, 2} and {1, ~0} wrap to 1 and 0 when summed in 64 bits, so the check cannot rest
  // on offset + count alone.
  for (const Range& r : bad) {
    Bytes sentinel(4, 0xCD);
    EXPECT_EQ(c->ReadBytes(r.offset, r.count, sentinel.data()), E_INVALIDARG) << r.offset;
    EXPECT_EQ(sentinel, Bytes(4, 0xCD));
    EXPECT_EQ(c->WriteBytes(r.offset, r.count, data.data()), E_INVALIDARG) << r.offset;
  }
  // After Clear every byte of each 5-byte pixel is 0, alpha included.
  c->Clear();
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(PixelOf(*c, x, y), Bytes(5, 0));
  EXPECT_EQ(c->Free(), S_OK);
  // A second Free finds no block and fails instead of freeing twice.
  EXPECT_EQ(c->Free(), E_FAIL);
  EXPECT_EQ(c->GetPixels(), nullptr);
  EXPECT_EQ(c->ReadBytes(0, 1, back.data()), E_FAIL);
  // With no block, each pixel call answers E_FAIL whatever its other arguments are.
  EXPECT_EQ(c->WriteRect(RECT{0, 0, 1, 1}, data.data(), 5, 0), E_FAIL);
  EXPECT_EQ(c->ReadRect(RECT{0, 0, 1, 1}, back.data(), 5, 0), E_FAIL);
  // all starts at 7, a value neither 0 nor 1. The call must fail before the scan.
  BOOL all = 7;
  EXPECT_EQ(c->FillTransparentPixels(FALSE, &all), E_FAIL);
}

TEST(TextureCacheTest, NameIsKeptWhole) {
  // 300 characters, longer than any fixed 259-character buffer. The name must come back whole, and
  // a name with a folder part comes back as given.
  const std::string longName(300, 'n');
  TextureCache c(nullptr, longName.c_str(), 1, 1, 1, 1, FALSE, TextureCache::kRgba);
  EXPECT_EQ(std::string(c.GetName()), longName);
  TextureCache d(nullptr, "Layers/cache_0001.tga", 1, 1, 1, 1, FALSE, TextureCache::kRgba);
  EXPECT_STREQ(d.GetName(), "Layers/cache_0001.tga");
}

// --- conversions ---

struct WriteCase {
  // One WriteRect case. An empty want marks a conversion that must be refused and leave the image
  // unchanged.
  int kind;
  int type;
  Bytes source;
  Bytes before;  // the image pixel before the write
  Bytes want;    // after; empty: refused and unchanged
};

// floor((255 - K) x (256 - ink) / 256) per ink, for the CMYK rows.
const WriteCase kWriteCases[] = {
    {TextureCache::kRgba, VlxPixelType_BGRA, {10, 20, 30, 40}, {0, 0, 0, 0}, {10, 20, 30, 40}},
    {TextureCache::kRgba, VlxPixelType_Raw, {10, 20, 30, 40}, {0, 0, 0, 0}, {10, 20, 30, 40}},
    {TextureCache::kRgba, VlxPixelType_KYMCA, {0, 0, 0, 0, 9}, {1, 1, 1, 1}, {255, 255, 255, 9}},
    {TextureCache::kRgba, VlxPixelType_KYMCA, {255, 10, 20, 30, 200}, {1, 1, 1, 1}, {0, 0, 0, 200}},
    {TextureCache::kRgba, VlxPixelType_KYMCA, {100, 50, 0, 255, 255}, {1, 1, 1, 1}, {124, 155, 0, 255}},
    {TextureCache::kRgba, VlxPixelType_KYMCA, {1, 255, 128, 3, 17}, {1, 1, 1, 1}, {0, 127, 251, 17}},
    {TextureCache::kCmykAlpha, VlxPixelType_BGRA, {255, 255, 255, 77}, {9, 9, 9, 9, 9}, {0, 0, 0, 0, 77}},
    {TextureCache::kCmykAlpha, VlxPixelType_BGRA, {0, 0, 0, 5}, {9, 9, 9, 9, 9}, {255, 0, 0, 0, 5}},
    {TextureCache::kCmykAlpha, VlxPixelType_BGRA, {0, 128, 255, 1}, {9, 9, 9, 9, 9}, {0, 255, 127, 0, 1}},
    {TextureCache::kCmykAlpha, VlxPixelType_BGRA, {50, 100, 200, 255}, {9, 9, 9, 9, 9}, {55, 191, 127, 0, 255}},
    {TextureCache::kCmykAlpha, VlxPixelType_KYMCA, {1, 2, 3, 4, 5}, {9, 9, 9, 9, 9}, {1, 2, 3, 4, 5}},
    {TextureCache::kCmykAlpha, VlxPixelType_Raw, {1, 2, 3, 4, 5}, {9, 9, 9, 9, 9}, {1, 2, 3, 4, 5}},
    // The CMY pass sets K to 0; the K pass then changes only K.
    {TextureCache::kCmykAlpha, VlxPixelType_YMCA, {11, 22, 33, 44}, {9, 9, 9, 9, 9}, {0, 11, 22, 33, 44}},
    {TextureCache::kCmykAlpha, VlxPixelType_00KA, {1, 2, 77, 3}, {9, 10, 11, 12, 13}, {77, 10, 11, 12, 13}},
    // No conversion exists for these.
    {TextureCache::kRgba, VlxPixelType_YMCA, {1, 2, 3, 4}, {5, 6, 7, 8}, {}},
    {TextureCache::kRgba, VlxPixelType_00KA, {1, 2, 3, 4}, {5, 6, 7, 8}, {}},
    {TextureCache::kRgba, VlxPixelType_BGR, {1, 2, 3}, {5, 6, 7, 8}, {}},
    {TextureCache::kCmykAlpha, VlxPixelType_BGR, {1, 2, 3}, {5, 6, 7, 8, 9}, {}},
    {TextureCache::kCmykAlpha, 6, {1, 2, 3, 4}, {5, 6, 7, 8, 9}, {}},
};

// Traced example of the ink formula, case {100, 50, 0, 255, 255}: 255 - K = 155. B from Y 50 is
// floor(155 x 206 / 256) = 124, G from M 0 is 155, R from C 255 is floor(155 x 1 / 256) = 0.
TEST(TextureCacheTest, WriteRectConvertsEverySourceLayout) {
  for (const WriteCase& k : kWriteCases) {
    SCOPED_TRACE(testing::Message() << "kind " << k.kind << " type " << k.type << " first " << int(k.source[0]));
    // A 3 x 2 image; the write covers two pixels of the second row so that
    // the source pitch and the pixel step both matter.
    auto c = MakeCache(k.kind, 3, 2);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) SetPixel(*c, x, y, k.before);
    const int s = int(k.source.size());
    // The pitch of 2s + 7 is not a multiple of the pixel size, and the gap is filled with 0xEE.
    // Since the rectangle is one row, only the first 2s bytes should be read.
    Bytes src(2 * s * 2 + 7, 0xEE);  // rows 2 x s + 7 bytes apart (only row 0 used)
    std::copy(k.source.begin(), k.source.end(), src.begin());
    std::copy(k.source.begin(), k.source.end(), src.begin() + s);
    // The rectangle covers pixels (1,1) and (2,1). Pixel (0,1) and row 0 must keep their old
    // value, which shows that x, y and the pixel step are honoured.
    const HRESULT hr = c->WriteRect(RECT{1, 1, 3, 2}, src.data(), 2 * s + 7, k.type);
    // A refused write must change nothing in the target row, so a conversion is not half applied.
    if (k.want.empty()) {
      EXPECT_EQ(hr, E_INVALIDARG);
      for (int x = 0; x < 3; ++x) EXPECT_EQ(PixelOf(*c, x, 1), k.before);
      continue;
    }
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(PixelOf(*c, 0, 1), k.before) << "left of the rectangle";
    EXPECT_EQ(PixelOf(*c, 1, 1), k.want);
    EXPECT_EQ(PixelOf(*c, 2, 1), k.want);
    for (int x = 0; x < 3; ++x) EXPECT_EQ(PixelOf(*c, x, 0), k.before) << "row above";
  }
}

struct ReadCase {
  int kind;
  Bytes pixel;
  int type;
  Bytes want;
};

// ReadRect of the same kinds of pixel into every layout. YMCA is the KYMCA inks without K; 00KA
// puts K in its third byte next to alpha. The CMYK image to BGRA gives {124, 155, 0}, the same ink
// formula traced for WriteRect.
const ReadCase kReadCases[] = {
    {TextureCache::kRgba, {10, 20, 30, 40}, VlxPixelType_Raw, {10, 20, 30, 40}},
    {TextureCache::kRgba, {10, 20, 30, 40}, VlxPixelType_BGR, {10, 20, 30}},
    {TextureCache::kRgba, {10, 20, 30, 40}, VlxPixelType_BGRA, {10, 20, 30, 40}},
    {TextureCache::kRgba, {10, 20, 30, 40}, VlxPixelType_KYMCA, {225, 170, 85, 0, 40}},
    {TextureCache::kRgba, {10, 20, 30, 40}, VlxPixelType_YMCA, {170, 85, 0, 40}},
    {TextureCache::kRgba, {10, 20, 30, 40}, VlxPixelType_00KA, {0, 0, 225, 40}},
    {TextureCache::kCmykAlpha, {100, 50, 0, 255, 200}, VlxPixelType_Raw, {100, 50, 0, 255, 200}},
    {TextureCache::kCmykAlpha, {100, 50, 0, 255, 200}, VlxPixelType_KYMCA, {100, 50, 0, 255, 200}},
    {TextureCache::kCmykAlpha, {100, 50, 0, 255, 200}, VlxPixelType_BGRA, {124, 155, 0, 200}},
    {TextureCache::kCmykAlpha, {100, 50, 0, 255, 200}, VlxPixelType_BGR, {124, 155, 0}},
    {TextureCache::kCmykAlpha, {100, 50, 0, 255, 200}, VlxPixelType_YMCA, {50, 0, 255, 200}},
    {TextureCache::kCmykAlpha, {100, 50, 0, 255, 200}, VlxPixelType_00KA, {0, 0, 100, 200}},
};

TEST(TextureCacheTest, ReadRectConvertsToEveryDestinationLayout) {
  for (const ReadCase& k : kReadCases) {
    SCOPED_TRACE(testing::Message() << "kind " << k.kind << " type " << k.type);
    auto c = MakeCache(k.kind, 3, 2);
    FillPattern(*c);
    SetPixel(*c, 1, 1, k.pixel);
    SetPixel(*c, 2, 1, k.pixel);
    const std::size_t d = k.want.size();
    // The destination pitch is the whole buffer, 2d + 3. With a one-row rectangle, the last 3
    // bytes lie past the row.
    Bytes dst(2 * d + 3, 0xCD);
    ASSERT_EQ(c->ReadRect(RECT{1, 1, 3, 2}, dst.data(), int(dst.size()), k.type), S_OK);
    EXPECT_EQ(Bytes(dst.begin(), dst.begin() + d), k.want);
    EXPECT_EQ(Bytes(dst.begin() + d, dst.begin() + 2 * d), k.want);
    // The 0xCD tail stays, so ReadRect writes only width x destination pixel size bytes per row,
    // as the destination layout sizes them.
    EXPECT_EQ(Bytes(dst.begin() + 2 * d, dst.end()), Bytes(3, 0xCD)) << "past the row";
  }
  auto c = MakeCache(TextureCache::kRgba, 1, 1);
  Bytes dst(8);
  // Type 6 is not a known layout, and a null destination is refused even with a valid rectangle.
  EXPECT_EQ(c->ReadRect(RECT{0, 0, 1, 1}, dst.data(), 8, 6), E_INVALIDARG);
  EXPECT_EQ(c->ReadRect(RECT{0, 0, 1, 1}, nullptr, 8, 2), E_INVALIDARG);
}

// --- edges ---

TEST(TextureCacheTest, ReadRectRepeatsTheNearestPixelOutsideTheImage) {
  // Each rectangle overlaps its image by at least one pixel but also reaches outside it, on one
  // side or several.
  struct Case {
    int kind, w, h;
    RECT rect;
  } cases[] = {
      {TextureCache::kRgba, 4, 1, {-1, 0, 5, 1}},  // one row, one column more on each side
      {TextureCache::kRgba, 2, 2, {-1, -1, 3, 3}},
      {TextureCache::kCmykAlpha, 3, 2, {-2, -1, 3, 4}},
      {TextureCache::kCmykAlpha, 3, 2, {1, 1, 6, 2}},
      {TextureCache::kRgba, 5, 4, {2, -3, 3, 1}},
      {TextureCache::kRgba, 5, 4, {4, 3, 7, 6}},  // only the corner pixel is inside
      {TextureCache::kRgba, 5, 4, {-2, 0, 1, 1}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.w << "x" << k.h << " rect " << k.rect.left << "," << k.rect.top << ","
                                    << k.rect.right << "," << k.rect.bottom);
    auto c = MakeCache(k.kind, k.w, k.h);
    FillPattern(*c);
    const int b = c->GetBytesPerPixel();
    const int rw = k.rect.right - k.rect.left, rh = k.rect.bottom - k.rect.top;
    Bytes dst(std::size_t(rw) * rh * b, 0xCD);
    ASSERT_EQ(c->ReadRect(k.rect, dst.data(), rw * b, VlxPixelType_Raw), S_OK);
    for (int j = 0; j < rh; ++j)
      for (int i = 0; i < rw; ++i) {
        // Repeating the nearest pixel, columns first and then whole rows, gives the same result as
        // clamping x and y to the image separately, so the expected pixel is the clamped one.
        const int x = std::clamp(int(k.rect.left) + i, 0, k.w - 1);
        const int y = std::clamp(int(k.rect.top) + j, 0, k.h - 1);
        const BYTE* got = dst.data() + (std::size_t(j) * rw + i) * b;
        EXPECT_EQ(Bytes(got, got + b), PixelOf(*c, x, y)) << "destination " << i << "," << j;
      }
  }
}

// A rectangle that only touches an edge, lies wholly outside, is inverted or is empty shares no
// pixel with the image.
TEST(TextureCacheTest, RectanglesThatMissTheImageReadNothing) {
  auto c = MakeCache(TextureCache::kRgba, 4, 3);
  FillPattern(*c);
  const RECT misses[] = {
      {-2, 0, 0, 1},  // right = 0
      {4, 0, 6, 1},   // left = width
      {0, -3, 1, 0},  // bottom = 0
      {0, 3, 1, 5},   // top = height
      {-5, -5, -1, -1},
      {5, 0, 7, 2},
      {2, 0, 1, 1},  // right before left
      {0, 2, 1, 1},  // bottom before top
      {1, 1, 1, 2},  // empty
  };
  for (const RECT& r : misses) {
    // 256 bytes at pitch 32 is more than any of these rectangles could ask. It must stay all 0xCD
    // after the refusal.
    Bytes dst(256, 0xCD);
    EXPECT_EQ(c->ReadRect(r, dst.data(), 32, VlxPixelType_BGRA), E_INVALIDARG)
        << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    EXPECT_EQ(dst, Bytes(256, 0xCD));
  }
}

TEST(TextureCacheTest, WriteRectRefusesRectanglesOutsideTheImage) {
  auto c = MakeCache(TextureCache::kRgba, 4, 3);
  FillPattern(*c);
  Bytes before(c->GetPixels(), c->GetPixels() + c->GetPixelBytes());
  const Bytes src(64, 0x11);
  // Each rectangle sticks out by one pixel on one side or is inverted. Unlike ReadRect, WriteRect
  // accepts no part outside the image.
  const RECT outside[] = {{-1, 0, 1, 1}, {3, 0, 5, 1}, {0, -1, 1, 1}, {0, 2, 1, 4}, {2, 0, 1, 1}, {0, 2, 1, 1}};
  for (const RECT& r : outside)
    EXPECT_EQ(c->WriteRect(r, src.data(), 16, VlxPixelType_BGRA), E_INVALIDARG)
        << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  EXPECT_EQ(Bytes(c->GetPixels(), c->GetPixels() + c->GetPixelBytes()), before);
  // An empty rectangle succeeds even with a null source and pitch 0, because no row is read.
  EXPECT_EQ(c->WriteRect(RECT{1, 1, 1, 3}, nullptr, 0, VlxPixelType_BGRA), S_OK) << "an empty rectangle";
  // Pitch 0 reads every row from the same first 4 x 4 = 16 source bytes, so the whole image
  // becomes 0x11, up to its last pixel.
  EXPECT_EQ(c->WriteRect(RECT{0, 0, 4, 3}, src.data(), 0, VlxPixelType_BGRA), S_OK) << "the whole image";
  EXPECT_EQ(PixelOf(*c, 3, 2), Bytes(4, 0x11));
}

// --- copies between images ---

TEST(TextureCacheTest, CopyRectFromConvertsRepeatsEdgesAndClearsOutside) {
  // An RGBA source copied into a CMYK target, so each pixel goes through RgbToCmyk. Each pass uses
  // a fresh target.
  auto src = MakeCache(TextureCache::kRgba, 3, 2);
  FillPattern(*src);
  for (BOOL clear : {FALSE, TRUE}) {
    SCOPED_TRACE(clear ? "clear outside" : "keep outside");
    auto dst = MakeCache(TextureCache::kCmykAlpha, 7, 6);
    FillPattern(*dst);
    const Bytes untouched = PixelOf(*dst, 0, 0);
    // Source rectangle {-1,-1,4,3}: one column and row beyond each side.
    ASSERT_EQ(dst->CopyRectFrom(RECT{-1, -1, 4, 3}, src.get(), POINT{2, 1}, clear), S_OK);
    // The copy is 5 x 4 pixels placed at (2,1), covering x 2..6 and y 1..4. Pixel (0,0) lies
    // outside it.
    EXPECT_EQ(PixelOf(*dst, 0, 0), untouched);
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 5; ++i) {
        // Destination offset (i, j) comes from source (i - 1, j - 1), clamped to the 3 x 2 source.
        // The expected value is converted independently by RgbToCmyk.
        Bytes want(5);
        const Bytes rgb = PixelOf(*src, std::clamp(i - 1, 0, 2), std::clamp(j - 1, 0, 1));
        RgbToCmyk(want.data(), rgb.data());
        // The ring i = 0 or 4, j = 0 or 3 is exactly the part of {-1,-1,4,3} outside the source.
        // Only its alpha is cleared, and only when asked.
        const bool outside = i == 0 || i == 4 || j == 0 || j == 3;
        if (clear && outside) want[4] = 0;
        EXPECT_EQ(PixelOf(*dst, 2 + i, 1 + j), want) << i << "," << j;
      }
    // Pixel (1,1) is just left of the copy and (2,5) just below it. Their alpha stays from
    // FillPattern, never 0.
    EXPECT_NE(PixelOf(*dst, 1, 1)[4], 0) << "left of the copy";
    EXPECT_NE(PixelOf(*dst, 2, 5)[4], 0) << "below the copy";
  }
}

TEST(TextureCacheTest, CopyRectFromRefusesPlacesOutsideItselfAndPassesReadFailures) {
  auto src = MakeCache(TextureCache::kRgba, 3, 2);
  auto dst = MakeCache(TextureCache::kRgba, 4, 4);
  FillPattern(*src);
  FillPattern(*dst);
  const Bytes before(dst->GetPixels(), dst->GetPixels() + dst->GetPixelBytes());
  // Each case either does not fit the 4 x 4 target at its position or is refused by the source's
  // ReadRect.
  struct Case {
    RECT rect;
    POINT at;
  } bad[] = {
      {{0, 0, 3, 2}, {2, 0}},    // one column past the right edge
      {{0, 0, 3, 2}, {0, 3}},    // one row past the bottom
      {{0, 0, 3, 2}, {-1, 0}},
      {{-3, 0, 3, 2}, {0, 0}},   // six wide
      {{3, 0, 5, 2}, {0, 0}},    // misses the source: its ReadRect refuses
      {{1, 1, 1, 2}, {0, 0}},    // empty
  };
  // All cases fail with E_INVALIDARG. The byte compare after the loop shows that none wrote a
  // pixel.
  for (const Case& k : bad)
    EXPECT_EQ(dst->CopyRectFrom(k.rect, src.get(), k.at, TRUE), E_INVALIDARG) << k.at.x << "," << k.at.y;
  EXPECT_EQ(Bytes(dst->GetPixels(), dst->GetPixels() + dst->GetPixelBytes()), before);
  // A null source is refused. An unallocated source fails inside its ReadRect, and that E_FAIL is
  // passed on as it is.
  EXPECT_EQ(dst->CopyRectFrom(RECT{0, 0, 3, 2}, nullptr, POINT{0, 0}, FALSE), E_INVALIDARG);
  TextureCache empty(nullptr, "e", 3, 2, 1, 1, FALSE, TextureCache::kRgba);
  EXPECT_EQ(dst->CopyRectFrom(RECT{0, 0, 3, 2}, &empty, POINT{0, 0}, FALSE), E_FAIL);
}

TEST(TextureCacheTest, CopyRectToWritesThisImagesPixelsIntoTheDestination) {
  auto src = MakeCache(TextureCache::kCmykAlpha, 4, 3);
  FillPattern(*src);
  auto dst = MakeCache(TextureCache::kRgba, 3, 3);
  FillPattern(*dst);
  const Bytes keep = PixelOf(*dst, 0, 1);
  // The rectangle {1,1,3,3} is in destination coordinates. The pixels come from the CMYK source
  // starting at (2,0), so destination (1 + i, 1 + j) gets source (2 + i, j).
  ASSERT_EQ(src->CopyRectTo(RECT{1, 1, 3, 3}, dst.get(), POINT{2, 0}), S_OK);
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 2; ++i) {
      // The expected BGRA pixel comes from ConvertPixelRow over one CMYK pixel. This checks that
      // CopyRectTo converts the same way as the library routine.
      Bytes kymca = PixelOf(*src, 2 + i, j), want(4);
      ConvertPixelRow(want.data(), VlxPixelType_BGRA, kymca.data(), VlxColourKind_Cmyk, TRUE, 1, FALSE);
      EXPECT_EQ(PixelOf(*dst, 1 + i, 1 + j), want) << i << "," << j;
    }
  EXPECT_EQ(PixelOf(*dst, 0, 1), keep);
  // The source pixels must lie inside this image, the rectangle inside the
  // destination.
  EXPECT_EQ(src->CopyRectTo(RECT{0, 0, 2, 2}, dst.get(), POINT{3, 0}), E_INVALIDARG);
  // The pixels start at (0,2) of a 3-row source, so a 2-row copy would need source row 3.
  EXPECT_EQ(src->CopyRectTo(RECT{0, 0, 2, 2}, dst.get(), POINT{0, 2}), E_INVALIDARG);
  // Here the source range fits, but the destination rectangle reaches x = 4 in a 3-wide image.
  EXPECT_EQ(src->CopyRectTo(RECT{2, 2, 4, 3}, dst.get(), POINT{0, 0}), E_INVALIDARG);
  EXPECT_EQ(src->CopyRectTo(RECT{0, 0, 1, 1}, nullptr, POINT{0, 0}), E_INVALIDARG);
  // Same layout: a plain copy, also within one image.
  auto same = MakeCache(TextureCache::kCmykAlpha, 4, 3);
  FillPattern(*same);
  const Bytes origin = PixelOf(*same, 0, 0), next = PixelOf(*same, 1, 0);
  // Source x 0..1 goes to x 1..2 of the same row. Because the ranges overlap, the result must be
  // as if all source pixels were read before any was written.
  ASSERT_EQ(same->CopyRectTo(RECT{1, 0, 3, 1}, same.get(), POINT{0, 0}), S_OK);
  EXPECT_EQ(PixelOf(*same, 1, 0), origin);
  EXPECT_EQ(PixelOf(*same, 2, 0), next);
}

// --- transparent pixels ---

using Picture = std::vector<std::string>;  // '.' transparent, a letter an opaque colour

// Builds an image from rows of text. An opaque letter gets channel i = letter x (i + 1) (wrapping
// to a byte) and alpha 255. A '.' gets 0x5A channels and alpha 0.
std::unique_ptr<TextureCache> FromPicture(int kind, const Picture& p) {
  auto c = MakeCache(kind, int(p[0].size()), int(p.size()));
  const int b = c->GetBytesPerPixel();
  for (int y = 0; y < c->GetHeight(); ++y)
    for (int x = 0; x < c->GetWidth(); ++x) {
      const char ch = p[y][x];
      Bytes v(b, 0);
      // Transparent pixels start black (or any junk): only alpha matters.
      for (int i = 0; i < b - 1; ++i) v[i] = ch == '.' ? BYTE(0x5A) : BYTE(ch * (i + 1));
      // Alpha is the last byte in both layouts, so the same picture serves for RGBA and CMYK.
      v[b - 1] = ch == '.' ? 0 : 255;
      SetPixel(*c, x, y, v);
    }
  return c;
}

// The letter whose colour a pixel carries ('?' for none), and '.' or '#'
// for transparent or opaque.
char ColourOf(TextureCache& c, int x, int y) {
  // Compares every byte but alpha with each letter's pattern. Transparent 0x5A bytes match none,
  // since no letter gives 0x5A in both the first two channels.
  const Bytes v = PixelOf(c, x, y);
  for (char ch = 'A'; ch <= 'Z'; ++ch) {
    bool same = true;
    // Only the colour bytes are compared, so a filled transparent pixel and its opaque source
    // report the same letter.
    for (std::size_t i = 0; i + 1 < v.size(); ++i) same = same && v[i] == BYTE(ch * (i + 1));
    if (same) return ch;
  }
  return '?';
}

// Each small case fixes the exact winner, including ties. The "R..", "...", "..B" case shows the
// right, left, below, above order of the spread.
TEST(TextureCacheTest, FillSpreadsNearestColoursOnSmallPatterns) {
  struct Case {
    Picture in, want;
  } cases[] = {
      {{".R."}, {"RRR"}},
      {{"R...B"}, {"RRBBB"}},
      {{"...", ".G.", "..."}, {"GGG", "GGG", "GGG"}},
      // Ties go to the neighbour finished first, looking right, left, below,
      // above.
      {{"R..", "...", "..B"}, {"RRR", "RBB", "BBB"}},
      {{"R.", ".B"}, {"RR", "BB"}},
  };
  // Both kinds run the same pictures, so the fill does not depend on the layout beyond alpha being
  // last.
  for (int kind : {TextureCache::kRgba, TextureCache::kCmykAlpha})
    for (const Case& k : cases) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << " " << k.in[0]);
      auto c = FromPicture(kind, k.in);
      BOOL all = 7;
      ASSERT_EQ(c->FillTransparentPixels(FALSE, &all), S_OK);
      EXPECT_EQ(all, FALSE);
      for (int y = 0; y < c->GetHeight(); ++y)
        for (int x = 0; x < c->GetWidth(); ++x) {
          EXPECT_EQ(ColourOf(*c, x, y), k.want[y][x]) << x << "," << y;
          EXPECT_EQ(PixelOf(*c, x, y).back(), k.in[y][x] == '.' ? 0 : 255) << "alpha at " << x << "," << y;
        }
    }
}

// With no opaque pixel there is no colour to spread, so the image must stay byte for byte the same
// whether or not testOnly is set. testOnly must change nothing even when an opaque pixel exists.
TEST(TextureCacheTest, FillWithoutOpaquePixelsOrInTestModeChangesNothing) {
  struct Case {
    Picture picture;
    BOOL testOnly;
    BOOL all;
  } cases[] = {
      {{"....", "...."}, TRUE, TRUE},
      {{"....", "...."}, FALSE, TRUE},
      {{"....", "..Q."}, TRUE, FALSE},
  };
  for (const Case& k : cases) {
    auto c = FromPicture(TextureCache::kRgba, k.picture);
    const Bytes before(c->GetPixels(), c->GetPixels() + c->GetPixelBytes());
    BOOL all = 7;
    ASSERT_EQ(c->FillTransparentPixels(k.testOnly, &all), S_OK);
    EXPECT_EQ(all, k.all);
    EXPECT_EQ(Bytes(c->GetPixels(), c->GetPixels() + c->GetPixelBytes()), before);
  }
}

// On random pictures every transparent pixel ends with an opaque pixel's
// colour taken from a neighbour no further from the opaque pixels than
// itself (the fill works outwards), keeps alpha 0, and opaque pixels stay
// as they were.
TEST(TextureCacheTest, FillSpreadsColourOutwardsFromOpaquePixels) {
  // A fixed seed keeps the 40 random pictures the same on every run, so a failure can be
  // reproduced.
  std::mt19937 rng(1234);
  for (int round = 0; round < 40; ++round) {
    const int w = 1 + int(rng() % 23), h = 1 + int(rng() % 17);
    Picture p(h, std::string(w, '.'));
    // 1 to 6 opaque pixels. Later letters may overwrite earlier ones at the same place.
    const int opaque = 1 + int(rng() % 6);
    for (int i = 0; i < opaque; ++i) p[rng() % h][rng() % w] = char('A' + rng() % 26);
    auto c = FromPicture(round % 2 ? TextureCache::kCmykAlpha : TextureCache::kRgba, p);
    ASSERT_EQ(c->FillTransparentPixels(FALSE, nullptr), S_OK);
    // Manhattan distance to the nearest opaque pixel of the original picture, found by brute force
    // over all pixels.
    auto distance = [&](int x, int y) {
      int nearest = 1 << 30;
      for (int v = 0; v < h; ++v)
        for (int u = 0; u < w; ++u)
          if (p[v][u] != '.') nearest = std::min(nearest, std::abs(u - x) + std::abs(v - y));
      return nearest;
    };
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        SCOPED_TRACE(testing::Message() << "round " << round << " at " << x << "," << y);
        const char got = ColourOf(*c, x, y);
        if (p[y][x] != '.') {
          EXPECT_EQ(got, p[y][x]);
          continue;
        }
        EXPECT_EQ(PixelOf(*c, x, y).back(), 0);
        ASSERT_NE(got, '?');
        // A transparent pixel passes if some 4-neighbour has its letter and is no further from the
        // opaque pixels. That is how a fill working outwards, one step at a time, hands colour on.
        bool fromNeighbour = false;
        const int d = distance(x, y);
        const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& s : steps) {
          const int u = x + s[0], v = y + s[1];
          if (u >= 0 && v >= 0 && u < w && v < h && ColourOf(*c, u, v) == got && distance(u, v) <= d)
            fromNeighbour = true;
        }
        // The rule is loose enough to allow any tie order, unlike the exact small cases above.
        EXPECT_TRUE(fromNeighbour) << got;
      }
  }
}

// --- textures on a real device ---

class TextureCacheDeviceTest : public TestVideoFixture {
 protected:
  // The texels of level 0, B, G, R, A each.
  static std::vector<std::uint32_t> Texels(_VlxTexture* t, VlxTextureDesc* desc) {
    // Reads level 0's description, then copies it row by row, because the locked pitch may be
    // wider than width x 4.
    EXPECT_EQ(t->GetDesc(0, desc), S_OK);
    VlxLockedRect lr{};
    EXPECT_EQ(t->LockRect(0, &lr, nullptr), S_OK);
    // One 32-bit word per texel, width x height of them, taken from memory as B, G, R, A bytes.
    std::vector<std::uint32_t> out(std::size_t(desc->width) * desc->height);
    for (std::uint32_t y = 0; y < desc->height; ++y)
      std::memcpy(&out[y * desc->width], static_cast<BYTE*>(lr.bits) + std::int64_t(y) * lr.pitch, desc->width * 4);
    t->UnlockRect(0);
    return out;
  }
};

// The texture is the picture edge to edge: no texel of an opaque picture
// is transparent, whatever its size, one pixel included.
TEST_F(TextureCacheDeviceTest, TexturesArePowersOfTwoWithinTheMaximumAndOpaqueToTheirEdges) {
  // Each case gives a picture size, a maximum texture size, and the expected texture size: the
  // next power of two at or above each side, capped by the maximum. For example 300 -> 512 but 256
  // under a 256 maximum, and 3 -> 4.
  struct Case {
    int w, h, maxW, maxH;
    std::uint32_t wantW, wantH;
  } cases[] = {
      {300, 100, 2048, 2048, 512, 128}, {300, 100, 256, 2048, 256, 128}, {1, 1, 2048, 2048, 1, 1},
      {2, 3, 2048, 2048, 2, 4},         {64, 64, 2048, 2048, 64, 64},    {5, 1, 4, 4, 4, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.w << "x" << k.h << " max " << k.maxW << "x" << k.maxH);
    TextureCache c(video, "layer", k.w, k.h, k.maxW, k.maxH, FALSE, TextureCache::kRgba);
    ASSERT_EQ(c.Allocate(TRUE), S_OK);
    // Every pixel gets the same four bytes, B, G, R, A with full alpha, so any scaled texel should
    // equal them.
    for (int i = 0; i < k.w * k.h; ++i) std::memcpy(c.GetPixels() + i * 4, "\x20\x40\x80\xFF", 4);
    _VlxTexture* t = nullptr;
    ASSERT_EQ(c.CreateTexture(&t), S_OK);
    ASSERT_NE(t, nullptr);
    VlxTextureDesc desc{};
    const std::vector<std::uint32_t> texels = Texels(t, &desc);
    EXPECT_EQ(desc.format, VLX_FMT_A8R8G8B8);
    EXPECT_EQ(desc.width, k.wantW);
    EXPECT_EQ(desc.height, k.wantH);
    // Every texel, the outer row and column included, must be the picture's colour with alpha
    // 0xFF, even when the picture is scaled down or up.
    for (std::uint32_t y = 0; y < desc.height; ++y)
      for (std::uint32_t x = 0; x < desc.width; ++x) {
        const std::uint32_t texel = texels[y * desc.width + x];
        EXPECT_EQ(texel, 0xFF804020u) << x << "," << y;
      }
    t->Release();
  }
}

TEST_F(TextureCacheDeviceTest, CmykImagesBecomeTexturesOfTheirRgbColours) {
  TextureCache c(video, "cmyk", 6, 5, 2048, 2048, FALSE, TextureCache::kCmykAlpha);
  ASSERT_EQ(c.Allocate(TRUE), S_OK);
  // K 100, Y 50, M 0, C 255, A 255: the pixel traced for WriteRect, giving B 124, G 155, R 0.
  const BYTE kymca[5] = {100, 50, 0, 255, 255};
  for (int i = 0; i < 6 * 5; ++i) std::memcpy(c.GetPixels() + i * 5, kymca, 5);
  _VlxTexture* t = nullptr;
  ASSERT_EQ(c.CreateTexture(&t), S_OK);
  VlxTextureDesc desc{};
  const std::vector<std::uint32_t> texels = Texels(t, &desc);
  EXPECT_EQ(desc.width, 8u);
  EXPECT_EQ(desc.height, 8u);
  // B 124, G 155, R 0 (the ink formula), opaque to the edges.
  EXPECT_EQ(texels[3 * 8 + 3], 0xFF009B7Cu);
  // Texel (0,0) matches the inner texel (3,3), so the corner does not fade either.
  EXPECT_EQ(texels[0], 0xFF009B7Cu);
  t->Release();
}

TEST_F(TextureCacheDeviceTest, CreateTextureFailuresLeaveNoTexture) {
  // The unallocated cache must fail before the loader and still reset the out pointer from its
  // sentinel 1.
  _VlxTexture* t = reinterpret_cast<_VlxTexture*>(1);
  TextureCache none(video, "none", 4, 4, 2048, 2048, FALSE, TextureCache::kRgba);
  EXPECT_EQ(none.CreateTexture(&t), E_FAIL);
  EXPECT_EQ(t, nullptr);
  // Without its header the block is no image for the loader.
  TextureCache headless(video, "headless", 4, 4, 2048, 2048, FALSE, TextureCache::kRgba);
  ASSERT_EQ(headless.Allocate(FALSE), S_OK);
  headless.Clear();
  t = reinterpret_cast<_VlxTexture*>(1);
  // A cleared block with a zero header is not an image for the loader, so creation fails and
  // leaves no texture.
  EXPECT_TRUE(FAILED(headless.CreateTexture(&t)));
  EXPECT_EQ(t, nullptr);
  // A null out pointer is refused with E_POINTER.
  EXPECT_EQ(headless.CreateTexture(nullptr), E_POINTER);
  // Nor is an image wider than the header can say, though a header was
  // asked for.
  TextureCache wide(video, "wide", 65536, 1, 2048, 2048, FALSE, TextureCache::kRgba);
  // Width 65536 does not fit the header's 16-bit field, so Allocate leaves the header zero even
  // though one was asked for.
  ASSERT_EQ(wide.Allocate(TRUE), S_OK);
  wide.Clear();
  t = reinterpret_cast<_VlxTexture*>(1);
  // A header that cannot describe the image gives E_INVALIDARG, not a loader error.
  EXPECT_EQ(wide.CreateTexture(&t), E_INVALIDARG);
  EXPECT_EQ(t, nullptr);
}

}  // namespace
