// The ranges of the project's and the panels' numbers. A value outside its
// range (or not finite) is refused where it is typed, and replaced by its
// default where it is read from a file: none of them reaches the model.
#pragma once

#include <cmath>

namespace value_ranges {

struct Range {
  double low;
  double high;
  // Finite and within [low, high].
  bool Holds(double v) const { return std::isfinite(v) && v >= low && v <= high; }
};

// The distance the print is looked at from, in centimetres (the lens
// formulas divide by it).
constexpr Range kViewDistance{1.0, 10000.0};
// The lens's view angle in degrees (the print layout takes the tangent of
// its half).
constexpr Range kViewAngle{0.0, 170.0};
// A height-map layer's strength, in pixels (at least 0).
constexpr Range kHeightMapHeight{0.0, 1000.0};
// A layer's depth, in pixels either side of the picture plane.
constexpr Range kDepth{-1000.0, 1000.0};
// The pitch-test sheet's difference of pitch between strips, lenses per inch.
constexpr Range kPitchStep{-10.0, 10.0};
// The stereoscope's image sides and its offset from the top, in millimetres
// (an image side of 0 leaves the layout to fit it).
constexpr Range kStereoscopeMillimetres{0.0, 1000.0};

}  // namespace value_ranges
