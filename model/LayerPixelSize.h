// A layer's pixel size follows the images of its surfaces.
#pragma once

#include "model/ConvertInfo.h"

// PixelWidth and PixelHeight := the largest width and the largest height of
// the sub-layers its surfaces show (0 without any).
void SetLayerPixelSizeFromSurfaces(ConvertInfo::Layer* layer);
