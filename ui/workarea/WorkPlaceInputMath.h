// Small vector helpers of the work area's gestures.
#pragma once

#include <cmath>

#include "framework/VlxVector3.h"

namespace workplace_input {

inline bool IsFinite(const VlxVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// v turned about z by angle (radians); with y downward a positive angle
// turns clockwise on the screen. z is kept.
inline VlxVector3 Turn(const VlxVector3& v, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return VlxVector3(v.x * c - v.y * s, v.x * s + v.y * c, v.z);
}

}  // namespace workplace_input
