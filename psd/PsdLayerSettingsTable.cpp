// Readers of the layer-setting blocks (effects, adjustments, fills, type
// tool), keyed by their 4-character key, and the free routine of the records
// they keep. Keys missing here are skipped by the layer reader.

#include <cstdlib>
#include <cstring>

#include "psd/PsdAdjustments.h"
#include "psd/PsdFills.h"
#include "psd/PsdLayerEffects.h"
#include "psd/PsdLayerInfoDispatch.h"
#include "psd/PsdTypeTool.h"

namespace {

// Searched front to back, so a key listed twice would use its first entry; keys compare byte for
// byte, case included.
const PsdLayerInfoReaderEntry kReaders[] = {
    {{'l', 'r', 'F', 'X'}, PsdReadLayerEffects},
    {{'l', 'f', 'x', '2'}, PsdReadLayerEffectsDescriptor},
    {{'l', 'e', 'v', 'l'}, PsdReadLevels},
    {{'c', 'u', 'r', 'v'}, PsdReadCurves},
    {{'b', 'r', 'i', 't'}, PsdReadBrightnessContrast},
    {{'b', 'l', 'n', 'c'}, PsdReadColorBalance},
    {{'h', 'u', 'e', '2'}, PsdReadHueSaturation},
    {{'s', 'e', 'l', 'c'}, PsdReadSelectiveColor},
    {{'t', 'h', 'r', 's'}, PsdReadThreshold},
    {{'n', 'v', 'r', 't'}, PsdReadInvert},
    {{'p', 'o', 's', 't'}, PsdReadPosterize},
    {{'m', 'i', 'x', 'r'}, PsdReadChannelMixer},
    {{'g', 'r', 'd', 'm'}, PsdReadGradientMap},
    {{'p', 'h', 'f', 'l'}, PsdReadPhotoFilter},
    {{'S', 'o', 'C', 'o'}, PsdReadSolidColorFill},
    {{'G', 'd', 'F', 'l'}, PsdReadGradientFill},
    {{'P', 't', 'F', 'l'}, PsdReadPatternFill},
    {{'t', 'y', 'S', 'h'}, PsdReadTypeTool},
};

}  // namespace

// Entries with a null reader are passed over; a null answer means no reader matches the key.
PsdLayerInfoReader PsdFindLayerInfoReader(const char key[4]) {
  for (const PsdLayerInfoReaderEntry& e : kReaders)
    if (e.read && memcmp(e.key, key, 4) == 0) return e.read;
  return nullptr;
}

// Record kinds that own nested allocations go to their own free routine; any other kind is
// released with a single free, so a new record type holding pointers needs its own case here.
void PsdFreeLayerInfoRecord(int32_t kind, void* record) {
  switch (kind) {
    case PsdLayerInfoKind::Levels:
      PsdFreeLevels(static_cast<PsdLevels*>(record));
      break;
    case PsdLayerInfoKind::Curves:
      PsdFreeCurves(static_cast<PsdCurves*>(record));
      break;
    case PsdLayerInfoKind::GradientMap:
      PsdFreeGradientMap(static_cast<PsdGradientMap*>(record));
      break;
    case PsdLayerInfoKind::TypeTool:
      PsdFreeTypeTool(static_cast<PsdTypeToolInfo*>(record));
      break;
    case PsdLayerInfoKind::Effects:
    // Both effects forms share one record type, so one routine frees either.
    case PsdLayerInfoKind::EffectsDescriptor:
      PsdFreeLayerEffects(static_cast<PsdLayerEffects*>(record));
      break;
    case PsdLayerInfoKind::GradientFill:
      PsdFreeGradientFill(static_cast<PsdGradientFill*>(record));
      break;
    case PsdLayerInfoKind::PatternFill:
      PsdFreePatternFill(static_cast<PsdPatternFill*>(record));
      break;
    default:
      // Every kind not listed above is freed as one block.
      free(record);
      break;
  }
}
