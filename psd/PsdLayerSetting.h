#pragma once
// The common start of the layer-setting block readers.

#include <cstddef>
#include <cstdint>

#include "psd/PsdDocument.h"

// Gives the layer `layerKind` (a negative value leaves its kind), allocates a
// zeroed record of `size` bytes (none when size is 0) and appends it to the
// layer's additional-information list as `infoKind`. Answers 0 with *record
// set, OutOfMemory, or TooManyLayerInfos (the record is then freed).
int PsdNewLayerSetting(PsdDocumentLayer* layer, int32_t infoKind, int32_t layerKind, size_t size,
                       void** record);

template <typename T>
int PsdNewLayerSetting(PsdDocumentLayer* layer, int32_t infoKind, int32_t layerKind, T** record) {
  void* p = nullptr;
  int s = PsdNewLayerSetting(layer, infoKind, layerKind, sizeof(T), &p);
  *record = static_cast<T*>(p);
  return s;
}
