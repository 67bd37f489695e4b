// Where a surface's texture lies in its layer's drawn rectangle.
#pragma once

#include "framework/VlxVector3.h"
#include "model/ConvertInfoSurface.h"
#include "platform/d3dx9/D3dxMath.h"

namespace workplace_drawing {

// The texture rectangle (u origin, u size, v origin, v size) of a surface
// placed at its position and scale inside a layer whose drawn part is
// centre b, size e (fractions of the layer).
inline D3DXVECTOR4 TextureRect(const ConvertInfo::Surface* s, const VlxVector3& b, const VlxVector3& e) {
  const float u = (b.x - s->Position.x) / s->Scale.x + 0.5f;
  const float v = (b.y - s->Position.y) / s->Scale.y + 0.5f;
  return D3DXVECTOR4{u - e.x / (2 * s->Scale.x), e.x / s->Scale.x, v - e.y / (2 * s->Scale.y), e.y / s->Scale.y};
}

}  // namespace workplace_drawing
