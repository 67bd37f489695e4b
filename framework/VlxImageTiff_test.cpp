/*
 * Tests VlxImageTiff by writing files and checking them three ways: byte for byte against a layout
 * built by hand, through the libtiff tools and ImageMagick run as external programs, and by
 * reading them back with the class itself. Helpers at the top read and append little-endian
 * values, make a pseudo-random image and write it in bands from the top; most tests work in their
 * own TempDir. Later tests give the reader files made by the other tools and damaged copies of a
 * good file. The last tests make writes fail, to check that the error sticks and that the target
 * file keeps its old bytes.
 */
#include "framework/VlxImageTiff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "framework/ResultFileTestSupport.h"

namespace {

using namespace result_file_test;

// U16 and U32 read little-endian values at byte offset `at`, matching the 'II' byte order the
// writer uses; there is no bounds check, so callers must stay inside the file.
std::uint16_t U16(const Bytes& b, std::size_t at) { return std::uint16_t(b[at] | (b[at + 1] << 8)); }
std::uint32_t U32(const Bytes& b, std::size_t at) {
  return std::uint32_t(b[at]) | (std::uint32_t(b[at + 1]) << 8) | (std::uint32_t(b[at + 2]) << 16) |
         (std::uint32_t(b[at + 3]) << 24);
}
// Put16 and Put32 append little-endian values to build an expected file, and Set32 overwrites one
// in place to damage a file.
void Put16(Bytes& b, std::uint16_t v) {
  b.push_back(std::uint8_t(v));
  b.push_back(std::uint8_t(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}
void Set32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}

// Samples in file order (R, G, B or C, M, Y, K), varied enough that a wrong
// row, column or channel shows.
Bytes TestImage(std::uint32_t width, std::uint32_t height, std::uint32_t samples,
                std::uint32_t seed = 1) {
  // Each byte is the top 8 bits of a linear congruential step, so neighbouring samples differ and
  // a swapped row, column or channel changes the bytes; different seeds give different images.
  Bytes px(std::size_t(width) * height * samples);
  std::uint32_t state = seed * 2654435761u;
  for (std::size_t i = 0; i < px.size(); ++i) {
    state = state * 1664525u + 1013904223u;
    px[i] = std::uint8_t(state >> 24);
  }
  return px;
}

// Writes `px` as bands of `band` rows starting from the top.
HRESULT WriteTiff(const std::string& path, std::uint32_t width, std::uint32_t height,
                  std::uint32_t rowsPerStrip, int kind, const Bytes& px, std::uint32_t band,
                  const char* creator = "Orvalen test") {
  VlxImageTiff tiff;
  // Bytes per pixel: kind 1 (RGB) has 3 samples, and any other kind is taken as CMYK with 4.
  const std::uint32_t b = kind == 1 ? 3 : 4;
  // The two resolutions differ (300 and 150), so a swapped axis would show when the file is read
  // back.
  HRESULT hr = tiff.Create(path.c_str(), width, height, rowsPerStrip, 300, 150, creator, 1, kind);
  if (FAILED(hr)) return hr;
  // Bands of `band` rows from the top, the last cut at the height: height 5 with bands of 2 gives
  // rows 0–2, 2–4 and 4–5.
  for (std::uint32_t top = 0; top < height; top += band) {
    const std::uint32_t bottom = std::min(height, top + band);
    RECT r{0, LONG(top), LONG(width), LONG(bottom)};
    // The pointer starts at the band's first row, because WriteRect takes the rectangle's top-left
    // pixel, not the image's.
    hr = tiff.WriteRect(&px[std::size_t(top) * width * b], int(width * b), r);
    // Returns at the first failure without calling Close; the destructor then closes the file.
    if (FAILED(hr)) return hr;
  }
  return tiff.Close();
}

// The image as ImageMagick decodes it, as raw samples in file order.
Bytes DecodeWithImageMagick(const std::string& path, int kind, const TempDir& dir) {
  const std::string raw = dir.File("decoded.raw");
  // convert writes bare 8-bit samples in R, G, B or C, M, Y, K order, the same layout as
  // TestImage, so the result compares directly with the pixels that were written.
  ProgramResult r = RunProgram({"convert", path, "-depth", "8", (kind == 1 ? "rgb:" : "cmyk:") + raw});
  // EXPECT, not ASSERT: a failed decode still returns whatever bytes the file holds, and the
  // caller's comparison then fails as well.
  EXPECT_EQ(r.status, 0) << r.err;
  return ReadFileBytes(raw);
}

TEST(VlxImageTiff, OnePixelFileHasTheDocumentedBytes) {
  TempDir dir;
  const std::string path = dir.File("one.tif");
  const Bytes px = {0x11, 0x22, 0x33};
  ASSERT_EQ(WriteTiff(path, 1, 1, 8, 1, px, 1, "ab"), S_OK);
  const Bytes file = ReadFileBytes(path);
  // 230 bytes are 53 bytes of header values, 3 pixel bytes and a 174-byte directory (a 2-byte
  // count, 14 entries of 12 bytes and a 4-byte next offset).
  ASSERT_EQ(file.size(), 230u);

  // DateTime is the local time of Create: check its form, then take it over.
  const std::string date(file.begin() + 33, file.begin() + 52);
  // Bytes 33 to 51 hold the 19 date characters and byte 52 their closing zero, 20 bytes as the
  // DateTime count says.
  ASSERT_EQ(file[52], 0);
  for (std::size_t i = 0; i < date.size(); ++i) {
    const char c = date[i];
    // Form YYYY:MM:DD HH:MM:SS, with colons at indexes 4, 7, 13 and 16, a space at 10 and digits
    // elsewhere.
    if (i == 4 || i == 7 || i == 13 || i == 16) {
      EXPECT_EQ(c, ':') << date;
    } else if (i == 10) {
      EXPECT_EQ(c, ' ') << date;
    } else {
      EXPECT_TRUE(c >= '0' && c <= '9') << date;
    }
  }

  // Builds the whole expected file: the 'II' mark and 42, then each value at the offset its
  // directory entry names.
  Bytes expected = {'I', 'I', 42, 0};
  Put32(expected, 56);                    // directory offset = size - 174
  Put32(expected, 300), Put32(expected, 1);  // x resolution at 8
  Put32(expected, 150), Put32(expected, 1);  // y resolution at 16
  // "ab" and its zero take bytes 24 to 26, so BitsPerSample follows at 27.
  for (char c : std::string("ab")) expected.push_back(std::uint8_t(c));
  expected.push_back(0);                       // Software at 24
  // Three samples of 2 bytes end at 33, where DateTime begins.
  for (int i = 0; i < 3; ++i) Put16(expected, 8);  // BitsPerSample at 27
  expected.insert(expected.end(), date.begin(), date.end());
  expected.push_back(0);  // DateTime at 33
  // The pixels sit right after the date, at 53 to 55, so the directory starts at 56.
  expected.insert(expected.end(), px.begin(), px.end());  // pixels at 53
  // The directory: a count of 14, then entries in rising tag order, each as tag, type, count and
  // value or offset.
  Put16(expected, 14);
  // Types are 2 ASCII, 3 short, 4 long and 5 rational. A single short or long value sits in the
  // entry itself. Tag 278 holds 1, not the 8 passed, because rows per strip is lowered to the
  // height; 273 and 279 hold the single strip's offset 53 and byte count 3.
  const std::uint32_t entries[14][4] = {
      {254, 4, 1, 0},  {256, 4, 1, 1},  {257, 4, 1, 1},  {258, 3, 3, 27},   {259, 3, 1, 1},
      {262, 3, 1, 2},  {273, 4, 1, 53}, {277, 3, 1, 3},  {278, 4, 1, 1},    {279, 4, 1, 3},
      {282, 5, 1, 8},  {283, 5, 1, 16}, {305, 2, 3, 24}, {306, 2, 20, 33}};
  for (const auto& e : entries) {
    Put16(expected, std::uint16_t(e[0]));
    Put16(expected, std::uint16_t(e[1]));
    Put32(expected, e[2]);
    Put32(expected, e[3]);
  }
  // Next-directory offset 0: the file holds one image.
  Put32(expected, 0);
  // Comparing the whole file also shows that nothing follows the directory.
  EXPECT_EQ(file, expected);
}

TEST(VlxImageTiff, EmptyCreatorAndCmykShiftTheValues) {
  TempDir dir;
  const std::string path = dir.File("cmyk.tif");
  ASSERT_EQ(WriteTiff(path, 2, 1, 1, 2, TestImage(2, 1, 4), 1, ""), S_OK);
  const Bytes file = ReadFileBytes(path);
  // Software is just its zero at 24; four BitsPerSample values at 25.
  EXPECT_EQ(file[24], 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(U16(file, 25 + 2 * i), 8);
  const std::uint32_t dir0 = U32(file, 4);
  // The directory takes the last 174 bytes of the file.
  ASSERT_EQ(dir0 + 174, file.size());
  ASSERT_EQ(U16(file, dir0), 14);
  // Entry i starts 2 bytes past the count, 12 bytes per entry; +4 is its count field and +8 its
  // value field.
  auto entry = [&](int i) { return dir0 + 2 + 12 * std::size_t(i); };
  EXPECT_EQ(U16(file, entry(3)), 258);
  EXPECT_EQ(U32(file, entry(3) + 4), 4u);
  EXPECT_EQ(U32(file, entry(3) + 8), 25u);
  EXPECT_EQ(U16(file, entry(5) + 8), 5);  // separated
  EXPECT_EQ(U32(file, entry(6) + 8), 53u);  // pixels after the 20 date bytes at 33
  EXPECT_EQ(U16(file, entry(7) + 8), 4);
  EXPECT_EQ(U16(file, entry(12)), 305);
  // Software count 1: the zero alone.
  EXPECT_EQ(U32(file, entry(12) + 4), 1u);
}

TEST(VlxImageTiff, SeveralStripsPutTheirTablesBeforeTheDirectory) {
  TempDir dir;
  const std::string path = dir.File("strips.tif");
  // RowsPerStrip 2 of 5 rows, bands aligned to the strips.
  ASSERT_EQ(WriteTiff(path, 2, 5, 2, 1, TestImage(2, 5, 3), 2, "x"), S_OK);
  const Bytes file = ReadFileBytes(path);
  // "x" and its zero take bytes 24 to 25, three BitsPerSample values 26 to 31 and the date 32 to
  // 51, so the pixels start at 52. Five rows of 2 RGB pixels are 30 bytes, ending at 82.
  const std::uint32_t data = 52, dataEnd = data + 5 * 6;
  // Three strips of 2, 2 and 1 rows need two tables of 3 longs, 24 bytes, between the pixels and
  // the directory: 82 + 24 + 174 = 280.
  ASSERT_EQ(file.size(), dataEnd + 24 + 174);
  for (int k = 0; k < 3; ++k) {
    // The offsets table at 82 holds 52, 64 and 76. The counts table at 94 holds 12, 12 and 6, the
    // last strip holding the single leftover row.
    EXPECT_EQ(U32(file, dataEnd + 4 * k), data + 12u * k);
    EXPECT_EQ(U32(file, dataEnd + 12 + 4 * k), k < 2 ? 12u : 6u);
  }
  const std::uint32_t dir0 = U32(file, 4);
  EXPECT_EQ(dir0, dataEnd + 24);
  // With 3 values the offsets no longer fit in the entry, so its value field points at the table.
  EXPECT_EQ(U32(file, dir0 + 2 + 12 * 6 + 4), 3u);  // StripOffsets count
  EXPECT_EQ(U32(file, dir0 + 2 + 12 * 6 + 8), dataEnd);
  EXPECT_EQ(U32(file, dir0 + 2 + 12 * 8 + 8), 2u);  // RowsPerStrip
  EXPECT_EQ(U32(file, dir0 + 2 + 12 * 9 + 8), dataEnd + 12);
}

TEST(VlxImageTiff, RowsPerStripIsLoweredToTheHeight) {
  TempDir dir;
  VlxImageTiff tiff;
  // Asks for 512 rows per strip for a 4-row image written in one band; reading back gives 4, and
  // the resolutions WriteTiff passes.
  ASSERT_EQ(WriteTiff(dir.File("a.tif"), 3, 4, 512, 1, TestImage(3, 4, 3), 4), S_OK);
  ASSERT_EQ(tiff.Open(dir.File("a.tif").c_str()), S_OK);
  EXPECT_EQ(tiff.GetRowsPerStrip(), 4u);
  EXPECT_EQ(tiff.GetXDpi(), 300u);
  EXPECT_EQ(tiff.GetYDpi(), 150u);
}

// Bands of any height, in any order, give a file whose strips agree with
// RowsPerStrip: libtiff and ImageMagick decode it to the same pixels, and
// our reader reads libtiff's own rewrite of it.
TEST(VlxImageTiff, IndependentReadersDecodeEveryBandingExactly) {
  struct Case {
    const char* name;
    std::uint32_t width, height, rowsPerStrip, band;
    int kind;
    bool bottomFirst;
  };
  // The cases cover bands equal to strips, 5-row bands crossing 4-row strips, bands smaller than a
  // strip, one strip for the whole height, CMYK, and bands written bottom to top.
  const Case cases[] = {
      {"aligned rgb", 37, 24, 8, 8, 1, false},   {"unaligned rgb", 37, 23, 4, 5, 1, false},
      {"band below strip", 19, 17, 6, 4, 1, false}, {"one strip", 8, 3, 512, 1, 1, false},
      {"unaligned cmyk", 21, 13, 4, 3, 2, false},  {"bottom band first", 16, 12, 4, 5, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("image.tif");
    const std::uint32_t b = c.kind == 1 ? 3 : 4;
    // Seeding with the width gives each case a different image.
    const Bytes px = TestImage(c.width, c.height, b, c.width);
    if (c.bottomFirst) {
      VlxImageTiff tiff;
      ASSERT_EQ(tiff.Create(path.c_str(), c.width, c.height, c.rowsPerStrip, 72, 72, "o", 1, c.kind), S_OK);
      // The first top is the last multiple of the band below the height: height 12 with band 5
      // gives tops 10, 5 and 0, and bottoms 12, 10 and 5. A signed top lets the loop end after 0.
      for (std::int64_t top = (c.height - 1) / c.band * c.band; top >= 0; top -= c.band) {
        const std::uint32_t bottom = std::min<std::uint32_t>(c.height, std::uint32_t(top) + c.band);
        ASSERT_EQ(tiff.WriteRect(&px[top * c.width * b], int(c.width * b),
                                 RECT{0, LONG(top), LONG(c.width), LONG(bottom)}), S_OK);
      }
      ASSERT_EQ(tiff.Close(), S_OK);
    } else {
      ASSERT_EQ(WriteTiff(path, c.width, c.height, c.rowsPerStrip, c.kind, px, c.band), S_OK);
    }

    ProgramResult info = RunProgram({"tiffinfo", path});
    EXPECT_EQ(info.status, 0) << info.err;
    // Empty error output means libtiff printed no warnings about the file.
    EXPECT_EQ(info.err, "");
    EXPECT_NE(info.out.find("Image Width: " + std::to_string(c.width)), std::string::npos) << info.out;
    // Rows per strip is compared after the same lowering to the height: 512 for a 3-row image
    // expects 3.
    EXPECT_NE(info.out.find("Rows/Strip: " + std::to_string(std::min(c.rowsPerStrip, c.height))),
              std::string::npos);
    EXPECT_EQ(DecodeWithImageMagick(path, c.kind, dir), px);

    const std::string copy = dir.File("copy.tif");
    // tiffcp rewrites the file uncompressed with 3 rows a strip. This gives a layout made by
    // libtiff rather than by this writer, and the reader must turn it back into the same pixels.
    ProgramResult cp = RunProgram({"tiffcp", "-c", "none", "-r", "3", path, copy});
    ASSERT_EQ(cp.status, 0) << cp.err;
    VlxImageTiff reader;
    ASSERT_EQ(reader.Open(copy.c_str()), S_OK);
    ASSERT_EQ(reader.GetColourKind(), c.kind);
    Bytes back(px.size());
    ASSERT_EQ(reader.ReadRect(back.data(), int(c.width * b), RECT{0, 0, LONG(c.width), LONG(c.height)},
                              VlxPixelType_Raw), S_OK);
    EXPECT_EQ(back, px);
  }
}

TEST(VlxImageTiff, ReadsWhatImageMagickAndLibtiffWrite) {
  TempDir dir;
  // An RGB picture and a CMYK one, uncompressed, little-endian, a few rows a strip.
  const std::string rgb = dir.File("im-rgb.tif"), cmyk = dir.File("im-cmyk.tif");
  // ImageMagick draws a gradient with a filled rectangle, kept to 8-bit TrueColor, uncompressed,
  // little-endian and 2 rows a strip, the kind of file Open accepts.
  ASSERT_EQ(RunProgram({"convert", "-size", "23x9", "gradient:red-blue", "-fill", "lime", "-draw",
                        "rectangle 3,2 9,5", "-type", "TrueColor", "-depth", "8", "-compress",
                        "none", "-endian", "LSB", "-define", "tiff:rows-per-strip=2", rgb})
                .status,
            0);
  // Converting to CMYK gives the second input, again uncompressed and little-endian.
  ASSERT_EQ(RunProgram({"convert", rgb, "-colorspace", "CMYK", "-depth", "8", "-compress", "none",
                        "-endian", "LSB", cmyk})
                .status,
            0);
  // libtiff's own layout of the same picture: one row a strip.
  const std::string lib = dir.File("libtiff.tif");
  ASSERT_EQ(RunProgram({"tiffcp", "-c", "none", "-r", "1", rgb, lib}).status, 0);

  struct Case {
    std::string path;
    int kind;
  };
  for (const Case& c : {Case{rgb, 1}, Case{cmyk, 2}, Case{lib, 1}}) {
    SCOPED_TRACE(c.path);
    // ImageMagick's decoding is the reference, so the reader must agree with another decoder and
    // not only with itself.
    const Bytes expected = DecodeWithImageMagick(c.path, c.kind, dir);
    const std::uint32_t b = c.kind == 1 ? 3 : 4;
    ASSERT_EQ(expected.size(), 23u * 9 * b);
    VlxImageTiff tiff;
    ASSERT_EQ(tiff.Open(c.path.c_str()), S_OK);
    EXPECT_EQ(tiff.GetWidth(), 23u);
    EXPECT_EQ(tiff.GetHeight(), 9u);
    ASSERT_EQ(tiff.GetColourKind(), c.kind);
    Bytes raw(expected.size());
    ASSERT_EQ(tiff.ReadRect(raw.data(), 23 * int(b), RECT{0, 0, 23, 9}, VlxPixelType_Raw), S_OK);
    EXPECT_EQ(raw, expected);
    // A rectangle inside, converted: memory order B, G, R, A (or the inks
    // through the CMYK formula).
    Bytes bgra(5 * 4 * 4);
    // BGRA of the 5 × 4 rectangle at (3, 2), rows 20 bytes apart; alpha is expected to be 255.
    ASSERT_EQ(tiff.ReadRect(bgra.data(), 5 * 4, RECT{3, 2, 8, 6}, VlxPixelType_BGRA), S_OK);
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 5; ++x) {
        const std::uint8_t* s = &expected[((2 + y) * 23 + 3 + x) * b];
        const std::uint8_t* d = &bgra[(y * 5 + x) * 4];
        if (c.kind == 1) {
          EXPECT_EQ(std::vector<int>({d[0], d[1], d[2], d[3]}), std::vector<int>({s[2], s[1], s[0], 255}));
        } else {
          const int k = s[3];
          // An ink v with black k gives (255 − k)(256 − v)/256 in integer arithmetic: v = 0 and k
          // = 0 give 255, v = 255 and k = 0 give 0. Each colour comes from its opposite ink: blue
          // from yellow, green from magenta, red from cyan.
          auto f = [k](int v) { return (255 - k) * (256 - v) / 256; };
          EXPECT_EQ(std::vector<int>({d[0], d[1], d[2], d[3]}),
                    std::vector<int>({f(s[2]), f(s[1]), f(s[0]), 255}));
        }
      }
    }
  }
}

TEST(VlxImageTiff, AnObjectUsedAgainStartsAfresh) {
  TempDir dir;
  VlxImageTiff tiff;
  // The first use writes RGB 2 × 2 and the second CMYK 3 × 1 with another seed, so a strip table,
  // sample count or directory left over from the first file would show.
  ASSERT_EQ(tiff.Create(dir.File("a.tif").c_str(), 2, 2, 1, 72, 72, "", 1, 1), S_OK);
  ASSERT_EQ(tiff.WriteRect(TestImage(2, 2, 3).data(), 6, RECT{0, 0, 2, 2}), S_OK);
  ASSERT_EQ(tiff.Close(), S_OK);
  const Bytes px = TestImage(3, 1, 4, 9);
  ASSERT_EQ(tiff.Create(dir.File("b.tif").c_str(), 3, 1, 1, 72, 72, "", 1, 2), S_OK);
  ASSERT_EQ(tiff.WriteRect(px.data(), 12, RECT{0, 0, 3, 1}), S_OK);
  ASSERT_EQ(tiff.Close(), S_OK);
  // 14 entries, not 28: the second Create rebuilt the directory instead of adding to it.
  EXPECT_EQ(tiff.GetDirectory().GetEntryCount(), 14u);
  EXPECT_EQ(DecodeWithImageMagick(dir.File("b.tif"), 2, dir), px);
  // Opens a.tif, closes it, then opens b.tif; width 3 shows that b's directory replaced a's.
  ASSERT_EQ(tiff.Open(dir.File("a.tif").c_str()), S_OK);
  ASSERT_EQ(tiff.Close(), S_OK);
  ASSERT_EQ(tiff.Open(dir.File("b.tif").c_str()), S_OK);
  EXPECT_EQ(tiff.GetDirectory().GetEntryCount(), 14u);
  EXPECT_EQ(tiff.GetWidth(), 3u);
  Bytes back(12);
  ASSERT_EQ(tiff.ReadRect(back.data(), 12, RECT{0, 0, 3, 1}, VlxPixelType_Raw), S_OK);
  EXPECT_EQ(back, px);
}

TEST(VlxImageTiff, CmykFileReadAsBgraShowsCyan) {
  TempDir dir;
  const std::string path = dir.File("cyan.tif");
  // One CMYK pixel of cyan ink only: C 255, with no M, Y or K.
  ASSERT_EQ(WriteTiff(path, 1, 1, 1, 2, Bytes{255, 0, 0, 0}, 1), S_OK);
  VlxImageTiff tiff;
  ASSERT_EQ(tiff.Open(path.c_str()), S_OK);
  std::uint8_t px[4];
  ASSERT_EQ(tiff.ReadRect(px, 4, RECT{0, 0, 1, 1}, VlxPixelType_BGRA), S_OK);
  // By the formula above: blue f(Y = 0) = 255, green f(M = 0) = 255, red f(C = 255) = 255 · 1 /
  // 256 = 0, alpha 255.
  EXPECT_EQ(std::vector<int>(px, px + 4), (std::vector<int>{255, 255, 0, 255}));
  std::uint8_t kymca[5];
  ASSERT_EQ(tiff.ReadRect(kymca, 5, RECT{0, 0, 1, 1}, VlxPixelType_KYMCA), S_OK);
  // KYMCA gives 0, 0, 0, 255, 255 for this pixel: the cyan 255 in fourth place, then a fifth byte
  // of 255.
  EXPECT_EQ(std::vector<int>(kymca, kymca + 5), (std::vector<int>{0, 0, 0, 255, 255}));
}

TEST(VlxImageTiff, RectanglesLeavingTheImageRepeatItsEdges) {
  TempDir dir;
  const std::string path = dir.File("edge.tif");
  const std::uint32_t w = 4, h = 3;
  const Bytes px = TestImage(w, h, 3);
  ASSERT_EQ(WriteTiff(path, w, h, 2, 1, px, 2), S_OK);
  VlxImageTiff tiff;
  ASSERT_EQ(tiff.Open(path.c_str()), S_OK);
  // From (-2, -1) to 3 pixels beyond the right edge and 2 below the bottom.
  const RECT r{-2, -1, LONG(w) + 3, LONG(h) + 2};
  const int dw = r.right - r.left, dh = r.bottom - r.top;
  Bytes out(std::size_t(dw) * dh * 3 + 7, 0xEE);
  const int pitch = dw * 3 + 1;  // a pitch wider than the row is kept
  out.resize(std::size_t(pitch) * dh);
  std::fill(out.begin(), out.end(), 0xEE);
  // The rectangle is 9 × 6 pixels, with rows 28 bytes apart and one spare byte in each.
  ASSERT_EQ(tiff.ReadRect(out.data(), pitch, r, VlxPixelType_BGR), S_OK);
  for (int y = 0; y < dh; ++y) {
    // The reference clamps each coordinate into the image: row −1 reads row 0, rows 3 and 4 read
    // row 2; columns −2 and −1 read column 0, and columns 4 to 6 read column 3.
    const int sy = std::clamp(y + r.top, 0, int(h) - 1);
    for (int x = 0; x < dw; ++x) {
      const int sx = std::clamp(x + r.left, 0, int(w) - 1);
      const std::uint8_t* s = &px[(sy * w + sx) * 3];
      const std::uint8_t* d = &out[y * pitch + x * 3];
      // BGR output reverses the file's R, G, B order.
      ASSERT_EQ(std::vector<int>({d[0], d[1], d[2]}), std::vector<int>({s[2], s[1], s[0]}))
          << x << "," << y;
    }
    EXPECT_EQ(out[y * pitch + dw * 3], 0xEE);  // the pitch's spare byte is untouched
  }
}

TEST(VlxImageTiff, RectanglesBesideTheImageReadNothing) {
  TempDir dir;
  const std::string path = dir.File("beside.tif");
  ASSERT_EQ(WriteTiff(path, 4, 3, 3, 1, TestImage(4, 3, 3), 3), S_OK);
  VlxImageTiff tiff;
  ASSERT_EQ(tiff.Open(path.c_str()), S_OK);
  // Rectangles wholly left of, right of, above and below the image (touching an edge but sharing
  // no pixel), one of zero width, and one with left past right and top past bottom.
  const RECT misses[] = {{-3, 0, 0, 3}, {4, 0, 7, 3}, {0, -2, 4, 0}, {0, 3, 4, 5}, {2, 1, 2, 2}, {3, 2, 1, 1}};
  for (const RECT& r : misses) {
    Bytes out(64, 0xEE);
    EXPECT_EQ(tiff.ReadRect(out.data(), 12, r, VlxPixelType_BGRA), E_INVALIDARG);
    // The buffer is unchanged, so each rectangle was refused before any byte was written.
    EXPECT_EQ(out, Bytes(64, 0xEE));
  }
  std::uint8_t one[4];
  // A pixel type value the reader does not know is refused even with a valid rectangle.
  EXPECT_EQ(tiff.ReadRect(one, 4, RECT{0, 0, 1, 1}, 6), E_INVALIDARG);
}

TEST(VlxImageTiff, RefusesSizesAndKindsItCannotWrite) {
  TempDir dir;
  const std::string path = dir.File("x.tif");
  struct Case {
    std::uint32_t w, h, rows;
    int kind;
  };
  // 40000 x 40000 RGB would pass the 32-bit offsets of the format.
  for (const Case& c : {Case{0, 5, 1, 1}, Case{5, 0, 1, 1}, Case{5, 5, 0, 1}, Case{5, 5, 1, 0},
                        Case{5, 5, 1, 3}, Case{40000, 40000, 512, 1}}) {
    // Zero width, zero height, zero rows per strip, colour kinds 0 and 3, and 40000 × 40000 × 3 =
    // 4.8 billion pixel bytes, more than 4 GiB.
    VlxImageTiff tiff;
    EXPECT_EQ(tiff.Create(path.c_str(), c.w, c.h, c.rows, 72, 72, "", 1, c.kind), E_INVALIDARG);
  }
  // Refused arguments create no file at all.
  EXPECT_TRUE(FilesIn(dir.Path()).empty());
  VlxImageTiff tiff;
  // A folder that does not exist gives E_FAIL.
  EXPECT_EQ(tiff.Create(dir.File("no/such/folder.tif").c_str(), 5, 5, 1, 72, 72, "", 1, 1), E_FAIL);
  EXPECT_EQ(tiff.Close(), S_OK);  // frees the file object that never opened
  // The second Close finds nothing held.
  EXPECT_EQ(tiff.Close(), E_FAIL);
  VlxImageTiff never;
  // Close on an object that never had a file also returns E_FAIL.
  EXPECT_EQ(never.Close(), E_FAIL);
}

TEST(VlxImageTiff, WriteRectChecksItsRectangle) {
  TempDir dir;
  VlxImageTiff tiff;
  ASSERT_EQ(tiff.Create(dir.File("r.tif").c_str(), 4, 4, 2, 72, 72, "", 1, 1), S_OK);
  const Bytes px(64, 1);
  for (const RECT& r : {RECT{-1, 0, 4, 1}, RECT{0, 0, 5, 1}, RECT{0, 3, 4, 5}, RECT{0, 2, 4, 2},
                        RECT{2, 0, 1, 1}}) {
    // Left −1, right 5 and bottom 5 reach outside the 4 × 4 image; the others are empty or
    // inverted, so each one is refused.
    EXPECT_EQ(tiff.WriteRect(px.data(), 12, r), E_INVALIDARG);
  }
  // Partial rows land at their columns; rows never written read as zero.
  const Bytes two = {1, 2, 3, 4, 5, 6};
  // Two pixels at columns 1 and 2 of row 1, with a pitch of 6.
  ASSERT_EQ(tiff.WriteRect(two.data(), 6, RECT{1, 1, 3, 2}), S_OK);
  ASSERT_EQ(tiff.Close(), S_OK);
  VlxImageTiff reader;
  ASSERT_EQ(reader.Open(dir.File("r.tif").c_str()), S_OK);
  Bytes all(48);
  ASSERT_EQ(reader.ReadRect(all.data(), 12, RECT{0, 0, 4, 4}, VlxPixelType_Raw), S_OK);
  Bytes expected(48, 0);
  // Row 1 starts at byte 12 and column 1 is 3 bytes further, so the six bytes sit at 15 to 20 and
  // all else reads zero.
  std::copy(two.begin(), two.end(), expected.begin() + 12 + 3);
  EXPECT_EQ(all, expected);
}

TEST(VlxImageTiff, WriteStripContinuesAfterTheLastRows) {
  TempDir dir;
  const std::string path = dir.File("s.tif");
  const Bytes px = TestImage(3, 4, 3);
  VlxImageTiff tiff;
  ASSERT_EQ(tiff.Create(path.c_str(), 3, 4, 2, 72, 72, "", 1, 1), S_OK);
  // A row of 3 RGB pixels is 9 bytes, and 10 is not a multiple of it.
  EXPECT_EQ(tiff.WriteStrip(px.data(), 10), E_INVALIDARG);  // not whole rows
  // The refused call did not move the position: these 18 bytes are rows 0 and 1, and the next 18
  // are rows 2 and 3.
  ASSERT_EQ(tiff.WriteStrip(px.data(), 18), S_OK);
  ASSERT_EQ(tiff.WriteStrip(px.data() + 18, 18), S_OK);
  // All 4 rows are written, so even one more row passes the bottom.
  EXPECT_EQ(tiff.WriteStrip(px.data(), 9), E_INVALIDARG);  // past the bottom
  ASSERT_EQ(tiff.Close(), S_OK);
  TempDir decode;
  EXPECT_EQ(DecodeWithImageMagick(path, 1, decode), px);
}

// A valid file and ways of breaking it; every broken one is refused.
TEST(VlxImageTiff, OpenRefusesFilesThatAreNotSoundBaselineTiffs) {
  TempDir dir;
  const std::string good = dir.File("good.tif");
  // 3 × 5 RGB with 2 rows a strip gives 3 strips, so StripOffsets and StripByteCounts point at
  // tables outside the directory that the damage can reach.
  ASSERT_EQ(WriteTiff(good, 3, 5, 2, 1, TestImage(3, 5, 3), 5, "c"), S_OK);
  const Bytes file = ReadFileBytes(good);
  const std::uint32_t dir0 = U32(file, 4);
  auto entry = [&](int i) { return dir0 + 2 + 12 * std::size_t(i); };
  const std::uint32_t offsets = U32(file, entry(6) + 8), counts = U32(file, entry(9) + 8);

  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
  };
  // Each case breaks one thing. Fifteen entries need 186 bytes where 174 remain; next offset 8
  // links a second directory; a first strip of 5 bytes is short of 2 rows × 9 = 18; 0x40000000
  // counts would fill 4 GiB; dropping the last byte cuts the next-directory link; a type of 5
  // makes the width a rational.
  const std::vector<Case> cases = {
      {"big-endian", [](Bytes& b) { b[0] = b[1] = 'M'; }},
      {"not 42", [](Bytes& b) { b[2] = 43; }},
      {"directory past the end", [&](Bytes& b) { Set32(b, 4, std::uint32_t(b.size()) - 1); }},
      {"directory in the header", [](Bytes& b) { Set32(b, 4, 2); }},
      {"entry count past the end", [&](Bytes& b) { b[dir0] = 15; }},
      {"no entries", [&](Bytes& b) { b[dir0] = 0; }},
      {"second image", [&](Bytes& b) { Set32(b, b.size() - 4, 8); }},
      {"16 bits", [&](Bytes& b) { b[U32(b, entry(3) + 8)] = 16; }},
      {"compressed", [&](Bytes& b) { b[entry(4) + 8] = 5; }},
      {"strip past the end", [&](Bytes& b) { Set32(b, offsets + 8, std::uint32_t(b.size()) - 4); }},
      {"strip bytes too few", [&](Bytes& b) { Set32(b, counts, 5); }},
      {"strip count wrong", [&](Bytes& b) { Set32(b, entry(6) + 4, 2); }},
      {"strip table past the end", [&](Bytes& b) { Set32(b, entry(6) + 8, 0xFFFFFFF0u); }},
      {"huge strip table", [&](Bytes& b) { Set32(b, entry(9) + 4, 0x40000000u); }},
      {"rows per strip 0", [&](Bytes& b) { Set32(b, entry(8) + 8, 0); }},
      {"width 0", [&](Bytes& b) { Set32(b, entry(1) + 8, 0); }},
      {"huge height", [&](Bytes& b) { Set32(b, entry(2) + 8, 0xFFFFFFFFu); }},
      {"samples 4 for RGB", [&](Bytes& b) { b[entry(7) + 8] = 4; }},
      {"resolution past the end", [&](Bytes& b) { Set32(b, entry(10) + 8, std::uint32_t(b.size()) - 3); }},
      {"width as a rational", [&](Bytes& b) { b[entry(1) + 2] = 5; }},
      {"truncated", [](Bytes& b) { b.erase(b.end() - 1); }},
      {"empty", [](Bytes& b) { b.clear(); }},
  };
  for (const Case& c : cases) {
    Bytes bad = file;
    c.damage(bad);
    const std::string path = dir.File("bad.tif");
    WriteFileBytes(path, bad);
    VlxImageTiff tiff;
    // Open must refuse the damaged file.
    EXPECT_EQ(tiff.Open(path.c_str()), E_FAIL) << c.name;
    std::uint8_t px[16];
    // ReadRect must fail afterwards too, so a refused Open leaves nothing readable.
    EXPECT_NE(tiff.ReadRect(px, 12, RECT{0, 0, 1, 1}, VlxPixelType_BGR), S_OK) << c.name;
  }
  VlxImageTiff missing;
  // A file that does not exist also gives E_FAIL.
  EXPECT_EQ(missing.Open(dir.File("missing.tif").c_str()), E_FAIL);
}

TEST(VlxImageTiff, OtherPhotometricOpensButReadsNothing) {
  TempDir dir;
  const std::string path = dir.File("ycbcr.tif");
  ASSERT_EQ(WriteTiff(path, 2, 2, 2, 1, TestImage(2, 2, 3), 2), S_OK);
  Bytes file = ReadFileBytes(path);
  // Entry 5 is PhotometricInterpretation; its value field is set to 6.
  file[U32(file, 4) + 2 + 12 * 5 + 8] = 6;  // PhotometricInterpretation YCbCr
  WriteFileBytes(path, file);
  VlxImageTiff tiff;
  // Open accepts the value and gives colour kind 0; ReadRect then refuses with E_FAIL and writes
  // nothing.
  ASSERT_EQ(tiff.Open(path.c_str()), S_OK);
  EXPECT_EQ(tiff.GetColourKind(), 0);
  Bytes out(16, 0xEE);
  EXPECT_EQ(tiff.ReadRect(out.data(), 8, RECT{0, 0, 2, 2}, VlxPixelType_BGRA), E_FAIL);
  EXPECT_EQ(out, Bytes(16, 0xEE));
}

// The caller's file is replaced only by a complete one; a write that fails
// is reported as a full disk and leaves no partial file behind.
TEST(VlxImageTiff, FailedWritesLeaveTheTargetAndReportAFullDisk) {
  TempDir dir;
  const std::string path = dir.File("result.tif");
  // The target's old content, checked after each attempt.
  WriteFileBytes(path, Bytes{'o', 'l', 'd'});
  const Bytes px = TestImage(64, 64, 3);
  {
    VlxImageTiff tiff;
    ASSERT_EQ(tiff.Create(path.c_str(), 64, 64, 16, 72, 72, "", 1, 1), S_OK);
    // Create writes a second file beside the target, not the target itself.
    EXPECT_EQ(FilesIn(dir.Path()).size(), 2u);  // the target and the file being written
    HRESULT first;
    {
      // While the limit is in scope, the first band of 32 rows (6144 bytes after the 51 header
      // bytes) cannot fit in 4096 bytes.
      FileSizeLimit limit(4096);
      first = tiff.WriteRect(px.data(), 64 * 3, RECT{0, 0, 64, 32});
    }
    EXPECT_EQ(first, STG_E_MEDIUMFULL);
    // The failure sticks: later bands and Close report it too.
    EXPECT_EQ(tiff.WriteRect(px.data() + 32 * 64 * 3, 64 * 3, RECT{0, 32, 64, 64}), STG_E_MEDIUMFULL);
    // Close drops the new file; the checks after the block find the target unchanged and alone in
    // the folder.
    EXPECT_EQ(tiff.Close(), STG_E_MEDIUMFULL);
  }
  EXPECT_EQ(ReadFileBytes(path), (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"result.tif"});

  // The same with the directory failing at Close, and with the destructor
  // finishing instead of Close.
  {
    VlxImageTiff tiff;
    ASSERT_EQ(tiff.Create(path.c_str(), 64, 64, 16, 72, 72, "", 1, 1), S_OK);
    ASSERT_EQ(tiff.WriteRect(px.data(), 64 * 3, RECT{0, 0, 64, 64}), S_OK);
    // The pixels end at 51 + 12288 = 12339. The limit of 12348 leaves 9 bytes, too few for the two
    // 16-byte strip tables and the 174-byte directory that Close adds.
    FileSizeLimit limit(64 * 64 * 3 + 60);
    EXPECT_EQ(tiff.Close(), STG_E_MEDIUMFULL);
  }
  EXPECT_EQ(ReadFileBytes(path), (Bytes{'o', 'l', 'd'}));
  {
    VlxImageTiff tiff;
    ASSERT_EQ(tiff.Create(path.c_str(), 64, 64, 16, 72, 72, "", 1, 1), S_OK);
    ASSERT_EQ(tiff.WriteRect(px.data(), 64 * 3, RECT{0, 0, 64, 64}), S_OK);
    // All rows are written, but the target keeps its old bytes until the file is finished.
    EXPECT_EQ(ReadFileBytes(path), (Bytes{'o', 'l', 'd'}));  // untouched until finished
  }
  // Leaving the scope ran the destructor, which finished the file and renamed it over the target:
  // one file, which now decodes to the new pixels.
  EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"result.tif"});
  TempDir decode;
  EXPECT_EQ(DecodeWithImageMagick(path, 1, decode), px);
}

TEST(VlxImageTiff, WritingToDevFullReportsAFullDisk) {
  VlxImageTiff tiff;
  // Each write to /dev/full fails with a full-disk error, so the header write fails and Create
  // returns STG_E_MEDIUMFULL.
  EXPECT_EQ(tiff.Create("/dev/full", 2, 2, 2, 72, 72, "", 1, 1), STG_E_MEDIUMFULL);
  const Bytes px(12, 1);
  // After a failed Create no file is being written, so WriteRect gives E_FAIL, not the disk error.
  EXPECT_EQ(tiff.WriteRect(px.data(), 6, RECT{0, 0, 2, 2}), E_FAIL);  // nothing being written
  // The result is ignored; the call only frees the object's file.
  tiff.Close();
}

TEST(VlxImageTiff, ASmallDiskRunsFull) {
  // A 64 KiB tmpfs; the test is skipped where it cannot be mounted.
  SmallDisk disk(64 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
  // 200 × 200 × 3 = 120000 pixel bytes, far beyond 64 KiB, written in 30000-byte bands until one
  // fails.
  const Bytes px = TestImage(200, 200, 3);
  VlxImageTiff tiff;
  ASSERT_EQ(tiff.Create(disk.File("big.tif").c_str(), 200, 200, 50, 72, 72, "", 1, 1), S_OK);
  HRESULT hr = S_OK;
  for (int top = 0; top < 200 && SUCCEEDED(hr); top += 50) {
    hr = tiff.WriteRect(&px[top * 600], 600, RECT{0, top, 200, top + 50});
  }
  EXPECT_EQ(hr, STG_E_MEDIUMFULL);
  // Close reports the same error and removes the file it was writing, so the disk is left empty.
  EXPECT_EQ(tiff.Close(), STG_E_MEDIUMFULL);
  EXPECT_TRUE(FilesIn(disk.Path()).empty());
  // A full disk fails Create itself once not even the header fits.
  {
    std::ofstream fill(disk.File("fill"), std::ios::binary);
    const std::string block(4096, 'x');
    // Fills the disk in 4 KiB blocks until a write fails.
    while (fill.write(block.data(), block.size())) {
    }
  }
  VlxImageTiff second;
  EXPECT_EQ(second.Create(disk.File("small.tif").c_str(), 2, 2, 2, 72, 72, "", 1, 1), STG_E_MEDIUMFULL);
  // Close after a failed Create returns S_OK, as in the missing-folder case, and only the filler
  // file remains.
  EXPECT_EQ(second.Close(), S_OK);
  EXPECT_EQ(FilesIn(disk.Path()), std::vector<std::string>{"fill"});
}

}  // namespace
