// The colour editor's arithmetic: RGB and CMYK forms of a pitch-test
// colour, the hue strip and the saturation and value square, and the
// slider positions that show a given colour. Pure functions.
#pragma once

#include <cstdint>

namespace colour_picking {

struct Rgb {
  std::uint8_t r, g, b;
};
struct Cmyk {
  std::uint8_t c, m, y, k;
};

// The same conversions as every other CMYK place of the program (results,
// caches, print tasks): black from the smallest inverted channel, inks
// scaled into what remains above it; back through white paper as
// floor((255 - K) (256 - ink) / 256).
Cmyk CmykFromRgb(Rgb rgb);
Rgb RgbFromCmyk(Cmyk cmyk);

// The hue strip at position `position` of 0..maximum, top (red) to bottom:
// red, magenta, blue, cyan, green, yellow, red. ARGB with alpha 0xFF.
std::uint32_t HueColour(int position, int maximum);
// The square's colour at (x, y) of 0..maximum for hue `hueArgb`: white at
// the top left, the hue at the top right, black along the bottom. ARGB.
std::uint32_t PickedColour(int x, int y, int maximum, std::uint32_t hueArgb);

// Slider positions that show the colour: the hue strip's position and the
// square's (x, y), for sliders of 0..hueMaximum and 0..squareMaximum.
struct SliderPositions {
  int hue;
  int x;
  int y;
};
SliderPositions SlidersFromColour(Rgb rgb, int hueMaximum, int squareMaximum);

}  // namespace colour_picking
