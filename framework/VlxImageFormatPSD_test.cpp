/*
 * Checks the PSD and PSB writer byte for byte against a head built independently, and through
 * ImageMagick's decoder for plane order, CMYK inversion and band order. The other cases cover
 * reusing one object, writing a band twice, a document finished by the destructor, refused
 * arguments, and the sticky write error on a full disk, which must leave the target as it was with
 * no staged file left behind. PutBE and GetBE handle big-endian integers of any width, and
 * TestPixels gives repeatable bytes so decoded pixels can be compared position by position.
 */
#include "framework/VlxImageFormatPSD.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "framework/ResultFileTestSupport.h"

namespace {

using namespace result_file_test;

// Appends the low `bytes` bytes of v, most significant first; PutBE(b, 0, 6) gives the six zero
// bytes of the header's reserved field.
void PutBE(Bytes& b, std::uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) b.push_back(std::uint8_t(v >> (8 * i)));
}
// Reads `bytes` bytes at `at` as one big-endian number; the caller keeps at + bytes inside b.
std::uint64_t GetBE(const Bytes& b, std::size_t at, int bytes) {
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | b[at + i];
  return v;
}

// The same seed always gives the same bytes: the seed is mixed into the starting state, then each
// byte is taken from bit 23 upwards of a linear congruential state.
Bytes TestPixels(std::uint32_t width, std::uint32_t height, std::uint32_t b, std::uint32_t seed) {
  Bytes px(std::size_t(width) * height * b);
  std::uint32_t state = seed * 2246822519u + 7;
  for (auto& v : px) {
    state = state * 1103515245u + 12345u;
    v = std::uint8_t(state >> 23);
  }
  return px;
}

// The document bytes before the image data, built from the published layout.
Bytes ExpectedHead(bool psb, std::uint32_t channels, std::uint32_t width, std::uint32_t height,
                   std::uint16_t mode, std::uint32_t resolution) {
  // Layout traced: the header ends at 26, the colour mode data length sits at 26, the resource
  // length at 30, the one resolution resource fills 34 to 64, then the layer and mask part and the
  // 2-byte compression field follow, 78 bytes in all for PSD and 86 for PSB, where two lengths are
  // 8 bytes wide.
  Bytes b = {'8', 'B', 'P', 'S'};
  PutBE(b, psb ? 2 : 1, 2);
  PutBE(b, 0, 6);
  PutBE(b, channels, 2);
  PutBE(b, height, 4);
  PutBE(b, width, 4);
  PutBE(b, 8, 2);
  // The file's mode value (3 for RGB, 4 for CMYK), not the 1 or 2 that Create takes.
  PutBE(b, mode, 2);
  PutBE(b, 0, 4);   // colour mode data
  // 30 = 4 bytes "8BIM" + 2 id + 4 name bytes + 4 data length + 16 data bytes.
  PutBE(b, 30, 4);  // image resources
  for (char c : std::string("8BIM")) b.push_back(std::uint8_t(c));
  PutBE(b, 1005, 2);
  b.insert(b.end(), {2, 0, 0, 0});  // name
  PutBE(b, 16, 4);
  // 16.16 fixed point: 720 becomes 720 << 16 = 0x02D00000; the two shorts after it are the units
  // the header describes as pixels per inch and centimetres.
  PutBE(b, std::uint64_t(resolution) << 16, 4);
  PutBE(b, 1, 2);
  PutBE(b, 2, 2);
  PutBE(b, std::uint64_t(resolution) << 16, 4);
  PutBE(b, 1, 2);
  PutBE(b, 2, 2);
  // Counts the layer info length field and the 4-byte global mask length after it: 4 + 4 = 8 for
  // PSD, 8 + 4 = 12 for PSB.
  PutBE(b, psb ? 12 : 8, psb ? 8 : 4);  // layer and mask information
  PutBE(b, 0, psb ? 8 : 4);             // layer info
  PutBE(b, 0, 4);                       // global layer mask info
  PutBE(b, 0, 2);                       // raw
  return b;
}

// Two RGB pixels with 3 bytes each; the data after the head must be planar: both red bytes, then
// both green, then both blue.
TEST(VlxImageFormatPSD, TwoPixelDocumentsHaveTheDocumentedBytes) {
  for (int large : {0, 1}) {
    SCOPED_TRACE(large ? "PSB" : "PSD");
    TempDir dir;
    const std::string path = dir.File(large ? "a.psb" : "a.psd");
    VlxImageFormatPSD psd(large);
    ASSERT_EQ(psd.Create(path.c_str(), 2, 1, 1, 1, 3, 720, 720, "creator"), S_OK);
    const Bytes px = {0x10, 0x20, 0x30, 0x11, 0x21, 0x31};  // R0 G0 B0 R1 G1 B1
    ASSERT_EQ(psd.WriteRect(-1, RECT{0, 0, 2, 1}, px.data(), 6), S_OK);
    ASSERT_EQ(psd.Close(), S_OK);
    const Bytes file = ReadFileBytes(path);
    Bytes expected = ExpectedHead(large, 3, 2, 1, 3, 720);
    ASSERT_EQ(expected.size(), large ? 86u : 78u);
    expected.insert(expected.end(), {0x10, 0x11, 0x20, 0x21, 0x30, 0x31});
    EXPECT_EQ(file, expected);
    // Offset 48 is the first resolution field: 26 header + 4 + 4 section lengths + 4 signature + 2
    // id + 4 name + 4 data length.
    EXPECT_EQ(GetBE(file, 48, 4), 0x02D00000u);
  }
}

TEST(VlxImageFormatPSD, CmykIsStoredInvertedInFourPlanes) {
  TempDir dir;
  const std::string path = dir.File("c.psd");
  VlxImageFormatPSD psd(0);
  ASSERT_EQ(psd.Create(path.c_str(), 1, 1, 1, 2, 4, 300, 300, ""), S_OK);
  const Bytes cyan = {255, 0, 0, 0};
  // Create mode 2 with 4 bytes a pixel; the one pixel is full cyan with no M, Y or K.
  ASSERT_EQ(psd.WriteRect(-1, RECT{0, 0, 1, 1}, cyan.data(), 4), S_OK);
  ASSERT_EQ(psd.Close(), S_OK);
  const Bytes file = ReadFileBytes(path);
  Bytes expected = ExpectedHead(false, 4, 1, 1, 4, 300);
  // Inverted: cyan 255 becomes 0 and the three zero channels become 255.
  expected.insert(expected.end(), {0, 255, 255, 255});
  EXPECT_EQ(file, expected);
}

TEST(VlxImageFormatPSD, OtherLayerIndexWritesTheSectionsAndZeroPlanesOnly) {
  TempDir dir;
  const std::string path = dir.File("z.psd");
  VlxImageFormatPSD psd(0);
  ASSERT_EQ(psd.Create(path.c_str(), 3, 2, 1, 1, 3, 72, 72, ""), S_OK);
  const Bytes px(18, 0x77);
  // Layer index 0 ignores the pixels, so the 3 x 2 pixels x 3 channels = 18 plane bytes stay zero.
  ASSERT_EQ(psd.WriteRect(0, RECT{0, 0, 3, 2}, px.data(), 9), S_OK);
  ASSERT_EQ(psd.Close(), S_OK);
  Bytes expected = ExpectedHead(false, 3, 3, 2, 3, 72);
  expected.resize(expected.size() + 18, 0);
  EXPECT_EQ(ReadFileBytes(path), expected);
}

TEST(VlxImageFormatPSD, AnObjectUsedAgainWritesAWholeNewDocument) {
  TempDir dir;
  VlxImageFormatPSD psd(0);
  const Bytes px = {1, 2, 3};
  ASSERT_EQ(psd.Create(dir.File("a.psd").c_str(), 1, 1, 1, 1, 3, 72, 72, ""), S_OK);
  ASSERT_EQ(psd.WriteRect(-1, RECT{0, 0, 1, 1}, px.data(), 3), S_OK);
  ASSERT_EQ(psd.Close(), S_OK);
  // Same object after Close: any state left from the first document would make b.psd differ from
  // a.psd.
  ASSERT_EQ(psd.Create(dir.File("b.psd").c_str(), 1, 1, 1, 1, 3, 72, 72, ""), S_OK);
  ASSERT_EQ(psd.WriteRect(-1, RECT{0, 0, 1, 1}, px.data(), 3), S_OK);
  ASSERT_EQ(psd.Close(), S_OK);
  EXPECT_EQ(ReadFileBytes(dir.File("b.psd")), ReadFileBytes(dir.File("a.psd")));
}

TEST(VlxImageFormatPSD, WritingABandTwiceEqualsWritingItOnce) {
  TempDir dir;
  const Bytes px = TestPixels(5, 4, 3, 3);
  Bytes files[2];
  for (int times = 1; times <= 2; ++times) {
    const std::string path = dir.File("t" + std::to_string(times) + ".psd");
    VlxImageFormatPSD psd(0);
    ASSERT_EQ(psd.Create(path.c_str(), 5, 4, 1, 1, 3, 72, 72, ""), S_OK);
    // A second write of the same band must overwrite the same bytes in place, so both files come
    // out equal.
    for (int i = 0; i < times; ++i) ASSERT_EQ(psd.WriteRect(-1, RECT{0, 0, 5, 4}, px.data(), 15), S_OK);
    ASSERT_EQ(psd.Close(), S_OK);
    files[times - 1] = ReadFileBytes(path);
  }
  EXPECT_EQ(files[0], files[1]);
}

// ImageMagick decodes every form we write to the exact pixels, whatever
// order and shape the bands come in.
TEST(VlxImageFormatPSD, ImageMagickDecodesEveryFormExactly) {
  struct Case {
    const char* name;
    int large, mode, bytesPerPixel;
    std::uint32_t width, height, band;
    bool reverse;
  };
  // Band heights leave a short last band (17 rows in bands of 5 or 4, 11 in 3) or cover the whole
  // image in one (11 of 11); reverse sends the bottom band first.
  const Case cases[] = {
      {"psd rgb", 0, 1, 3, 31, 17, 5, false},  {"psb rgb", 1, 1, 3, 31, 17, 4, true},
      {"psd cmyk", 0, 2, 4, 13, 11, 3, true},  {"psb cmyk", 1, 2, 4, 13, 11, 11, false},
      {"rgb from 4-byte pixels", 0, 1, 4, 9, 6, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File(c.large ? "d.psb" : "d.psd");
    const Bytes px = TestPixels(c.width, c.height, c.bytesPerPixel, c.width + c.mode);
    VlxImageFormatPSD psd(c.large);
    ASSERT_EQ(psd.Create(path.c_str(), c.width, c.height, 1, c.mode, c.bytesPerPixel, 200, 100, ""), S_OK);
    std::vector<std::uint32_t> tops;
    for (std::uint32_t top = 0; top < c.height; top += c.band) tops.push_back(top);
    if (c.reverse) std::reverse(tops.begin(), tops.end());
    const int pitch = int(c.width) * c.bytesPerPixel;
    for (std::uint32_t top : tops) {
      const std::uint32_t bottom = std::min(c.height, top + c.band);
      // The pointer starts at the band's own first row, since WriteRect takes rows counted from
      // rect.top.
      ASSERT_EQ(psd.WriteRect(-1, RECT{0, LONG(top), LONG(c.width), LONG(bottom)},
                              &px[std::size_t(top) * pitch], pitch), S_OK);
    }
    ASSERT_EQ(psd.Close(), S_OK);

    const std::string raw = dir.File("decoded.raw");
    const std::string format = c.mode == 1 ? "rgb:" : "cmyk:";
    // "[0]" picks the first image ImageMagick reads from the file; the raw output holds 8-bit
    // channels interleaved in RGB or CMYK order.
    ProgramResult r = RunProgram({"convert", path + "[0]", "-depth", "8", format + raw});
    ASSERT_EQ(r.status, 0) << r.err;
    const Bytes decoded = ReadFileBytes(raw);
    const std::uint32_t channels = c.mode == 1 ? 3 : 4;
    ASSERT_EQ(decoded.size(), std::size_t(c.width) * c.height * channels);
    for (std::size_t p = 0; p < std::size_t(c.width) * c.height; ++p) {
      for (std::uint32_t ch = 0; ch < channels; ++ch) {
        // With 4-byte source pixels only the first three bytes are channels; the fourth must not
        // reach the file.
        ASSERT_EQ(decoded[p * channels + ch], px[p * c.bytesPerPixel + ch]) << "pixel " << p << " channel " << ch;
      }
    }
    ProgramResult id = RunProgram({"identify", "-format", "%w %h %x %[colorspace]", path});
    EXPECT_EQ(id.status, 0) << id.err;
    // Compares the text up to the second space, that is "width height".
    EXPECT_EQ(id.out.substr(0, id.out.find(' ', id.out.find(' ') + 1)),
              std::to_string(c.width) + " " + std::to_string(c.height));
    EXPECT_NE(id.out.find(c.mode == 1 ? "sRGB" : "CMYK"), std::string::npos) << id.out;
    // 200 is the horizontal resolution passed to Create; the vertical one is 100.
    EXPECT_NE(id.out.find("200"), std::string::npos) << id.out;
  }
}

TEST(VlxImageFormatPSD, ADocumentClosedWithoutRowsIsComplete) {
  TempDir dir;
  const std::string path = dir.File("empty.psd");
  {
    VlxImageFormatPSD psd(0);
    ASSERT_EQ(psd.Create(path.c_str(), 4, 3, 1, 1, 3, 72, 72, ""), S_OK);
  }  // the destructor finishes it
  Bytes expected = ExpectedHead(false, 3, 4, 3, 3, 72);
  expected.resize(expected.size() + 36, 0);
  EXPECT_EQ(ReadFileBytes(path), expected);
}

TEST(VlxImageFormatPSD, RefusesWhatItCannotWrite) {
  TempDir dir;
  const std::string path = dir.File("x.psd");
  struct Case {
    std::uint32_t w, h;
    int mode, bpp;
  };
  // Zero width, zero height, mode 0, mode 3, 2 bytes for 3 RGB channels, 3 bytes for 4 CMYK
  // channels.
  for (const Case& c : {Case{0, 1, 1, 3}, Case{1, 0, 1, 3}, Case{1, 1, 0, 3}, Case{1, 1, 3, 3},
                        Case{1, 1, 1, 2}, Case{1, 1, 2, 3}}) {
    VlxImageFormatPSD psd(0);
    EXPECT_EQ(psd.Create(path.c_str(), c.w, c.h, 1, c.mode, c.bpp, 72, 72, ""), E_INVALIDARG);
    EXPECT_EQ(psd.Close(), E_FAIL);
  }
  // A refused Create leaves no file in the folder.
  EXPECT_TRUE(FilesIn(dir.Path()).empty());
  VlxImageFormatPSD missing(0);
  EXPECT_EQ(missing.Create(dir.File("no/folder.psd").c_str(), 1, 1, 1, 1, 3, 72, 72, ""), E_FAIL);
  Bytes px(12);
  // Create failed, so there is no file and WriteRect refuses.
  EXPECT_EQ(missing.WriteRect(-1, RECT{0, 0, 1, 1}, px.data(), 3), E_FAIL);

  VlxImageFormatPSD psd(0);
  ASSERT_EQ(psd.Create(path.c_str(), 2, 2, 1, 1, 3, 72, 72, ""), S_OK);
  // Negative left, right past width 2, bottom past height 2, and an empty rectangle with left
  // equal to right.
  for (const RECT& r : {RECT{-1, 0, 1, 1}, RECT{0, 0, 3, 1}, RECT{0, 1, 2, 3}, RECT{1, 0, 1, 1}}) {
    EXPECT_EQ(psd.WriteRect(-1, r, px.data(), 6), E_INVALIDARG);
  }
  // Refused rectangles do not set the kept error, so the document still closes cleanly.
  EXPECT_EQ(psd.Close(), S_OK);
}

TEST(VlxImageFormatPSD, FailedWritesLeaveTheTargetAndReportAFullDisk) {
  TempDir dir;
  const std::string path = dir.File("out.psb");
  WriteFileBytes(path, Bytes{'o', 'l', 'd'});
  const Bytes px = TestPixels(100, 100, 3, 1);
  {
    VlxImageFormatPSD psd(1);
    ASSERT_EQ(psd.Create(path.c_str(), 100, 100, 1, 1, 3, 72, 72, ""), S_OK);
    HRESULT first;
    {
      // The zeroed planes alone are 100 x 100 x 3 = 30000 bytes, past the 10000-byte limit; the
      // limit ends with this scope.
      FileSizeLimit limit(10000);  // the zeroed planes do not fit
      first = psd.WriteRect(-1, RECT{0, 0, 100, 50}, px.data(), 300);
    }
    EXPECT_EQ(first, STG_E_MEDIUMFULL);
    // The limit is gone, yet the kept error is still returned.
    EXPECT_EQ(psd.WriteRect(-1, RECT{0, 50, 100, 100}, px.data(), 300), STG_E_MEDIUMFULL);
    EXPECT_EQ(psd.Close(), STG_E_MEDIUMFULL);
  }
  // The target keeps its old bytes and is the only file, so the new document was dropped.
  EXPECT_EQ(ReadFileBytes(path), (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"out.psb"});
}

TEST(VlxImageFormatPSD, WritingToDevFullReportsAFullDisk) {
  VlxImageFormatPSD psd(0);
  // The header write in Create already fails.
  EXPECT_EQ(psd.Create("/dev/full", 2, 2, 1, 1, 3, 72, 72, ""), STG_E_MEDIUMFULL);
  const Bytes px(12, 1);
  EXPECT_EQ(psd.WriteRect(-1, RECT{0, 0, 2, 2}, px.data(), 6), STG_E_MEDIUMFULL);
  EXPECT_EQ(psd.Close(), STG_E_MEDIUMFULL);
}

TEST(VlxImageFormatPSD, ASmallDiskRunsFull) {
  SmallDisk disk(64 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
  VlxImageFormatPSD psd(0);
  ASSERT_EQ(psd.Create(disk.File("big.psd").c_str(), 200, 200, 1, 2, 4, 72, 72, ""), S_OK);
  const Bytes px = TestPixels(200, 10, 4, 2);
  // CMYK planes of 200 x 200 x 4 = 160000 bytes cannot fit in 64 KiB.
  EXPECT_EQ(psd.WriteRect(-1, RECT{0, 0, 200, 10}, px.data(), 800), STG_E_MEDIUMFULL);
  EXPECT_EQ(psd.Close(), STG_E_MEDIUMFULL);
  // Nothing is left on the disk after the failure.
  EXPECT_TRUE(FilesIn(disk.Path()).empty());
}

TEST(VlxImageFormatPSD, LayerRecordsAndLengthSections) {
  TempDir dir;
  const std::string path = dir.File("l.psd");
  VlxImageFormatPSD psd(0);
  ASSERT_EQ(psd.Create(path.c_str(), 2, 2, 1, 2, 4, 72, 72, ""), S_OK);
  char name[512];
  EXPECT_EQ(psd.GetLayerName(0, name), E_INVALIDARG);
  ASSERT_EQ(psd.AddLayer(RECT{0, 0, 2, 2}, "Background", 7), S_OK);
  ASSERT_EQ(psd.GetLayerName(0, name), S_OK);
  EXPECT_STREQ(name, "Background");
  EXPECT_EQ(psd.GetLayerName(1, name), E_INVALIDARG);
  // Sections at the writer's position, after the image resources at 64.
  ASSERT_EQ(psd.WriteEmptySection(), S_OK);
  ASSERT_EQ(psd.WriteBlendingRanges(), S_OK);
  // 120 = resources ending at 64, the empty section's 4 bytes, the ranges' 4-byte length and 48
  // range bytes.
  const std::uint64_t at = 64 + 4 + 4 + 48;
  const BYTE data[3] = {1, 2, 3};
  ASSERT_EQ(psd.WriteImageResource(7, "ab", data, 3), S_OK);
  ASSERT_EQ(psd.BeginImageData(), S_OK);
  // Once BeginImageData has run, AddLayer refuses.
  EXPECT_EQ(psd.AddLayer(RECT{0, 0, 1, 1}, "late", 0), E_FAIL);
  ASSERT_EQ(psd.Close(), S_OK);
  const Bytes file = ReadFileBytes(path);
  EXPECT_EQ(GetBE(file, 64, 4), 0u);
  // (4 channels + 2) pairs x 8 bytes; each 4-byte half is 0, 0, 255, 255.
  EXPECT_EQ(GetBE(file, 68, 4), 48u);  // 6 pairs of ranges for CMYK
  for (int i = 0; i < 12; ++i) EXPECT_EQ(GetBE(file, 72 + 4 * i, 4), 0x0000FFFFu);
  // "8BIM", id 7, name "ab" with its zero (length 3, already even), data
  // length 3 then one byte of padding.
  const Bytes resource(file.begin() + at, file.begin() + at + 20);
  // The last two zero bytes are the start of what follows the padded resource.
  EXPECT_EQ(resource, (Bytes{'8', 'B', 'I', 'M', 0, 7, 3, 'a', 'b', 0, 0, 0, 0, 3, 1, 2, 3, 0, 0, 0}));
}

}  // namespace
