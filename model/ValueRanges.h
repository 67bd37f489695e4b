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
// A layer's or a surface's centre, in fractions of the photo (or of the
// layer's pixel frame): a hundred thousand photo widths, beyond what the
// work area's moves reach in practice (a drag moves by at most the window
// at the smallest zoom, some 60 photo widths), while the engine still
// places such a picture, off the print.
constexpr Range kPosition{-1.0e5, 1.0e5};
// A layer's or a surface's size, in fractions of the photo (or of the
// layer's pixel frame). The work area keeps sizes above a screen pixel
// (4e-5 of the photo at the largest zoom) and grows them by at most some
// 60 photo widths a drag; a size of 0 leaves nothing to draw and the
// engine refuses it. The edges are floats exactly (2^-20 and a million),
// so that a size stored at an edge reads back within the range.
constexpr Range kScale{1.0 / 1048576.0, 1.0e6};
// A layer's pixel frame, in pixels: an image side as the image reader
// allows it (a large Photoshop document, 300000).
constexpr Range kPixelSide{1.0, 300000.0};
// The stereoscope's image sides as typed, in millimetres (an image side of 0
// leaves the layout to fit it).
constexpr Range kStereoscopeMillimetres{0.0, 1000.0};
// The stereoscope's image sides as a project holds them, in millimetres:
// the side kept in the photo's aspect to a typed one (up to 14/9 of it), and
// the layout's sides on the largest page the engine generates (32767 pixels
// at 300 dpi, 2774 mm).
constexpr Range kStereoscopeSide{0.0, 3000.0};
// The stereoscope images' offset from the top of the page, in millimetres,
// typed and held: negative when the images are taller than the page, which
// the layout centres them on.
constexpr Range kStereoscopeOffset{-3000.0, 3000.0};

}  // namespace value_ranges
