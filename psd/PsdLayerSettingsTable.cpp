// Readers of the layer-setting blocks (effects, adjustments, fills, type
// tool), keyed by their 4-character key, and the free routine of the records
// they keep. Keys missing here are skipped by the layer reader.

#include <cstdlib>
#include <cstring>

#include "psd/PsdLayerInfoDispatch.h"

namespace {

const PsdLayerInfoReaderEntry kReaders[] = {
    {{0, 0, 0, 0}, nullptr},
};

}  // namespace

PsdLayerInfoReader PsdFindLayerInfoReader(const char key[4]) {
  for (const PsdLayerInfoReaderEntry& e : kReaders)
    if (e.read && memcmp(e.key, key, 4) == 0) return e.read;
  return nullptr;
}

void PsdFreeLayerInfoRecord(int32_t kind, void* record) {
  switch (kind) {
    default:
      free(record);
      break;
  }
}
