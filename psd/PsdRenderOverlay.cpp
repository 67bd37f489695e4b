/*
 * Renders the colour overlay into slot 5 and the pattern overlay into slot 7, and tiles a pattern
 * over a bitmap. Each renderer creates a bitmap of the layer's size and chains its drawing steps
 * through PsdEffectSteps, which keeps the first failing status. Only after every step succeeds
 * does it install the bitmap at the layer's origin with the effect's blend mode and opacity and
 * clear the render-pending flag. PsdTilePattern samples a scaled tile in 16.16 fixed point, and
 * FirstTile places the first copy at or before 0.
 */
#include "psd/PsdRenderOverlay.h"

#include <algorithm>

#include "psd/PsdEffectCommon.h"
#include "psd/PsdStatus.h"

namespace {

// The start of the first tile: the phase modulo the tile size, moved to at
// or before 0.
int64_t FirstTile(int64_t phase, int64_t size) {
  // C++ % keeps the dividend's sign, so a negative phase already gives a start at or below 0.
  // Worked: phase 7 with size 3 gives 1, moved to -2; phase -1 stays -1; INT32_MIN gives -2.
  int64_t start = phase % size;
  if (start > 0) start -= size;
  return start;
}

}  // namespace

int PsdTilePattern(PsdBitmap* target, const PsdPattern* pattern, int32_t scale, int64_t phaseX, int64_t phaseY) {
  if (!target || !target->pixels || target->width < 1 || target->height < 1) return PsdStatus::NullBitmap;
  // An empty or pixel-less pattern returns Ok without touching the target, so the caller's earlier
  // fill stays.
  if (!pattern || !pattern->argb || pattern->width < 1 || pattern->height < 1) return PsdStatus::Ok;
  const PsdBitmap tile{pattern->argb, pattern->width, pattern->height};
  const int64_t s = PsdEffectScale(scale);
  // Rounds to the nearest pixel with a floor of 1. Worked: 200% of width 3 is (600 + 50) / 100 =
  // 6; 37% of 3 is (111 + 50) / 100 = 1.
  const int64_t w = s == 100 ? tile.width : std::max<int64_t>(1, (s * tile.width + 50) / 100);
  const int64_t h = s == 100 ? tile.height : std::max<int64_t>(1, (s * tile.height + 50) / 100);
  // Each target pixel samples the scaled tile directly: the same pixels as
  // resizing the tile once and copying it, without a scaled copy whose size
  // a large scale would blow up.
  const int64_t stepX = (int64_t(tile.width) << 16) / w, stepY = (int64_t(tile.height) << 16) / h;
  const int64_t x0 = FirstTile(phaseX, w), y0 = FirstTile(phaseY, h);
  for (int32_t y = 0; y < target->height; ++y) {
    // y0 is at most 0, so y - y0 is never negative and v stays in 0..h-1. The same holds for u
    // below.
    const int64_t v = (y - y0) % h;
    uint32_t* row = target->pixels + int64_t(y) * target->width;
    for (int32_t x = 0; x < target->width; ++x) {
      const int64_t u = (x - x0) % w;
      // Worked: width 3 scaled to 6 gives stepX = (3 << 16) / 6 = 32768. Target column 2 then
      // samples 65536, which is source column 1.
      row[x] = PsdBitmapSample(&tile, u * stepX, v * stepY);
    }
  }
  return PsdStatus::Ok;
}

int PsdRenderColorOverlay(PsdDocument*, PsdDocumentLayer* layer, PsdLayerEffects* effects) {
  const PsdColorOverlay& fx = effects->colorOverlay;
  PsdOwnedBitmap overlay;
  // Failure returns before anything is installed, so the slot and the pending flag keep their
  // previous state.
  if (int s = overlay.Create(layer->width, layer->height)) return s;
  PsdEffectSteps steps;
  steps << PsdEffectShapeFill(&overlay, layer, fx.color, 0, 0) << PsdEffectApplyLayerMask(&overlay, layer, 0, 0);
  if (steps.status) return steps.status;
  PsdEffectInstall(effects, 5, &overlay, 0, 0, fx.blendMode, fx.opacity);
  effects->renderPending[PsdEffect::ColorOverlay] = 0;
  return PsdStatus::Ok;
}

int PsdRenderPatternOverlay(PsdDocument* doc, PsdDocumentLayer* layer, PsdLayerEffects* effects) {
  const PsdPatternOverlay& fx = effects->patternOverlay;
  PsdOwnedBitmap overlay;
  if (int s = overlay.Create(layer->width, layer->height)) return s;
  const PsdBitmap shape = PsdLayerBitmap(layer);
  PsdEffectSteps steps;
  // Clearing to the empty pixel first means a pattern the document lacks leaves a fully
  // transparent overlay rather than leftover memory.
  steps << PsdBitmapFill(&overlay, kPsdEmptyPixel);
  if (const PsdPattern* pattern = PsdFindPattern(doc, fx.pattern.identifier))
    steps << PsdTilePattern(&overlay, pattern, fx.scale, fx.phaseX, fx.phaseY);
  // Multiplying by the layer's own pixels gives the tiled pattern the layer's alpha shape; the
  // layer mask is applied after that.
  steps << PsdBitmapMultiplyAlpha(&overlay, &shape) << PsdEffectApplyLayerMask(&overlay, layer, 0, 0);
  if (steps.status) return steps.status;
  PsdEffectInstall(effects, 7, &overlay, 0, 0, fx.blendMode, fx.opacity);
  effects->renderPending[PsdEffect::PatternOverlay] = 0;
  return PsdStatus::Ok;
}
