/*
 * Tests the layer section reader in two ways. Fixture files from other writers are loaded and
 * checked for structure, names, bounds, masks and every pixel against fixture formulas. Small RGB
 * files are also built byte by byte around hand-made layer records to drive each field, length
 * rule and error status. Record, Block and FileWithLayers assemble the bytes, and LoadBytes writes
 * them to a temporary file and loads it through PsdLoad. Each PsdDocPtr holds one loaded document.
 */
#include "psd/PsdLayerInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "psd/PsdColor.h"
#include "psd/PsdDocPtr.h"
#include "psd/PsdFixtures.h"
#include "psd/PsdLayerInfoDispatch.h"
#include "psd/PsdLoad.h"
#include "psd/PsdPattern.h"
#include "psd/PsdStatus.h"
#include "psd/PsdTestFile.h"

namespace {

// Checks a layer's pixels against the ag-psd formula for layer l.
void ExpectAgRgbLayer(const PsdDocumentLayer& layer, int l) {
  // Pixels are compared with PsdAgAlpha and PsdAgSample for channels 0 to 2 at every position
  // inside the layer's own bounds; the first mismatch ends the check.
  ASSERT_NE(layer.argb, nullptr) << layer.name;
  for (int y = 0; y < layer.height; ++y)
    for (int x = 0; x < layer.width; ++x)
      ASSERT_EQ(layer.argb[y * layer.width + x],
                PsdArgb(PsdAgAlpha(l, x, y), PsdAgSample(l, 0, x, y), PsdAgSample(l, 1, x, y), PsdAgSample(l, 2, x, y)))
          << layer.name << " " << x << "," << y;
}

struct Bounds {
  int top, left, bottom, right;
};

void ExpectBounds(const PsdDocumentLayer& layer, Bounds b) {
  EXPECT_EQ(layer.top, b.top) << layer.name;
  EXPECT_EQ(layer.left, b.left) << layer.name;
  EXPECT_EQ(layer.bottom, b.bottom) << layer.name;
  EXPECT_EQ(layer.right, b.right) << layer.name;
  // Width and height must equal right minus left and bottom minus top of the expected bounds.
  EXPECT_EQ(layer.width, b.right - b.left) << layer.name;
  EXPECT_EQ(layer.height, b.bottom - b.top) << layer.name;
}

// The layered RGB files of ag-psd, one with PackBits and one with ZIP
// channels: structure, names, flags, masks and pixels.
TEST(PsdLayerInfo, AgPsdLayeredRgb) {
  // Both compressions must decode to the same layers, so one loop body checks both files.
  for (const char* file : {"ag-rgb8-rle-layers.psd", "ag-rgb8-zip-layers.psd"}) {
    SCOPED_TRACE(file);
    PsdDocPtr d;
    ASSERT_EQ(PsdLoad(&d.doc, PsdFixture(file).c_str(), nullptr, nullptr), 0);
    ASSERT_EQ(d.doc->layerCount, 6);
    const PsdDocumentLayer* L = d.doc->layers;
    // Bottom to top: background, the group's section end, its two layers,
    // the group itself, the top layer.
    EXPECT_STREQ(L[0].name, "Background");
    EXPECT_EQ(L[1].kind, PsdLayerKind::SectionEnd);
    EXPECT_EQ(L[1].sectionType, PsdSectionType::SectionEnd);
    EXPECT_STREQ(L[2].name, "Inner hidden");
    EXPECT_STREQ(L[3].name, "Inner masked");
    EXPECT_STREQ(L[4].name, "Group One");
    EXPECT_EQ(L[4].kind, PsdLayerKind::Folder);
    EXPECT_EQ(L[4].sectionType, PsdSectionType::OpenFolder);
    EXPECT_EQ(L[4].sectionBlendMode, PsdBlendMode::PassThrough);
    EXPECT_EQ(L[5].kind, PsdLayerKind::Normal);

    EXPECT_EQ(L[0].parent, nullptr);
    // Both inner layers sit between the section end at index 1 and the folder at index 4, so
    // LinkParents gives them that folder; the top layer lies above the folder and gets none.
    EXPECT_EQ(L[2].parent, &L[4]);
    EXPECT_EQ(L[3].parent, &L[4]);
    EXPECT_EQ(L[5].parent, nullptr);

    EXPECT_EQ(L[2].visible, 0);
    EXPECT_EQ(L[3].visible, 1);
    EXPECT_EQ(L[5].opacity, 128);
    EXPECT_EQ(L[5].blendMode, PsdBlendMode::Multiply);
    // The Pascal name cannot hold the accent; the UTF-16 name does.
    const std::u16string expected = u"Top \u00e9 layer";
    ASSERT_EQ(L[5].unicodeNameLength, static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
      uint16_t unit = L[5].unicodeName[i];
      // unicodeName keeps the file's big-endian bytes, so each unit is byte-swapped to compare as
      // a host value on a little-endian machine.
      EXPECT_EQ(static_cast<char16_t>((unit >> 8) | (unit << 8 & 0xFF00)), expected[i]);
    }

    ExpectBounds(L[0], {0, 0, 6, 9});
    ExpectBounds(L[2], {2, 1, 5, 6});
    ExpectBounds(L[3], {1, 2, 5, 8});
    ExpectBounds(L[5], {0, 3, 5, 7});
    ExpectAgRgbLayer(L[0], 0);
    ExpectAgRgbLayer(L[2], 1);
    ExpectAgRgbLayer(L[3], 2);
    ExpectAgRgbLayer(L[5], 3);
    EXPECT_EQ(L[1].argb, nullptr) << "section end has no pixels";

    const PsdDocumentLayer::Mask& m = L[3].mask;
    EXPECT_EQ(m.top, 2);
    EXPECT_EQ(m.left, 3);
    EXPECT_EQ(m.width, 4);
    EXPECT_EQ(m.height, 3);
    EXPECT_EQ(m.defaultColor, 255);
    ASSERT_NE(m.plane, nullptr);
    // The mask plane is 4 x 3, so 12 bytes, each equal to (i * 23) & 255.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(m.plane[i], (i * 23) & 255) << i;
    EXPECT_EQ(L[2].mask.plane, nullptr);

    ASSERT_NE(d.doc->mergedArgb, nullptr);
    // Index 2 * 9 + 4 is row 2, column 4 of the 9-pixel-wide merged image.
    EXPECT_EQ(d.doc->mergedArgb[2 * 9 + 4],
              PsdArgb(255, PsdAgSample(0, 0, 4, 2), PsdAgSample(0, 1, 4, 2), PsdAgSample(0, 2, 4, 2)));
  }
}

// 16-bit layers live in an "Lr16" block and are stored as ZIP with
// prediction; grey layers at 8 and 16 bits; CMYK layers with every
// compression at 8 and 16 bits.
TEST(PsdLayerInfo, AgPsdDepthsModesAndCompressions) {
  PsdDocPtr rgb16;
  ASSERT_EQ(PsdLoad(&rgb16.doc, PsdFixture("ag-rgb16-layers.psd").c_str(), nullptr, nullptr), 0);
  EXPECT_EQ(rgb16.doc->depth, 16);
  ASSERT_EQ(rgb16.doc->layerCount, 2);
  EXPECT_STREQ(rgb16.doc->layers[0].name, "Sixteen A");
  ExpectBounds(rgb16.doc->layers[0], {0, 0, 4, 7});
  ExpectBounds(rgb16.doc->layers[1], {3, 2, 6, 7});
  ExpectAgRgbLayer(rgb16.doc->layers[0], 1);
  ExpectAgRgbLayer(rgb16.doc->layers[1], 2);

  for (const char* file : {"ag-gray8-layers.psd", "ag-gray16-layers.psd"}) {
    SCOPED_TRACE(file);
    PsdDocPtr grey;
    ASSERT_EQ(PsdLoad(&grey.doc, PsdFixture(file).c_str(), nullptr, nullptr), 0);
    ASSERT_EQ(grey.doc->layerCount, 1);
    const PsdDocumentLayer& g = grey.doc->layers[0];
    ExpectBounds(g, {1, 1, 5, 7});
    ASSERT_NE(g.argb, nullptr);
    // Grey samples expand to equal red, green and blue by multiplying by 0x010101, with alpha in
    // the top byte.
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x)
        ASSERT_EQ(g.argb[y * 6 + x],
                  static_cast<uint32_t>(PsdAgAlpha(1, x, y)) << 24 | PsdAgSample(1, 0, x, y) * 0x010101u)
            << x << "," << y;
  }

  struct CmykCase {
    const char* file;
    int l;
    Bounds b;
  } cmykCases[] = {{"ag-cmyk8-layers.psd", 1, {1, 1, 5, 7}}, {"ag-cmyk16-layers.psd", 2, {1, 2, 5, 7}}};
  for (const CmykCase& c : cmykCases) {
    SCOPED_TRACE(c.file);
    PsdDocPtr cmyk;
    ASSERT_EQ(PsdLoad(&cmyk.doc, PsdFixture(c.file).c_str(), nullptr, nullptr), 0);
    ASSERT_EQ(cmyk.doc->layerCount, 1);
    const PsdDocumentLayer& k = cmyk.doc->layers[0];
    ExpectBounds(k, c.b);
    // CMYK layers get no ARGB buffer; they fill cmykAlpha with 5 bytes per pixel instead.
    EXPECT_EQ(k.argb, nullptr);
    ASSERT_NE(k.cmykAlpha, nullptr);
    for (int y = 0; y < k.height; ++y)
      for (int x = 0; x < k.width; ++x) {
        const uint8_t* rec = k.cmykAlpha + (y * k.width + x) * 5;
        // Each stored byte is 255 minus the fixture sample. The channels appear in reverse index
        // order, 3 first and 0 last, followed by alpha.
        ASSERT_EQ(rec[0], 255 - PsdAgSample(c.l, 3, x, y)) << x << "," << y;
        ASSERT_EQ(rec[1], 255 - PsdAgSample(c.l, 2, x, y));
        ASSERT_EQ(rec[2], 255 - PsdAgSample(c.l, 1, x, y));
        ASSERT_EQ(rec[3], 255 - PsdAgSample(c.l, 0, x, y));
        ASSERT_EQ(rec[4], PsdAgAlpha(c.l, x, y));
      }
  }
}

TEST(PsdLayerInfo, ImageMagickLayersAndNames) {
  PsdDocPtr d;
  ASSERT_EQ(PsdLoad(&d.doc, PsdFixture("im-rgb8-layers.psd").c_str(), nullptr, nullptr), 0);
  ASSERT_EQ(d.doc->layerCount, 2);
  EXPECT_STREQ(d.doc->layers[0].name, "IM first");
  EXPECT_STREQ(d.doc->layers[1].name, "IM second");
  ExpectBounds(d.doc->layers[0], {1, 1, 4, 5});
  ExpectBounds(d.doc->layers[1], {3, 4, 5, 7});
  // The first layer spans 4 x 3 = 12 pixels, and all of them hold the same opaque colour.
  for (int i = 0; i < 12; ++i) ASSERT_EQ(d.doc->layers[0].argb[i], 0xFF0A141Eu);
  EXPECT_EQ(d.doc->layers[1].argb[5] & 0x00FFFFFFu, 0xC86432u);
  // The second layer's alpha only has to be within 1 of 128.
  EXPECT_NEAR(static_cast<int>(d.doc->layers[1].argb[5] >> 24), 128, 1);
}

TEST(PsdLayerInfo, AgPsdPatterns) {
  PsdDocPtr d;
  ASSERT_EQ(PsdLoad(&d.doc, PsdFixture("ag-rgb8-patterns.psd").c_str(), nullptr, nullptr), 0);
  ASSERT_EQ(d.doc->patternCount, 2);
  const PsdPattern& p = d.doc->patterns[0];
  EXPECT_EQ(p.mode, 3);
  EXPECT_EQ(p.width, 5);
  EXPECT_EQ(p.height, 3);
  EXPECT_STREQ(p.identifier, "pattern-one-id");
  EXPECT_STREQ(d.doc->patterns[1].identifier, "pattern-two-id");
  EXPECT_EQ(p.channelCount, 4);
  ASSERT_NE(p.argb, nullptr);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x)
      ASSERT_EQ(p.argb[y * 5 + x],
                PsdArgb(PsdAgAlpha(5, x, y), PsdAgSample(5, 0, x, y), PsdAgSample(5, 1, x, y), PsdAgSample(5, 2, x, y)))
          << x << "," << y;
}

// ---- Hand-built layer sections -------------------------------------------

struct LayerSpec {
  int32_t top = 0, left = 0, bottom = 0, right = 0;
  std::vector<std::pair<int16_t, std::vector<uint8_t>>> channels;  // id, data incl. compression
  const char* blend = "norm";
  uint8_t opacity = 255, flags = 0;
  std::vector<uint8_t> mask;        // mask data block (without its length)
  std::vector<uint8_t> ranges;      // blending ranges (without its length)
  std::string name = "L";
  std::vector<uint8_t> extra;       // additional blocks
  bool rawMaskLength = false;
};

PsdBytes Record(const LayerSpec& s) {
  PsdBytes r;
  // The channel table gives each channel's id and the size of its data, including the 2-byte
  // compression field.
  r.u32(s.top).u32(s.left).u32(s.bottom).u32(s.right).u16(static_cast<uint16_t>(s.channels.size()));
  for (const auto& c : s.channels) r.u16(static_cast<uint16_t>(c.first)).u32(static_cast<uint32_t>(c.second.size()));
  // After the blend key and opacity come clipping 0, the flags byte and a zero filler, in the
  // order ReadLayerRecord reads them.
  r.str("8BIM").str(s.blend).u8(s.opacity).u8(0).u8(s.flags).u8(0);
  PsdBytes extra;
  extra.u32(static_cast<uint32_t>(s.mask.size())).bytes(s.mask);
  extra.u32(static_cast<uint32_t>(s.ranges.size())).bytes(s.ranges);
  // Padding to 4 makes the length byte plus name a multiple of 4, matching ReadLayerRecord's name
  // size.
  extra.pascal(s.name.c_str(), 4);
  extra.bytes(s.extra);
  // The extra length covers the mask, ranges, name and blocks, so ReadLayerRecord's extraEnd falls
  // right after them.
  r.u32(static_cast<uint32_t>(extra.size())).bytes(extra.data);
  return r;
}

PsdBytes Block(const char* key, const std::vector<uint8_t>& data) {
  PsdBytes b;
  // The length is the exact data size; no padding is added.
  b.str("8BIM").str(key).u32(static_cast<uint32_t>(data.size())).bytes(data);
  return b;
}

// A whole RGB 8-bit file of 4 x 2 pixels around the given layers.
std::vector<uint8_t> FileWithLayers(const std::vector<LayerSpec>& layers, int16_t count,
                                    const std::vector<uint8_t>& tail = {}) {
  PsdBytes info;
  // The count is written as given, apart from layers.size(), so tests can pass negative or
  // impossible counts.
  info.u16(static_cast<uint16_t>(count));
  for (const LayerSpec& l : layers) info.bytes(Record(l).data);
  for (const LayerSpec& l : layers)
    for (const auto& c : l.channels) info.bytes(c.second);
  // The info is padded to even, matching the reader's rounding of its length.
  if (info.size() & 1) info.u8(0);
  PsdBytes section;
  section.u32(static_cast<uint32_t>(info.size())).bytes(info.data);
  section.u32(0);  // global mask
  section.bytes(tail);
  PsdBytes f;
  // Header: signature, version 1, six reserved zero bytes, 3 channels, height 2, width 4, depth 8,
  // colour mode 3.
  f.str("8BPS").u16(1).zeros(6).u16(3).u32(2).u32(4).u16(8).u16(3);
  // Empty colour mode data and image resources sections.
  f.u32(0).u32(0);
  f.u32(static_cast<uint32_t>(section.size())).bytes(section.data);
  // Compression 0 followed by 4 * 2 * 3 zero bytes of merged pixels.
  f.u16(0).zeros(4 * 2 * 3);  // raw merged image
  return f.data;
}

// PsdLoad reads from a path, so the bytes go through a temporary file that lives until the load
// returns.
int LoadBytes(const std::vector<uint8_t>& bytes, PsdDocPtr* d, PsdLoadSetup setup = nullptr, void* user = nullptr) {
  PsdTempFile file(bytes);
  return PsdLoad(&d->doc, file.path(), setup, user);
}

std::vector<uint8_t> Raw(std::vector<uint8_t> data) {
  // Prefixes compression 0, which the channel reader takes as raw samples.
  data.insert(data.begin(), {0, 0});
  return data;
}

TEST(PsdLayerInfo, RecordFieldsTable) {
  // Count -3 reads three layers; flags decide visibility and the
  // pixel-data-irrelevant mark.
  std::vector<LayerSpec> layers(3);
  // Flags 0x02 hide layer 0. Flags 0x10 alone leave the irrelevant mark off, because bit 3 is
  // clear, while 0x18 sets it.
  layers[0].flags = 0x02;
  layers[1].flags = 0x10;
  layers[2].flags = 0x18;
  layers[2].name = "Fives";
  PsdDocPtr d;
  ASSERT_EQ(LoadBytes(FileWithLayers(layers, -3), &d), 0);
  ASSERT_EQ(d.doc->layerCount, 3);
  EXPECT_EQ(d.doc->layers[0].visible, 0);
  EXPECT_EQ(d.doc->layers[1].visible, 1);
  EXPECT_EQ(d.doc->layers[1].pixelDataIrrelevant, 0);
  EXPECT_EQ(d.doc->layers[2].pixelDataIrrelevant, 1);
  EXPECT_STREQ(d.doc->layers[2].name, "Fives");
  // With no ranges bytes the defaults stay: no per-channel ranges and source white 0xFFFF.
  EXPECT_EQ(d.doc->layers[0].blendingRanges.channelCount, 0);
  EXPECT_EQ(d.doc->layers[0].blendingRanges.sourceWhite, 0xFFFF);
}

TEST(PsdLayerInfo, MaskLengths) {
  auto maskData = [](int length) {
    PsdBytes m;
    m.u32(1).u32(2).u32(4).u32(5).u8(7).u8(0x04);  // 18 bytes: rect, colour, invert
    if (length == 20) m.u16(0);
    if (length == 36) m.u8(0x02).u8(9).u32(10).u32(20).u32(13).u32(26);
    if (length == 28) m.u8(0x10).u8(0x01).u8(99).zeros(7);  // parameters, then padding
    return m.data;
  };
  // Only 36 bytes reach the second rectangle; 20 and 28 keep the first 18 bytes and skip the rest.
  for (int length : {20, 36, 28}) {
    SCOPED_TRACE(length);
    LayerSpec l;
    l.mask = maskData(length);
    l.name = "after mask";
    PsdDocPtr d;
    ASSERT_EQ(LoadBytes(FileWithLayers({l}, 1), &d), 0);
    const PsdDocumentLayer& layer = d.doc->layers[0];
    EXPECT_STREQ(layer.name, "after mask") << "stream stays in step";
    if (length == 36) {
      EXPECT_EQ(layer.mask.top, 10);
      // The second rectangle 10, 20, 13, 26 gives width 26 - 20 = 6, and flags 0x02 set disabled
      // and clear invert.
      EXPECT_EQ(layer.mask.width, 6);
      EXPECT_EQ(layer.mask.defaultColor, 9);
      EXPECT_EQ(layer.mask.disabled, 1);
      EXPECT_EQ(layer.mask.invert, 0);
    } else {
      EXPECT_EQ(layer.mask.top, 1);
      EXPECT_EQ(layer.mask.left, 2);
      // The first rectangle 1, 2, 4, 5 gives height 3 and width 3, and flags 0x04 set only invert.
      EXPECT_EQ(layer.mask.height, 3);
      EXPECT_EQ(layer.mask.width, 3);
      EXPECT_EQ(layer.mask.defaultColor, 7);
      EXPECT_EQ(layer.mask.invert, 1);
      EXPECT_EQ(layer.mask.disabled, 0);
    }
  }
}

TEST(PsdLayerInfo, BlendingRanges) {
  struct Case {
    int length;
    int status;
    int channels;
  } cases[] = {{8, PsdStatus::BadBlendingRanges, 0}, {16, 0, 1}, {40, 0, 4}, {0, 0, 0}};
  // 8 bytes are refused, 0 keeps no channels, and 16 and 40 give 1 and 4 channels.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    LayerSpec l;
    PsdBytes r;
    // The ranges hold 1, 2, 3 and so on, so each value is its 16-bit position plus one.
    for (int i = 0; i < c.length / 2; ++i) r.u16(static_cast<unsigned>(i + 1));
    l.ranges = r.data;
    PsdDocPtr d;
    ASSERT_EQ(LoadBytes(FileWithLayers({l}, 1), &d), c.status);
    if (c.status) continue;
    const auto& br = d.doc->layers[0].blendingRanges;
    EXPECT_EQ(br.channelCount, c.channels);
    if (c.channels) {
      EXPECT_EQ(br.sourceBlack, 1);
      EXPECT_EQ(br.destWhite, 4);
      EXPECT_EQ(br.channelSourceBlack[0], 5);
      // The last value written is length / 2, which is 4 + 4 * channels: 20 for 40 bytes.
      EXPECT_EQ(br.channelDestWhite[c.channels - 1], 4 + 4 * c.channels);
    }
  }
}

TEST(PsdLayerInfo, SectionDividersAndParents) {
  auto lsct = [](uint32_t type, int length) {
    PsdBytes b;
    b.u32(type);
    if (length >= 12) b.str("8BIM").str("diff");
    if (length >= 16) b.u32(1);
    return Block("lsct", b.data).data;
  };
  // Bottom to top: A, section end (4-byte block), B, folder F (16-byte
  // block keeps its blend key), C.
  std::vector<LayerSpec> layers(5);
  layers[0].name = "A";
  layers[1].name = "end";
  // Type 3 in a 4-byte block marks a section end with no blend key.
  layers[1].extra = lsct(3, 4);
  layers[2].name = "B";
  layers[3].name = "F";
  // Type 1 in a 16-byte block opens a folder and keeps its blend key; the last 4 bytes are
  // skipped.
  layers[3].extra = lsct(1, 16);
  layers[4].name = "C";
  PsdDocPtr d;
  ASSERT_EQ(LoadBytes(FileWithLayers(layers, 5), &d), 0);
  const PsdDocumentLayer* L = d.doc->layers;
  EXPECT_EQ(L[1].kind, PsdLayerKind::SectionEnd);
  EXPECT_EQ(L[1].sectionBlendMode, PsdBlendMode::PassThrough);
  EXPECT_EQ(L[3].kind, PsdLayerKind::Folder);
  EXPECT_EQ(L[3].sectionBlendMode, PsdBlendMode::Difference);
  // B lies between the section end and F, so F is its parent; A is below the section end and C is
  // above F.
  EXPECT_EQ(L[2].parent, &L[3]);
  EXPECT_EQ(L[0].parent, nullptr);
  EXPECT_EQ(L[4].parent, nullptr);

  // A 12-byte block whose blend signature is wrong.
  LayerSpec bad;
  PsdBytes b;
  b.u32(1).str("8BXM").str("norm");
  bad.extra = Block("lsct", b.data).data;
  PsdDocPtr e;
  EXPECT_EQ(LoadBytes(FileWithLayers({bad}, 1), &e), PsdStatus::BadSectionDividerSignature);
}

TEST(PsdLayerInfo, SimpleAdditionalBlocks) {
  LayerSpec l;
  // Channels 0 and 1 plus transparency -1; with no channel 2, blue stays 0.
  l.channels = {{0, Raw({1, 2, 3, 4})}, {1, Raw({5, 6, 7, 8})}, {-1, Raw({9, 9, 9, 9})}};
  l.bottom = 1;
  l.right = 4;
  PsdBytes extra;
  extra.bytes(Block("lyid", PsdBytes().u32(77).data).data);
  extra.bytes(Block("lspf", PsdBytes().u32(5).data).data);
  // One-byte values are padded to 4 bytes so each block length stays even.
  extra.bytes(Block("iOpa", PsdBytes().u8(40).zeros(3).data).data);
  extra.bytes(Block("clbl", PsdBytes().u8(0).zeros(3).data).data);
  extra.bytes(Block("lclr", PsdBytes().u8(1).u8(2).u8(3).u8(4).zeros(4).data).data);
  // Ids 1 and 0xFFFFFFFF mark channels 1 and -1 restricted, while channel 0 stays unrestricted.
  extra.bytes(Block("brst", PsdBytes().u32(1).u32(0xFFFFFFFF).data).data);
  extra.bytes(Block("xxxx", PsdBytes().u32(1).u32(2).u32(3).data).data);  // unknown: skipped
  PsdBytes fxrp;
  fxrp.u32(0x40240000).u32(0);  // 10.0
  fxrp.u32(0xC0140000).u32(0);  // -5.0
  extra.bytes(Block("fxrp", fxrp.data).data);
  extra.bytes(Block("luni", PsdBytes().u32(2).u16('H').u16('i').data).data);
  l.extra = extra.data;
  PsdDocPtr d;
  ASSERT_EQ(LoadBytes(FileWithLayers({l}, 1), &d), 0);
  const PsdDocumentLayer& layer = d.doc->layers[0];
  EXPECT_EQ(layer.layerId, 77u);
  EXPECT_EQ(layer.transparencyLock, 1);
  EXPECT_EQ(layer.compositeLock, 0);
  EXPECT_EQ(layer.positionLock, 1);
  EXPECT_EQ(layer.fillOpacity, 40);
  EXPECT_EQ(layer.blendClippedElements, 0);
  EXPECT_EQ(layer.sheetColor, 0xFF010203u);
  EXPECT_EQ(layer.channels[0].restricted, 0);
  EXPECT_EQ(layer.channels[1].restricted, 1);
  EXPECT_EQ(layer.channels[2].restricted, 1);
  EXPECT_EQ(layer.referencePointX, 10);
  EXPECT_EQ(layer.referencePointY, -5);
  ASSERT_EQ(layer.unicodeNameLength, 2);
  EXPECT_EQ(layer.unicodeName[1], 0x6900);  // stored big-endian
  // Raw channels with a transparency plane.
  EXPECT_EQ(layer.argb[0], 0x09010500u);
  // Pixel 3, the last of the 4-pixel row, takes red 4 and green 8.
  EXPECT_EQ(layer.argb[3], 0x09040800u);
}

// The Unicode name reaches callers as UTF-8: accents, a surrogate pair, and
// the NUL unit Photoshop may end it with cut off.
TEST(PsdLayerInfo, UnicodeNameAsUtf8) {
  LayerSpec l;
  // Five units including the trailing NUL, with the third and fourth forming one surrogate pair.
  l.extra = Block("luni", PsdBytes().u32(5).u16('H').u16(0xE9).u16(0xD83D).u16(0xDE00).u16(0).data).data;
  PsdDocPtr d;
  ASSERT_EQ(LoadBytes(FileWithLayers({l}, 1), &d), 0);
  ASSERT_NE(d.doc->layers[0].unicodeNameUtf8, nullptr);
  EXPECT_STREQ(d.doc->layers[0].unicodeNameUtf8, "H\xC3\xA9\xF0\x9F\x98\x80");
  LayerSpec plain;
  PsdDocPtr p;
  ASSERT_EQ(LoadBytes(FileWithLayers({plain}, 1), &p), 0);
  // A layer without luni keeps a null UTF-8 name.
  EXPECT_EQ(p.doc->layers[0].unicodeNameUtf8, nullptr);
}

TEST(PsdLayerInfo, BadSignaturesAndLengths) {
  LayerSpec wrongBlend;
  wrongBlend.blend = "norm";
  std::vector<uint8_t> bytes = FileWithLayers({wrongBlend}, 1);
  // The blend signature of the only record.
  size_t at = std::string(bytes.begin(), bytes.end()).find("8BIMnorm");
  ASSERT_NE(at, std::string::npos);
  // Replacing the signature's last byte with X fails the blend signature check.
  bytes[at + 3] = 'X';
  PsdDocPtr a;
  EXPECT_EQ(LoadBytes(bytes, &a), PsdStatus::BadBlendSignature);
  // A failed load leaves no document behind.
  EXPECT_EQ(a.doc, nullptr);

  LayerSpec b64;
  PsdBytes block;
  // 8B64 is refused as an additional-block signature.
  block.str("8B64").str("luni").u32(4).u32(0);
  b64.extra = block.data;
  PsdDocPtr b;
  EXPECT_EQ(LoadBytes(FileWithLayers({b64}, 1), &b), PsdStatus::BadAdditionalInfoSignature);

  // A "luni" count far beyond its block.
  LayerSpec luni;
  luni.extra = Block("luni", PsdBytes().u32(0x40000000).u32(0).data).data;
  PsdDocPtr c;
  EXPECT_EQ(LoadBytes(FileWithLayers({luni}, 1), &c), PsdStatus::BadLength);

  // A channel count beyond the layer info.
  LayerSpec many;
  std::vector<uint8_t> f = FileWithLayers({many}, 1);
  std::string s(f.begin(), f.end());
  size_t rec = s.find("8BIMnorm") - 2;  // channel count precedes the signature
  // High byte 0x7F makes the channel count 32512, whose table runs far past the layer info.
  f[rec] = 0x7F;
  PsdDocPtr e;
  EXPECT_EQ(LoadBytes(f, &e), PsdStatus::BadLength);

  // A layer count whose records cannot fit.
  PsdDocPtr g;
  // 3000 records need 3000 * 34 = 102000 bytes, far more than the one record written.
  EXPECT_EQ(LoadBytes(FileWithLayers({LayerSpec{}}, 3000), &g), PsdStatus::BadLength);

  // Channel data longer than what is left in the layer info.
  LayerSpec longData;
  longData.bottom = 1;
  longData.right = 4;
  longData.channels = {{0, Raw({1, 2, 3, 4})}};
  std::vector<uint8_t> h = FileWithLayers({longData}, 1);
  std::string hs(h.begin(), h.end());
  size_t lenAt = hs.find("8BIMnorm") - 4;  // the channel's data length
  // The 4-byte channel length 6 becomes 0x00100006, more than the layer info holds, so the check
  // before reading channel data answers UnexpectedEnd.
  h[lenAt + 1] = 0x10;
  PsdDocPtr k;
  EXPECT_EQ(LoadBytes(h, &k), PsdStatus::UnexpectedEnd);
}

TEST(PsdLayerInfo, GlobalBlocksKeepTheirPaddingAndPatternsTruncate) {
  // An odd-length global block followed by padding to four bytes, then a
  // pattern block: the pattern block must still be found.
  PsdBytes tail;
  // The reader skips the 5 data bytes, then passes over the three zeros before finding the next
  // signature.
  tail.str("8BIM").str("Txt2").u32(5).str("abcde").zeros(3);
  PsdBytes pat;
  pat.u32(0).u32(1).u32(1).u16(1).u16(2).u32(0).u8(1).str("P").u32(3).u32(0).u32(0).u32(0).u32(1).u32(2).u32(0);
  std::vector<uint8_t> p = pat.data;
  // The pattern's own length field counts the bytes after it and is written big-endian into the
  // first four bytes.
  uint32_t plen = static_cast<uint32_t>(p.size() - 4);
  p[0] = plen >> 24;
  p[1] = plen >> 16;
  p[2] = plen >> 8;
  p[3] = plen & 255;
  while (p.size() % 4) p.push_back(0);
  tail.str("8BIM").str("Patt").u32(static_cast<uint32_t>(p.size())).bytes(p);
  PsdDocPtr d;
  ASSERT_EQ(LoadBytes(FileWithLayers({LayerSpec{}}, 1, tail.data), &d), 0);
  ASSERT_EQ(d.doc->patternCount, 1);
  EXPECT_STREQ(d.doc->patterns[0].identifier, "P");
  EXPECT_EQ(d.doc->patterns[0].width, 2);

  // A pattern block whose length claims more than the section holds: the
  // walk ends with a status instead of spinning.
  PsdBytes truncated;
  // The block claims 400 bytes but only 12 follow, so its end is clamped to the section end.
  truncated.str("8BIM").str("Patt").u32(400).u32(300).u32(1).u32(3);
  PsdDocPtr e;
  int status = LoadBytes(FileWithLayers({LayerSpec{}}, 1, truncated.data), &e);
  // Any nonzero status passes here; the check is that the load returns.
  EXPECT_NE(status, 0);

  // Version 2 is refused and not added.
  PsdBytes v2;
  // After the block length 12 come a pattern length of 8 and version 2, which PsdReadPattern
  // refuses.
  v2.str("8BIM").str("Patt").u32(12).u32(8).u32(2).u32(3);
  PsdDocPtr f;
  // BadPattern from the last pattern block becomes the load's status.
  EXPECT_EQ(LoadBytes(FileWithLayers({LayerSpec{}}, 1, v2.data), &f), PsdStatus::BadPattern);
}

TEST(PsdLayerInfo, InfoListCapacity) {
  PsdDocumentLayer layer{};
  for (int i = 0; i < PsdMaxLayerInfos; ++i) {
    // Each record is heap memory that the list takes over.
    void* record = malloc(8);
    ASSERT_EQ(PsdAddLayerInfo(&layer, PsdLayerInfoKind::Invert, record), 0);
  }
  // The overflow record is freed inside PsdAddLayerInfo, and the count stays at the cap.
  EXPECT_EQ(PsdAddLayerInfo(&layer, PsdLayerInfoKind::Invert, malloc(8)), PsdStatus::TooManyLayerInfos);
  EXPECT_EQ(layer.infoCount, PsdMaxLayerInfos);
  // PsdFreeLayer does not use doc, so null is passed.
  PsdFreeLayer(nullptr, &layer);  // LSan reports any record not freed
  EXPECT_EQ(layer.infoCount, 0);
}

}  // namespace
