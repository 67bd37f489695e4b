/*
 * Checks WiggleGifWriter against ImageMagick. identify reads back each frame's format, size and
 * delay and the loop count, and convert -coalesce decodes every frame to raw RGB for comparison
 * with the input. Further tests check that a few colours come back exactly, that each kind of
 * failure leaves the folder empty, and that a staged file appears only at the run's commit.
 */
#include "convert/WiggleGifWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "convert/ResultStaging.h"
#include "framework/ResultFileTestSupport.h"
#include "tests/support/FullDisk.h"

using namespace result_file_test;

namespace {

constexpr std::uint32_t kFrameW = 150, kFrameH = 100;

// Frame k: a colour ramp across, another down, and a blue level of its
// own, so every frame has far more than 256 colours and differs from the
// others.
Bytes Frame(std::uint32_t k) {
  Bytes px(std::size_t(kFrameW) * kFrameH * 3);
  for (std::uint32_t y = 0; y < kFrameH; ++y)
    for (std::uint32_t x = 0; x < kFrameW; ++x) {
      std::uint8_t* p = &px[(std::size_t(y) * kFrameW + x) * 3];
      // Red runs from 0 to 255 across the 150 columns and green from 0 to 255 down the 100 rows
      // (at x = 149, 149 * 255 / 149 = 255); blue moves by 60 a frame, so frame 1 at x = 149 has
      // 60 + 49 = 109.
      p[0] = std::uint8_t(x * 255 / (kFrameW - 1));
      p[1] = std::uint8_t(y * 255 / (kFrameH - 1));
      p[2] = std::uint8_t((k * 60 + x / 3) & 0xFF);
    }
  return px;
}

// Every frame as ImageMagick composes it, concatenated, 3 bytes a pixel.
Bytes DecodeFrames(const std::string& gif, const TempDir& dir) {
  const std::string raw = dir.File("frames.rgb");
  // -coalesce gives every frame whole as shown, and rgb: writes it as bare 8-bit triples.
  ProgramResult r = RunProgram({"convert", gif, "-coalesce", "-depth", "8", "rgb:" + raw});
  EXPECT_EQ(r.status, 0) << r.err;
  return ReadFileBytes(raw);
}

}  // namespace

TEST(WiggleGifWriter, FramesComeBackInOrderWithTheirDelayLoopingForEver) {
  TempDir dir;
  const std::string path = dir.File("wiggle.gif");
  const std::uint32_t frames = 6;
  WiggleGifWriter writer(path.c_str(), kFrameW, kFrameH, 10);
  std::vector<Bytes> input;
  for (std::uint32_t k = 0; k < frames; ++k) {
    input.push_back(Frame(k));
    ASSERT_EQ(writer.AddFrame(input.back().data(), kFrameW * 3), S_OK);
  }
  ASSERT_EQ(writer.Finish(), S_OK);

  ProgramResult info = RunProgram({"identify", "-format", "%m %w %h %T|", path});
  ASSERT_EQ(info.status, 0) << info.err;
  std::string expected;
  // %T is the delay in hundredths of a second, so each of the six frames reads 10.
  for (std::uint32_t k = 0; k < frames; ++k) expected += "GIF 150 100 10|";
  EXPECT_EQ(info.out, expected);
  ProgramResult verbose = RunProgram({"identify", "-verbose", path});
  // identify -verbose reports a loop count of 0 as Iterations: 0.
  EXPECT_NE(verbose.out.find("Iterations: 0"), std::string::npos) << "no endless loop";

  // Each frame is its own picture reduced to 256 colours: close on average,
  // and nowhere far off.
  const Bytes decoded = DecodeFrames(path, dir);
  ASSERT_EQ(decoded.size(), std::size_t(frames) * kFrameW * kFrameH * 3);
  for (std::uint32_t k = 0; k < frames; ++k) {
    double sum = 0;
    int worst = 0;
    for (std::size_t i = 0; i < input[k].size(); ++i) {
      const int d = std::abs(int(decoded[k * input[k].size() + i]) - int(input[k][i]));
      sum += d;
      if (d > worst) worst = d;
    }
    // Limits for 256 colours taken from 15000 distinct ones: under 6 levels a byte on average, and
    // under 64 at worst.
    EXPECT_LT(sum / double(input[k].size()), 6.0) << "frame " << k;
    EXPECT_LT(worst, 64) << "frame " << k;
  }
}

TEST(WiggleGifWriter, AFewColoursAreKeptExactly) {
  TempDir dir;
  const std::string path = dir.File("flat.gif");
  WiggleGifWriter writer(path.c_str(), 4, 2, 10);
  // Rows of 16 bytes: the pitch is wider than the 12 bytes of a row.
  const Bytes a = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 9, 9, 9, 9,
                   248, 248, 248, 0, 0, 0, 128, 64, 32, 255, 0, 0, 9, 9, 9, 9};
  // There are seven distinct colours, so each can have an entry of its own; 10, 20, 30 and 255 are
  // not multiples of 8 and come back exactly only through the recomputed means.
  ASSERT_EQ(writer.AddFrame(a.data(), 16), S_OK);
  ASSERT_EQ(writer.Finish(), S_OK);
  const Bytes decoded = DecodeFrames(path, dir);
  // 4 x 2 pixels of 3 bytes each make 24; the 4 padding bytes of each row are not part of the
  // picture.
  ASSERT_EQ(decoded.size(), 24u);
  for (int y = 0; y < 2; ++y)
    for (int i = 0; i < 12; ++i)
      EXPECT_EQ(decoded[y * 12 + i], a[y * 16 + i]) << "row " << y << " byte " << i;
}

TEST(WiggleGifWriter, FailuresLeaveNoFile) {
  TempDir dir;
  const Bytes px = Frame(0);
  {
    WiggleGifWriter empty(dir.File("empty.gif").c_str(), kFrameW, kFrameH, 10);
    EXPECT_EQ(empty.Finish(), E_INVALIDARG);
  }
  {
    WiggleGifWriter narrow(dir.File("narrow.gif").c_str(), kFrameW, kFrameH, 10);
    // A pitch of 449 is one byte short of a 150-pixel row; the failure is kept for Finish.
    EXPECT_EQ(narrow.AddFrame(px.data(), kFrameW * 3 - 1), E_INVALIDARG);
    EXPECT_EQ(narrow.Finish(), E_INVALIDARG);
  }
  {
    WiggleGifWriter missing(dir.File("no/such/folder.gif").c_str(), kFrameW, kFrameH, 10);
    ASSERT_EQ(missing.AddFrame(px.data(), kFrameW * 3), S_OK);
    EXPECT_TRUE(FAILED(missing.Finish()));
  }
  {
    // The file cannot grow past 1000 bytes: a full disk.
    WiggleGifWriter full(dir.File("full.gif").c_str(), kFrameW, kFrameH, 10);
    ASSERT_EQ(full.AddFrame(px.data(), kFrameW * 3), S_OK);
    FileSizeLimit limit(1000);
    EXPECT_EQ(full.Finish(), STG_E_MEDIUMFULL);
  }
  // None of the four failures leaves a file, not even one under a staging name.
  EXPECT_TRUE(FilesIn(dir.Path()).empty());
}

TEST(WiggleGifWriter, AStagedFileAppearsOnlyWhenTheRunCommits) {
  TempDir dir;
  const std::string path = dir.File("staged.gif");
  const Bytes px = Frame(1);
  ResultStaging staging(7);
  WiggleGifWriter writer(path.c_str(), kFrameW, kFrameH, 10, &staging);
  ASSERT_EQ(writer.AddFrame(px.data(), kFrameW * 3), S_OK);
  ASSERT_EQ(writer.Finish(), S_OK);
  EXPECT_FALSE(std::filesystem::exists(path));
  ASSERT_EQ(staging.Commit(), S_OK);
  EXPECT_TRUE(std::filesystem::exists(path));
  // One frame decoded: 150 x 100 x 3 bytes.
  EXPECT_EQ(DecodeFrames(path, dir).size(), px.size());
}
