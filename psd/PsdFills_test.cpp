/*
 * Checks the three fill readers against blocks taken from a fixture file and against descriptors
 * built byte by byte with PsdDesc. The first test reads real blocks and compares each decoded
 * field, the layer kind and the untouched adjustmentValid flag. The second covers refused
 * versions, defaults kept when keys are absent, a class id given as text, and a stop list longer
 * than its block.
 */
#include "psd/PsdFills.h"

#include <gtest/gtest.h>

#include "psd/PsdSettingsTestUtil.h"
#include "psd/PsdStatus.h"

namespace {

// fills.psd is written by ag-psd (tests/fixtures/psd-settings/make-layer-settings.js).

TEST(PsdFills, FillsFromAnIndependentWriter) {
  {
    // The fixture finds the block with this key in the file and hands its bytes and length to the
    // reader.
    PsdBlockFixture f("fills.psd", "SoCo");
    ASSERT_TRUE(f.ok());
    ASSERT_EQ(f.Read(PsdReadSolidColorFill), 0);
    EXPECT_EQ(f.layer.kind, PsdLayerKind::SolidColor);
    EXPECT_EQ(f.layer.infos[0].kind, PsdLayerInfoKind::SolidColor);
    EXPECT_EQ(f.layer.adjustmentValid, 0);
    auto* r = f.Record<PsdSolidColorFill>();
    // The colour comes back as ARGB with alpha 0xFF.
    EXPECT_EQ(r->color, 0xFF0C2238u);
    EXPECT_EQ(r->classId, PsdFourCc("null"));
    // The reader may stop early but must never read past the block's end.
    EXPECT_LE(f.Consumed(), f.length);
  }
  {
    PsdBlockFixture f("fills.psd", "GdFl");
    ASSERT_EQ(f.Read(PsdReadGradientFill), 0);
    EXPECT_EQ(f.layer.kind, PsdLayerKind::GradientFill);
    auto* r = f.Record<PsdGradientFill>();
    EXPECT_DOUBLE_EQ(r->angle, -45.5);
    EXPECT_EQ(r->type, 1);  // radial
    EXPECT_EQ(r->scale, 150);
    EXPECT_EQ(r->reverse, 1);
    EXPECT_EQ(r->dither, 1);
    EXPECT_EQ(r->alignWithLayer, 0);
    EXPECT_EQ(PsdUnitsToAscii(r->gradient.name, r->gradient.nameLength), "Two");
    ASSERT_EQ(r->gradient.colorStopCount, 2);
    EXPECT_EQ(r->gradient.colorStops[0].color, 0xFFFF0000u);
    EXPECT_EQ(r->gradient.colorStops[0].kind, 0);  // foreground
    EXPECT_EQ(r->gradient.colorStops[1].kind, 2);
    EXPECT_EQ(r->gradient.colorStops[1].location, 4096);
    EXPECT_EQ(r->gradient.colorStops[1].midpoint, 25);
    ASSERT_EQ(r->gradient.opacityStopCount, 2);
    EXPECT_EQ(r->gradient.opacityStops[1].opacity, 40);
  }
  {
    PsdBlockFixture f("fills.psd", "PtFl");
    ASSERT_EQ(f.Read(PsdReadPatternFill), 0);
    EXPECT_EQ(f.layer.kind, PsdLayerKind::PatternFill);
    auto* r = f.Record<PsdPatternFill>();
    EXPECT_EQ(r->scale, 200);
    EXPECT_EQ(PsdUnitsToAscii(r->pattern.name, r->pattern.nameLength), "Tiles");
    EXPECT_STREQ(r->pattern.identifier, "fill-pattern-id");
  }
}

TEST(PsdFills, VersionsDefaultsAndClassIds) {
  {
    PsdDesc d;
    // Version 15 is refused after the setting is attached, so the layer holds one info, and the
    // colour is still 0 because opaque black is set only past the check.
    d.u32(15).head("null", 1).rgbItem("Clr ", 1, 2, 3);
    PsdBlockFixture f(d.data);
    EXPECT_EQ(f.Read(PsdReadSolidColorFill), PsdStatus::BadSolidColor);
    EXPECT_EQ(f.layer.kind, PsdLayerKind::SolidColor);
    ASSERT_EQ(f.layer.infoCount, 1);
    EXPECT_EQ(f.Record<PsdSolidColorFill>()->color, 0u);
  }
  {
    // 17 is refused like 15, and 0 below likewise; only 16 passes.
    PsdBlockFixture f(PsdDesc().u32(17).head("null", 0).data);
    EXPECT_EQ(f.Read(PsdReadGradientFill), PsdStatus::BadGradientFill);
  }
  {
    PsdBlockFixture f(PsdDesc().u32(0).data);
    EXPECT_EQ(f.Read(PsdReadPatternFill), PsdStatus::BadPatternFill);
  }
  {
    // No "Algn": align with layer stays true; scale default 100.
    PsdDesc d;
    // Two items: an angle with a unit, and a type enum whose "Dmnd" value maps to 4, diamond.
    d.u32(16).head("null", 2).unitItem("Angl", 30, "#Ang").enumItem("Type", "GrdT", "Dmnd");
    PsdBlockFixture f(d.data);
    ASSERT_EQ(f.Read(PsdReadGradientFill), 0);
    auto* r = f.Record<PsdGradientFill>();
    EXPECT_EQ(r->alignWithLayer, 1);
    EXPECT_EQ(r->scale, 100);
    EXPECT_EQ(r->type, 4);
    EXPECT_DOUBLE_EQ(r->angle, 30.0);
  }
  {
    // A class id given as text is skipped: the class id stays 0; no "Scl ": 0.
    PsdDesc d;
    // The class id is written as the text key "patternLayer", so classId keeps its zero; the
    // pattern object's "Idnt" string becomes the identifier.
    d.u32(16).ustr("").key("patternLayer").u32(1).item("Ptrn", "Objc").head("Ptrn", 1)
        .item("Idnt", "TEXT").ustr("abc");
    PsdBlockFixture f(d.data);
    ASSERT_EQ(f.Read(PsdReadPatternFill), 0);
    auto* r = f.Record<PsdPatternFill>();
    EXPECT_EQ(r->classId, 0u);
    EXPECT_EQ(r->scale, 0);
    EXPECT_STREQ(r->pattern.identifier, "abc");
  }
  {
    // A malformed gradient: the stop list claims more than the block holds.
    PsdDesc d;
    // The gradient's colour list claims 1000000 stops in a few bytes; the reader answers BadLength
    // and stays within the block.
    d.u32(16).head("null", 1).item("Grad", "Objc").head("Grdn", 1).item("Clrs", "VlLs").u32(1000000);
    PsdBlockFixture f(d.data);
    EXPECT_EQ(f.Read(PsdReadGradientFill), PsdStatus::BadLength);
    EXPECT_LE(f.Consumed(), f.length);
  }
}

}  // namespace
