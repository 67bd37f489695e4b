/*
 * Sizes a layer to the largest image width and height among its surfaces, walking from
 * Surfaces->Next and skipping surfaces that have no image.
 */
#include "model/LayerPixelSize.h"

#include <algorithm>

#include "model/ConvertInfoImageFile.h"
#include "model/ConvertInfoLayer.h"
#include "model/ConvertInfoSurface.h"

void SetLayerPixelSizeFromSurfaces(ConvertInfo::Layer* layer) {
  std::int32_t width = 0, height = 0;
  for (const ConvertInfo::Surface* s = layer->Surfaces->Next; s; s = s->Next) {
    if (!s->Image) continue;
    // The two maxima are taken separately: surfaces of 800x600 and 1024x400 give 1024x600.
    width = std::max(width, s->Image->Width);
    height = std::max(height, s->Image->Height);
  }
  layer->PixelWidth = static_cast<std::uint32_t>(width);
  layer->PixelHeight = static_cast<std::uint32_t>(height);
}
