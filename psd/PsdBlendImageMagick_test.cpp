// Compositing against an independent implementation: ImageMagick writes a
// two-layer file (a gradient base and a crossing gradient in a blend mode,
// opaque or at 60 % alpha) and flattens it itself; our composite of the
// same file must agree channel by channel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "psd/PsdComposite.h"
#include "psd/PsdLoad.h"
#include "psd/PsdStatus.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

// Largest channel difference between our composite and ImageMagick's
// flatten of a file with a top layer in `mode` at `alpha` percent.
int WorstDifference(const std::string& mode, int alpha) {
  TempDir dir;
  const std::string psd = dir.File("layers.psd"), flat = dir.File("flat.rgba");
  const ProgramResult made = RunProgram(
      {"convert", "-size", "16x8", "xc:rgb(1,2,3)", "(", "-compose", "Over", "-size", "16x8",
       "gradient:rgb(200,30,90)-rgb(20,220,160)", "-label", "base", ")", "(", "-compose", mode, "-size", "8x16",
       "gradient:rgb(10,250,128)-rgb(240,60,5)", "-rotate", "90", "-alpha", "set", "-channel", "A", "-evaluate",
       "set", std::to_string(alpha) + "%", "+channel", "-label", "top", ")", "-type", "TrueColorAlpha", "-depth",
       "8", psd});
  EXPECT_EQ(made.status, 0) << made.err;
  const ProgramResult flattened =
      RunProgram({"convert", psd + "[1]", psd + "[2]", "-background", "none", "-flatten", "-depth", "8", "rgba:" + flat});
  EXPECT_EQ(flattened.status, 0) << flattened.err;
  const std::string theirs = TempDir::Read(flat);

  PsdDocument* doc = nullptr;
  EXPECT_EQ(PsdLoad(&doc, psd.c_str(), nullptr, nullptr), PsdStatus::Ok);
  if (!doc) return 256;
  EXPECT_EQ(doc->layerCount, 2);
  EXPECT_EQ(PsdBlendRect(doc, 0, 0, doc->width, doc->height), PsdStatus::Ok);
  EXPECT_EQ(theirs.size(), size_t(doc->width) * doc->height * 4);
  int worst = 0;
  for (size_t i = 0; i * 4 + 3 < theirs.size(); ++i) {
    const uint32_t p = doc->compositeBuffer[i];
    const int ours[4] = {int(p >> 16 & 255), int(p >> 8 & 255), int(p & 255), int(p >> 24)};
    for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(ours[c] - int(uint8_t(theirs[i * 4 + c]))));
  }
  PsdFree(doc);
  return worst;
}

TEST(PsdBlendImageMagick, CompositesAgreeWithImageMagicksFlatten) {
  // Blend-mode layers are mixed with the weight (opacity x alpha) >> 8, so a
  // fully opaque one weighs 254/256: where the mode's target lies far from
  // the destination (lighten, difference) that is two levels short.
  const struct {
    const char* mode;
    int tolerance;
  } cases[] = {{"Over", 1}, {"Multiply", 1}, {"Screen", 1}, {"Darken", 1}, {"Lighten", 2}, {"Difference", 2}};
  for (const auto& c : cases) {
    for (int alpha : {100, 60}) EXPECT_LE(WorstDifference(c.mode, alpha), c.tolerance) << c.mode << " " << alpha;
  }
}

}  // namespace
