// Every layer effect on one small synthetic shape, composited over white
// and compared pixel for pixel with reviewed reference images in
// tests/fixtures/psd-effects (made by make-references.sh beside them, which
// runs this test with ORVALEN_WRITE_EFFECT_REFERENCES set to the folder to
// write and lays the images out on a contact sheet for review).
#include <png.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "psd/PsdEffectTestDoc.h"
#include "psd/PsdEffectsRender.h"
#include "psd/PsdLoad.h"
#include "psd/PsdPattern.h"
#include "psd/PsdRenderBevel.h"
#include "psd/PsdRenderGradient.h"
#include "psd/PsdRenderStroke.h"

namespace {

// Shape's disc is centred at (10, 10) with radius 8, so it fits a kLayer-square layer with 2
// pixels to spare on each side.
constexpr int kDoc = 40, kLayer = 20, kAt = 10;

// A non-empty fixtures variable overrides the default. Otherwise the root is the source path cut
// at its last "/psd/", plus tests/fixtures.
std::string ReferenceDir() {
  const char* dir = getenv("ORVALEN_FIXTURES");
  std::string root = dir && *dir ? dir : std::string(__FILE__).substr(0, std::string(__FILE__).rfind("/psd/")) + "/tests/fixtures";
  return root + "/psd-effects/";
}

// ARGB pixels to and from an 8-bit RGBA PNG.
bool WritePng(const std::string& path, const std::vector<uint32_t>& argb, int w, int h) {
  // The PNG bytes are in RGBA order, so each ARGB word is split with alpha moved to the end.
  std::vector<uint8_t> rgba(argb.size() * 4);
  for (size_t i = 0; i < argb.size(); ++i) {
    rgba[i * 4] = uint8_t(argb[i] >> 16), rgba[i * 4 + 1] = uint8_t(argb[i] >> 8);
    rgba[i * 4 + 2] = uint8_t(argb[i]), rgba[i * 4 + 3] = uint8_t(argb[i] >> 24);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(w);
  image.height = png_uint_32(h);
  image.format = PNG_FORMAT_RGBA;
  // libpng's simplified writer with row stride 0 (tightly packed rows) returns nonzero on success.
  return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

bool ReadPng(const std::string& path, std::vector<uint32_t>* argb, int* w, int* h) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // Beginning the read gives the width and height. Setting the format afterwards makes libpng
  // convert any stored PNG layout to 8-bit RGBA, and PNG_IMAGE_SIZE sizes the buffer for that
  // layout.
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) return false;
  *w = int(image.width);
  *h = int(image.height);
  // Repacks the RGBA bytes into ARGB words, reversing WritePng.
  argb->resize(size_t(*w) * *h);
  for (size_t i = 0; i < argb->size(); ++i)
    (*argb)[i] = (uint32_t(rgba[i * 4 + 3]) << 24) | (uint32_t(rgba[i * 4]) << 16) | (uint32_t(rgba[i * 4 + 1]) << 8) |
                 rgba[i * 4 + 2];
  return true;
}

// A disc of radius 8 with a square bite out of its upper right, orange,
// with edges anti-aliased by 4 x 4 samples per pixel.
uint32_t Shape(int x, int y) {
  // Counts how many of the 16 sub-samples fall inside, giving coverage inside x 255 / 16: all 16
  // give 255, 8 give 127.
  int inside = 0;
  for (int sy = 0; sy < 4; ++sy)
    for (int sx = 0; sx < 4; ++sx) {
      // The centre of each sub-sample, shifted so that the disc's centre sits at pixel (10, 10).
      const double px = x + (sx + 0.5) / 4 - 10, py = y + (sy + 0.5) / 4 - 10;
      const bool disc = px * px + py * py <= 64;
      // y grows downwards, so py < -2 is above the centre: the bite is the upper right.
      const bool bite = px > 2 && py < -2;
      inside += disc && !bite;
    }
  // Every pixel carries the same colour; only alpha follows the coverage.
  return (uint32_t(inside * 255 / 16) << 24) | 0xE08020;
}

PsdGradientColorStop kStops[2] = {{0, 50, 0xFF2040C0, 2}, {4096, 50, 0xFFF0F060, 2}};
PsdGradientOpacityStop kFade[2] = {{0, 50, 100}, {4096, 50, 0}};

// The gradient points at the static stop arrays rather than owning copies, which is why the test
// resets the gradients before each test document is destroyed.
PsdGradient BlueToYellow(bool fade) {
  PsdGradient g{};
  g.colorStops = kStops;
  g.colorStopCount = 2;
  if (fade) {
    g.opacityStops = kFade;
    g.opacityStopCount = 2;
  }
  return g;
}

// A 3 x 3 checker pattern, "checker".
uint32_t kChecker[9] = {0xFFD02020, 0xFFF0D030, 0xFFD02020, 0xFFF0D030, 0xFFD02020,
                        0xFFF0D030, 0xFFD02020, 0xFFF0D030, 0xFFD02020};

// name is both the reference file's name and the label on failures; set configures one effect on a
// fresh document.
struct Case {
  const char* name;
  std::function<void(PsdEffectTestDoc*)> set;
};

// The five gradient-overlay cases share this setup and differ only in type and angle.
void SetGradientOverlay(PsdEffectTestDoc* t, int type, int angle) {
  t->Enable(PsdEffect::GradientOverlay);
  PsdGradientOverlay& fx = t->effects->gradientOverlay;
  fx.gradient = BlueToYellow(false);
  fx.type = type;
  fx.angle = angle;
}

// Each case enables exactly one effect and changes only the fields it sets.
const Case kCases[] = {
    {"drop-shadow", [](PsdEffectTestDoc* t) {
       t->Enable(PsdEffect::DropShadow);
       PsdDropShadow& fx = t->effects->dropShadow;
       fx.size = 3, fx.distance = 4, fx.angle = 120, fx.useGlobalAngle = 0;
     }},
    {"drop-shadow-spread-noise-knockout", [](PsdEffectTestDoc* t) {
       t->Enable(PsdEffect::DropShadow);
       PsdDropShadow& fx = t->effects->dropShadow;
       fx.size = 5, fx.distance = 3, fx.spread = 50, fx.noise = 40, fx.layerKnocksOut = 1;
       fx.color = 0xFF1030A0, fx.blendMode = PsdBlendMode::Normal;
       // Knockout is exercised together with a fill opacity of 100.
       t->layer->fillOpacity = 100;
     }},
    {"inner-shadow", [](PsdEffectTestDoc* t) {
       t->Enable(PsdEffect::InnerShadow);
       PsdInnerShadow& fx = t->effects->innerShadow;
       fx.size = 3, fx.distance = 3, fx.opacity = 220;
     }},
    {"outer-glow", [](PsdEffectTestDoc* t) {
       t->Enable(PsdEffect::OuterGlow);
       PsdOuterGlow& fx = t->effects->outerGlow;
       fx.size = 6, fx.color = 0xFF20A0FF, fx.blendMode = PsdBlendMode::Normal, fx.opacity = 255;
     }},
    {"outer-glow-gradient-jitter", [](PsdEffectTestDoc* t) {
       t->Enable(PsdEffect::OuterGlow);
       PsdOuterGlow& fx = t->effects->outerGlow;
       fx.size = 7, fx.useGradient = 1, fx.gradient = BlueToYellow(true), fx.range = 100, fx.jitter = 30;
       fx.blendMode = PsdBlendMode::Normal, fx.opacity = 255;
     }},
    {"inner-glow-edge", [](PsdEffectTestDoc* t) {
       t->Enable(PsdEffect::InnerGlow);
       PsdInnerGlow& fx = t->effects->innerGlow;
       fx.size = 4, fx.choke = 20, fx.color = 0xFFFFFF60, fx.blendMode = PsdBlendMode::Normal, fx.opacity = 255;
     }},
    {"inner-glow-centre-precise", [](PsdEffectTestDoc* t) {
       t->Enable(PsdEffect::InnerGlow);
       PsdInnerGlow& fx = t->effects->innerGlow;
       fx.size = 5, fx.source = 0, fx.technique = 1, fx.color = 0xFF30FFFF;
       fx.blendMode = PsdBlendMode::Normal, fx.opacity = 255;
     }},
    {"satin", [](PsdEffectTestDoc* t) {
       t->Enable(PsdEffect::Satin);
       PsdSatin& fx = t->effects->satin;
       fx.size = 4, fx.distance = 4, fx.opacity = 200;
     }},
    {"color-overlay", [](PsdEffectTestDoc* t) {
       t->Enable(PsdEffect::ColorOverlay);
       t->effects->colorOverlay.color = 0xFF0080FF;
       t->effects->colorOverlay.opacity = 180;
     }},
    {"gradient-overlay-linear", [](PsdEffectTestDoc* t) { SetGradientOverlay(t, PsdGradientType::Linear, 45); }},
    {"gradient-overlay-radial", [](PsdEffectTestDoc* t) { SetGradientOverlay(t, PsdGradientType::Radial, 0); }},
    {"gradient-overlay-angle", [](PsdEffectTestDoc* t) { SetGradientOverlay(t, PsdGradientType::Angle, 30); }},
    {"gradient-overlay-reflected", [](PsdEffectTestDoc* t) { SetGradientOverlay(t, PsdGradientType::Reflected, 90); }},
    {"gradient-overlay-diamond", [](PsdEffectTestDoc* t) { SetGradientOverlay(t, PsdGradientType::Diamond, 20); }},
    {"pattern-overlay", [](PsdEffectTestDoc* t) {
       t->Enable(PsdEffect::PatternOverlay);
       std::strcpy(t->effects->patternOverlay.pattern.identifier, "checker");
       t->effects->patternOverlay.phaseX = 1;
     }},
    {"stroke-outside", [](PsdEffectTestDoc* t) {
       t->Enable(PsdEffect::Stroke);
       t->effects->stroke.size = 2;
     }},
    {"stroke-inside-gradient", [](PsdEffectTestDoc* t) {
       t->Enable(PsdEffect::Stroke);
       PsdStroke& fx = t->effects->stroke;
       fx.size = 3, fx.position = PsdStrokePosition::Inside, fx.fillType = PsdStrokeFill::Gradient;
       fx.gradient = BlueToYellow(false), fx.angle = 0;
     }},
    {"stroke-centre-pattern", [](PsdEffectTestDoc* t) {
       t->Enable(PsdEffect::Stroke);
       PsdStroke& fx = t->effects->stroke;
       fx.size = 3, fx.position = PsdStrokePosition::Centre, fx.fillType = PsdStrokeFill::Pattern;
       std::strcpy(fx.pattern.identifier, "checker");
     }},
    {"bevel-outer", [](PsdEffectTestDoc* t) {
       t->Enable(PsdEffect::Bevel);
       PsdBevel& fx = t->effects->bevel;
       fx.style = PsdBevelStyle::OuterBevel, fx.size = 4, fx.shadowBlendMode = PsdBlendMode::Multiply;
       // The bevel is rendered here, before compositing, as the second test also does for the
       // file's bevels. An ASSERT in this lambda leaves only the lambda.
       ASSERT_EQ(PsdRenderBevel(&t->doc, t->layer, t->effects), 0);
     }},
};

// Writes the image as the reference `name` when references are being made,
// else compares it with the checked-in one.
void MatchReference(const std::string& name, const std::vector<uint32_t>& got, int w, int h) {
  // In write mode each image is written and not compared, so such a run checks nothing against the
  // references.
  const char* write = getenv("ORVALEN_WRITE_EFFECT_REFERENCES");
  if (write && *write) {
    ASSERT_TRUE(WritePng(std::string(write) + "/" + name + ".png", got, w, h)) << name;
    return;
  }
  std::vector<uint32_t> want;
  int rw = 0, rh = 0;
  ASSERT_TRUE(ReadPng(ReferenceDir() + name + ".png", &want, &rw, &rh)) << name;
  // The sizes must match before the pixel loop, which indexes want by got's size.
  ASSERT_EQ(rw, w) << name;
  ASSERT_EQ(rh, h) << name;
  int differing = 0;
  // Matching is exact: any pixel that differs at all counts.
  for (size_t i = 0; i < got.size(); ++i) differing += got[i] != want[i];
  EXPECT_EQ(differing, 0) << name << ": pixels that differ from the reference";
}

TEST(PsdEffectReference, EachEffectMatchesItsReviewedImage) {
  const char* write = getenv("ORVALEN_WRITE_EFFECT_REFERENCES");
  for (const Case& c : kCases) {
    // Each case gets a fresh document, so no effect settings carry over from one case to the next.
    PsdEffectTestDoc t(kDoc, kDoc, kAt, kAt, kLayer, kLayer, Shape);
    // The checker pattern lives on this stack frame and is only lent to the document; it is
    // detached before t is destroyed.
    PsdPattern checker{};
    checker.width = checker.height = 3;
    checker.argb = kChecker;
    std::strcpy(checker.identifier, "checker");
    t.doc.patterns = &checker;
    t.doc.patternCount = 1;
    c.set(&t);
    t.Composite();
    // The pixels are copied out before the borrowed gradients and pattern are detached.
    std::vector<uint32_t> got(t.doc.compositeBuffer, t.doc.compositeBuffer + kDoc * kDoc);
    // The gradients are the test's own, not the record's to free.
    for (PsdGradient* g : {&t.effects->outerGlow.gradient, &t.effects->gradientOverlay.gradient,
                           &t.effects->stroke.gradient})
      *g = PsdGradient{};
    t.doc.patterns = nullptr;
    t.doc.patternCount = 0;

    MatchReference(c.name, got, kDoc, kDoc);
    // The images are composited over white, so an all-white result means the effect drew nothing;
    // this would pass against a reference that is just as blank.
    EXPECT_NE(got, std::vector<uint32_t>(kDoc * kDoc, 0xFFFFFFFF)) << c.name;
  }
  // The shape alone, for the contact sheet.
  if (write && *write) {
    // The plain shape is written only when references are being made; it is never compared.
    PsdEffectTestDoc t(kDoc, kDoc, kAt, kAt, kLayer, kLayer, Shape);
    t.Composite();
    ASSERT_TRUE(WritePng(std::string(write) + "/shape.png",
                         std::vector<uint32_t>(t.doc.compositeBuffer, t.doc.compositeBuffer + kDoc * kDoc), kDoc,
                         kDoc));
  }
}

// The ag-psd file with one effect per layer (make-effects.js), its bevels
// rendered explicitly, composited.
TEST(PsdEffectReference, TheIndependentWritersFileMatchesItsReviewedImage) {
  PsdDocument* doc = nullptr;
  ASSERT_EQ(PsdLoad(&doc, (ReferenceDir() + "agpsd-effects.psd").c_str(), nullptr, nullptr), 0);
  for (int i = 0; i < doc->layerCount; ++i) {
    PsdLayerEffects* fx = PsdFindLayerEffects(&doc->layers[i]);
    // Bevels are rendered explicitly, as in the bevel case above, before the whole document is
    // blended.
    if (fx && fx->present[PsdEffect::Bevel]) EXPECT_EQ(PsdRenderBevel(doc, &doc->layers[i], fx), 0);
  }
  EXPECT_EQ(PsdBlendRect(doc, 0, 0, doc->width, doc->height), 0);
  // The pixels and size are copied out so that the document can be freed before comparing.
  const std::vector<uint32_t> got(doc->compositeBuffer, doc->compositeBuffer + doc->width * doc->height);
  const int w = doc->width, h = doc->height;
  // Freed before MatchReference, so a failing ASSERT inside it cannot leave the document
  // allocated.
  PsdFree(doc);
  MatchReference("agpsd-effects", got, w, h);
}

}  // namespace
