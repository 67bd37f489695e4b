// Small 2D matrices of the engine's drawing and geometry, in VlxMatrix's
// row-vector convention.
#pragma once

#include "framework/VlxMatrix.h"

inline VlxMatrix EngineScaling(float x, float y) {
  VlxMatrix m = VlxMatrix::Identity();
  m._11 = x;
  m._22 = y;
  return m;
}

inline VlxMatrix EngineTranslation(float x, float y) {
  VlxMatrix m;
  m.Translation(x, y, 0.0f);
  return m;
}

inline VlxMatrix EngineRotation(float angle) {
  VlxMatrix m;
  m.RotationZ(angle);
  return m;
}
