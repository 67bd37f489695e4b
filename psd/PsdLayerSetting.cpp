/*
 * Starts a layer-setting block: optionally sets the layer's kind, allocates a zeroed record and
 * registers it among the layer's infos.
 */
#include "psd/PsdLayerSetting.h"

#include <cstdlib>

#include "psd/PsdLayerInfoDispatch.h"
#include "psd/PsdStatus.h"

int PsdNewLayerSetting(PsdDocumentLayer* layer, int32_t infoKind, int32_t layerKind, size_t size,
                       void** record) {
  *record = nullptr;
  if (layerKind >= 0) layer->kind = layerKind;
  void* p = nullptr;
  if (size > 0) {
    p = calloc(1, size);
    if (!p) return PsdStatus::OutOfMemory;
  }
  if (int s = PsdAddLayerInfo(layer, infoKind, p)) return s;
  *record = p;
  return PsdStatus::Ok;
}
