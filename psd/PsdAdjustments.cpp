// The fixed-layout adjustment settings other than levels and curves.
#include "psd/PsdAdjustments.h"

#include <cstdlib>

#include "psd/PsdColor.h"
#include "psd/PsdLayerSetting.h"
#include "psd/PsdStatus.h"
#include "psd/PsdStream.h"

namespace {

// Reinterprets the stream's unsigned 16-bit value as signed, so 0xFFFF yields -1.
int16_t ReadI16(PsdDocument* doc) { return int16_t(PsdStreamReadU16(doc)); }

// A noise gradient's limit colour: four components of 0..0x8000 (1.0) in the
// gradient's colour model (3 RGB, 4 HSB, 6 Lab).
uint32_t NoiseLimitColor(int model, const uint16_t c[4]) {
  // Components at or above 0x8000 clamp to 1.0, and smaller ones scale linearly; for example
  // 0x4000 gives 0.5.
  double f[4];
  for (int i = 0; i < 4; ++i) f[i] = c[i] >= 0x8000 ? 1.0 : c[i] / 32768.0;
  // The fourth component of the colour record stays 0 for every model.
  uint16_t record[4] = {0, 0, 0, 0};
  uint32_t color = 0xFF000000;
  switch (model) {
    case 4:  // HSB
      // HSB components are widened from the 0..1 range to the record's 0..65535 range.
      record[0] = uint16_t(f[0] * 65535.0);
      record[1] = uint16_t(f[1] * 65535.0);
      record[2] = uint16_t(f[2] * 65535.0);
      PsdColorRecordToArgb(&color, PsdColorSpace::Hsb, record);
      break;
    case 6:  // Lab: L 0..100, a and b -128..127
      // L becomes 0..10000, meaning 0..100 times 100. a and b map 0..1 onto -128..127 times 100
      // and are stored as signed bits in an unsigned slot; for example f = 0.5 gives -0.5 * 100 =
      // -50.
      record[0] = uint16_t(f[0] * 10000.0);
      record[1] = uint16_t(int16_t((f[1] * 255.0 - 128.0) * 100.0));
      record[2] = uint16_t(int16_t((f[2] * 255.0 - 128.0) * 100.0));
      PsdColorRecordToArgb(&color, PsdColorSpace::Lab, record);
      break;
    default:  // RGB
      // Any model other than 4 or 6 is read as RGB with rounding to nearest, so 0x4000 gives 0.5 *
      // 255 + 0.5, which is 128.
      color = PsdArgb(255, uint8_t(f[0] * 255.0 + 0.5), uint8_t(f[1] * 255.0 + 0.5),
                      uint8_t(f[2] * 255.0 + 0.5));
      break;
  }
  return color;
}

}  // namespace

// Every reader follows the same order. It fixes the block's end, registers the record with the
// layer before reading, so a later failure leaves the record owned by the layer, checks the bytes
// it needs against end, reads, and only then sets the flag. Seven bytes are three 16-bit values
// plus one byte.
int PsdReadBrightnessContrast(PsdDocument* doc, PsdDocumentLayer* layer, int64_t blockLength) {
  int64_t end = PsdBlockEnd(doc, blockLength);
  PsdBrightnessContrast* r;
  if (int s = PsdNewLayerSetting(layer, PsdLayerInfoKind::BrightnessContrast,
                                 PsdLayerKind::BrightnessContrast, &r))
    return s;
  if (int s = PsdNeedBytes(doc, end, 7)) return s;
  r->brightness = ReadI16(doc);
  r->contrast = ReadI16(doc);
  r->mean = ReadI16(doc);
  r->labOnly = PsdStreamReadU8(doc);
  // This is set last, so a read that fails leaves adjustmentValid unset.
  layer->adjustmentValid = 1;
  return PsdStatus::Ok;
}

int PsdReadColorBalance(PsdDocument* doc, PsdDocumentLayer* layer, int64_t blockLength) {
  int64_t end = PsdBlockEnd(doc, blockLength);
  PsdColorBalance* r;
  if (int s = PsdNewLayerSetting(layer, PsdLayerInfoKind::ColorBalance, PsdLayerKind::ColorBalance,
                                 &r))
    return s;
  // Twenty bytes are nine 16-bit amounts plus the 16-bit flag.
  if (int s = PsdNeedBytes(doc, end, 20)) return s;
  // The stream stores the data range by range, with the three axes interleaved inside each range.
  for (int range = 0; range < 3; ++range) {
    r->cyanRed[range] = ReadI16(doc);
    r->magentaGreen[range] = ReadI16(doc);
    r->yellowBlue[range] = ReadI16(doc);
  }
  // Writers store the flag in the first byte of the two; either byte counts.
  r->preserveLuminosity = PsdStreamReadU16(doc) != 0;
  layer->adjustmentValid = 1;
  return PsdStatus::Ok;
}

int PsdReadHueSaturation(PsdDocument* doc, PsdDocumentLayer* layer, int64_t blockLength) {
  int64_t end = PsdBlockEnd(doc, blockLength);
  PsdHueSaturation* r;
  if (int s = PsdNewLayerSetting(layer, PsdLayerInfoKind::HueSaturation, PsdLayerKind::HueSaturation,
                                 &r))
    return s;
  if (int s = PsdNeedBytes(doc, end, 2)) return s;
  // The version is checked on its own before the larger size check, so a wrong version reports
  // BadHueSaturation rather than BadLength.
  if (PsdStreamReadU16(doc) != 2) return PsdStatus::BadHueSaturation;
  // 2 bytes for colorize and a pad byte, 12 for the six colorize and master values, and 6 ranges
  // of 14 bytes each (four bounds and three settings).
  if (int s = PsdNeedBytes(doc, end, 2 + 12 + 6 * 14)) return s;
  r->colorize = PsdStreamReadU8(doc);
  // The pad byte after colorize is discarded.
  PsdStreamReadU8(doc);
  r->colorizeHue = ReadI16(doc);
  r->colorizeSaturation = ReadI16(doc);
  r->colorizeLightness = ReadI16(doc);
  r->masterHue = ReadI16(doc);
  r->masterSaturation = ReadI16(doc);
  r->masterLightness = ReadI16(doc);
  for (int i = 0; i < 6; ++i) {
    for (int16_t& v : r->ranges[i]) v = ReadI16(doc);
    for (int16_t& v : r->settings[i]) v = ReadI16(doc);
  }
  layer->adjustmentValid = 1;
  return PsdStatus::Ok;
}

int PsdReadSelectiveColor(PsdDocument* doc, PsdDocumentLayer* layer, int64_t blockLength) {
  int64_t end = PsdBlockEnd(doc, blockLength);
  PsdSelectiveColor* r;
  if (int s = PsdNewLayerSetting(layer, PsdLayerInfoKind::SelectiveColor,
                                 PsdLayerKind::SelectiveColor, &r))
    return s;
  if (int s = PsdNeedBytes(doc, end, 2)) return s;
  if (PsdStreamReadU16(doc) != 1) return PsdStatus::BadSelectiveColor;
  // 2 bytes for the method plus ten entries of four inks at 2 bytes each.
  if (int s = PsdNeedBytes(doc, end, 2 + 10 * 8)) return s;
  r->method = ReadI16(doc);
  for (int i = 0; i < 10; ++i) {
    r->cyan[i] = ReadI16(doc);
    r->magenta[i] = ReadI16(doc);
    r->yellow[i] = ReadI16(doc);
    r->black[i] = ReadI16(doc);
  }
  layer->adjustmentValid = 1;
  return PsdStatus::Ok;
}

int PsdReadThreshold(PsdDocument* doc, PsdDocumentLayer* layer, int64_t blockLength) {
  int64_t end = PsdBlockEnd(doc, blockLength);
  PsdThreshold* r;
  if (int s = PsdNewLayerSetting(layer, PsdLayerInfoKind::Threshold, PsdLayerKind::Threshold, &r))
    return s;
  if (int s = PsdNeedBytes(doc, end, 2)) return s;
  r->level = PsdStreamReadU16(doc);
  PsdSkipBytes(doc, end, 2);  // not used; tolerated when absent
  layer->adjustmentValid = 1;
  return PsdStatus::Ok;
}

// No bytes are read, so the stream and the block length go unused; the entry is registered with a
// record size of 0.
int PsdReadInvert(PsdDocument*, PsdDocumentLayer* layer, int64_t) {
  void* none;
  if (int s = PsdNewLayerSetting(layer, PsdLayerInfoKind::Invert, PsdLayerKind::Invert, 0, &none))
    return s;
  layer->adjustmentValid = 1;
  return PsdStatus::Ok;
}

int PsdReadPosterize(PsdDocument* doc, PsdDocumentLayer* layer, int64_t blockLength) {
  int64_t end = PsdBlockEnd(doc, blockLength);
  PsdPosterize* r;
  if (int s = PsdNewLayerSetting(layer, PsdLayerInfoKind::Posterize, PsdLayerKind::Posterize, &r))
    return s;
  if (int s = PsdNeedBytes(doc, end, 2)) return s;
  r->levels = PsdStreamReadU16(doc);
  // The two trailing bytes are skipped in the same way as threshold's unused pair.
  PsdSkipBytes(doc, end, 2);
  layer->adjustmentValid = 1;
  return PsdStatus::Ok;
}

int PsdReadChannelMixer(PsdDocument* doc, PsdDocumentLayer* layer, int64_t blockLength) {
  int64_t end = PsdBlockEnd(doc, blockLength);
  PsdChannelMixer* r;
  if (int s = PsdNewLayerSetting(layer, PsdLayerInfoKind::ChannelMixer, PsdLayerKind::ChannelMixer,
                                 &r))
    return s;
  if (int s = PsdNeedBytes(doc, end, 2)) return s;
  if (PsdStreamReadU16(doc) != 1) return PsdStatus::BadChannelMixer;
  // 2 bytes for the monochrome flag plus four outputs of five components at 2 bytes each.
  if (int s = PsdNeedBytes(doc, end, 2 + 4 * 5 * 2)) return s;
  // The flag is stored in 16 bits but only the low byte is kept.
  r->monochrome = uint8_t(PsdStreamReadU16(doc));
  for (int out = 0; out < 4; ++out)
    for (int component = 0; component < 5; ++component) r->table[component][out] = ReadI16(doc);
  layer->adjustmentValid = 1;
  return PsdStatus::Ok;
}

int PsdReadGradientMap(PsdDocument* doc, PsdDocumentLayer* layer, int64_t blockLength) {
  int64_t end = PsdBlockEnd(doc, blockLength);
  PsdGradientMap* r;
  if (int s = PsdNewLayerSetting(layer, PsdLayerInfoKind::GradientMap, PsdLayerKind::GradientMap,
                                 &r))
    return s;
  // Four bytes cover the version and the two flags that follow it.
  if (int s = PsdNeedBytes(doc, end, 4)) return s;
  if (PsdStreamReadU16(doc) != 1) return PsdStatus::BadGradientMap;
  r->reverse = PsdStreamReadBool(doc);
  r->dither = PsdStreamReadBool(doc);
  if (int s = PsdReadUnicodeString(doc, end, &r->nameLength, &r->name)) return s;

  if (int s = PsdNeedBytes(doc, end, 2)) return s;
  uint16_t colorStops = PsdStreamReadU16(doc);
  // Each colour stop takes 20 bytes. Widening to 64 bits keeps 65535 * 20 from overflowing.
  if (int s = PsdNeedBytes(doc, end, int64_t(colorStops) * 20)) return s;
  r->colorStops =
      static_cast<PsdGradientColorStop*>(calloc(colorStops ? colorStops : 1, sizeof(PsdGradientColorStop)));
  if (!r->colorStops) return PsdStatus::OutOfMemory;
  // The count is stored only after the allocation succeeds, so the count and the array always
  // agree.
  r->colorStopCount = colorStops;
  for (int i = 0; i < colorStops; ++i) {
    PsdGradientColorStop* stop = &r->colorStops[i];
    stop->location = int32_t(PsdStreamReadU32(doc));
    stop->midpoint = int32_t(PsdStreamReadU32(doc));
    stop->color = PsdStreamReadColor(doc);
    stop->kind = 2;
    // Two bytes after each stop's colour are skipped.
    PsdStreamSkip(doc, 2);
  }

  if (int s = PsdNeedBytes(doc, end, 2)) return s;
  uint16_t opacityStops = PsdStreamReadU16(doc);
  // Each opacity stop takes 10 bytes: a 4-byte location, a 4-byte midpoint and a 2-byte opacity.
  if (int s = PsdNeedBytes(doc, end, int64_t(opacityStops) * 10)) return s;
  r->opacityStops = static_cast<PsdGradientOpacityStop*>(
      calloc(opacityStops ? opacityStops : 1, sizeof(PsdGradientOpacityStop)));
  if (!r->opacityStops) return PsdStatus::OutOfMemory;
  r->opacityStopCount = opacityStops;
  for (int i = 0; i < opacityStops; ++i) {
    PsdGradientOpacityStop* stop = &r->opacityStops[i];
    stop->location = int32_t(PsdStreamReadU32(doc));
    stop->midpoint = int32_t(PsdStreamReadU32(doc));
    stop->opacity = ReadI16(doc);
  }

  if (int s = PsdNeedBytes(doc, end, 2)) return s;
  r->expansionCount = ReadI16(doc);
  // The interpolation and length fields are read only when the expansion count is positive.
  if (r->expansionCount > 0) {
    if (int s = PsdNeedBytes(doc, end, 4)) return s;
    r->interpolation = ReadI16(doc);
    r->length = ReadI16(doc);
    // A length above 31 brings 32 more bytes: mode 2, seed 4, two flags of 2 each, roughness 4,
    // model 2, and two limit colours of 8 each.
    if (r->length > 31) {
      if (int s = PsdNeedBytes(doc, end, 14 + 2 + 16)) return s;
      r->mode = ReadI16(doc);
      r->randomSeed = int32_t(PsdStreamReadU32(doc));
      r->showTransparency = ReadI16(doc);
      r->useVectorColor = ReadI16(doc);
      r->roughness = int32_t(PsdStreamReadU32(doc));
      // The model selects how NoiseLimitColor interprets the limits: 3 RGB, 4 HSB, 6 Lab, and any
      // other value falls back to RGB.
      int model = PsdStreamReadU16(doc);
      uint16_t minimum[4], maximum[4];
      for (uint16_t& c : minimum) c = PsdStreamReadU16(doc);
      for (uint16_t& c : maximum) c = PsdStreamReadU16(doc);
      r->minimumColor = NoiseLimitColor(model, minimum);
      r->maximumColor = NoiseLimitColor(model, maximum);
    }
  }
  PsdSkipBytes(doc, end, 2);  // not used; tolerated when absent
  layer->adjustmentValid = 1;
  return PsdStatus::Ok;
}

int PsdReadPhotoFilter(PsdDocument* doc, PsdDocumentLayer* layer, int64_t blockLength) {
  int64_t end = PsdBlockEnd(doc, blockLength);
  PsdPhotoFilter* r;
  if (int s = PsdNewLayerSetting(layer, PsdLayerInfoKind::PhotoFilter, PsdLayerKind::PhotoFilter, &r))
    return s;
  if (int s = PsdNeedBytes(doc, end, 2)) return s;
  if (PsdStreamReadU16(doc) != 3) return PsdStatus::BadPhotoFilter;
  // Seventeen bytes are three 4-byte coordinates, the 4-byte density and the 1-byte flag.
  if (int s = PsdNeedBytes(doc, end, 17)) return s;
  // The arithmetic shift drops the low 8 bits and keeps the sign; for example 0x00012300 becomes
  // 0x123.
  r->x = int32_t(PsdStreamReadU32(doc)) >> 8;
  r->y = int32_t(PsdStreamReadU32(doc)) >> 8;
  r->z = int32_t(PsdStreamReadU32(doc)) >> 8;
  r->density = PsdStreamReadU32(doc);
  r->preserveLuminosity = PsdStreamReadBool(doc);
  PsdSkipBytes(doc, end, 1);
  layer->adjustmentValid = 1;
  return PsdStatus::Ok;
}

// The name and both stop arrays are freed before the record itself. free ignores null, so a record
// that failed partway through reading can also be released.
void PsdFreeGradientMap(PsdGradientMap* r) {
  if (!r) return;
  free(r->name);
  free(r->colorStops);
  free(r->opacityStops);
  free(r);
}
