#pragma once
// Settings of adjustment layers: one block per layer whose key names the
// adjustment ("levl", "curv", ...). Each reader marks the layer with its
// PsdLayerKind, adds its record to the layer's additional-information list
// (before reading, so a record that then fails stays with the layer and is
// freed with it) and sets layer->adjustmentValid when it completes.
//
// Every reader takes the block at the stream's position and its padded length,
// reads nothing beyond it, and answers 0, OutOfMemory, TooManyLayerInfos,
// BadLength (a count or record that does not fit in the block) or the
// adjustment's own refusal named below.

#include <cstdint>

#include "psd/PsdDescriptor.h"
#include "psd/PsdDocument.h"

constexpr int PsdLevelRecordCount = 29;
constexpr int PsdCurveMaxPoints = 19;

struct PsdLevelRecord {
  int16_t inputFloor, inputCeiling, outputFloor, outputCeiling;
  float gamma;
};

struct PsdLevels {
  PsdLevelRecord records[PsdLevelRecordCount];
  uint16_t extraCount;
  PsdLevelRecord* extra;  // extraCount records, or null
  uint8_t tables[3][256];  // renderer cache: red, green, blue
};

// Point j is (outputs[j], inputs[j]).
struct PsdCurve {
  uint16_t channel;
  uint16_t pointCount;
  uint16_t outputs[PsdCurveMaxPoints];
  uint16_t inputs[PsdCurveMaxPoints];
};

struct PsdCurves {
  uint16_t curveCount;
  PsdCurve* curves;
  uint8_t tables[3][256];  // renderer cache: red, green, blue
};

struct PsdBrightnessContrast {
  int16_t brightness, contrast, mean;
  uint8_t labOnly;
  uint8_t table[256];  // renderer cache
};

// Arrays indexed shadows, midtones, highlights.
struct PsdColorBalance {
  int16_t cyanRed[3], magentaGreen[3], yellowBlue[3];
  uint8_t preserveLuminosity;
  uint8_t tables[3][256];  // renderer cache: red, green, blue
};

struct PsdHueSaturation {
  uint8_t colorize;
  int16_t colorizeHue, colorizeSaturation, colorizeLightness;
  int16_t masterHue, masterSaturation, masterLightness;
  int16_t ranges[6][4];    // begin ramp, begin, end, end ramp
  int16_t settings[6][3];  // hue, saturation, lightness
  uint8_t weights[6][360];  // renderer cache: per range and hue
};

struct PsdSelectiveColor {
  int16_t method;  // 0 relative, 1 absolute
  int16_t cyan[10], magenta[10], yellow[10], black[10];
};

struct PsdThreshold {
  uint16_t level;
};

struct PsdPosterize {
  uint16_t levels;
  uint8_t table[256];  // renderer cache
};

struct PsdChannelMixer {
  uint8_t monochrome;
  int16_t table[5][4];  // [component (four colours, then the constant)][output channel]
};

struct PsdGradientMap {
  uint8_t reverse;
  uint8_t dither;
  int32_t nameLength;
  uint16_t* name;  // units as stored
  int32_t colorStopCount;
  PsdGradientColorStop* colorStops;  // kind 2 (user)
  int32_t opacityStopCount;
  PsdGradientOpacityStop* opacityStops;
  int16_t expansionCount;
  int16_t interpolation;
  int16_t length;
  int16_t mode;
  int32_t randomSeed;
  int16_t showTransparency;
  int16_t useVectorColor;
  int32_t roughness;
  uint32_t minimumColor;  // ARGB
  uint32_t maximumColor;  // ARGB
  uint32_t colors[256];  // renderer cache (ARGB)
};

struct PsdPhotoFilter {
  int32_t x, y, z;
  uint32_t density;
  uint8_t preserveLuminosity;
};

// BadLevelsVersion, BadLevelsExtraSignature, BadLevelsExtraVersion,
// BadLevelsLength (bytes left over that are more than padding).
int PsdReadLevels(PsdDocument* doc, PsdDocumentLayer* layer, int64_t blockLength);
// BadCurvesVersion, BadCurvesExtraSignature, BadCurvesExtraVersion; BadLength
// for a curve with more than PsdCurveMaxPoints points. A trailing "Crv "
// part that disagrees with the curves read first ends the reader with 0 and
// leaves the adjustment flag unset.
int PsdReadCurves(PsdDocument* doc, PsdDocumentLayer* layer, int64_t blockLength);
int PsdReadBrightnessContrast(PsdDocument* doc, PsdDocumentLayer* layer, int64_t blockLength);
int PsdReadColorBalance(PsdDocument* doc, PsdDocumentLayer* layer, int64_t blockLength);
// BadHueSaturation (version not 2).
int PsdReadHueSaturation(PsdDocument* doc, PsdDocumentLayer* layer, int64_t blockLength);
// BadSelectiveColor (version not 1).
int PsdReadSelectiveColor(PsdDocument* doc, PsdDocumentLayer* layer, int64_t blockLength);
int PsdReadThreshold(PsdDocument* doc, PsdDocumentLayer* layer, int64_t blockLength);
// Adds an entry without a record.
int PsdReadInvert(PsdDocument* doc, PsdDocumentLayer* layer, int64_t blockLength);
int PsdReadPosterize(PsdDocument* doc, PsdDocumentLayer* layer, int64_t blockLength);
// BadChannelMixer (version not 1).
int PsdReadChannelMixer(PsdDocument* doc, PsdDocumentLayer* layer, int64_t blockLength);
// BadGradientMap (version not 1).
int PsdReadGradientMap(PsdDocument* doc, PsdDocumentLayer* layer, int64_t blockLength);
// BadPhotoFilter (version not 3).
int PsdReadPhotoFilter(PsdDocument* doc, PsdDocumentLayer* layer, int64_t blockLength);

// Release a record with what it points to; null does nothing.
void PsdFreeLevels(PsdLevels* record);
void PsdFreeCurves(PsdCurves* record);
void PsdFreeGradientMap(PsdGradientMap* record);
