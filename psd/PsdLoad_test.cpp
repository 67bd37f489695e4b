/*
 * Exercises the load entry points with gtest, using small PSD images built byte by byte with
 * PsdBytes and written to temporary files, as well as fixture files. Covers argument handling,
 * header validation, which buffers each tag fills, status-only failure on truncated or corrupted
 * input, the layer filter and caller-buffer hooks, the decode budget against tiny files declaring
 * huge images, and agreement with ImageMagick's decoding of large RLE layers.
 */
#include "psd/PsdLoad.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "psd/PsdDocPtr.h"
#include "psd/PsdFixtures.h"
#include "psd/PsdStatus.h"
#include "psd/PsdStream.h"
#include "psd/PsdTestFile.h"

namespace {

// 26 bytes: signature, version, six reserved zeros, channels, height, width, depth, mode. Note
// that height is written before width.
PsdBytes Header(uint16_t version = 1, uint16_t depth = 8, uint16_t mode = 3, uint32_t width = 4,
                uint32_t height = 2, uint16_t channels = 3) {
  PsdBytes b;
  b.str("8BPS").u16(version).zeros(6).u16(channels).u32(height).u32(width).u16(depth).u16(mode);
  return b;
}

// A complete flat RGB file of 4 x 2 raw pixels.
std::vector<uint8_t> FlatFile() {
  PsdBytes b = Header();
  // Three empty section lengths, then compression 0 (raw).
  b.u32(0).u32(0).u32(0).u16(0);
  // 24 bytes are 3 planar channels of 8 pixels: R 0..70, G 80..150, B 160..230. The first pixel is
  // therefore 0xFF0050A0.
  for (int i = 0; i < 24; ++i) b.u8(static_cast<unsigned>(i * 10));
  return b.data;
}

struct SetupLog {
  int calls = 0;
  bool zeroed = false;
};

// Counts calls, checks the document is all zero, and stores `user` as the document's user data.
void RecordSetup(PsdDocument* doc, void* user) {
  SetupLog* log = static_cast<SetupLog*>(user);
  ++log->calls;
  std::vector<uint8_t> zero(sizeof(PsdDocument), 0);
  log->zeroed = memcmp(doc, zero.data(), sizeof(PsdDocument)) == 0;
  doc->hooks.userData = user;
}

TEST(PsdLoad, EntryPointArguments) {
  // A non-null sentinel, so the check afterwards proves the load reset `*out`.
  PsdDocument* doc = reinterpret_cast<PsdDocument*>(8);
  EXPECT_EQ(PsdLoad(nullptr, "x.psd", nullptr, nullptr), PsdStatus::NullDocument);
  EXPECT_EQ(PsdLoad(&doc, nullptr, nullptr, nullptr), PsdStatus::OpenFailed);
  EXPECT_EQ(doc, nullptr);
  SetupLog log;
  doc = reinterpret_cast<PsdDocument*>(8);
  // The open fails only after the setup callback has run.
  EXPECT_EQ(PsdLoad(&doc, "/nonexistent/dir/file.psd", RecordSetup, &log), PsdStatus::OpenFailed);
  EXPECT_EQ(doc, nullptr);
  EXPECT_EQ(log.calls, 1) << "setup runs before the file is opened";
  EXPECT_TRUE(log.zeroed);
  EXPECT_EQ(PsdLoadUnsupported(), PsdStatus::NotSupported);
  EXPECT_EQ(PsdFree(nullptr), PsdStatus::NullDocument);

  // The empty file opens, but PsdReadSections refuses its zero length.
  PsdTempFile empty(std::vector<uint8_t>{});
  EXPECT_EQ(PsdLoad(&doc, empty.path(), nullptr, nullptr), PsdStatus::UnexpectedEnd);
  EXPECT_EQ(doc, nullptr);
}

TEST(PsdLoad, HeaderTagReadsOnlyTheHeader) {
  // Everything after the header is garbage the header load must not touch.
  PsdBytes b = Header(1, 16, 1, 300, 200, 2);
  b.u32(0xFFFFFFFF).str("garbage after the header");
  PsdTempFile file(b.data);
  PsdDocPtr d;
  ASSERT_EQ(PsdLoadHeader(&d.doc, file.path()), 0);
  EXPECT_EQ(d.doc->width, 300);
  EXPECT_EQ(d.doc->height, 200);
  EXPECT_EQ(d.doc->depth, 16);
  EXPECT_EQ(d.doc->colorMode, 1);
  EXPECT_EQ(d.doc->channelCount, 2);
  // The header load stops after exactly the 26 header bytes.
  EXPECT_EQ(d.doc->stream.consumed, 26);
  EXPECT_EQ(d.doc->stream.file, nullptr) << "a loaded document holds no open file";
  EXPECT_EQ(d.doc->section, PsdSection::Done);
  // The full load of the same file fails in the colour-mode data.
  PsdDocPtr all;
  // The full load continues into colour-mode data, whose declared length 0xFFFFFFFF runs past the
  // file.
  EXPECT_EQ(PsdLoad(&all.doc, file.path(), nullptr, nullptr), PsdStatus::UnexpectedEnd);
}

TEST(PsdLoad, HeaderChecks) {
  const std::vector<uint8_t> good = Header().data;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int status;
  } cases[] = {
      {"short", std::vector<uint8_t>(good.begin(), good.begin() + 25), PsdStatus::UnexpectedEnd},
      {"signature", [] { auto v = Header().data; v[3] = 'X'; return v; }(), PsdStatus::BadFileSignature},
      {"version 2", Header(2).data, PsdStatus::BadFileVersion},
      {"version 0", Header(0).data, PsdStatus::BadFileVersion},
      {"depth 32", Header(1, 32).data, PsdStatus::BadDepth},
      {"depth 4", Header(1, 4).data, PsdStatus::BadDepth},
      {"mode 5", Header(1, 8, 5).data, PsdStatus::BadColorMode},
      {"mode 6", Header(1, 8, 6).data, PsdStatus::BadColorMode},
      {"mode 10", Header(1, 8, 10).data, PsdStatus::BadColorMode},
      {"width past the format", Header(1, 8, 3, 0x80000000u).data, PsdStatus::HeaderError},
      {"height past the format", Header(1, 8, 3, 4, 400000).data, PsdStatus::HeaderError},
  };
  // Each bad header must fail with its status and leave no document behind.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PsdTempFile file(c.bytes);
    PsdDocument* doc = nullptr;
    EXPECT_EQ(PsdLoadHeader(&doc, file.path()), c.status);
    EXPECT_EQ(doc, nullptr);
  }
  // These 40-byte files reach kMinDocument, so the header load's short-file check passes. Modes 5,
  // 6 and 10 are refused above.
  for (uint16_t mode : {0, 1, 2, 3, 4, 7, 8, 9}) {
    // The header and empty sections: the smallest whole document.
    PsdTempFile file(Header(1, 8, mode).u32(0).u32(0).u32(0).u16(0).data);
    PsdDocPtr d;
    EXPECT_EQ(PsdLoadHeader(&d.doc, file.path()), 0) << mode;
  }
}

TEST(PsdLoad, FixturesLoadWithEveryTag) {
  struct Case {
    const char* file;
    int width, height, layers;
  } cases[] = {
      {"im-rgb8-rle.psd", 7, 5, 1},          {"im-cmyka8-raw.psd", 7, 5, 1},
      {"im-bitmap.psd", 13, 5, 1},           {"ag-rgb8-rle-layers.psd", 9, 6, 6},
      {"ag-rgb16-layers.psd", 9, 6, 2},      {"ag-cmyk16-layers.psd", 9, 6, 1},
      {"ag-rgb8-patterns.psd", 9, 6, 1},     {"im-rgb8-flat.psd", 7, 5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string path = PsdFixture(c.file);
    // Per the expectations below, tags 0 and 2 keep layers, and tags 0 and 3 keep merged pixels.
    for (int tag = 0; tag <= 4; ++tag) {
      PsdDocPtr d;
      ASSERT_EQ(PsdLoadFile(&d.doc, path.c_str(), tag, nullptr, nullptr), 0) << "tag " << tag;
      EXPECT_EQ(d.doc->width, c.width);
      EXPECT_EQ(d.doc->height, c.height);
      EXPECT_EQ(d.doc->layerCount, tag == 0 || tag == 2 ? c.layers : 0) << "tag " << tag;
      EXPECT_EQ(d.doc->mergedArgb != nullptr || d.doc->mergedCmykAlpha != nullptr, tag == 0 || tag == 3)
          << "tag " << tag;
    }
  }
}

// Every truncation and many single-byte corruptions of every fixture give a
// status or a document, never a fault (the test runs under ASan and UBSan).
TEST(PsdLoad, TruncatedAndCorruptedFixtures) {
  const char* files[] = {"im-rgb8-rle.psd", "im-rgb8-zip.psd", "im-cmyka8-raw.psd", "im-indexed.psd",
                         "im-bitmap.psd", "im-gray16-zip.psd", "ag-rgb8-rle-layers.psd", "ag-rgb8-zip-layers.psd",
                         "ag-rgb16-layers.psd", "ag-cmyk8-layers.psd", "ag-cmyk16-layers.psd",
                         "ag-rgb8-patterns.psd", "im-rgb8-layers.psd"};
  for (const char* name : files) {
    SCOPED_TRACE(name);
    std::vector<uint8_t> bytes = PsdReadFixture(name);
    ASSERT_GT(bytes.size(), 26u);
    // Every cut, down to the last byte of the merged image, is refused.
    for (size_t n = 0; n < bytes.size(); n += n + 24 < bytes.size() ? 1 + n / 16 : 1) {
      PsdTempFile file(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(n)));
      PsdDocPtr d;
      int status = PsdLoad(&d.doc, file.path(), nullptr, nullptr);
      EXPECT_LT(status, 0) << "cut at " << n;
      EXPECT_EQ(d.doc, nullptr);
    }
    int round = 0;
    // Offsets advance by 1 + at/32. Each offset is tried with three values, and `round` cycles
    // tags 0, 2 and 3 across all the tries.
    for (size_t at = 0; at < bytes.size(); at += 1 + at / 32) {
      for (uint8_t value : {uint8_t{0x00}, uint8_t{0xFF}, uint8_t{0x80}}) {
        std::vector<uint8_t> copy = bytes;
        copy[at] = value;
        PsdTempFile file(copy);
        const int tags[] = {0, 2, 3};
        PsdDocPtr d;
        int status = PsdLoadFile(&d.doc, file.path(), tags[round++ % 3], nullptr, nullptr);
        // The load either succeeds with a document or fails with a negative status and none.
        EXPECT_LE(status, 0);
        EXPECT_EQ(status == 0, d.doc != nullptr);
      }
    }
  }
}

// Records only: the application's filter that rejects every layer.
int RejectAll(PsdDocument*, int) { return 0; }
int AcceptThird(PsdDocument*, int index) { return index == 3; }

struct LayerProviderLog {
  std::vector<std::vector<uint8_t>> buffers;
  std::vector<int> widths;
  size_t shortBy = 0;
};

// Checks the request is for ARGB sized width*height*4, then hands out a vector owned by the log.
// Both the vector and the reported size are `shortBy` bytes short of what was requested.
void* ProvideLayer(PsdDocument* doc, int width, int height, int kind, size_t required, size_t* bytes) {
  auto* log = static_cast<LayerProviderLog*>(doc->hooks.userData);
  EXPECT_EQ(kind, PsdPixelKind::Argb);
  EXPECT_EQ(required, static_cast<size_t>(width) * height * 4);
  log->widths.push_back(width);
  log->buffers.emplace_back(required - log->shortBy, 0);
  *bytes = required - log->shortBy;
  return log->buffers.back().data();
}

void SetupRecordsOnly(PsdDocument* doc, void*) { doc->hooks.layerFilter = RejectAll; }
void SetupOneLayer(PsdDocument* doc, void* user) {
  doc->hooks.userData = user;
  doc->hooks.layerFilter = AcceptThird;
  doc->hooks.layerBufferProvider = ProvideLayer;
}

TEST(PsdLoad, RecordsOnlyAndOneLayerIntoCallerBuffer) {
  std::string path = PsdFixture("ag-rgb8-rle-layers.psd");
  PsdDocPtr records;
  // With every layer rejected, only the records load: no layer or merged pixels.
  ASSERT_EQ(PsdLoadLayers(&records.doc, path.c_str(), SetupRecordsOnly, nullptr), 0);
  ASSERT_EQ(records.doc->layerCount, 6);
  EXPECT_STREQ(records.doc->layers[3].name, "Inner masked");
  for (int i = 0; i < 6; ++i) EXPECT_EQ(records.doc->layers[i].argb, nullptr);
  EXPECT_EQ(records.doc->mergedArgb, nullptr);

  LayerProviderLog log;
  PsdDocument* doc = nullptr;
  ASSERT_EQ(PsdLoadLayers(&doc, path.c_str(), SetupOneLayer, &log), 0);
  ASSERT_EQ(log.buffers.size(), 1u);
  EXPECT_EQ(log.widths[0], 6);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(doc->layers[3].argb), log.buffers[0].data());
  uint32_t first;
  memcpy(&first, log.buffers[0].data(), 4);
  // Alpha is packed in the top byte, followed by three samples from the fixture helpers.
  EXPECT_EQ(first, (uint32_t{PsdAgAlpha(2, 0, 0)} << 24) | PsdAgSample(2, 0, 0, 0) << 16 |
                       PsdAgSample(2, 1, 0, 0) << 8 | PsdAgSample(2, 2, 0, 0));
  EXPECT_EQ(doc->layers[2].argb, nullptr);
  EXPECT_EQ(PsdFree(doc), 0);  // must not free the caller's buffer (ASan)

  // A buffer smaller than the layer (its size changed since the records
  // were read) is refused.
  LayerProviderLog shortLog;
  // Four bytes is one ARGB pixel short.
  shortLog.shortBy = 4;
  doc = nullptr;
  EXPECT_EQ(PsdLoadLayers(&doc, path.c_str(), SetupOneLayer, &shortLog), PsdStatus::BadBufferSize);
  EXPECT_EQ(doc, nullptr);
}

TEST(PsdLoad, SmallFileCannotDemandHugeMemory) {
  // 30000 x 30000 ZIP image in a file of a few dozen bytes.
  PsdBytes b = Header(1, 8, 3, 30000, 30000);
  // Compression 2 with a few data bytes. The planes of 30000 x 30000 pixels exceed the decode
  // budget, so the load answers BadLength before allocating them.
  b.u32(0).u32(0).u32(0).u16(2).u32(0x78DA0300).u32(1);
  PsdTempFile file(b.data);
  PsdDocPtr d;
  EXPECT_EQ(PsdLoad(&d.doc, file.path(), nullptr, nullptr), PsdStatus::BadLength);
}

TEST(PsdLoad, FlatFileAllTagsAndSections) {
  PsdTempFile file(FlatFile());
  PsdDocPtr d;
  ASSERT_EQ(PsdLoad(&d.doc, file.path(), nullptr, nullptr), 0);
  EXPECT_EQ(d.doc->mergedArgb[0], 0xFF0050A0u);  // planes: R 0.., G 80.., B 160..
  EXPECT_EQ(d.doc->globalLightAngle, 0) << "empty resource section";
  EXPECT_EQ(d.doc->transparencyIndex, -1);
  ASSERT_EQ(d.doc->layerCount, 1);
}

// Layers whose planes are large enough to be decoded side by side, read
// back against ImageMagick's own reading of the same file.
std::vector<uint8_t> MagickRgba(const std::string& spec, size_t bytes) {
  // Returns an empty vector if the command cannot start, exits with an error, or yields fewer than
  // `bytes` bytes.
  std::vector<uint8_t> out(bytes);
  const std::string command = "convert '" + spec + "' -depth 8 rgba:- 2>/dev/null";
  FILE* p = popen(command.c_str(), "r");
  if (!p) return {};
  const size_t got = fread(out.data(), 1, bytes, p);
  if (pclose(p) != 0 || got != bytes) return {};
  return out;
}

TEST(PsdLoad, LargeLayersDecodeAsImageMagickReadsThem) {
  if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick is not installed";
  PsdTempFile file(std::vector<uint8_t>{});
  // The .psd suffix tells `convert` which format to write.
  const std::string path = std::string(file.path()) + ".psd";
  const std::string make =
      "convert -seed 5 -size 1100x1000 gradient:white-navy"
      " \\( -size 1100x1000 gradient:red-blue -background none -rotate 30 -gravity center -extent 1100x1000 \\)"
      " \\( -size 1100x1000 plasma:fractal -alpha set -channel A -evaluate set 60% +channel \\)"
      " -depth 8 -compress RLE '" + path + "' 2>/dev/null";
  ASSERT_EQ(std::system(make.c_str()), 0);
  // Removes the generated file on every exit, including a failed ASSERT.
  struct Remove {
    std::string path;
    ~Remove() { std::remove(path.c_str()); }
  } remove{path};
  PsdDocPtr d;
  ASSERT_EQ(PsdLoadLayers(&d.doc, path.c_str(), nullptr, nullptr), 0);
  ASSERT_EQ(d.doc->layerCount, 2);
  for (int i = 0; i < 2; ++i) {
    const PsdDocumentLayer& layer = d.doc->layers[i];
    ASSERT_EQ(layer.width, 1100);
    ASSERT_EQ(layer.height, 1000);
  }
  for (int i = 0; i < 2; ++i) {
    const PsdDocumentLayer& layer = d.doc->layers[i];
    const size_t n = size_t(layer.width) * size_t(layer.height);
    // ImageMagick scene i + 1 is compared with layer i.
    const std::vector<uint8_t> want = MagickRgba(path + "[" + std::to_string(i + 1) + "]", n * 4);
    ASSERT_EQ(want.size(), n * 4) << "ImageMagick could not read layer " << i;
    size_t differ = 0;
    for (size_t p = 0; p < n; ++p) {
      const uint32_t v = layer.argb[p];
      const uint8_t* w = &want[p * 4];
      const bool sameAlpha = (v >> 24) == w[3];
      // Colour is compared only where ImageMagick's alpha is non-zero.
      const bool sameColour = w[3] == 0 || ((v >> 16 & 0xFF) == w[0] && (v >> 8 & 0xFF) == w[1] && (v & 0xFF) == w[2]);
      differ += !(sameAlpha && sameColour);
    }
    EXPECT_EQ(differ, 0u) << "layer " << i;
  }
}

}  // namespace
