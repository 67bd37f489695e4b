#pragma once
// The layer and mask information section: layer records, their channel
// data, the global layer mask and the global tagged blocks (16-bit layers,
// patterns).

#include <cstdint>

#include "psd/PsdDocument.h"

// The section reader. Answers 0 or the status of the failing step; the
// status of the last "Lr16" or pattern block read otherwise.
int PsdReadLayerAndMask(PsdDocument* doc);
// Reads one layer info block (length, records, channel data) that must end
// by `sectionEnd`; replaces the document's layers.
int PsdReadLayerInfo(PsdDocument* doc, int64_t sectionEnd);
// Reads the global layer mask block, which must end by `sectionEnd`.
int PsdReadGlobalLayerMask(PsdDocument* doc, int64_t sectionEnd);
// Frees what one layer owns (not the layer record itself).
void PsdFreeLayer(PsdDocument* doc, PsdDocumentLayer* layer);
// Frees every layer, the layer array and the compressed-data buffer.
void PsdFreeLayers(PsdDocument* doc);
// Sets the defaults every layer has before its record is read.
void PsdSetLayerDefaults(PsdDocumentLayer* layer);
