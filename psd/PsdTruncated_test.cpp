// Files cut short inside a part they declare are refused with -5 by every
// load, as independent readers refuse them. The fixtures and the program
// that cut them are in tests/fixtures/psd (make-truncated.py).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "psd/PsdFixtures.h"
#include "psd/PsdLoad.h"
#include "psd/PsdStatus.h"
#include "tests/support/RunProgram.h"

namespace {

struct Cut {
  const char* file;
  bool headerComplete;     // the 26-byte header is all there
  bool imageMagickReads;   // ImageMagick decodes the part that was cut
};

const Cut kCuts[] = {
    {"cut-header-only.psd", false, true},        {"cut-layer-records.psd", true, true},
    {"cut-channel-data.psd", true, true},        {"cut-merged-compression.psd", true, true},
    {"cut-merged-raw.psd", true, true},          {"cut-merged-rle-table.psd", true, true},
    {"cut-merged-rle.psd", true, true},          {"cut-merged-zip.psd", true, false},
    // ImageMagick composes a layered file from its layers and never reads
    // the merged image there.
    {"cut-layered-merged.psd", true, false},
};

using Loader = int (*)(PsdDocument**, const std::string&);
const std::pair<const char*, Loader> kLoaders[] = {
    {"PsdLoad", [](PsdDocument** d, const std::string& p) { return PsdLoad(d, p.c_str(), nullptr, nullptr); }},
    {"PsdLoadLayers",
     [](PsdDocument** d, const std::string& p) { return PsdLoadLayers(d, p.c_str(), nullptr, nullptr); }},
    {"PsdLoadMerged",
     [](PsdDocument** d, const std::string& p) { return PsdLoadMerged(d, p.c_str(), nullptr, nullptr); }},
};

TEST(PsdTruncated, EveryLoadRefusesAFileCutInsideWhatItDeclares) {
  for (const Cut& cut : kCuts) {
    const std::string path = PsdFixture(cut.file);
    for (const auto& [name, load] : kLoaders) {
      PsdDocument* doc = reinterpret_cast<PsdDocument*>(1);
      EXPECT_EQ(load(&doc, path), PsdStatus::UnexpectedEnd) << cut.file << " " << name;
      EXPECT_EQ(doc, nullptr) << cut.file << " " << name;
      PsdFree(doc);
    }
    // The header load reads the 26 header bytes alone; a file too short
    // to hold the section lengths after them is refused all the same.
    PsdDocument* doc = nullptr;
    EXPECT_EQ(PsdLoadHeader(&doc, path.c_str()), cut.headerComplete ? PsdStatus::Ok : PsdStatus::UnexpectedEnd)
        << cut.file;
    PsdFree(doc);
  }
}

TEST(PsdTruncated, ThumbnailLoadRefusesCutsItCanMeasure) {
  // Only a ZIP stream's own end tells where it stops, and the thumbnail
  // load does not inflate the merged image.
  for (const Cut& cut : kCuts) {
    if (std::string(cut.file) == "cut-merged-zip.psd") continue;
    PsdDocument* doc = nullptr;
    EXPECT_EQ(PsdLoadThumbnail(&doc, PsdFixture(cut.file).c_str()), PsdStatus::UnexpectedEnd) << cut.file;
    PsdFree(doc);
  }
}

TEST(PsdTruncated, TheUncutFilesTheyCameFromLoad) {
  for (const char* file : {"im-rgb8-raw.psd", "im-rgb8-flat.psd", "im-rgb8-layers.psd", "ag-rgb8-rle-layers.psd",
                           "zip-flat.psd"}) {
    for (const auto& [name, load] : kLoaders) {
      PsdDocument* doc = nullptr;
      EXPECT_EQ(load(&doc, PsdFixture(file)), PsdStatus::Ok) << file << " " << name;
      PsdFree(doc);
    }
  }
  // The ZIP file's merged image is the 7 x 5 sample pattern.
  PsdDocument* doc = nullptr;
  ASSERT_EQ(PsdLoadMerged(&doc, PsdFixture("zip-flat.psd").c_str(), nullptr, nullptr), PsdStatus::Ok);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x)
      EXPECT_EQ(doc->mergedArgb[y * 7 + x], 0xFF000000u | uint32_t(PsdImSample(0, x, y)) << 16 |
                                                uint32_t(PsdImSample(1, x, y)) << 8 | PsdImSample(2, x, y));
  PsdFree(doc);
}

TEST(PsdTruncated, ImageMagickRefusesTheCutsItReads) {
  ASSERT_EQ(RunProgram({"convert", PsdFixture("im-rgb8-flat.psd"), "null:"}).status, 0);
  for (const Cut& cut : kCuts) {
    if (!cut.imageMagickReads) continue;
    EXPECT_NE(RunProgram({"convert", PsdFixture(cut.file), "null:"}).status, 0) << cut.file;
  }
}

TEST(PsdTruncated, PythonZlibRefusesTheCutZipStream) {
  // ImageMagick reads no ZIP merged image; zlib itself tells a cut stream.
  const std::string inflate =
      "import sys, zlib; b = open(sys.argv[1], 'rb').read(); zlib.decompress(b[26 + 12 + 2:])";
  EXPECT_EQ(RunProgram({"python3", "-c", inflate, PsdFixture("zip-flat.psd")}).status, 0);
  EXPECT_NE(RunProgram({"python3", "-c", inflate, PsdFixture("cut-merged-zip.psd")}).status, 0);
}

}  // namespace
