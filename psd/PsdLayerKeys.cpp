/*
 * Reads the fixed-size layer blocks: u32 ids and a version copied straight into the layer, a
 * reference point of two doubles cut to int32, and flags of one byte plus three padding bytes.
 * Each reader takes exactly its block's bytes and answers Ok.
 */
#include "psd/PsdLayerKeys.h"

#include "psd/PsdStatus.h"
#include "psd/PsdStream.h"

namespace {

int32_t TruncateToInt(double v) {
  // The negated test sends NaN, infinities and anything outside the open int32 range to 0; inside
  // it the cast truncates toward zero, e.g. 10.4 gives 10 and -5.7 gives -5.
  if (!(v > -2147483648.0 && v < 2147483648.0)) return 0;
  return static_cast<int32_t>(v);
}

int ReadFlag(PsdDocument* doc, uint8_t* flag) {
  *flag = PsdStreamReadU8(doc) != 0;
  // Skipping the padding leaves the stream at the next block; any nonzero byte, e.g. 7, stores 1.
  PsdStreamSkip(doc, 3);
  return PsdStatus::Ok;
}

}  // namespace

int PsdReadNameSourceId(PsdDocument* doc, PsdDocumentLayer* layer) {
  layer->nameSourceId = PsdStreamReadU32(doc);
  return PsdStatus::Ok;
}

int PsdReadLayerId(PsdDocument* doc, PsdDocumentLayer* layer) {
  layer->layerId = PsdStreamReadU32(doc);
  return PsdStatus::Ok;
}

int PsdReadLayerVersion(PsdDocument* doc, PsdDocumentLayer* layer) {
  layer->layerVersion = PsdStreamReadU32(doc);
  return PsdStatus::Ok;
}

int PsdReadReferencePoint(PsdDocument* doc, PsdDocumentLayer* layer) {
  layer->referencePointX = TruncateToInt(PsdStreamReadDouble(doc));
  layer->referencePointY = TruncateToInt(PsdStreamReadDouble(doc));
  return PsdStatus::Ok;
}

int PsdReadKnockout(PsdDocument* doc, PsdDocumentLayer* layer) { return ReadFlag(doc, &layer->knockout); }

int PsdReadTransparencyShapes(PsdDocument* doc, PsdDocumentLayer* layer) {
  return ReadFlag(doc, &layer->transparencyShapesLayer);
}

int PsdReadLayerMaskAsGlobalMask(PsdDocument* doc, PsdDocumentLayer* layer) {
  return ReadFlag(doc, &layer->layerMaskAsGlobalMask);
}

int PsdReadVectorMaskAsGlobalMask(PsdDocument* doc, PsdDocumentLayer* layer) {
  return ReadFlag(doc, &layer->vectorMaskAsGlobalMask);
}
