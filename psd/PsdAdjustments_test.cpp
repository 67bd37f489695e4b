/*
 * Exercises the adjustment-layer readers by running each one, through PsdBlockFixture, over a
 * single block. The block is either taken from a fixture file by its key or built field by field
 * with PsdDesc. Every check looks at the reader's status (0 on success) and the decoded record
 * fields. It also checks the layer's kind, its info count and its adjustmentValid flag. The
 * table-driven cases pair a built block with its expected status. They also require Consumed() to
 * stay within the block's length. A refused or short block still leaves its single info entry on
 * the layer, with adjustmentValid at 0.
 */
#include "psd/PsdAdjustments.h"

#include <gtest/gtest.h>

#include "psd/PsdSettingsTestUtil.h"
#include "psd/PsdStatus.h"

namespace {

// adjustments.psd is written by ag-psd (tests/fixtures/psd-settings/make-layer-settings.js).

TEST(PsdAdjustments, LevelsAndCurvesFromAnIndependentWriter) {
  {
    // The fixture supplies the block stored under "levl" in the fixture file, and Read hands it to
    // the given reader.
    PsdBlockFixture f("adjustments.psd", "levl");
    ASSERT_TRUE(f.ok());
    ASSERT_EQ(f.Read(PsdReadLevels), 0);
    EXPECT_EQ(f.layer.kind, PsdLayerKind::Levels);
    EXPECT_EQ(f.layer.adjustmentValid, 1);
    EXPECT_EQ(f.layer.infos[0].kind, PsdLayerInfoKind::Levels);
    auto* r = f.Record<PsdLevels>();
    EXPECT_EQ(r->records[0].inputFloor, 10);
    EXPECT_EQ(r->records[0].inputCeiling, 240);
    EXPECT_EQ(r->records[0].outputFloor, 5);
    EXPECT_EQ(r->records[0].outputCeiling, 250);
    EXPECT_FLOAT_EQ(r->records[0].gamma, 1.5f);
    EXPECT_FLOAT_EQ(r->records[1].gamma, 2.5f);
    // The block declares 62 records in all and the fixed part holds 29, so 62 - 29 = 33 records
    // land in the extra array, as in the padded case built by Levels below.
    EXPECT_EQ(r->extraCount, 62 - 29);
    ASSERT_NE(r->extra, nullptr);
    // extra[0] is the first record past the fixed 29, so it is the 30th record of the block.
    EXPECT_EQ(r->extra[0].inputCeiling, 255);
  }
  {
    PsdBlockFixture f("adjustments.psd", "curv");
    ASSERT_EQ(f.Read(PsdReadCurves), 0);
    EXPECT_EQ(f.layer.kind, PsdLayerKind::Curves);
    EXPECT_EQ(f.layer.adjustmentValid, 1);  // the "Crv " copy agrees
    auto* r = f.Record<PsdCurves>();
    // Curves are stored only for channels whose bit is set in the block's mask, so the two curves
    // carry channel numbers 0 and 2 rather than 0 and 1.
    ASSERT_EQ(r->curveCount, 2);
    EXPECT_EQ(r->curves[0].channel, 0);
    ASSERT_EQ(r->curves[0].pointCount, 3);
    EXPECT_EQ(r->curves[0].inputs[1], 128);
    EXPECT_EQ(r->curves[0].outputs[1], 160);
    EXPECT_EQ(r->curves[1].channel, 2);
    ASSERT_EQ(r->curves[1].pointCount, 2);
    EXPECT_EQ(r->curves[1].outputs[0], 20);
    EXPECT_EQ(r->curves[1].outputs[1], 230);
  }
}

TEST(PsdAdjustments, FixedSettingsFromAnIndependentWriter) {
  {
    PsdBlockFixture f("adjustments.psd", "brit");
    ASSERT_EQ(f.Read(PsdReadBrightnessContrast), 0);
    auto* r = f.Record<PsdBrightnessContrast>();
    EXPECT_EQ(r->brightness, 40);
    EXPECT_EQ(r->contrast, -20);
    EXPECT_EQ(r->mean, 127);
    EXPECT_EQ(r->labOnly, 1);
    EXPECT_EQ(f.layer.kind, PsdLayerKind::BrightnessContrast);
  }
  {
    PsdBlockFixture f("adjustments.psd", "blnc");
    ASSERT_EQ(f.Read(PsdReadColorBalance), 0);
    auto* r = f.Record<PsdColorBalance>();
    EXPECT_EQ(r->cyanRed[0], 10);
    EXPECT_EQ(r->magentaGreen[0], -5);
    EXPECT_EQ(r->cyanRed[1], -100);
    EXPECT_EQ(r->yellowBlue[1], 100);
    EXPECT_EQ(r->yellowBlue[2], 3);
    EXPECT_EQ(r->preserveLuminosity, 1);
  }
  {
    PsdBlockFixture f("adjustments.psd", "hue2");
    ASSERT_EQ(f.Read(PsdReadHueSaturation), 0);
    auto* r = f.Record<PsdHueSaturation>();
    EXPECT_EQ(r->colorize, 0);
    EXPECT_EQ(r->colorizeSaturation, 25);
    EXPECT_EQ(r->masterHue, 30);
    EXPECT_EQ(r->masterSaturation, -40);
    EXPECT_EQ(r->masterLightness, 5);
    EXPECT_EQ(r->ranges[0][0], 315);
    EXPECT_EQ(r->ranges[0][3], 45);
    EXPECT_EQ(r->settings[0][2], -30);
  }
  {
    PsdBlockFixture f("adjustments.psd", "selc");
    ASSERT_EQ(f.Read(PsdReadSelectiveColor), 0);
    auto* r = f.Record<PsdSelectiveColor>();
    EXPECT_EQ(r->method, 1);
    EXPECT_EQ(r->cyan[1], 10);
    EXPECT_EQ(r->magenta[1], -20);
    EXPECT_EQ(r->black[1], -40);
    EXPECT_EQ(r->yellow[9], 3);
  }
  {
    PsdBlockFixture f("adjustments.psd", "thrs");
    ASSERT_EQ(f.Read(PsdReadThreshold), 0);
    EXPECT_EQ(f.Record<PsdThreshold>()->level, 99);
  }
  {
    PsdBlockFixture f("adjustments.psd", "nvrt");
    ASSERT_EQ(f.Read(PsdReadInvert), 0);
    ASSERT_EQ(f.layer.infoCount, 1);
    // Invert has no settings to decode: the info entry is attached with a null record, yet the
    // adjustment still counts as valid.
    EXPECT_EQ(f.layer.infos[0].record, nullptr);
    EXPECT_EQ(f.layer.adjustmentValid, 1);
    EXPECT_EQ(f.layer.kind, PsdLayerKind::Invert);
  }
  {
    PsdBlockFixture f("adjustments.psd", "post");
    ASSERT_EQ(f.Read(PsdReadPosterize), 0);
    EXPECT_EQ(f.Record<PsdPosterize>()->levels, 6);
  }
  {
    PsdBlockFixture f("adjustments.psd", "mixr");
    ASSERT_EQ(f.Read(PsdReadChannelMixer), 0);
    auto* r = f.Record<PsdChannelMixer>();
    EXPECT_EQ(r->monochrome, 0);
    EXPECT_EQ(r->table[0][0], 100);
    EXPECT_EQ(r->table[0][1], 20);
    EXPECT_EQ(r->table[1][1], 60);
    EXPECT_EQ(r->table[4][1], -10);
    EXPECT_EQ(r->table[4][2], 5);
    EXPECT_EQ(r->table[2][2], 100);
  }
}

TEST(PsdAdjustments, GradientMapFromAnIndependentWriter) {
  PsdBlockFixture f("adjustments.psd", "grdm");
  ASSERT_EQ(f.Read(PsdReadGradientMap), 0);
  EXPECT_EQ(f.layer.kind, PsdLayerKind::GradientMap);
  auto* r = f.Record<PsdGradientMap>();
  EXPECT_EQ(r->reverse, 1);
  EXPECT_EQ(r->dither, 0);
  // The name is held as code units with a separate length, so it is converted before comparing.
  EXPECT_EQ(PsdUnitsToAscii(r->name, r->nameLength), "Map");
  ASSERT_EQ(r->colorStopCount, 2);
  // Colours are packed with alpha in the top byte, as the 0xFF prefix of both stops shows.
  EXPECT_EQ(r->colorStops[0].color, 0xFF000000u);
  EXPECT_EQ(r->colorStops[1].color, 0xFFFF8000u);
  EXPECT_EQ(r->colorStops[1].location, 4096);
  EXPECT_EQ(r->colorStops[1].midpoint, 50);
  EXPECT_EQ(r->colorStops[1].kind, 2);
  ASSERT_EQ(r->opacityStopCount, 2);
  EXPECT_EQ(r->opacityStops[1].opacity, 255);
  EXPECT_EQ(r->expansionCount, 2);
  EXPECT_EQ(r->interpolation, 4096);
  EXPECT_EQ(r->length, 32);
  EXPECT_EQ(r->minimumColor, 0xFF008000u);  // noise limits in the RGB model
  EXPECT_EQ(r->maximumColor, 0xFFFFFF40u);
  // The reader must stay inside the block it was given, even for this variable-length record.
  EXPECT_LE(f.Consumed(), f.length);
}

TEST(PsdAdjustments, PhotoFilterOfVersionTwoIsRefused) {
  PsdBlockFixture f("photo-filter-v2.psd", "phfl");
  ASSERT_TRUE(f.ok());
  // A refused version still sets the layer's kind and keeps its single info entry, but
  // adjustmentValid stays 0.
  EXPECT_EQ(f.Read(PsdReadPhotoFilter), PsdStatus::BadPhotoFilter);
  EXPECT_EQ(f.layer.kind, PsdLayerKind::PhotoFilter);
  EXPECT_EQ(f.layer.infoCount, 1);
  EXPECT_EQ(f.layer.adjustmentValid, 0);
}

// Each level record is five u16 values (10 bytes): four range values, then gamma times 100. The
// final 100 therefore reads back as gamma 1.0.
PsdDesc LevelRecords(int count) {
  PsdDesc d;
  for (int i = 0; i < count; ++i) d.u16(0).u16(255).u16(0).u16(255).u16(100);
  return d;
}

// The fixed part is the version plus 29 records, 2 + 290 = 292 bytes. A negative extraTotal omits
// the extra part. Otherwise an 8-byte header follows, then extraTotal - 29 records. For 62 that
// gives 292 + 8 + 330 = 630 bytes, and padding 2 makes 632.
PsdDesc Levels(int extraTotal, int padding, uint32_t signature = PsdFourCc("Lvls"),
               uint16_t version = 3) {
  PsdDesc d;
  d.u16(2).add(LevelRecords(29));
  if (extraTotal >= 0) {
    d.u32(signature).u16(version).u16(uint16_t(extraTotal));
    // A declared total of 29 or fewer writes the extra header with no records, which the reader
    // accepts with extraCount 0.
    if (extraTotal > 29) d.add(LevelRecords(extraTotal - 29));
  }
  return d.zeros(size_t(padding));
}

TEST(PsdAdjustments, LevelsLayoutsAndPadding) {
  struct Case {
    const char* what;
    PsdDesc block;
    int status;
    int extra;
  };
  PsdDesc gamma;
  // Only the first record's gamma field changes: 250 / 100 = 2.5. The other 28 records keep 100.
  gamma.u16(2).u16(0).u16(255).u16(0).u16(255).u16(250).add(LevelRecords(28));
  // Two bytes of trailing padding are accepted after either layout, but four are refused with
  // BadLevelsLength. A declared extra count of 5000 runs past the block and gives BadLength
  // instead.
  std::vector<Case> cases = {
      {"exactly 292 bytes", Levels(-1, 0), 0, 0},
      {"292 bytes padded by 2", Levels(-1, 2), 0, 0},
      {"extra part padded by 2 (632 bytes)", Levels(62, 2), 0, 33},
      {"extra part declaring fewer than 29", Levels(20, 0), 0, 0},
      {"four bytes more than padding", Levels(-1, 4), PsdStatus::BadLevelsLength, 0},
      {"bad extra signature", Levels(29, 0, PsdFourCc("Lvlz")), PsdStatus::BadLevelsExtraSignature, 0},
      {"bad extra version", Levels(29, 0, PsdFourCc("Lvls"), 2), PsdStatus::BadLevelsExtraVersion, 0},
      {"version 1", PsdDesc().u16(1).add(LevelRecords(29)), PsdStatus::BadLevelsVersion, 0},
      {"records cut short", PsdDesc().u16(2).add(LevelRecords(10)), PsdStatus::BadLength, 0},
      {"extra count beyond the block", PsdDesc().u16(2).add(LevelRecords(29)).str("Lvls").u16(3).u16(5000),
       PsdStatus::BadLength, 0},
      {"gamma 2.5", gamma, 0, 0},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    PsdBlockFixture f(c.block.data);
    EXPECT_EQ(f.Read(PsdReadLevels), c.status);
    EXPECT_LE(f.Consumed(), f.length);
    ASSERT_EQ(f.layer.infoCount, 1);
    // adjustmentValid is 1 exactly when the read succeeds, and one info entry is attached either
    // way.
    EXPECT_EQ(f.layer.adjustmentValid, c.status == 0 ? 1 : 0);
    if (c.status == 0) EXPECT_EQ(f.Record<PsdLevels>()->extraCount, c.extra);
  }
  PsdBlockFixture f(gamma.data);
  ASSERT_EQ(f.Read(PsdReadLevels), 0);
  EXPECT_FLOAT_EQ(f.Record<PsdLevels>()->records[0].gamma, 2.5f);
  // The second record keeps the default 100, so its gamma is 1.0.
  EXPECT_FLOAT_EQ(f.Record<PsdLevels>()->records[1].gamma, 1.0f);
}

// A curves block with curves for the mask's channels; `second` is the "Crv "
// copy (empty for none).
PsdDesc Curves(uint32_t mask, const std::vector<std::vector<uint16_t>>& curves, const PsdDesc& second,
               uint16_t version = 1) {
  // The block holds a zero byte, the version and the channel mask. Then each curve has a point
  // count and its values, two per point: {0, 0, 255, 255} writes count 2 followed by four values.
  PsdDesc d;
  d.u8(0).u16(version).u32(mask);
  for (const auto& points : curves) {
    d.u16(uint16_t(points.size() / 2));
    for (uint16_t v : points) d.u16(v);
  }
  return d.add(second);
}

TEST(PsdAdjustments, CurvesChecksAndLimits) {
  std::vector<std::vector<uint16_t>> two = {{0, 0, 255, 255}, {10, 0, 200, 255}};
  PsdDesc agreeing;
  // The "Crv " copy has its own version 4 and curve count. Each of its curves gives a channel
  // number, a point count and the points, and this copy repeats both main curves exactly.
  agreeing.str("Crv ").u16(4).u32(2).u16(0).u16(2).u16(0).u16(0).u16(255).u16(255);
  agreeing.u16(2).u16(2).u16(10).u16(0).u16(200).u16(255);
  PsdDesc otherCount;
  otherCount.str("Crv ").u16(4).u32(2).u16(0).u16(2).u16(0).u16(0).u16(255).u16(255);
  // Here the second curve claims three points, so the copy disagrees with the main curves.
  otherCount.u16(2).u16(3).u16(10).u16(0).u16(200).u16(255).u16(1).u16(1);
  {
    PsdBlockFixture f(Curves(0b101, two, agreeing).data);
    ASSERT_EQ(f.Read(PsdReadCurves), 0);
    auto* r = f.Record<PsdCurves>();
    ASSERT_EQ(r->curveCount, 2);
    EXPECT_EQ(r->curves[0].channel, 0);
    EXPECT_EQ(r->curves[1].channel, 2);
    EXPECT_EQ(f.layer.adjustmentValid, 1);
  }
  {
    PsdBlockFixture f(Curves(0b101, two, otherCount).data);
    EXPECT_EQ(f.Read(PsdReadCurves), 0);
    // A disagreeing copy does not fail the read; it only clears adjustmentValid.
    EXPECT_EQ(f.layer.adjustmentValid, 0);
  }
  // Forty values make 20 points and every byte is present, so the expected BadLength comes from a
  // limit on points per curve, not from a short block.
  std::vector<uint16_t> twenty;
  for (int i = 0; i < 40; ++i) twenty.push_back(uint16_t(i));
  // A mask with all 32 bits set but no curve data runs out of block, which also gives BadLength.
  struct Case {
    const char* what;
    PsdDesc block;
    int status;
  } cases[] = {
      {"version 2", Curves(1, {{0, 0}}, PsdDesc(), 2), PsdStatus::BadCurvesVersion},
      {"20 points", Curves(1, {twenty}, PsdDesc()), PsdStatus::BadLength},
      {"bad extra signature", Curves(1, {{0, 0}}, PsdDesc().str("Crvx").u16(4).u32(1)), PsdStatus::BadCurvesExtraSignature},
      {"bad extra version", Curves(1, {{0, 0}}, PsdDesc().str("Crv ").u16(3).u32(1)), PsdStatus::BadCurvesExtraVersion},
      {"all 32 channels, no points", Curves(0xFFFFFFFF, {}, PsdDesc()), PsdStatus::BadLength},
  };
  // Each failing case still stays within its block and leaves one info entry on the layer.
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    PsdBlockFixture f(c.block.data);
    EXPECT_EQ(f.Read(PsdReadCurves), c.status);
    EXPECT_LE(f.Consumed(), f.length);
    EXPECT_EQ(f.layer.infoCount, 1);
  }
}

TEST(PsdAdjustments, VersionRefusalsAndShortBlocks) {
  // Each case names the reader to run, so one loop covers version refusals and truncations of
  // several adjustment kinds.
  struct Case {
    const char* what;
    PsdLayerInfoReader reader;
    PsdDesc block;
    int status;
  } cases[] = {
      {"hue/saturation version 1", PsdReadHueSaturation, PsdDesc().u16(1).zeros(100), PsdStatus::BadHueSaturation},
      {"selective colour version 2", PsdReadSelectiveColor, PsdDesc().u16(2).zeros(90), PsdStatus::BadSelectiveColor},
      {"channel mixer version 2", PsdReadChannelMixer, PsdDesc().u16(2).zeros(50), PsdStatus::BadChannelMixer},
      {"gradient map version 2", PsdReadGradientMap, PsdDesc().u16(2).zeros(50), PsdStatus::BadGradientMap},
      {"photo filter version 2", PsdReadPhotoFilter, PsdDesc().u16(2).zeros(20), PsdStatus::BadPhotoFilter},
      {"brightness cut short", PsdReadBrightnessContrast, PsdDesc().u16(1), PsdStatus::BadLength},
      {"colour balance cut short", PsdReadColorBalance, PsdDesc().zeros(12), PsdStatus::BadLength},
      {"hue/saturation cut short", PsdReadHueSaturation, PsdDesc().u16(2).zeros(20), PsdStatus::BadLength},
      {"threshold empty", PsdReadThreshold, PsdDesc(), PsdStatus::BadLength},
      {"gradient map name beyond the block", PsdReadGradientMap, PsdDesc().u16(1).u8(0).u8(0).u32(0x7FFFFFFF),
       PsdStatus::BadLength},
      {"gradient map stops beyond the block", PsdReadGradientMap,
       PsdDesc().u16(1).u8(0).u8(0).u32(0).u16(0xFFFF).zeros(40), PsdStatus::BadLength},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    PsdBlockFixture f(c.block.data);
    EXPECT_EQ(f.Read(c.reader), c.status);
    EXPECT_LE(f.Consumed(), f.length);
    EXPECT_EQ(f.layer.infoCount, 1);  // the record stays with the layer
    EXPECT_EQ(f.layer.adjustmentValid, 0);
  }
}

TEST(PsdAdjustments, GradientMapExpansionAndPhotoFilterValues) {
  {
    // An expansion length of 31 reads neither the mode nor the colours.
    PsdDesc d;
    // The fields are: version 1, two single bytes, a zero name length, no colour or opacity stops,
    // expansion count 1, interpolation 77 and length 31. The bytes after them must not be taken as
    // the mode.
    d.u16(1).u8(0).u8(1).u32(0).u16(0).u16(0).u16(1).u16(77).u16(31).u16(5).zeros(40);
    PsdBlockFixture f(d.data);
    ASSERT_EQ(f.Read(PsdReadGradientMap), 0);
    auto* r = f.Record<PsdGradientMap>();
    EXPECT_EQ(r->interpolation, 77);
    EXPECT_EQ(r->length, 31);
    EXPECT_EQ(r->mode, 0);
    EXPECT_EQ(r->minimumColor, 0u);
    EXPECT_EQ(f.Consumed(), 2 + 2 + 4 + 2 + 2 + 2 + 4 + 2);
  }
  {
    PsdDesc d;
    // A version 3 photo filter has three 32-bit values whose low 8 bits are dropped with the sign
    // kept. So 0x00012345 gives 0x123, 0xFFFFFF00 (-256) gives -1 and 0x100 gives 1. Density 25
    // and the preserve-luminosity byte follow.
    d.u16(3).u32(0x00012345).u32(0xFFFFFF00).u32(0x100).u32(25).u8(1).u8(0);
    PsdBlockFixture f(d.data);
    ASSERT_EQ(f.Read(PsdReadPhotoFilter), 0);
    auto* r = f.Record<PsdPhotoFilter>();
    EXPECT_EQ(r->x, 0x123);
    EXPECT_EQ(r->y, -1);
    EXPECT_EQ(r->z, 1);
    EXPECT_EQ(r->density, 25u);
    EXPECT_EQ(r->preserveLuminosity, 1);
    EXPECT_EQ(f.layer.adjustmentValid, 1);
  }
}

}  // namespace
