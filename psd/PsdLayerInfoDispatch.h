#pragma once
// How the layer reader hands additional-information blocks to their parsers.
//
// The layer reader reads "8BIM", the 4-character key and the block length
// itself, keeps the simple keys ("luni", "lsct", "lyid", ...) to itself and
// looks every other key up with PsdFindLayerInfoReader. A key without a
// reader is skipped by its length. After a reader returns, the stream is
// moved forward to the end of the block whatever the reader consumed, so a
// reader only has to stay inside its block.

#include <cstdint>

#include "psd/PsdDocument.h"

// Parses one block. On entry the stream is at the first data byte; the block
// has `blockLength` bytes (already rounded up to even) and the reader must
// not read beyond them: PsdStreamPosition(doc) + blockLength is the end.
// Answers 0 or a negative PsdStatus, which ends the load.
typedef int (*PsdLayerInfoReader)(PsdDocument* doc, PsdDocumentLayer* layer, int64_t blockLength);

struct PsdLayerInfoReaderEntry {
  char key[4];
  PsdLayerInfoReader read;
};

// The reader of a key, or null when the key is skipped.
PsdLayerInfoReader PsdFindLayerInfoReader(const char key[4]);

// Frees one parsed record of the given PsdLayerInfoKind (null allowed),
// including what it points to.
void PsdFreeLayerInfoRecord(int32_t kind, void* record);

// Appends a parsed record to the layer's list, which then owns it. When the
// list is full the record is freed and PsdStatus::TooManyLayerInfos answered.
int PsdAddLayerInfo(PsdDocumentLayer* layer, int32_t kind, void* record);
