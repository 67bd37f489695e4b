/*
 * Checks both layer style readers against blocks from an independent writer and against blocks
 * built byte by byte. PsdBlockFixture finds or wraps one block, runs a reader on it and exposes
 * the layer's info list, the parsed record and the number of bytes consumed. OldBlock,
 * ShadowRecord and GlowRecord build fixed-layout records whose version decides which trailing
 * fields exist; DescriptorBlock wraps descriptor items. The cases cover parsed values, version and
 * signature refusals, truncated data, the refused gradient overlay and a full info list.
 */
#include "psd/PsdLayerEffects.h"

#include <gtest/gtest.h>

#include "psd/PsdSettingsTestUtil.h"
#include "psd/PsdStatus.h"

namespace {

// effects.psd is written by ag-psd (tests/fixtures/psd-settings/make-layer-settings.js);
// the expected values are the ones given to it there.

TEST(PsdLayerEffects, OldFormBlockFromAnIndependentWriter) {
  PsdBlockFixture f("effects.psd", "lrFX");
  ASSERT_TRUE(f.ok());
  // The fixed-layout reader puts its record in the layer as the only info entry.
  ASSERT_EQ(f.Read(PsdReadLayerEffects), 0);
  ASSERT_EQ(f.layer.infoCount, 1);
  EXPECT_EQ(f.layer.infos[0].kind, PsdLayerInfoKind::Effects);
  auto* e = f.Record<PsdLayerEffects>();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->effectCount, 7);  // common state and six effects
  EXPECT_EQ(e->visible, 1);
  // The reader must not consume past the block.
  EXPECT_LE(f.Consumed(), f.length);

  const PsdDropShadow& ds = e->dropShadow;
  EXPECT_TRUE(e->present[PsdEffect::DropShadow]);
  EXPECT_TRUE(e->renderPending[PsdEffect::DropShadow]);
  EXPECT_EQ(ds.enabled, 1);
  EXPECT_EQ(ds.size, 9);
  EXPECT_EQ(ds.angle, 45);
  EXPECT_EQ(ds.distance, 7);
  EXPECT_EQ(ds.color, 0xFF0A141Eu);
  EXPECT_EQ(ds.nativeColor, 0xFF0A141Eu);
  EXPECT_EQ(ds.blendMode, PsdBlendMode::Screen);
  EXPECT_EQ(ds.opacity, 191);
  EXPECT_EQ(ds.useGlobalAngle, 0);

  const PsdInnerShadow& is = e->innerShadow;
  EXPECT_TRUE(e->present[PsdEffect::InnerShadow]);
  EXPECT_EQ(is.size, 4);
  EXPECT_EQ(is.angle, -30);
  EXPECT_EQ(is.distance, 2);
  EXPECT_EQ(is.color, 0xFFC86432u);
  EXPECT_EQ(is.opacity, 128);

  EXPECT_TRUE(e->present[PsdEffect::OuterGlow]);
  EXPECT_EQ(e->outerGlow.size, 11);
  EXPECT_EQ(e->outerGlow.blendMode, PsdBlendMode::Lighten);
  EXPECT_EQ(e->outerGlow.color, 0xFFFFFFBEu);
  EXPECT_EQ(e->outerGlow.opacity, 153);

  EXPECT_TRUE(e->present[PsdEffect::InnerGlow]);
  EXPECT_EQ(e->innerGlow.enabled, 0);
  EXPECT_EQ(e->innerGlow.size, 3);
  EXPECT_EQ(e->innerGlow.color, 0xFF00FF00u);  // an HSB colour record
  EXPECT_EQ(e->innerGlow.blendMode, PsdBlendMode::Overlay);

  const PsdBevel& bv = e->bevel;
  EXPECT_TRUE(e->present[PsdEffect::Bevel]);
  EXPECT_EQ(bv.enabled, 1);
  EXPECT_EQ(bv.angle, 100);
  EXPECT_EQ(bv.size, 2);    // the old form's strength (2.5)
  EXPECT_EQ(bv.soften, 6);  // the old form's blur
  EXPECT_EQ(bv.style, 2);   // emboss
  EXPECT_EQ(bv.direction, 1);
  EXPECT_EQ(bv.highlightBlendMode, PsdBlendMode::Screen);
  EXPECT_EQ(bv.shadowBlendMode, PsdBlendMode::Multiply);
  EXPECT_EQ(bv.highlightOpacity, 204);
  EXPECT_EQ(bv.shadowOpacity, 102);
  EXPECT_EQ(bv.depth, 100);  // not in the old form: default

  EXPECT_TRUE(e->present[PsdEffect::ColorOverlay]);
  EXPECT_EQ(e->colorOverlay.blendMode, PsdBlendMode::Difference);
  EXPECT_EQ(e->colorOverlay.color, 0xFFFF0101u);  // CMYK 0/100/100/0 through the ink formula
  EXPECT_EQ(e->colorOverlay.opacity, 230);
  // The fixed-layout reader knows no stroke key, so the stroke stays unmarked.
  EXPECT_FALSE(e->present[PsdEffect::Stroke]);
}

TEST(PsdLayerEffects, DescriptorBlockFromAnIndependentWriter) {
  PsdBlockFixture f("effects.psd", "lfx2");
  ASSERT_TRUE(f.ok());
  ASSERT_EQ(f.Read(PsdReadLayerEffectsDescriptor), 0);
  ASSERT_EQ(f.layer.infoCount, 1);
  EXPECT_EQ(f.layer.infos[0].kind, PsdLayerInfoKind::EffectsDescriptor);
  auto* e = f.Record<PsdLayerEffects>();
  ASSERT_NE(e, nullptr);
  // Nine effects counted by ReadEffectItem, the master switch not among them.
  EXPECT_EQ(e->effectCount, 9);
  EXPECT_EQ(e->visible, 1);
  EXPECT_LE(f.Consumed(), f.length);
  // present is 1 for every effect index except the gradient overlay.
  for (int i = 0; i < PsdEffect::Count; ++i)
    EXPECT_EQ(e->present[i], i != PsdEffect::GradientOverlay) << i;

  const PsdDropShadow& ds = e->dropShadow;
  EXPECT_EQ(ds.enabled, 1);
  EXPECT_EQ(ds.blendMode, PsdBlendMode::Screen);
  EXPECT_EQ(ds.color, 0xFF0A141Eu);
  EXPECT_EQ(ds.opacity, 191);
  EXPECT_EQ(ds.useGlobalAngle, 0);
  EXPECT_EQ(ds.angle, 45);
  EXPECT_EQ(ds.distance, 7);
  EXPECT_EQ(ds.spread, 3);
  EXPECT_EQ(ds.size, 9);
  EXPECT_EQ(ds.layerKnocksOut, 1);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(ds.contour[i], i);  // an empty curve keeps the identity

  EXPECT_EQ(e->innerShadow.choke, 6);
  EXPECT_EQ(e->innerShadow.angle, -30);
  EXPECT_EQ(e->innerShadow.opacity, 128);

  const PsdOuterGlow& og = e->outerGlow;
  EXPECT_EQ(og.blendMode, PsdBlendMode::Lighten);
  EXPECT_EQ(og.size, 11);
  EXPECT_EQ(og.spread, 5);
  EXPECT_EQ(og.noise, 20);
  EXPECT_EQ(og.range, 40);
  EXPECT_EQ(og.jitter, 10);
  EXPECT_EQ(og.technique, 1);
  EXPECT_EQ(og.useGradient, 0);
  EXPECT_EQ(og.opacity, 153);

  const PsdInnerGlow& ig = e->innerGlow;
  EXPECT_EQ(ig.enabled, 0);
  EXPECT_EQ(ig.source, 0);  // centre
  EXPECT_EQ(ig.technique, 0);  // softer: neither precise nor "Slmt"
  EXPECT_EQ(ig.choke, 8);
  EXPECT_EQ(ig.color, 0xFF00FF00u);

  const PsdBevel& bv = e->bevel;
  EXPECT_EQ(bv.style, 2);
  EXPECT_EQ(bv.technique, 1);
  EXPECT_EQ(bv.direction, 1);
  EXPECT_EQ(bv.depth, 250);
  EXPECT_EQ(bv.size, 6);
  EXPECT_EQ(bv.soften, 2);
  EXPECT_EQ(bv.angle, 100);
  EXPECT_EQ(bv.altitude, 40);
  EXPECT_EQ(bv.useGlobalAngle, 0);
  EXPECT_EQ(bv.highlightOpacity, 204);
  EXPECT_EQ(bv.shadowBlendMode, PsdBlendMode::Multiply);

  EXPECT_EQ(e->colorOverlay.color, 0xFFFF0101u);
  EXPECT_EQ(e->colorOverlay.nativeColor, 0xFFFF0101u);
  EXPECT_EQ(e->colorOverlay.opacity, 230);

  const PsdSatin& sa = e->satin;
  EXPECT_EQ(sa.enabled, 1);
  EXPECT_EQ(sa.size, 12);
  EXPECT_EQ(sa.distance, 9);
  EXPECT_EQ(sa.angle, 33);
  EXPECT_EQ(sa.invert, 0);
  EXPECT_EQ(sa.color, 0xFF008000u);
  EXPECT_EQ(sa.opacity, 128);

  const PsdStroke& st = e->stroke;
  EXPECT_EQ(st.size, 4);
  EXPECT_EQ(st.position, 1);
  EXPECT_EQ(st.fillType, 2);
  EXPECT_EQ(st.opacity, 179);
  // Pattern names are 16-bit units, turned into ASCII for the comparison.
  EXPECT_EQ(PsdUnitsToAscii(st.pattern.name, st.pattern.nameLength), "Dots");
  EXPECT_STREQ(st.pattern.identifier, "stroke-pattern-id");

  const PsdPatternOverlay& po = e->patternOverlay;
  EXPECT_EQ(po.scale, 75);
  EXPECT_EQ(po.linkWithLayer, 0);
  EXPECT_EQ(po.phaseX, 0);  // read, then always drawn from the origin
  EXPECT_EQ(po.phaseY, 0);
  EXPECT_STREQ(po.pattern.identifier, "overlay-pattern-id");
}

TEST(PsdLayerEffects, GradientOverlayIsRefusedAsUnsupportedOnlyInTheDescriptorForm) {
  PsdBlockFixture descriptor("effects-gradient-overlay.psd", "lfx2");
  ASSERT_TRUE(descriptor.ok());
  EXPECT_EQ(descriptor.Read(PsdReadLayerEffectsDescriptor), PsdStatus::UnknownEffect);
  // The raw value of UnknownEffect is pinned at -518 as well.
  EXPECT_EQ(PsdStatus::UnknownEffect, -518);
  EXPECT_EQ(descriptor.layer.infoCount, 1);  // the partly read record stays with the layer

  PsdBlockFixture old("effects-gradient-overlay.psd", "lrFX");
  // The same file's fixed-layout block reads without error.
  EXPECT_EQ(old.Read(PsdReadLayerEffects), 0);
}

// An old-form block around one record.
PsdDesc OldBlock(const char* key, const PsdDesc& record, int count = 1) {
  PsdDesc b;
  // Version 0, the record count, then 8BIM and the key before the record bytes.
  b.u16(0).u16(uint16_t(count)).str("8BIM").str(key);
  return b.add(record);
}

PsdDesc ShadowRecord(uint32_t version) {
  PsdDesc r;
  // Size 41 for version 0: version word 4, four 16.16 values 16, colour 10, blend signature and
  // key 8, three bytes 3; version 2 adds a 10-byte colour for 51.
  r.u32(version == 2 ? 51 : 41).u32(version);
  // Blur 5, intensity 0, angle 120 and distance 3, each in 16.16.
  r.u32(5 << 16).u32(0).u32(120 << 16).u32(3 << 16);
  // Colour space 0 with red 0xFF00, expected as 0xFFFF0000.
  r.u16(0).u16(0xFF00).u16(0).u16(0).u16(0);
  // Blend key, enabled, use-global-angle and opacity 200.
  r.str("8BIM").str("mul ").u8(1).u8(1).u8(200);
  // The native colour, green, exists only in version 2 and is expected as 0xFF00FF00.
  if (version == 2) r.u16(0).u16(0).u16(0xFF00).u16(0).u16(0);
  return r;
}

PsdDesc GlowRecord(uint32_t version, bool inner, bool invert) {
  PsdDesc r;
  // Blur 7 and intensity 0 in 16.16.
  r.u32(0).u32(version).u32(7 << 16).u32(0);
  // Colour space 0 with blue 0xFF00.
  r.u16(0).u16(0).u16(0).u16(0xFF00).u16(0);
  r.str("8BIM").str("scrn").u8(1).u8(255);
  if (version == 2) {
    // A version 2 inner glow carries an invert byte before its native colour; source is expected 0
    // when it is set and 1 when not.
    if (inner) r.u8(invert ? 1 : 0);
    r.u16(0).u16(0).u16(0).u16(0xFF00).u16(0);
  }
  return r;
}

TEST(PsdLayerEffects, OldFormRecordsAndTheirRefusals) {
  struct Case {
    const char* what;
    PsdDesc block;
    int status;
  };
  PsdDesc badSignature = ShadowRecord(0);
  // Offset 34 is the blend signature: 4 size + 4 version + 16 for four 16.16 values + 10 for the
  // colour.
  memcpy(&badSignature.data[34], "8BIX", 4);
  PsdDesc cmnS;
  // Size 7, version 1, the visible byte and two more bytes; only version 0 is accepted.
  cmnS.u32(7).u32(1).u8(1).u16(0);
  PsdDesc sofi0;
  sofi0.u32(34).u32(0);
  PsdDesc bevel1;
  bevel1.u32(58).u32(1);
  // 0xFFFF as a count reads as -1 and yields no records; a count of 3 with no records behind it
  // runs out of data with BadLength.
  std::vector<Case> cases = {
      {"version 1 block", PsdDesc().u16(1).u16(0), PsdStatus::BadEffectsVersion},
      {"no effects", PsdDesc().u16(0).u16(0), 0},
      {"negative count", PsdDesc().u16(0).u16(0xFFFF), 0},
      {"unknown key", OldBlock("abcd", PsdDesc().zeros(20)), PsdStatus::UnknownEffect},
      {"missing effect signature", PsdDesc().u16(0).u16(1).str("8BIX").str("dsdw"), PsdStatus::BadEffectSignature},
      {"common state version 1", OldBlock("cmnS", cmnS), PsdStatus::BadCommonStateVersion},
      {"inner shadow version 1", OldBlock("isdw", ShadowRecord(1)), PsdStatus::BadShadowVersion},
      {"outer glow version 3", OldBlock("oglw", GlowRecord(3, false, false)), PsdStatus::BadOuterGlowVersion},
      {"inner glow version 1", OldBlock("iglw", GlowRecord(1, true, false)), PsdStatus::BadInnerGlowVersion},
      {"bevel version 1", OldBlock("bevl", bevel1), PsdStatus::BadBevelVersion},
      {"colour overlay version 0", OldBlock("sofi", sofi0), PsdStatus::BadSolidFillVersion},
      {"shadow blend signature", OldBlock("dsdw", badSignature), PsdStatus::BadBlendSignature},
      {"record cut short", OldBlock("dsdw", PsdDesc().u32(51).u32(2).u32(0)), PsdStatus::BadLength},
      {"count beyond the records", PsdDesc().u16(0).u16(3), PsdStatus::BadLength},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    PsdBlockFixture f(c.block.data);
    EXPECT_EQ(f.Read(PsdReadLayerEffects), c.status);
    // The record is added before reading, so every refused block still leaves one entry.
    EXPECT_EQ(f.layer.infoCount, 1);
    // No case may consume past its block, refused ones included.
    EXPECT_LE(f.Consumed(), f.length);
  }
}

TEST(PsdLayerEffects, OldFormVersionsDecideTheExtraFields) {
  {
    PsdBlockFixture f(OldBlock("dsdw", ShadowRecord(0)).data);
    ASSERT_EQ(f.Read(PsdReadLayerEffects), 0);
    const PsdDropShadow& ds = f.Record<PsdLayerEffects>()->dropShadow;
    EXPECT_EQ(ds.color, 0xFFFF0000u);
    // Version 0 has no native colour, so the default black stays.
    EXPECT_EQ(ds.nativeColor, 0xFF000000u);  // version 0: default
    EXPECT_EQ(ds.size, 5);
    EXPECT_EQ(ds.angle, 120);
    EXPECT_EQ(ds.distance, 3);
    EXPECT_EQ(ds.opacity, 200);
  }
  {
    PsdBlockFixture f(OldBlock("dsdw", ShadowRecord(2)).data);
    ASSERT_EQ(f.Read(PsdReadLayerEffects), 0);
    EXPECT_EQ(f.Record<PsdLayerEffects>()->dropShadow.nativeColor, 0xFF00FF00u);
  }
  // Both settings of the invert byte in a version 2 inner glow.
  for (bool invert : {false, true}) {
    PsdBlockFixture f(OldBlock("iglw", GlowRecord(2, true, invert)).data);
    ASSERT_EQ(f.Read(PsdReadLayerEffects), 0);
    const PsdInnerGlow& ig = f.Record<PsdLayerEffects>()->innerGlow;
    EXPECT_EQ(ig.source, invert ? 0 : 1);
    // The native colour comes from the version 2 tail.
    EXPECT_EQ(ig.nativeColor, 0xFF0000FFu);
    EXPECT_EQ(ig.size, 7);
  }
}

// An "lfx2" block around the given items.
PsdDesc DescriptorBlock(const PsdDesc& items, uint32_t count, uint32_t version = 16) {
  PsdDesc b;
  // Object version 0, the descriptor version, then a descriptor head with the item count.
  b.u32(0).u32(version).head("null", count);
  return b.add(items);
}

TEST(PsdLayerEffects, DescriptorBlockItems) {
  {
    PsdDesc items;
    // The scale item and the unknown long item are skipped; the false master switch clears
    // visible.
    items.unitItem("Scl ", 100).boolItem("masterFXSwitch", false);
    items.item("what", "long").u32(77);
    // An extra item inside the effect object is passed over by the colour-overlay reader.
    items.item("SoFi", "Objc").head("SoFi", 4).boolItem("enab", true).boolItem("xtra", true)
        .rgbItem("Clr ", 1, 2, 3).unitItem("Opct", 75);
    PsdBlockFixture f(DescriptorBlock(items, 4).data);
    ASSERT_EQ(f.Read(PsdReadLayerEffectsDescriptor), 0);
    auto* e = f.Record<PsdLayerEffects>();
    EXPECT_EQ(e->visible, 0);
    EXPECT_EQ(e->effectCount, 1);
    EXPECT_EQ(e->colorOverlay.enabled, 1);
    EXPECT_EQ(e->colorOverlay.color, 0xFF010203u);
    // 75 percent of 255 is 191.25, kept as 191.
    EXPECT_EQ(e->colorOverlay.opacity, 191);
    // Every byte of the block is consumed, skipped items included.
    EXPECT_EQ(f.Consumed(), f.length);
  }
  {
    // The scale item last, without the switch after it.
    PsdDesc items;
    items.unitItem("Scl ", 100);
    PsdBlockFixture f(DescriptorBlock(items, 1).data);
    EXPECT_EQ(f.Read(PsdReadLayerEffectsDescriptor), 0);
  }
  {
    PsdDesc items;
    // A gradient overlay ahead of a drop shadow makes the whole block answer UnknownEffect.
    items.item("GrFl", "Objc").head("GrFl", 0).item("DrSh", "Objc").head("DrSh", 0);
    PsdBlockFixture f(DescriptorBlock(items, 2).data);
    EXPECT_EQ(f.Read(PsdReadLayerEffectsDescriptor), PsdStatus::UnknownEffect);
  }
  {
    // Descriptor version 15 instead of 16.
    PsdBlockFixture f(DescriptorBlock(PsdDesc(), 0, 15).data);
    EXPECT_EQ(f.Read(PsdReadLayerEffectsDescriptor), PsdStatus::BadEffectsVersion);
  }
  {
    PsdDesc items;
    // With a pattern fill type read first, Scl 50 goes only to the pattern scale, and CtrF gives
    // position 2.
    items.item("FrFX", "Objc").head("FrFX", 3).enumItem("PntT", "FrFl", "Ptrn").unitItem("Scl ", 50)
        .enumItem("Styl", "FStl", "CtrF");
    PsdBlockFixture f(DescriptorBlock(items, 1).data);
    ASSERT_EQ(f.Read(PsdReadLayerEffectsDescriptor), 0);
    const PsdStroke& st = f.Record<PsdLayerEffects>()->stroke;
    EXPECT_EQ(st.patternScale, 50);
    EXPECT_EQ(st.gradientScale, 100);
    EXPECT_EQ(st.position, 2);
  }
  {
    PsdDesc items;
    // With a solid-colour fill type, Scl 50 changes neither scale; both stay at 100.
    items.item("FrFX", "Objc").head("FrFX", 2).enumItem("PntT", "FrFl", "SClr").unitItem("Scl ", 50);
    PsdBlockFixture f(DescriptorBlock(items, 1).data);
    ASSERT_EQ(f.Read(PsdReadLayerEffectsDescriptor), 0);
    const PsdStroke& st = f.Record<PsdLayerEffects>()->stroke;
    EXPECT_EQ(st.patternScale, 100);
    EXPECT_EQ(st.gradientScale, 100);
  }
  {
    PsdDesc items;
    // strokeEmboss maps to bevel style 4.
    items.item("ebbl", "Objc").head("ebbl", 1).enumItem("bvlS", "BESl", "strokeEmboss");
    PsdBlockFixture f(DescriptorBlock(items, 1).data);
    ASSERT_EQ(f.Read(PsdReadLayerEffectsDescriptor), 0);
    EXPECT_EQ(f.Record<PsdLayerEffects>()->bevel.style, 4);
  }
  {
    // A malformed effect descriptor ends the block with a status.
    PsdDesc items;
    // The malformation is an item of unknown type inside the drop shadow object.
    items.item("DrSh", "Objc").head("DrSh", 1).item("oops", "????");
    PsdBlockFixture f(DescriptorBlock(items, 1).data);
    EXPECT_EQ(f.Read(PsdReadLayerEffectsDescriptor), PsdStatus::BadDescriptor);
  }
}

TEST(PsdLayerEffects, ReadersStopWhenTheLayerListIsFull) {
  PsdBlockFixture f(PsdDesc().u16(0).u16(0).data);
  // A full list makes the reader fail before any byte of the block is read.
  f.layer.infoCount = PsdMaxLayerInfos;
  EXPECT_EQ(f.Read(PsdReadLayerEffects), PsdStatus::TooManyLayerInfos);
  // Put back, since no entry was actually added.
  f.layer.infoCount = 0;
}

}  // namespace
