#pragma once
// Readers of the simple additional-information blocks of a layer record,
// each on its own: a block's data from the stream's current position into
// the layer. The layer reader reads most of these blocks inline; the readers
// answer 0 (short data reads as zeros, as every typed read of the stream).

#include "psd/PsdDocument.h"

// "lnsr": u32 name source id.
int PsdReadNameSourceId(PsdDocument* doc, PsdDocumentLayer* layer);
// "lyid": u32 layer id.
int PsdReadLayerId(PsdDocument* doc, PsdDocumentLayer* layer);
// "lyvr": u32 layer version.
int PsdReadLayerVersion(PsdDocument* doc, PsdDocumentLayer* layer);
// "fxrp": two doubles, the reference point x and y, truncated (0 for values
// that do not fit 32 bits).
int PsdReadReferencePoint(PsdDocument* doc, PsdDocumentLayer* layer);
// One flag byte (nonzero = set) and three bytes of padding:
// "knko" knockout, "tsly" transparency shapes layer, "lmgm" layer mask as
// global mask, "vmgm" vector mask as global mask.
int PsdReadKnockout(PsdDocument* doc, PsdDocumentLayer* layer);
int PsdReadTransparencyShapes(PsdDocument* doc, PsdDocumentLayer* layer);
int PsdReadLayerMaskAsGlobalMask(PsdDocument* doc, PsdDocumentLayer* layer);
int PsdReadVectorMaskAsGlobalMask(PsdDocument* doc, PsdDocumentLayer* layer);
