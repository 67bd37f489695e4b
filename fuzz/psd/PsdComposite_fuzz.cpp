// Loads a PSD document from the input and composites it with every layer
// effect its records ask for, the bevel included, twice (the second time
// from the kept effect bitmaps, then after asking for every effect again).
// No effect setting a file can hold may crash a renderer or make it
// allocate without bound.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "psd/PsdComposite.h"
#include "psd/PsdEffectsRender.h"
#include "psd/PsdLoad.h"
#include "psd/PsdRenderBevel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int fd = memfd_create("psd-composite-fuzz", 0);
  if (fd < 0) return 0;
  if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
  char path[64];
  snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  PsdDocument* doc = nullptr;
  if (PsdLoad(&doc, path, nullptr, nullptr) != 0) return 0;
  // Documents beyond a small size only cost time; the renderers' work grows
  // with the pixels, not with anything else a file says.
  if (int64_t(doc->width) * doc->height <= 128 * 128) {
    PsdBlendRect(doc, 0, 0, doc->width, doc->height);
    for (int i = 0; i < doc->layerCount; ++i) {
      PsdDocumentLayer* layer = &doc->layers[i];
      PsdLayerEffects* effects = PsdFindLayerEffects(layer);
      if (!effects || !layer->argb || layer->width < 1 || layer->height < 1) continue;
      PsdRenderBevel(doc, layer, effects);
      for (int e = 0; e < PsdEffect::Count; ++e) PsdMarkEffectChanged(layer, e);
    }
    PsdBlendRect(doc, 0, 0, doc->width, doc->height);
    PsdBlendRect(doc, -3, 2, doc->width, 5);
  }
  PsdFree(doc);
  return 0;
}
