/*
 * Converts colours between the editor's RGB and CMYK forms through the shared pixel routines, and
 * maps between slider positions and colours. HueColour gives the strip's colour at a position, and
 * PickedColour shades that hue across the saturation and value square. SlidersFromColour inverts
 * both, so its positions fed back through HueColour and PickedColour give the colour again. No
 * state is kept between calls.
 */
#include "ui/ColourPicking.h"

#include <algorithm>

#include "framework/VlxPixelType.h"

namespace colour_picking {

Cmyk CmykFromRgb(Rgb rgb) {
  // RgbToCmyk takes blue, green, red, alpha and writes K, Y, M, C, A, so the channels are reversed
  // on the way in and reordered on the way out.
  const BYTE in[4] = {rgb.b, rgb.g, rgb.r, 255};
  BYTE out[5];
  RgbToCmyk(out, in);  // K, Y, M, C, A
  return {out[3], out[2], out[1], out[0]};
}

Rgb RgbFromCmyk(Cmyk cmyk) {
  // Built in the same K, Y, M, C, A order; the single BGRA pixel that comes back is reordered to
  // r, g, b.
  BYTE in[5] = {cmyk.k, cmyk.y, cmyk.m, cmyk.c, 255};
  BYTE out[4];
  ConvertPixelRow(out, VlxPixelType_BGRA, in, VlxColourKind_Cmyk, TRUE, 1, FALSE);
  return {out[2], out[1], out[0]};
}

namespace {

std::uint32_t Pack(float r, float g, float b) {
  auto channel = [](float v) {
    // Clamped, then truncated rather than rounded: 0.5 gives 127 (0x7F).
    v = std::clamp(v, 0.0f, 1.0f);
    return static_cast<std::uint32_t>(v * 255.0f);
  };
  return 0xFF000000u | channel(r) << 16 | channel(g) << 8 | channel(b);
}

}  // namespace

std::uint32_t HueColour(int position, int maximum) {
  // h runs 0..6, one unit per sextant. Position 1 of 12 gives h 0.5, so blue is 127 and the colour
  // is 0xFFFF007F. A position past maximum gives h above 6 and opaque black.
  const float h = maximum > 0 ? static_cast<float>(position) / static_cast<float>(maximum) * 6.0f : 0.0f;
  if (h <= 1.0f) return Pack(1.0f, 0.0f, h);
  if (h <= 2.0f) return Pack(2.0f - h, 0.0f, 1.0f);
  if (h <= 3.0f) return Pack(0.0f, h - 2.0f, 1.0f);
  if (h <= 4.0f) return Pack(0.0f, 1.0f, 4.0f - h);
  if (h <= 5.0f) return Pack(h - 4.0f, 1.0f, 0.0f);
  if (h <= 6.0f) return Pack(1.0f, 6.0f - h, 0.0f);
  return Pack(0.0f, 0.0f, 0.0f);
}

std::uint32_t PickedColour(int x, int y, int maximum, std::uint32_t hueArgb) {
  // A channel is 255 v (s c/255 + 1 - s). With a red hue, x at half of maximum and y 0, red is 255
  // and green and blue are 127.
  const float P = maximum > 0 ? static_cast<float>(maximum) : 1.0f;
  const float s = static_cast<float>(x) / P;
  const float v = 1.0f - static_cast<float>(y) / P;
  auto channel = [s, v](std::uint32_t c) {
    const float value = (static_cast<float>(c) / 255.0f * v * s + (1.0f - s) * v) * 255.0f;
    return static_cast<std::uint32_t>(std::clamp(value, 0.0f, 255.0f));
  };
  return 0xFF000000u | channel(hueArgb >> 16 & 0xFF) << 16 | channel(hueArgb >> 8 & 0xFF) << 8 |
         channel(hueArgb & 0xFF);
}

SliderPositions SlidersFromColour(Rgb rgb, int hueMaximum, int squareMaximum) {
  const float r = rgb.r / 255.0f, g = rgb.g / 255.0f, b = rgb.b / 255.0f;
  const float V = std::max({r, g, b});
  const float S = V > 0.0f ? 1.0f - std::min({r, g, b}) / V : 0.0f;
  // A colour of the square is V (s h + (1 - s)) per hue channel h, so the
  // hue channel is (c - V (1 - S)) / (V S).
  float rh = 0.0f, gh = 0.0f, bh = 0.0f;
  if (V * S > 0.00001f) {
    rh = (r - V * (1.0f - S)) / (V * S);
    gh = (g - V * (1.0f - S)) / (V * S);
    bh = (b - V * (1.0f - S)) / (V * S);
  }
  float t = 0.0f;
  // For a grey, S is 0 and every hue channel stays 0, so t stays 0 and the strip goes to red.
  if (rh + gh + bh > 0.001f) {
    // The hue channel near zero picks a pair of sextants, and whether the other channel is full
    // picks one of them. For yellow, rh = gh = 1 and bh = 0, so t = 1/6 + 2/3 = 5/6, which is 1279
    // of 1535.
    if (gh < 0.00001f)
      t = rh >= 0.999f ? bh / 6.0f : (2.0f - rh) / 6.0f;
    else if (rh < 0.00001f)
      t = bh >= 0.999f ? gh / 6.0f + 1.0f / 3.0f : (2.0f - bh) / 6.0f + 1.0f / 3.0f;
    else if (bh < 0.00001f)
      t = gh >= 0.999f ? rh / 6.0f + 2.0f / 3.0f : (2.0f - gh) / 6.0f + 2.0f / 3.0f;
  }
  return {static_cast<int>(static_cast<float>(hueMaximum) * t), static_cast<int>(static_cast<float>(squareMaximum) * S),
          static_cast<int>(static_cast<float>(squareMaximum) * (1.0f - V))};
}

}  // namespace colour_picking
