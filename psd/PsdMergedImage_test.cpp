/*
 * Checks the merged-image reader through the public loaders against small fixture files whose
 * expected pixels come from PsdImSample, across colour modes, depths and compressions. CheckMerged
 * compares every pixel of a 7 x 5 merged load, and for CMYK also one 5-byte record. Other tests
 * cover how a layerless file gains one layer under each load tag, and that a file with layers is
 * not read past its layers under the layers tag. The provider tests route buffer requests through
 * the document's hooks into a ProviderLog, so they can assert the requested kind, size and call
 * count, and who owns the buffer afterwards.
 */
#include "psd/PsdMergedImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "psd/PsdColor.h"
#include "psd/PsdDocPtr.h"
#include "psd/PsdFixtures.h"
#include "psd/PsdLoad.h"
#include "psd/PsdStatus.h"

namespace {

// Builds the expected ARGB value from the fixture samples of channels 0, 1 and 2 at (x, y), with
// the given alpha or opaque by default.
uint32_t ImRgb(int x, int y, uint8_t alpha = 255) {
  return PsdArgb(alpha, PsdImSample(0, x, y), PsdImSample(1, x, y), PsdImSample(2, x, y));
}

// One fixture file with the colour mode, depth and channel count it must report, plus the function
// giving the expected ARGB at each pixel.
struct MergedCase {
  const char* file;
  int mode, depth, channels;
  std::function<uint32_t(int, int)> argb;
};

void CheckMerged(const MergedCase& c) {
  PsdDocPtr d;
  ASSERT_EQ(PsdLoadMerged(&d.doc, PsdFixture(c.file).c_str(), nullptr, nullptr), 0);
  EXPECT_EQ(d.doc->width, 7);
  EXPECT_EQ(d.doc->height, 5);
  EXPECT_EQ(d.doc->colorMode, c.mode);
  EXPECT_EQ(d.doc->depth, c.depth);
  EXPECT_EQ(d.doc->channelCount, c.channels);
  ASSERT_NE(d.doc->mergedArgb, nullptr);
  EXPECT_EQ(d.doc->layerCount, 0) << "the merged load reads no layers";
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) ASSERT_EQ(d.doc->mergedArgb[y * 7 + x], c.argb(x, y)) << x << "," << y;
  if (c.mode == 4) {
    ASSERT_NE(d.doc->mergedCmykAlpha, nullptr);
    // The CMYK buffer holds 5 bytes per pixel, so pixel (2, 3) starts at (3 * 7 + 2) * 5 = 115;
    // its bytes run channels 3, 2, 1, 0 and then alpha.
    const uint8_t* rec = d.doc->mergedCmykAlpha + (3 * 7 + 2) * 5;
    EXPECT_EQ(rec[0], PsdImSample(3, 2, 3));
    EXPECT_EQ(rec[1], PsdImSample(2, 2, 3));
    EXPECT_EQ(rec[2], PsdImSample(1, 2, 3));
    EXPECT_EQ(rec[3], PsdImSample(0, 2, 3));
    // Without a fifth channel the alpha byte is expected to be 255.
    EXPECT_EQ(rec[4], c.channels == 5 ? PsdImSample(4, 2, 3) : 255);
  }
}

// Every ImageMagick merged image decodes to exactly the samples it was given.
TEST(PsdMergedImage, ImageMagickFilesDecodeExactly) {
  // Multiplying one grey sample by 0x010101 copies it into red, green and blue; a sample of 0x40
  // gives 0xFF404040.
  auto grey = [](int x, int y) { return 0xFF000000u | PsdImSample(0, x, y) * 0x010101u; };
  auto ink = [](int x, int y) {
    return PsdInkToArgb(PsdImSample(0, x, y), PsdImSample(1, x, y), PsdImSample(2, x, y), PsdImSample(3, x, y));
  };
  const MergedCase cases[] = {
      {"im-rgb8-raw.psd", 3, 8, 3, [](int x, int y) { return ImRgb(x, y); }},
      {"im-rgb8-rle.psd", 3, 8, 3, [](int x, int y) { return ImRgb(x, y); }},
      {"im-rgb8-zip.psd", 3, 8, 3, [](int x, int y) { return ImRgb(x, y); }},
      {"im-rgb16-raw.psd", 3, 16, 3, [](int x, int y) { return ImRgb(x, y); }},
      {"im-rgb16-rle.psd", 3, 16, 3, [](int x, int y) { return ImRgb(x, y); }},
      {"im-rgba8-rle.psd", 3, 8, 4, [](int x, int y) { return ImRgb(x, y, PsdImSample(3, x, y)); }},
      {"im-gray8-rle.psd", 1, 8, 1, grey},
      {"im-gray16-zip.psd", 1, 16, 1, grey},
      {"im-graya8-raw.psd", 1, 8, 2,
       [](int x, int y) { return static_cast<uint32_t>(PsdImSample(1, x, y)) << 24 | PsdImSample(0, x, y) * 0x010101u; }},
      {"im-cmyk8-rle.psd", 4, 8, 4, ink},
      {"im-cmyk16-raw.psd", 4, 16, 4, ink},
      {"im-cmyka8-raw.psd", 4, 8, 5,
       [](int x, int y) {
         return PsdInkAlphaToArgb(PsdImSample(4, x, y), PsdImSample(0, x, y), PsdImSample(1, x, y),
                                  PsdImSample(2, x, y), PsdImSample(3, x, y));
       }},
  };
  // SCOPED_TRACE tags any failure with the file, since every case runs through the same
  // CheckMerged.
  for (const MergedCase& c : cases) {
    SCOPED_TRACE(c.file);
    CheckMerged(c);
  }
}

TEST(PsdMergedImage, BitmapAndIndexed) {
  PsdDocPtr bits;
  ASSERT_EQ(PsdLoad(&bits.doc, PsdFixture("im-bitmap.psd").c_str(), nullptr, nullptr), 0);
  EXPECT_EQ(bits.doc->colorMode, 0);
  EXPECT_EQ(bits.doc->depth, 1);
  ASSERT_EQ(bits.doc->width, 13);
  // The bitmap fixture is 13 pixels wide; a pixel is black exactly where (x + 2y) is a multiple of
  // 3, and white everywhere else.
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 13; ++x)
      ASSERT_EQ(bits.doc->mergedArgb[y * 13 + x], (x + 2 * y) % 3 == 0 ? 0xFF000000u : 0xFFFFFFFFu) << x << "," << y;

  // Pixel (x, y) of the indexed fixture uses palette entry (x + y) % 4, so all four entries are
  // covered.
  const uint32_t palette[4] = {0xFFC80A14u, 0xFF0080FFu, 0xFFFAFA00u, 0xFF1E1E1Eu};
  PsdDocPtr indexed;
  ASSERT_EQ(PsdLoad(&indexed.doc, PsdFixture("im-indexed.psd").c_str(), nullptr, nullptr), 0);
  EXPECT_EQ(indexed.doc->colorMode, 2);
  EXPECT_GE(indexed.doc->paletteCount, 4);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) ASSERT_EQ(indexed.doc->mergedArgb[y * 7 + x], palette[(x + y) % 4]) << x << "," << y;
}

// A layerless document: tag 0 keeps the merged buffer and gives the layer a
// copy; tag 2 hands the buffer to the layer.
TEST(PsdMergedImage, LayerlessDocumentGetsOneLayer) {
  // PsdLoad (tag 0) keeps the merged buffer and also builds the single layer.
  PsdDocPtr all;
  ASSERT_EQ(PsdLoad(&all.doc, PsdFixture("im-rgb8-flat.psd").c_str(), nullptr, nullptr), 0);
  ASSERT_EQ(all.doc->layerCount, 1);
  const PsdDocumentLayer& l = all.doc->layers[0];
  EXPECT_EQ(l.width, 7);
  EXPECT_EQ(l.height, 5);
  EXPECT_EQ(l.bottom, 5);
  EXPECT_EQ(l.right, 7);
  EXPECT_EQ(l.opacity, 255);
  EXPECT_EQ(l.visible, 1);
  EXPECT_EQ(l.sectionBlendMode, PsdBlendMode::PassThrough);
  ASSERT_EQ(l.channelCount, 3);
  EXPECT_EQ(l.blendingRanges.channelCount, 3);
  // Index 2 is the third of the three blending-range channels the layer was given; its destination
  // white is expected at the full 0xFFFF.
  EXPECT_EQ(l.blendingRanges.channelDestWhite[2], 0xFFFF);
  ASSERT_NE(all.doc->mergedArgb, nullptr);
  ASSERT_NE(l.argb, nullptr);
  // Under tag 0 the layer owns a separate copy whose bytes match the merged buffer.
  EXPECT_NE(l.argb, all.doc->mergedArgb);
  EXPECT_EQ(memcmp(l.argb, all.doc->mergedArgb, 7 * 5 * 4), 0);

  PsdDocPtr layers;
  ASSERT_EQ(PsdLoadLayers(&layers.doc, PsdFixture("im-rgb8-flat.psd").c_str(), nullptr, nullptr), 0);
  ASSERT_EQ(layers.doc->layerCount, 1);
  EXPECT_EQ(layers.doc->mergedArgb, nullptr);
  ASSERT_NE(layers.doc->layers[0].argb, nullptr);
  // Index 8 is pixel (1, 1), because 1 * 7 + 1 = 8.
  EXPECT_EQ(layers.doc->layers[0].argb[8], ImRgb(1, 1));

  // Four colour channels in RGB: the fourth is the layer's transparency.
  PsdDocPtr rgba;
  ASSERT_EQ(PsdLoad(&rgba.doc, PsdFixture("im-rgba8-flat.psd").c_str(), nullptr, nullptr), 0);
  ASSERT_EQ(rgba.doc->layerCount, 1);
  const PsdDocumentLayer& la = rgba.doc->layers[0];
  ASSERT_EQ(la.channelCount, 4);
  EXPECT_EQ(la.channels[0].id, 0);
  EXPECT_EQ(la.channels[2].id, 2);
  // The fourth channel is given id -1, the transparency channel, rather than id 3.
  EXPECT_EQ(la.channels[3].id, -1);
  EXPECT_EQ(la.argb[3 * 7 + 5], ImRgb(5, 3, PsdImSample(3, 5, 3)));

  // A CMYK layer is read through its 5-byte records; they go to the layer.
  PsdDocPtr cmyk;
  ASSERT_EQ(PsdLoadLayers(&cmyk.doc, PsdFixture("im-cmyk8-flat.psd").c_str(), nullptr, nullptr), 0);
  ASSERT_EQ(cmyk.doc->layerCount, 1);
  ASSERT_NE(cmyk.doc->layers[0].cmykAlpha, nullptr);
  EXPECT_EQ(cmyk.doc->mergedCmykAlpha, nullptr);
  // Byte 3 of the record for pixel (4, 2), at offset (2 * 7 + 4) * 5 + 3 = 93, holds channel 0.
  EXPECT_EQ(cmyk.doc->layers[0].cmykAlpha[(2 * 7 + 4) * 5 + 3], PsdImSample(0, 4, 2));
}

// A file with layers: tag 2 does not read the merged image at all.
TEST(PsdMergedImage, LayersLoadSkipsMergedImageOfLayeredFile) {
  PsdDocPtr d;
  ASSERT_EQ(PsdLoadLayers(&d.doc, PsdFixture("im-rgb8-rle.psd").c_str(), nullptr, nullptr), 0);
  EXPECT_EQ(d.doc->layerCount, 1);
  EXPECT_EQ(d.doc->mergedArgb, nullptr);
  // The document still reports the Done section even though the merged image was never read.
  EXPECT_EQ(d.doc->section, PsdSection::Done);
}

// Provider bookkeeping for the merged load.
struct ProviderLog {
  // Counts calls, so a test can prove the provider was asked exactly once.
  int calls = 0;
  int kind = -1, width = 0, height = 0;
  size_t required = 0;
  std::vector<uint8_t> buffer;
  size_t capacity = 0;  // 0: exactly what is asked
};

// Records the request, then returns the log's own vector storage, filled with 0xEE, of either the
// required size or the forced capacity; *bytes tells the reader how much it got.
void* Provide(PsdDocument* doc, int width, int height, int kind, size_t required, size_t* bytes) {
  ProviderLog* log = static_cast<ProviderLog*>(doc->hooks.userData);
  ++log->calls;
  log->kind = kind;
  log->width = width;
  log->height = height;
  log->required = required;
  size_t size = log->capacity ? log->capacity : required;
  log->buffer.assign(size, 0xEE);
  *bytes = size;
  return log->buffer.data();
}

void SetupMergedProvider(PsdDocument* doc, void* user) {
  doc->hooks.userData = user;
  doc->hooks.mergedBufferProvider = Provide;
}

void SetupLayerProvider(PsdDocument* doc, void* user) {
  doc->hooks.userData = user;
  doc->hooks.layerBufferProvider = Provide;
}

TEST(PsdMergedImage, ProvidersAreAskedOnceWithKindAndSize) {
  ProviderLog rgb;
  PsdDocPtr a;
  ASSERT_EQ(PsdLoadMerged(&a.doc, PsdFixture("im-rgb8-zip.psd").c_str(), SetupMergedProvider, &rgb), 0);
  EXPECT_EQ(rgb.calls, 1);
  EXPECT_EQ(rgb.kind, PsdPixelKind::Argb);
  EXPECT_EQ(rgb.width, 7);
  EXPECT_EQ(rgb.height, 5);
  // 7 x 5 pixels at 4 bytes each gives 140 bytes.
  EXPECT_EQ(rgb.required, 7u * 5 * 4);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(a.doc->mergedArgb), rgb.buffer.data());
  uint32_t px;
  // Pixel (3, 2) starts at byte (2 * 7 + 3) * 4 = 68 of the provided buffer.
  memcpy(&px, rgb.buffer.data() + (2 * 7 + 3) * 4, 4);
  EXPECT_EQ(px, ImRgb(3, 2));

  for (const char* file : {"im-cmyk8-rle.psd", "im-cmyk16-raw.psd"}) {
    SCOPED_TRACE(file);
    ProviderLog cmyk;
    PsdDocPtr b;
    ASSERT_EQ(PsdLoadMerged(&b.doc, PsdFixture(file).c_str(), SetupMergedProvider, &cmyk), 0);
    EXPECT_EQ(cmyk.calls, 1);
    EXPECT_EQ(cmyk.kind, PsdPixelKind::CmykAlpha);
    // CMYK asks for 5-byte records: 7 x 5 x 5 = 175 bytes, for both the 8-bit and the 16-bit file.
    EXPECT_EQ(cmyk.required, 7u * 5 * 5);
    EXPECT_EQ(b.doc->mergedArgb, nullptr);
    // Pixel (6, 4) starts at (4 * 7 + 6) * 5 = 170.
    const uint8_t* rec = cmyk.buffer.data() + (4 * 7 + 6) * 5;
    EXPECT_EQ(rec[0], PsdImSample(3, 6, 4));
    EXPECT_EQ(rec[3], PsdImSample(0, 6, 4));
    EXPECT_EQ(rec[4], 255);
  }

  // Only a layer-buffer provider: the merged image comes from it.
  ProviderLog layerOnly;
  PsdDocPtr c;
  // Only layerBufferProvider is set, yet the merged load asks it once and uses its buffer as
  // mergedArgb.
  ASSERT_EQ(PsdLoadMerged(&c.doc, PsdFixture("im-rgb8-raw.psd").c_str(), SetupLayerProvider, &layerOnly), 0);
  EXPECT_EQ(layerOnly.calls, 1);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(c.doc->mergedArgb), layerOnly.buffer.data());
}

TEST(PsdMergedImage, ProvidedBufferTooSmallIsRefused) {
  ProviderLog small;
  // One byte short of the 140 the image needs, so the reader must refuse the buffer.
  small.capacity = 7 * 5 * 4 - 1;
  // A non-null sentinel pointer proves that the failed load writes nullptr back rather than
  // leaving the old value.
  PsdDocument* doc = reinterpret_cast<PsdDocument*>(1);
  EXPECT_EQ(PsdLoadMerged(&doc, PsdFixture("im-rgb8-rle.psd").c_str(), SetupMergedProvider, &small),
            PsdStatus::BadBufferSize);
  EXPECT_EQ(doc, nullptr);
  EXPECT_EQ(small.calls, 1);
}

// Tag 2 with a merged-buffer provider on a layerless file: the layer takes
// the caller's buffer and freeing the document must leave it alone.
TEST(PsdMergedImage, TakenOverProvidedBufferIsNotFreed) {
  ProviderLog log;
  PsdDocument* doc = nullptr;
  // A raw pointer instead of PsdDocPtr lets the test call PsdFree itself and check its result.
  ASSERT_EQ(PsdLoadLayers(&doc, PsdFixture("im-rgb8-flat.psd").c_str(), SetupMergedProvider, &log), 0);
  ASSERT_EQ(doc->layerCount, 1);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(doc->layers[0].argb), log.buffer.data());
  EXPECT_EQ(PsdFree(doc), 0);  // ASan reports a free of the vector's storage
  // The vector still has its full 140 bytes after the document is freed.
  EXPECT_EQ(log.buffer.size(), 7u * 5 * 4);
}

}  // namespace
