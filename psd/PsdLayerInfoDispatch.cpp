/*
 * Appends a parsed record to a layer's fixed-size info list; the record is freed instead when the
 * layer is null or the list is full.
 */
#include "psd/PsdLayerInfoDispatch.h"

#include "psd/PsdStatus.h"

int PsdAddLayerInfo(PsdDocumentLayer* layer, int32_t kind, void* record) {
  if (!layer || layer->infoCount < 0 || layer->infoCount >= PsdMaxLayerInfos) {
    PsdFreeLayerInfoRecord(kind, record);
    return PsdStatus::TooManyLayerInfos;
  }
  layer->infos[layer->infoCount].kind = kind;
  layer->infos[layer->infoCount].record = record;
  ++layer->infoCount;
  return PsdStatus::Ok;
}
