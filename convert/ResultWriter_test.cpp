/*
 * Checks result naming and ResultWriter end to end. Files are written through real writers into a
 * TempDir, then read back with external tools (convert to raw samples, tiffinfo, identify) and
 * compared with the bytes sent. Pattern and WriteBands feed every writer the same way, and Decode
 * turns a file into raw RGB or CMYK samples. SetTiffPartLimitForTesting is process-wide, so each
 * test that lowers the limit restores it with 0 right after writing, before any assertion can
 * return early. FileSizeLimit scopes cap file sizes so that writes fail as on a full disk.
 */
#include "convert/ResultWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "convert/NovarConvertJob.h"
#include "convert/ResultFileName.h"
#include "convert/ResultStaging.h"
#include "framework/ResultFileTestSupport.h"

using namespace result_file_test;

namespace {

// A test image whose every sample differs from its neighbours'.
Bytes Pattern(std::uint32_t width, std::uint32_t height, std::uint32_t bpp) {
  Bytes px(std::size_t(width) * height * bpp);
  // Because 7 is odd, neighbouring samples differ by 7 (by 8 where i / 251 steps) modulo 256 and
  // never match. The i / 251 term stops the 256-sample cycle from repeating, so a band or part at
  // a wrong offset decodes differently. Sample 251 is (1757 + 1) & 0xFF = 222.
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = std::uint8_t((i * 7 + i / 251) & 0xFF);
  return px;
}

// Writes the image through a writer in bands of `band` rows; returns Finish.
int WriteBands(ResultWriter& w, const Bytes& px, std::uint32_t width, std::uint32_t height,
               std::uint32_t bpp, std::uint32_t band) {
  // A failed Create skips Finish here; the writer's destructor still runs it.
  if (FAILED(w.Create())) return 0;
  // Height 29 in bands of 8 gives bands starting at 0, 8, 16 and 24, the last clamped to rows
  // 24..29. WriteRows results are ignored because the first failure is kept and makes Finish
  // return 0.
  for (std::uint32_t top = 0; top < height; top += band) {
    const std::uint32_t bottom = std::min(height, top + band);
    w.WriteRows(&px[std::size_t(top) * width * bpp], int(width * bpp), 0, int(top), int(width),
                int(bottom));
  }
  return w.Finish();
}

Bytes Decode(const std::string& path, const char* layout, const TempDir& dir) {
  const std::string raw = dir.File("decoded.raw");
  // Removing the old raw file keeps a failed conversion from handing back the previous file's
  // samples.
  std::filesystem::remove(raw);
  // With an rgb: or cmyk: target, convert writes bare interleaved 8-bit samples, the same layout
  // Pattern produces.
  ProgramResult r = RunProgram({"convert", path, "-depth", "8", std::string(layout) + ":" + raw});
  EXPECT_EQ(r.status, 0) << r.err;
  return ReadFileBytes(raw);
}

}  // namespace

TEST(GetResultFileKind, TellsKindsByTheLastFourCharacters) {
  const struct {
    const char* name;
    int kind;
  } cases[] = {{"a.jps", 1}, {"A.JPS", 1}, {"x/y.Psd", 2}, {"y.psb", 3}, {"y.tif", 0},
               {"y.tiff", 0}, {".jps", 1}, {"jps", 0}, {"", 0}, {nullptr, 0}, {"a.jpsx", 0},
               {"w.gif", 4}, {"W.GIF", 4}, {"w.gifs", 0}};
  for (const auto& c : cases) EXPECT_EQ(GetResultFileKind(c.name), c.kind) << (c.name ? c.name : "null");
}

TEST(MakeResultFileName, AddsNumbersAndLayerNamesBeforeTheFilesOwnExtension) {
  const struct {
    std::string saved;
    std::uint32_t variant, variants, image, images;
    std::vector<std::string> layers;
    std::string expected;
  } cases[] = {
      {"/out/print.TIF", 0, 2, 0, 1, {}, "/out/print_r01.TIF"},
      {"/out/print.TIF", 1, 2, 0, 1, {}, "/out/print_r02.TIF"},
      {"/out/print.tif", 0, 1, 1, 2, {}, "/out/print_i02.tif"},
      {"/out/print.tif", 2, 3, 0, 2, {}, "/out/print_r03_i01.tif"},
      {"/out/print", 0, 2, 0, 1, {}, "/out/print_r01"},
      // A dot in a folder name is not an extension.
      {"/out.d/print", 0, 2, 0, 1, {}, "/out.d/print_r01"},
      {"/out/.hidden", 0, 2, 0, 1, {}, "/out/.hidden_r01"},
      {"/out/print.psd", 0, 1, 0, 1, {"Sky", "", "Sea"}, "/out/print_Sky_Sea.psd"},
      {"/out/print.psd", 0, 1, 0, 1, {}, "/out/print.psd"},
      // A layer's name never leads the result out of its folder.
      {"/out/print.psd", 0, 1, 0, 1, {"../../etc/x", "a/b"}, "/out/print_.._.._etc_x_a_b.psd"},
  };
  // Expected names add _rNN for several variants and _iNN for several images, then the non-empty
  // layer names joined by underscores with slashes replaced, all before the extension. With no
  // temp folder set, no name is temporary.
  for (const auto& c : cases) {
    ResultFileNameRequest req;
    req.savedName = c.saved;
    req.variantIndex = c.variant;
    req.variantCount = c.variants;
    req.imageIndex = c.image;
    req.imageCount = c.images;
    req.layerNames = c.layers;
    ResultName name;
    MakeResultFileName(req, &name);
    EXPECT_EQ(std::string(name.Name), c.expected) << c.saved;
    EXPECT_EQ(name.Temporary, 0);
  }
}

TEST(MakeResultFileName, TemporaryNamesDifferBetweenRunsAndTypes) {
  ResultFileNameRequest req;
  req.tempFolder = "/tmp/orv";
  req.processId = 42;
  req.variantCount = 2;
  ResultName a, b, c;
  // Only the run number changes between a and b, and only the output type between b and c, so each
  // field must reach the name.
  req.runNumber = 1;
  MakeResultFileName(req, &a);
  req.runNumber = 2;
  MakeResultFileName(req, &b);
  req.outputType = 1;
  MakeResultFileName(req, &c);
  EXPECT_EQ(a.Temporary, 1);
  EXPECT_EQ(std::string(a.Name), "/tmp/orv/p0042_n1_tf0_r01.tif");
  EXPECT_NE(std::string(a.Name), std::string(b.Name));
  EXPECT_NE(std::string(b.Name), std::string(c.Name));
  // A temporary GIF is named as one, so its own writer is chosen.
  req.outputType = 2;
  MakeResultFileName(req, &c);
  EXPECT_EQ(std::string(c.Name), "/tmp/orv/p0042_n2_tf2_r01.gif");
  EXPECT_EQ(GetResultFileKind(c.Name.c_str()), ResultWriter::kGif);
}

TEST(ResultWriter, TiffAndPsdReadBackAsWrittenInBothColourModes) {
  TempDir dir;
  const std::uint32_t w = 37, h = 29;
  for (int mode : {ResultWriter::kColourRGB, ResultWriter::kColourCMYK}) {
    // Mode 2 is kColourCMYK, whose rows carry 4 bytes a pixel.
    const std::uint32_t bpp = mode == 2 ? 4 : 3;
    const char* layout = mode == 2 ? "cmyk" : "rgb";
    const Bytes px = Pattern(w, h, bpp);
    for (int kind : {ResultWriter::kTiff, ResultWriter::kPsd, ResultWriter::kPsb}) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << " kind " << kind);
      const std::string path =
          dir.File(std::string("r") + std::to_string(mode) + (kind == 0 ? ".tif" : kind == 2 ? ".psd" : ".psb"));
      ResultWriter writer(kind, path.c_str(), w, h, 8, 720, 720, 1, "Orvalen", mode);
      ASSERT_EQ(WriteBands(writer, px, w, h, bpp, 8), 1) << std::hex << writer.GetError();
      EXPECT_EQ(Decode(path, layout, dir), px);
    }
  }
  // A CMYK TIFF must declare the separated photometric interpretation, which tiffinfo prints as
  // "separated".
  ProgramResult info = RunProgram({"tiffinfo", dir.File("r2.tif")});
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("separated"), std::string::npos) << info.out;
}

TEST(ResultWriter, TiffSplitCountsTheRealBytesAPixelAndPartsMakeTheWholeImage) {
  TempDir dir;
  const std::uint32_t w = 10, h = 45, strip = 4;
  struct Case {
    int mode;
    std::uint64_t limit;
    std::vector<std::uint32_t> partStarts;
  } cases[] = {
      // 10 px a row: 40 bytes CMYK, 30 RGB. 500 bytes hold 12 CMYK rows
      // (three strips; four would be 640) and 16 RGB rows (four strips, 480).
      {ResultWriter::kColourCMYK, 500, {0, 12, 24, 36}},
      {ResultWriter::kColourRGB, 500, {0, 16, 32}},
      // Not even one strip fits: as many rows as stay below the limit.
      {ResultWriter::kColourCMYK, 130, {0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 33, 36, 39, 42}},
  };
  // For limit 130, a 4-row CMYK strip is already 160 bytes, so each part holds (130 - 1) / 40 = 3
  // rows: 15 parts for 45 rows.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " limit " << c.limit);
    const std::uint32_t bpp = c.mode == 2 ? 4 : 3;
    const Bytes px = Pattern(w, h, bpp);
    const std::string base = dir.File("split" + std::to_string(c.mode) + "_" + std::to_string(c.limit) + ".tif");
    ResultWriter::SetTiffPartLimitForTesting(c.limit);
    ResultWriter writer(ResultWriter::kTiff, base.c_str(), w, h, strip, 720, 720, 1, "x", c.mode);
    const int finished = WriteBands(writer, px, w, h, bpp, 5);  // bands cross part edges
    // Restored before the assertion below, which would otherwise return with the small limit still
    // set for later tests.
    ResultWriter::SetTiffPartLimitForTesting(0);
    ASSERT_EQ(finished, 1) << std::hex << writer.GetError();
    Bytes joined;
    // Part 0 keeps the base name. Each part must decode to exactly its own rows, and joined in
    // order the parts must equal the source.
    for (std::size_t i = 0; i < c.partStarts.size(); ++i) {
      const std::string part = i == 0 ? base : ResultWriter::MakeTiffPartName(base, c.partStarts[i]);
      ASSERT_TRUE(std::filesystem::exists(part)) << part;
      EXPECT_LT(std::filesystem::file_size(part), c.limit + 400) << part;  // pixels below the limit plus the directory
      ProgramResult info = RunProgram({"tiffinfo", part});
      EXPECT_EQ(info.status, 0) << info.err;
      const Bytes decoded = Decode(part, c.mode == 2 ? "cmyk" : "rgb", dir);
      const std::uint32_t end = i + 1 < c.partStarts.size() ? c.partStarts[i + 1] : h;
      EXPECT_EQ(decoded.size(), std::size_t(end - c.partStarts[i]) * w * bpp) << part;
      joined.insert(joined.end(), decoded.begin(), decoded.end());
    }
    EXPECT_EQ(joined, px);
    // No part is named after row 45, so the split adds no empty part beyond the image.
    EXPECT_FALSE(std::filesystem::exists(ResultWriter::MakeTiffPartName(base, h)));
  }
}

TEST(ResultWriter, DocumentedSplitOfAWideTiff) {
  // 100000 px wide RGB with 512 rows a strip: 20000 rows make a first part
  // of 10240 rows; nothing is written, only the plan is checked.
  TempDir dir;
  ResultWriter one(ResultWriter::kTiff, dir.File("a.tif").c_str(), 100000, 10000, 512, 720, 720, 1,
                   "", ResultWriter::kColourRGB);
  ResultWriter two(ResultWriter::kTiff, dir.File("b.tif").c_str(), 100000, 20000, 512, 720, 720, 1,
                   "", ResultWriter::kColourRGB);
  ResultWriter cmyk(ResultWriter::kTiff, dir.File("c.tif").c_str(), 100000, 20000, 512, 720, 720, 1,
                    "", ResultWriter::kColourCMYK);
  {
    FileSizeLimit small(1 << 20);  // the rows are never written
    one.Create();
    two.Create();
    cmyk.Create();
  }
  // With 10000 rows the plan reaches 10240 rows before the height check stops it, then clamps to
  // the height. 20000 rows leave room for the full 20-strip part.
  EXPECT_EQ(one.GetPartHeight(), 10000u);
  EXPECT_EQ(two.GetPartHeight(), 10240u);
  // Four bytes a pixel: 15 strips (7680 rows, 3 072 000 000 bytes).
  EXPECT_EQ(cmyk.GetPartHeight(), 7680u);
  // Row 10240 already has five digits and 7 is padded. The dot in "/o.d" is not taken as an
  // extension, and ".tiff" goes whole.
  EXPECT_EQ(ResultWriter::MakeTiffPartName("/o.d/print.tif", 10240), "/o.d/print_line_10240.tif");
  EXPECT_EQ(ResultWriter::MakeTiffPartName("/o.d/print", 7), "/o.d/print_line_00007.tif");
  EXPECT_EQ(ResultWriter::MakeTiffPartName("/o/print.tiff", 7), "/o/print_line_00007.tif");
}

TEST(ResultWriter, JpsIsAJpegAndCmykBecomesRgb) {
  TempDir dir;
  const std::uint32_t w = 8, h = 4;
  // Solid colours so that JPEG at quality 100 keeps them closely.
  Bytes cmyk(std::size_t(w) * h * 4);
  // Every pixel holds the same CMYK value, so each decoded pixel is compared with one expected
  // triple.
  for (std::size_t p = 0; p < std::size_t(w) * h; ++p) {
    cmyk[p * 4 + 0] = 0;
    cmyk[p * 4 + 1] = 255;
    cmyk[p * 4 + 2] = 128;
    cmyk[p * 4 + 3] = 51;
  }
  const std::string path = dir.File("pair.jps");
  ResultWriter writer(ResultWriter::kJps, path.c_str(), w, h, 8, 720, 720, 1, "",
                      ResultWriter::kColourCMYK);
  // Bands of 3 rows over height 4 end with a one-row band, rows 3..4.
  ASSERT_EQ(WriteBands(writer, cmyk, w, h, 4, 3), 1);
  ProgramResult id = RunProgram({"identify", "-format", "%m %w %h", path});
  EXPECT_EQ(id.out, "JPEG 8 4") << id.err;
  const Bytes rgb = Decode(path, "rgb", dir);
  ASSERT_EQ(rgb.size(), std::size_t(w) * h * 3);
  // (65280 - ink (255 - K) - 256 K) >> 8 with K 51: C 0 -> 204, M 255 -> 0, Y 128 -> 101.
  const int expected[3] = {204, 0, 101};
  // The tolerance of 2 absorbs JPEG rounding. The expected red, green and blue come from the C, M
  // and Y inks in turn.
  for (std::size_t i = 0; i < rgb.size(); ++i) EXPECT_NEAR(rgb[i], expected[i % 3], 2) << i;
}

TEST(ResultWriter, FullDiskIsReportedAndLeavesThePreviousFile) {
  TempDir dir;
  const std::uint32_t w = 64, h = 64;
  for (int kind : {ResultWriter::kTiff, ResultWriter::kPsd, ResultWriter::kJps}) {
    SCOPED_TRACE(kind);
    const std::string path = dir.File(kind == 0 ? "full.tif" : kind == 2 ? "full.psd" : "full.jps");
    WriteFileBytes(path, Bytes{'o', 'l', 'd'});
    const Bytes px = Pattern(w, h, 3);
    int finished;
    HRESULT error;
    {
      // 64 × 64 RGB pixels are 12288 bytes, far over the 4096-byte cap, so every kind must fail.
      // For JPS the failure only comes at Finish, when the in-memory image is encoded.
      FileSizeLimit limit(4096);
      ResultWriter writer(kind, path.c_str(), w, h, 16, 720, 720, 1, "", ResultWriter::kColourRGB);
      finished = WriteBands(writer, px, w, h, 3, 16);
      error = writer.GetError();
    }
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(error, STG_E_MEDIUMFULL);
    EXPECT_EQ(ReadFileBytes(path), (Bytes{'o', 'l', 'd'}));
    // Kinds run as TIFF, PSD, then JPS, and each leaves only its prefilled full.* file. So 1, 2
    // and then 3 files mean that no staged file is left behind.
    EXPECT_EQ(FilesIn(dir.Path()).size(), std::size_t(kind == 0 ? 1 : kind == 2 ? 2 : 3));
  }
}

TEST(ResultStaging, CommitRenamesEveryFileAndDiscardLeavesTheOldOnes) {
  TempDir dir;
  const std::uint32_t w = 10, h = 20;
  const Bytes px = Pattern(w, h, 3);
  const std::string first = dir.File("print.tif");
  WriteFileBytes(first, Bytes{'o', 'l', 'd'});
  {
    // An abandoned run: nothing of it stays, the old file is untouched.
    ResultStaging staging(1);
    // Width 10 RGB is 30 bytes a row: a 4-row strip is 120 bytes and 8 rows would be 240, so under
    // 200 each part holds 4 rows, giving five parts for 20 rows.
    ResultWriter::SetTiffPartLimitForTesting(200);
    ResultWriter writer(ResultWriter::kTiff, first.c_str(), w, h, 4, 720, 720, 1, "", 1, &staging);
    const int finished = WriteBands(writer, px, w, h, 3, 4);
    ResultWriter::SetTiffPartLimitForTesting(0);
    ASSERT_EQ(finished, 1);
    // The old file and at least two staged parts are on disk while the staging lives.
    EXPECT_GT(FilesIn(dir.Path()).size(), 2u);
  }
  // Leaving the block destroys the staging without Commit, and every staged part must then be
  // gone.
  EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"print.tif"});
  EXPECT_EQ(ReadFileBytes(first), (Bytes{'o', 'l', 'd'}));

  ResultStaging staging(2);
  ResultWriter::SetTiffPartLimitForTesting(200);  // 4 rows a part
  ResultWriter writer(ResultWriter::kTiff, first.c_str(), w, h, 4, 720, 720, 1, "", 1, &staging);
  const int finished = WriteBands(writer, px, w, h, 3, 4);
  ResultWriter::SetTiffPartLimitForTesting(0);
  ASSERT_EQ(finished, 1);
  EXPECT_EQ(ReadFileBytes(first), (Bytes{'o', 'l', 'd'}));  // not before the commit
  ASSERT_EQ(staging.Commit(), S_OK);
  const std::vector<std::string> finals = staging.GetFinalPaths();
  // GetFinalPaths is expected in part order, base name first, so decoding them in turn rebuilds
  // the image.
  ASSERT_EQ(finals.size(), 5u);
  Bytes joined;
  for (const std::string& f : finals) {
    const Bytes d = Decode(f, "rgb", dir);
    joined.insert(joined.end(), d.begin(), d.end());
  }
  EXPECT_EQ(joined, px);
  // decoded.raw is Decode's scratch file. No staged name may remain after Commit.
  EXPECT_EQ(FilesIn(dir.Path()),
            (std::vector<std::string>{"decoded.raw", "print.tif", "print_line_00004.tif",
                                      "print_line_00008.tif", "print_line_00012.tif",
                                      "print_line_00016.tif"}));
}
