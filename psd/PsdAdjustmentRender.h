#pragma once
// Adjustment layers during compositing: the composite beneath the layer,
// read from the document's composite buffer over a rectangle, passed
// through the layer's adjustment and written into the layer's own ARGB
// buffer, which is then blended like any other layer. Lookup tables live in
// the settings records and are rebuilt only when layer->adjustmentValid is
// set (the readers set it; PsdMarkAdjustmentChanged sets it again).

#include <cstdint>

#include "psd/PsdAdjustments.h"
#include "psd/PsdDocument.h"
#include "psd/PsdRect.h"

// A per-pixel adjustment: changes red, green and blue (0..255) in place.
typedef void (*PsdPixelFunction)(const void* record, int* red, int* green, int* blue);

// True when the layer is an adjustment whose result was written. The layer
// gets a buffer of the document's size when it has none.
bool PsdRenderAdjustment(PsdDocument* doc, PsdDocumentLayer* layer, const PsdRect* rect);
// NullLayer, NotAdjustmentLayer (kind 0) or 0 after flagging a rebuild.
int PsdMarkAdjustmentChanged(PsdDocumentLayer* layer);

bool PsdRenderLevels(PsdDocument* doc, PsdDocumentLayer* layer, const PsdRect* rect);
bool PsdRenderCurves(PsdDocument* doc, PsdDocumentLayer* layer, const PsdRect* rect);
bool PsdRenderBrightnessContrast(PsdDocument* doc, PsdDocumentLayer* layer, const PsdRect* rect);
bool PsdRenderColorBalance(PsdDocument* doc, PsdDocumentLayer* layer, const PsdRect* rect);
bool PsdRenderHueSaturation(PsdDocument* doc, PsdDocumentLayer* layer, const PsdRect* rect);
bool PsdRenderSelectiveColor(PsdDocument* doc, PsdDocumentLayer* layer, const PsdRect* rect);
bool PsdRenderThreshold(PsdDocument* doc, PsdDocumentLayer* layer, const PsdRect* rect);
bool PsdRenderInvert(PsdDocument* doc, PsdDocumentLayer* layer, const PsdRect* rect);
bool PsdRenderPosterize(PsdDocument* doc, PsdDocumentLayer* layer, const PsdRect* rect);
bool PsdRenderChannelMixer(PsdDocument* doc, PsdDocumentLayer* layer, const PsdRect* rect);
bool PsdRenderGradientMap(PsdDocument* doc, PsdDocumentLayer* layer, const PsdRect* rect);
// Draws nothing and answers false: the layer keeps what it held.
bool PsdRenderPhotoFilter(PsdDocument* doc, PsdDocumentLayer* layer, const PsdRect* rect);

// Pixel loops from the composite into the layer's buffer; alpha is copied.
// Each answers false (nothing written) without a composite or a buffer.
bool PsdApplyTable(PsdDocument* doc, PsdDocumentLayer* layer, const PsdRect* rect, const uint8_t* table);
bool PsdApplyChannelTables(PsdDocument* doc, PsdDocumentLayer* layer, const PsdRect* rect, const uint8_t* red,
                           const uint8_t* green, const uint8_t* blue, bool preserveLuminosity);
bool PsdApplyGreyTable(PsdDocument* doc, PsdDocumentLayer* layer, const PsdRect* rect, const uint8_t* table);
bool PsdApplyPixelFunction(PsdDocument* doc, PsdDocumentLayer* layer, const PsdRect* rect, PsdPixelFunction f,
                           const void* record);

// Plots a curve's points (input x, output y) into a 256-entry table through
// Catmull-Rom segments.
void PsdCurveTable(const PsdCurve* curve, uint8_t* table);
void PsdCurveSegment(const PsdCurve* curve, uint8_t* table, int i0, int i1, int i2, int i3);
// out := matrix x points: four (x, y) rows combined by a 4x4 matrix.
void PsdCurveTransformPoints(const double points[4][2], const double matrix[4][4], double out[4][2]);
void PsdColorBalanceInit();
void PsdColorBalanceTables(const PsdColorBalance* record, uint8_t* red, uint8_t* green, uint8_t* blue);

void PsdHueSaturationPixel(const void* record, int* red, int* green, int* blue);
void PsdSelectiveColorPixel(const void* record, int* red, int* green, int* blue);
void PsdChannelMixerPixel(const void* record, int* red, int* green, int* blue);
void PsdGradientMapPixel(const void* record, int* red, int* green, int* blue);
