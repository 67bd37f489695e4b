/*
 * Checks each simple layer-block reader against hand-built bytes written to a temporary file. The
 * helper appends a marker byte after the data and reads it back after the reader runs, so a reader
 * that consumes too many or too few bytes fails the check.
 */
#include "psd/PsdLayerKeys.h"

#include <gtest/gtest.h>

#include "psd/PsdLayerInfo.h"
#include "psd/PsdStream.h"
#include "psd/PsdTestFile.h"

namespace {

// Runs `read` over `bytes` followed by a marker byte, on a layer with the
// defaults; answers the layer and checks the reader stopped at the marker.
template <typename Read>
PsdDocumentLayer ReadKey(Read read, PsdBytes bytes) {
  bytes.u8(0xA5);
  PsdTempFile file(bytes.data);
  PsdDocument doc{};
  EXPECT_EQ(PsdStreamOpen(&doc, file.path()), 0);
  PsdDocumentLayer layer{};
  PsdSetLayerDefaults(&layer);
  EXPECT_EQ(read(&doc, &layer), 0);
  EXPECT_EQ(PsdStreamReadU8(&doc), 0xA5) << "the reader consumed exactly its data";
  PsdStreamClose(&doc);
  return layer;
}

TEST(PsdLayerKeys, IdsAndVersion) {
  // Four characters given as data check that the id is kept as a raw u32, not as text.
  EXPECT_EQ(ReadKey(PsdReadNameSourceId, PsdBytes().str("layr")).nameSourceId, 0x6C617972u);
  EXPECT_EQ(ReadKey(PsdReadLayerId, PsdBytes().u32(0x01020304)).layerId, 0x01020304u);
  EXPECT_EQ(ReadKey(PsdReadLayerVersion, PsdBytes().u32(120)).layerVersion, 120u);
}

TEST(PsdLayerKeys, ReferencePointTruncatesBothDoubles) {
  PsdBytes b;
  // Each double is written as two u32 words; -5.7 must give -5, not -6, which shows truncation
  // goes toward zero.
  b.u32(0x4024CCCC).u32(0xCCCCCCCD);  // 10.4
  b.u32(0xC016CCCC).u32(0xCCCCCCCD);  // -5.7
  const PsdDocumentLayer l = ReadKey(PsdReadReferencePoint, b);
  EXPECT_EQ(l.referencePointX, 10);
  EXPECT_EQ(l.referencePointY, -5);
  PsdBytes huge;
  // Infinity and a value far beyond int32 both fall outside the accepted range and come back as 0.
  huge.u32(0x7FF00000).u32(0).u32(0x42F00000).u32(0);  // infinity, 2^48
  const PsdDocumentLayer h = ReadKey(PsdReadReferencePoint, huge);
  EXPECT_EQ(h.referencePointX, 0);
  EXPECT_EQ(h.referencePointY, 0);
}

TEST(PsdLayerKeys, FlagBytesWithTheirPadding) {
  struct Case {
    int (*read)(PsdDocument*, PsdDocumentLayer*);
    uint8_t PsdDocumentLayer::*field;
    uint8_t defaultValue;
  } cases[] = {
      {PsdReadKnockout, &PsdDocumentLayer::knockout, 0},
      {PsdReadTransparencyShapes, &PsdDocumentLayer::transparencyShapesLayer, 1},
      {PsdReadLayerMaskAsGlobalMask, &PsdDocumentLayer::layerMaskAsGlobalMask, 0},
      {PsdReadVectorMaskAsGlobalMask, &PsdDocumentLayer::vectorMaskAsGlobalMask, 0},
  };
  for (const Case& c : cases) {
    // A flag byte of 7 must read as 1, and the three padding zeros must be consumed for the marker
    // check in ReadKey to pass.
    EXPECT_EQ(ReadKey(c.read, PsdBytes().u8(7).zeros(3)).*c.field, 1);
    EXPECT_EQ(ReadKey(c.read, PsdBytes().u8(0).zeros(3)).*c.field, 0);
    // Transparency shapes defaults to 1, so reading a 0 byte shows the reader really overwrites
    // the default.
    PsdDocumentLayer layer{};
    PsdSetLayerDefaults(&layer);
    EXPECT_EQ(layer.*c.field, c.defaultValue);
  }
}

}  // namespace
