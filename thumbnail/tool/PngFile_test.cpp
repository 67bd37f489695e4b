/*
 * Checks WritePngFile's output by decoding it with ImageMagick's convert, and checks that every
 * failure leaves the folder empty.
 */
#include "thumbnail/tool/PngFile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/FullDisk.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

TEST(PngFile, ImageMagickReadsBackThePixels) {
  TempDir dir;
  // 3 × 2, B, G, R, A; one half-transparent pixel.
  const std::vector<std::uint8_t> bgra = {0, 0, 255, 255,   0, 255, 0, 255,   255, 0, 0, 255,
                                          10, 20, 30, 128,  0, 0, 0, 255,     255, 255, 255, 255};
  const std::string path = dir.File("t.png");
  ASSERT_EQ(WritePngFile(path, 3, 2, bgra), S_OK);
  ProgramResult r = RunProgram({"convert", "PNG:" + path, "-depth", "8", "RGBA:-"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The same pixels read back as R, G, B, A. Blue and red swap places, and the half-transparent
  // 10, 20, 30, 128 becomes 30, 20, 10, 128 with its colour unchanged.
  const std::string rgba = {'\xff', 0, 0, '\xff',  0, '\xff', 0, '\xff',  0, 0, '\xff', '\xff',
                            30, 20, 10, '\x80',    0, 0, 0, '\xff',       '\xff', '\xff', '\xff', '\xff'};
  EXPECT_EQ(r.out, rgba);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << "no temporary left";
}

TEST(PngFile, FailuresLeaveNothingBehind) {
  TempDir dir;
  const std::vector<std::uint8_t> px(16);
  // A pixel buffer of the wrong size (16 bytes, where 2 × 3 needs 24) and an empty picture are
  // both refused before any file is made.
  EXPECT_EQ(WritePngFile(dir.File("a.png"), 2, 3, px), E_INVALIDARG);
  EXPECT_EQ(WritePngFile(dir.File("a.png"), 0, 0, {}), E_INVALIDARG);
  // A folder that does not exist fails at mkstemp.
  EXPECT_NE(WritePngFile(dir.File("missing/a.png"), 2, 2, px), S_OK);
  {
    FileSizeLimit limit(100);  // smaller than any PNG of 64 × 64 noisy pixels
    std::vector<std::uint8_t> noisy(64 * 64 * 4);
    for (std::size_t i = 0; i < noisy.size(); ++i) noisy[i] = static_cast<std::uint8_t>(i * 7919 >> 3);
    EXPECT_EQ(WritePngFile(dir.File("b.png"), 64, 64, noisy), STG_E_MEDIUMFULL);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}
