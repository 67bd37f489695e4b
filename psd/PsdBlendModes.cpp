/*
 * Computes the per-channel and HSL targets that a layer blend mode moves toward, from a layer
 * channel s and a composite channel d, and produces the dissolve noise bytes. PsdBlendChannel
 * works each separable mode with integer products, shifts and divisions. PsdBlendHsl converts both
 * colours to HSL, copies in the components the mode names and converts back. PsdNextNoiseByte
 * advances state held by the caller, so each call yields the next byte of one sequence.
 */
#include "psd/PsdBlendModes.h"

#include <algorithm>
#include <cstdlib>

#include "psd/PsdColor.h"
#include "psd/PsdDocument.h"

// Each division has a guard: ColorBurn answers 0 for s 0, ColorDodge 255 for s 255, and VividLight
// and LinearLight 255 where a divisor would be zero. Example, ColorBurn with s 200 and d 100: q =
// (155 << 8) / 200 = 198, result 57. With s 50, q = 793 exceeds 255, so the result is 0.
int PsdBlendChannel(int mode, int s, int d) {
  switch (mode) {
    case PsdBlendMode::Darken:
      return std::min(s, d);
    case PsdBlendMode::Multiply:
      return (d * s) >> 8;
    case PsdBlendMode::ColorBurn: {
      if (s == 0) return 0;
      const int q = ((255 - d) << 8) / s;
      return q > 255 ? 0 : 255 - q;
    }
    case PsdBlendMode::LinearBurn:
      return s < 255 - d ? 0 : s + d - 255;
    case PsdBlendMode::Lighten:
      return std::max(s, d);
    case PsdBlendMode::Screen:
      return 255 - (((255 - d) * (255 - s)) >> 8);
    case PsdBlendMode::ColorDodge:
      if (s == 255) return 255;
      return std::min(255, (d << 8) / (255 - s));
    case PsdBlendMode::LinearDodge:
      return std::min(255, s + d);
    case PsdBlendMode::Overlay:
      // Overlay picks its formula by the destination, and HardLight below picks by the source. The
      // >> 7 doubles the product, so d 100 and s 200 give 20000 >> 7 = 156.
      if (d < 128) return (d * s) >> 7;
      return 255 - (((255 - d) * (255 - s)) >> 7);
    case PsdBlendMode::SoftLight:
      return (((255 - (((255 - s) * (255 - d)) >> 8)) * d) >> 8) + ((((d * s) >> 8) * (255 - d)) >> 8);
    case PsdBlendMode::HardLight:
      if (s < 128) return (d * s) >> 7;
      return 255 - (((255 - d) * (255 - s)) >> 7);
    case PsdBlendMode::VividLight: {
      if (s == 255) return 255;
      // An opaque white destination makes the first quotient unbounded: its
      // limit saturates the channel.
      if (d == 255) return 255;
      return std::min(255, ((s * s) / (255 - d) + (d * d) / (255 - s)) >> 1);
    }
    case PsdBlendMode::LinearLight:
      if (d == 255) return 255;
      return std::min(255, (s * s) / (255 - d));
    case PsdBlendMode::PinLight:
      if (s < 128) return std::min(d, 2 * s);
      return std::max(d, 2 * s - 256);
    case PsdBlendMode::HardMix:
      return s + d > 255 ? 255 : 0;
    case PsdBlendMode::Difference:
      return std::abs(d - s);
    case PsdBlendMode::Exclusion:
      // With s = d = 255 this gives 510 - (65025 >> 7) = 510 - 508 = 2, not 0, because the shift
      // floors the doubled product.
      return s + d - ((d * s) >> 7);
    default:
      return s;
  }
}

// Only the four HSL modes reach the conversion back and the clamp. Any other mode copies s into
// out and returns early.
void PsdBlendHsl(int mode, const int s[3], const int d[3], int out[3]) {
  int sh, ss, sl, dh, ds, dl;
  PsdRgbToHsl(s[0], s[1], s[2], &sh, &ss, &sl);
  PsdRgbToHsl(d[0], d[1], d[2], &dh, &ds, &dl);
  switch (mode) {
    case PsdBlendMode::Hue:
      dh = sh;
      break;
    case PsdBlendMode::Saturation:
      ds = ss;
      break;
    case PsdBlendMode::Color:
      dh = sh;
      ds = ss;
      break;
    case PsdBlendMode::Luminosity:
      dl = sl;
      break;
    default:
      out[0] = s[0];
      out[1] = s[1];
      out[2] = s[2];
      return;
  }
  PsdHslToRgb(dh, ds, dl, &out[0], &out[1], &out[2]);
  // Full lightness with full saturation lands one step above white.
  for (int i = 0; i < 3; ++i) out[i] = std::clamp(out[i], 0, 255);
}

// The caller owns the state, and each call advances it, so a byte sequence repeats only from the
// same start. Unsigned multiplication wraps modulo 2^32.
uint8_t PsdNextNoiseByte(uint32_t* state) {
  *state = *state * 214013u + 2531011u;
  return static_cast<uint8_t>((*state >> 16) & 0xFF);
}
