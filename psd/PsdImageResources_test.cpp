/*
 * Builds small PSD files in memory, loads them through the full file loader and checks what the
 * image resource reader leaves in the document. Resource wraps one resource block and File wraps a
 * whole 2 x 1 RGB file around a colour-mode section and a resource section, so every case reaches
 * the resources only through PsdLoadFile. The cases cover the palette held in the colour-mode
 * data, each interpreted resource, alpha-channel records and the planes they receive, lengths that
 * point past their data, and the load tag that decides which resources are read.
 */
#include "psd/PsdImageResources.h"

#include <gtest/gtest.h>

#include <vector>

#include "psd/PsdDocPtr.h"
#include "psd/PsdFixtures.h"
#include "psd/PsdLoad.h"
#include "psd/PsdStatus.h"
#include "psd/PsdTestFile.h"

namespace {

// Lays out one block: signature, id, the name padded to an even size, the data length and the
// data, plus one pad byte when the length is odd so the next block starts on an even offset; the
// 11-byte resource 4000 below relies on that pad.
PsdBytes Resource(uint16_t id, const std::vector<uint8_t>& data, const char* name = "") {
  PsdBytes b;
  b.str("8BIM").u16(id).pascal(name, 2).u32(static_cast<uint32_t>(data.size())).bytes(data);
  if (data.size() & 1) b.u8(0);
  return b;
}

// An RGB 8-bit file of 2 x 1 pixels with `channels` channels, the given
// colour-mode data and resource section, no layers and a raw merged image.
std::vector<uint8_t> File(const std::vector<uint8_t>& colorData, const std::vector<uint8_t>& resources,
                          uint16_t channels = 3, uint16_t mode = 3) {
  PsdBytes f;
  // Header fields in order: signature, version 1, six reserved bytes, channel count, height 1,
  // width 2, depth 8 and colour mode.
  f.str("8BPS").u16(1).zeros(6).u16(channels).u32(1).u32(2).u16(8).u16(mode);
  f.u32(static_cast<uint32_t>(colorData.size())).bytes(colorData);
  f.u32(static_cast<uint32_t>(resources.size())).bytes(resources);
  // An empty layer-and-mask section and compression 0, so the merged image that follows is raw and
  // planar: channel c holds bytes 40 + 2c and 41 + 2c, e.g. with five channels channel 3 holds 46
  // and 47.
  f.u32(0).u16(0);
  for (int i = 0; i < 2 * channels; ++i) f.u8(static_cast<unsigned>(40 + i));
  return f.data;
}

// Writes the bytes to a temporary file and runs the whole loader with the given tag; the document
// is stored in d, which owns it.
int Load(const std::vector<uint8_t>& bytes, PsdDocPtr* d, int tag = 0) {
  PsdTempFile file(bytes);
  return PsdLoadFile(&d->doc, file.path(), tag, nullptr, nullptr);
}

TEST(PsdImageResources, ColorModeDataPalette) {
  // A multiple of three, one with two extra bytes, one too short for more than one entry, and
  // none; the palette count is length / 3 each time, e.g. 770 gives 256 and 5 gives 1.
  for (size_t length : {768u, 770u, 5u, 0u}) {
    SCOPED_TRACE(length);
    std::vector<uint8_t> data(length);
    for (size_t i = 0; i < length; ++i) data[i] = static_cast<uint8_t>(i * 3);
    // A global-angle resource placed after the colour data shows the reader resumed at the right
    // offset whatever the palette length.
    PsdBytes res = Resource(1037, PsdBytes().u32(45).data);
    PsdDocPtr d;
    ASSERT_EQ(Load(File(data, res.data, 1, 2), &d), 0);
    int count = static_cast<int>(length / 3);
    EXPECT_EQ(d.doc->paletteCount, count);
    EXPECT_EQ(d.doc->indexedColorCount, count);
    EXPECT_EQ(d.doc->globalLightAngle, 45) << "resources found after the palette";
    if (count >= 1) {
      // The palette is planar: count red bytes, then count green, then count blue. For length 5
      // the data is 0, 3, 6, 9, 12 and count is 1, so entry 0 is 0xFF000306; the red byte data[0]
      // is 0 and drops out of the expected value.
      EXPECT_EQ(d.doc->palette[0], 0xFF000000u | static_cast<uint32_t>(data[count] << 8) | data[2 * count]);
    }
  }
}

TEST(PsdImageResources, InterpretedResources) {
  PsdBytes res;
  // Resolution: 0x00488000 is 72.5 in 16.16 fixed point, followed by two unit words; 300 << 16 is
  // 300.0, also followed by two units.
  res.bytes(Resource(1005, PsdBytes().u32(72 << 16 | 0x8000).u16(1).u16(2).u32(300 << 16).u16(2).u16(1).data).data);
  res.bytes(Resource(1008, PsdBytes().pascal("A caption", 1).data).data);
  // A block with a non-empty name still yields its value, here target layer 3.
  res.bytes(Resource(1024, PsdBytes().u16(3).data, "named").data);
  // Three group ids, 7, 0 and 9, give a count of 3.
  res.bytes(Resource(1026, PsdBytes().u16(7).u16(0).u16(9).data).data);
  // Display info: colour space 0, four 16-bit components, opacity 50, kind 1 and a pad byte. Each
  // component keeps its high byte, so 0xFF00, 0x8000 and 0 give 0xFFFF8000.
  res.bytes(Resource(1007, PsdBytes().u16(0).u16(0xFF00).u16(0x8000).u16(0).u16(0).u16(50).u8(1).u8(0).data).data);
  res.bytes(Resource(1046, PsdBytes().u16(5).data).data);
  res.bytes(Resource(1047, PsdBytes().u16(2).data).data);
  res.bytes(Resource(1049, PsdBytes().u32(60).data).data);
  res.bytes(Resource(1034, PsdBytes().u8(1).data).data);
  res.bytes(Resource(1042, PsdBytes().u8(1).data).data);
  PsdBytes version;
  // Version info: version 1, a one-byte flag, the writer name as a unit count and 16-bit units,
  // the reader name the same way, then the file version.
  version.u32(1).u8(1).u32(3).u16('A').u16('b').u16('c').u32(1).u16('Z').u32(1);
  res.bytes(Resource(1057, version.data).data);
  res.bytes(Resource(4000, PsdBytes().zeros(11).data).data);  // unknown, odd length
  PsdDocPtr d;
  ASSERT_EQ(Load(File({}, res.data), &d), 0);
  const PsdDocument& doc = *d.doc;
  EXPECT_TRUE(doc.resolution.present);
  EXPECT_FLOAT_EQ(doc.resolution.horizontal, 72.5f);
  EXPECT_EQ(doc.resolution.horizontalUnit, 1);
  EXPECT_EQ(doc.resolution.widthUnit, 2);
  EXPECT_FLOAT_EQ(doc.resolution.vertical, 300.0f);
  EXPECT_EQ(doc.resolution.heightUnit, 1);
  EXPECT_STREQ(doc.caption, "A caption");
  EXPECT_EQ(doc.targetLayer, 3);
  ASSERT_EQ(doc.groups.count, 3);
  EXPECT_EQ(doc.groups.ids[2], 9);
  EXPECT_EQ(doc.display.color, 0xFFFF8000u);
  EXPECT_EQ(doc.display.opacity, 50);
  EXPECT_EQ(doc.display.kind, 1);
  EXPECT_EQ(doc.indexedColorCount, 5);
  EXPECT_EQ(doc.transparencyIndex, 2);
  // Resource 1049 sets only the altitude; the angle keeps its default.
  EXPECT_EQ(doc.globalLightAngle, 30) << "defaults once the section is not empty";
  EXPECT_EQ(doc.globalLightAltitude, 60);
  EXPECT_EQ(doc.copyrighted, 1);
  EXPECT_EQ(doc.effectsVisible, 1);
  ASSERT_TRUE(doc.versionInfo.present);
  EXPECT_EQ(doc.versionInfo.writerNameLength, 3);
  // A unit written as u16('c') is expected back as 'c' << 8.
  EXPECT_EQ(doc.versionInfo.writerName[2], 'c' << 8);
  EXPECT_EQ(doc.versionInfo.readerNameLength, 1);
  EXPECT_EQ(doc.versionInfo.fileVersion, 1u);
}

// Alpha-channel names in either order make one set of records; identifiers
// fill them; the merged image fills their planes.
TEST(PsdImageResources, AlphaChannels) {
  // Pascal names (1006) and 16-bit names (1045) describe the same two channels, and the
  // identifiers (1053) are 11 and 12.
  PsdBytes pascal;
  pascal.pascal("Alpha 1", 1).pascal("Spot", 1);
  PsdBytes unicode;
  unicode.u32(2).u16('a').u16('1').u32(1).u16('s');
  PsdBytes ids;
  ids.u32(11).u32(12);
  for (int order = 0; order < 2; ++order) {
    SCOPED_TRACE(order);
    PsdBytes res;
    if (order == 0) res.bytes(Resource(1006, pascal.data).data).bytes(Resource(1045, unicode.data).data);
    else res.bytes(Resource(1045, unicode.data).data).bytes(Resource(1006, pascal.data).data);
    res.bytes(Resource(1053, ids.data).data);
    PsdDocPtr d;
    // Five channels: three colour channels and two alpha records.
    ASSERT_EQ(Load(File({}, res.data, 5), &d), 0);
    ASSERT_EQ(d.doc->alpha.count, 2);
    EXPECT_EQ(d.doc->alpha.colorChannelCount, 3);
    EXPECT_STREQ(d.doc->alpha.records[0].name, "Alpha 1");
    EXPECT_STREQ(d.doc->alpha.records[1].name, "Spot");
    EXPECT_EQ(d.doc->alpha.records[0].unicodeNameLength, 2);
    EXPECT_EQ(d.doc->alpha.records[1].unicodeName[0], 's' << 8);
    EXPECT_EQ(d.doc->alpha.records[1].identifier, 12);
    ASSERT_NE(d.doc->alpha.records[1].plane, nullptr);
    // Record 0 is channel 3 with bytes 46 and 47; record 1 is channel 4 with bytes 48 and 49.
    EXPECT_EQ(d.doc->alpha.records[0].plane[1], 40 + 7);
    EXPECT_EQ(d.doc->alpha.records[1].plane[0], 40 + 8);
  }
  // More names than the document has channels: the records stop at the
  // channel count.
  PsdBytes many;
  // Nine names against four channels: all four channels become records and no colour channel is
  // left.
  for (int i = 0; i < 9; ++i) many.pascal("n", 1);
  PsdDocPtr d;
  ASSERT_EQ(Load(File({}, Resource(1006, many.data).data, 4), &d), 0);
  EXPECT_EQ(d.doc->alpha.count, 4);
  EXPECT_EQ(d.doc->alpha.colorChannelCount, 0);
}

TEST(PsdImageResources, HostileLengthsStayInsideTheirData) {
  // 2 x 0x80000001 is 0x100000002, which wraps to 2 in 32 bits; the 1057 name claims 0xFFFFFFFF
  // units; the 1006 and 1008 strings claim 200 and 250 bytes with only 2 and 3 present. All of
  // these are expected to load with status 0, while a 20-byte thumbnail, shorter than its header,
  // is expected to answer OutOfMemory.
  struct Case {
    const char* what;
    std::vector<uint8_t> resources;
    int status;
  } cases[] = {
      // Twice this unit count wraps a 32-bit size.
      {"1045 huge count", Resource(1045, PsdBytes().u32(0x80000001).u16('x').data).data, 0},
      {"1057 huge name", Resource(1057, PsdBytes().u32(1).u8(1).u32(0xFFFFFFFF).u16(1).data).data, 0},
      {"1006 name past data", Resource(1006, PsdBytes().u8(200).str("ab").data).data, 0},
      {"1008 caption past data", Resource(1008, PsdBytes().u8(250).str("cap").data).data, 0},
      {"thumbnail shorter than its header", Resource(1036, PsdBytes().zeros(20).data).data, PsdStatus::OutOfMemory},
      {"block past section", [] {
         PsdBytes b;
         // Declares 1000 bytes of data while only 8 follow, so the block runs past the end of the
         // section.
         b.str("8BIM").u16(1005).u16(0).u32(1000).zeros(8);
         return b.data;
       }(), PsdStatus::BadLength},
      {"first block unsigned", PsdBytes().str("MeSa").u16(1005).u16(0).u32(0).data, PsdStatus::BadResourceSignature},
      {"unsigned after 1060", [] {
         PsdBytes b = Resource(1060, PsdBytes().zeros(6).data);
         // Bytes without a signature after a 1060 block are expected to leave the load at status
         // 0.
         b.str("junkjunkjunk");
         return b.data;
       }(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PsdDocPtr d;
    // Only the status is compared for each case.
    EXPECT_EQ(Load(File({}, c.resources), &d), c.status);
  }
}

TEST(PsdImageResources, TagsChooseTheResources) {
  PsdBytes thumb;
  // Thumbnail header: format 1, width 2, height 1, row bytes 8, total size 8, compressed size 3,
  // 24 bits per pixel and one plane, then four data bytes, which become dataLength 4.
  thumb.u32(1).u32(2).u32(1).u32(8).u32(8).u32(3).u16(24).u16(1).u8(0xFF).u8(0xD8).u8(0xFF).u8(0);
  PsdBytes res;
  res.bytes(Resource(1005, PsdBytes().u32(72 << 16).u16(1).u16(1).u32(72 << 16).u16(1).u16(1).data).data);
  res.bytes(Resource(1036, thumb.data).data);
  res.bytes(Resource(1006, PsdBytes().pascal("A", 1).data).data);
  std::vector<uint8_t> file = File({}, res.data, 4);
  struct Case {
    int tag;
    bool resolution, thumbnail, alpha;
  } cases[] = {{0, true, true, true}, {2, true, false, true}, {3, false, false, true}, {4, false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    PsdDocPtr d;
    ASSERT_EQ(Load(file, &d, c.tag), 0);
    EXPECT_EQ(d.doc->resolution.present != 0, c.resolution);
    EXPECT_EQ(d.doc->thumbnail.present != 0, c.thumbnail);
    EXPECT_EQ(d.doc->alpha.present != 0, c.alpha);
    if (c.thumbnail) {
      EXPECT_EQ(d.doc->thumbnail.width, 2u);
      EXPECT_EQ(d.doc->thumbnail.bitsPerPixel, 24);
      ASSERT_EQ(d.doc->thumbnail.dataLength, 4);
      EXPECT_EQ(d.doc->thumbnail.data[1], 0xD8);
    }
  }
}

TEST(PsdImageResources, ImageMagickResolution) {
  PsdDocPtr d;
  // A fixture written by another program: its resolution is read and the global angle is 30.
  ASSERT_EQ(PsdLoadFile(&d.doc, PsdFixture("im-rgb8-raw.psd").c_str(), 0, nullptr, nullptr), 0);
  EXPECT_TRUE(d.doc->resolution.present);
  EXPECT_EQ(d.doc->globalLightAngle, 30);
}

}  // namespace
