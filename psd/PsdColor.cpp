/*
 * Converts colours from the reader's colour spaces (RGB, HSB/HSL, CMYK and ink, CIE XYZ and Lab,
 * greyscale) into packed 32-bit ARGB, and offers integer HSL and ink conversions for the
 * renderers. Lab goes through XYZ, and XYZ goes through a linear sRGB matrix and gamma companding.
 * The two record converters dispatch on the space code to these helpers. Fractional results are
 * truncated, and the anonymous-namespace helpers decide whether an out-of-range channel is clamped
 * to 0..255 or wrapped into its low byte.
 */
#include "psd/PsdColor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "psd/PsdStatus.h"

namespace {

int ClampByte(double v) {
  // Compare before converting: a double outside int range must not reach
  // the conversion.
  if (!(v > 0.0)) return 0;
  if (v >= 255.0) return 255;
  return static_cast<int>(v);
}

int ClampTruncByte(double v) {
  if (!(v > 0.0)) return 0;
  if (v >= 255.0) return 255;
  return static_cast<int>(v);
}

double GammaCompand(double v) {
  return v > 0.0031308 ? 1.055 * std::pow(v, 1.0 / 2.4) - 0.055 : 12.92 * v;
}

double LabInverse(double f) {
  double f3 = f * f * f;
  return f3 > 0.008856 ? f3 : (f - 16.0 / 116.0) / 7.787;
}

// Fixed-point ink to channel. With k = 0, ink 0 gives 65535 >> 8 = 255 and ink 255 gives 510 >> 8
// = 1. With k = 255, any ink gives 255 >> 8 = 0.
int InkChannel(int ink, int k) { return (65535 - ((255 - k) * ink + 256 * k)) >> 8; }

int WrapByte(double v) {
  // Only the byte is kept; go through a wide integer so no value is undefined.
  if (!std::isfinite(v)) return 0;
  // fmod keeps the sign and the magnitude below 2^32, so the int64 conversion stays in range. A
  // negative value such as -1 then masks to 255.
  v = std::fmod(std::trunc(v), 4294967296.0);
  return static_cast<int>(static_cast<int64_t>(v) & 0xFF);
}

}  // namespace

uint32_t PsdArgb(uint8_t alpha, uint8_t red, uint8_t green, uint8_t blue) {
  return static_cast<uint32_t>(alpha) << 24 | static_cast<uint32_t>(red) << 16 |
         static_cast<uint32_t>(green) << 8 | blue;
}

uint32_t PsdRgbToArgb(int red, int green, int blue) {
  return PsdArgb(255, static_cast<uint8_t>(red), static_cast<uint8_t>(green),
                 static_cast<uint8_t>(blue));
}

uint32_t PsdCmykToArgb(double c, double m, double y, double k) {
  auto ch = [k](double v) { return ClampByte(255.0 * (1.0 - (v * (1.0 - k) + k))); };
  return PsdArgb(255, ch(c), ch(m), ch(y));
}

uint32_t PsdCmykAlphaToArgb(uint8_t alpha, double c, double m, double y, double k) {
  // Same formula as PsdCmykToArgb but wrapped instead of clamped: c = 2.0 with k = 0 gives -255,
  // whose low byte is 1.
  auto ch = [k](double v) { return WrapByte(255.0 * (1.0 - (v * (1.0 - k) + k))); };
  return PsdArgb(alpha, ch(c), ch(m), ch(y));
}

uint32_t PsdInkToArgb(int c, int m, int y, int k) { return PsdInkAlphaToArgb(255, c, m, y, k); }

uint32_t PsdInkAlphaToArgb(uint8_t alpha, int c, int m, int y, int k) {
  return PsdArgb(alpha, InkChannel(c, k) & 0xFF, InkChannel(m, k) & 0xFF, InkChannel(y, k) & 0xFF);
}

// Scales XYZ from 0..100 to 0..1 and applies the linear sRGB (D65) matrix. Each channel is
// companded, multiplied by 256 and clamped, so a channel at 1.0 gives 256 and clamps to 255. Lab L
// = 50 arrives as Y ≈ 18.42; its channels compand to about 0.466, and 0.466 * 256 truncates to 119
// (0x77).
uint32_t PsdXyzToArgb(uint8_t alpha, double x, double y, double z) {
  x /= 100.0;
  y /= 100.0;
  z /= 100.0;
  double r = 3.2406 * x - 1.5372 * y - 0.4986 * z;
  double g = -0.9689 * x + 1.8758 * y + 0.0415 * z;
  double b = 0.0557 * x - 0.2040 * y + 1.0570 * z;
  return PsdArgb(alpha, ClampTruncByte(GammaCompand(r) * 256.0),
                 ClampTruncByte(GammaCompand(g) * 256.0), ClampTruncByte(GammaCompand(b) * 256.0));
}

uint32_t PsdXyzToArgbOpaque(double x, double y, double z) { return PsdXyzToArgb(255, x, y, z); }

// Hue is first reduced into 0..359, so -300 becomes 60. The channel rises from m1 to m2 over
// 0..60, stays at m2 until 180, falls back to m1 over 180..240, and stays at m1 after that.
int PsdHueToChannel(int hue, double m1, double m2) {
  hue %= 360;
  if (hue < 0) hue += 360;
  double v;
  if (hue < 60)
    v = m1 + (m2 - m1) * hue / 60.0;
  else if (hue < 180)
    v = m2;
  else if (hue < 240)
    v = m1 + (m2 - m1) * (240 - hue) / 60.0;
  else
    v = m1;
  double scaled = v * 255.0;
  if (!(scaled > -2147483648.0 && scaled < 2147483648.0)) return 0;
  return static_cast<int>(scaled);
}

uint32_t PsdHslToArgb(uint8_t alpha, int hue, double saturation, double lightness) {
  if (saturation == 0.0) {
    int v = ClampByte(lightness * 255.0);
    return PsdArgb(alpha, v, v, v);
  }
  double m2 = lightness <= 0.5 ? lightness * (1.0 + saturation)
                               : lightness + saturation - lightness * saturation;
  double m1 = 2.0 * lightness - m2;
  // Hue may be near INT_MAX from a hostile record; reduce it before adding.
  int h = hue % 360;
  // Red reads the hue 120 degrees ahead and blue 120 behind. With s = 1 and L = 0.5 (m2 = 1, m1 =
  // 0) at hue 0, red reads 120 (m2, 255), green reads 0 (m1), and blue reads -120, i.e. 240 (m1),
  // which gives pure red.
  return PsdArgb(alpha, PsdHueToChannel(h + 120, m1, m2) & 0xFF, PsdHueToChannel(h, m1, m2) & 0xFF,
                 PsdHueToChannel(h - 120, m1, m2) & 0xFF);
}

uint32_t PsdHslToArgbOpaque(int hue, double saturation, double lightness) {
  return PsdHslToArgb(255, hue, saturation, lightness);
}

uint32_t PsdLabToArgb(uint8_t alpha, int l, int a, int b) {
  double fy = (l + 16.0) / 116.0;
  double fx = a / 500.0 + fy;
  double fz = fy - b / 200.0;
  return PsdXyzToArgb(alpha, 95.047 * LabInverse(fx), 100.0 * LabInverse(fy),
                      108.883 * LabInverse(fz));
}

uint32_t PsdLabToArgbOpaque(int l, int a, int b) { return PsdLabToArgb(255, l, a, b); }

// Components arrive already reduced. HSB here goes through the HSL converter with c1 and c2 as
// percent, so (0, 100, 50) gives pure red.
int PsdColorSpaceToArgb(uint32_t* out, int space, uint16_t c0, uint16_t c1, uint16_t c2,
                        uint16_t c3) {
  uint32_t color;
  switch (space) {
    case PsdColorSpace::Rgb:
      color = 0xFF000000u | (c0 & 0xFFu) << 16 | (c1 & 0xFFu) << 8 | (c2 & 0xFFu);
      break;
    case PsdColorSpace::Hsb:
      color = PsdHslToArgb(255, c0, c1 / 100.0, c2 / 100.0);
      break;
    case PsdColorSpace::Cmyk:
      color = PsdCmykToArgb(c0 / 100.0, c1 / 100.0, c2 / 100.0, c3 / 100.0);
      break;
    case PsdColorSpace::Lab:
      color = PsdLabToArgb(255, c0, c1, c2);
      break;
    default:
      if (out) *out = 0x00FFFFFF;
      return PsdStatus::UnknownColorSpace;
  }
  if (out) *out = color;
  return PsdStatus::Ok;
}

int PsdColorRecordToArgb(uint32_t* out, int space, const uint16_t components[4]) {
  const uint16_t* c = components;
  uint32_t color;
  switch (space) {
    case PsdColorSpace::Rgb:
      color = PsdArgb(255, c[0] >> 8, c[1] >> 8, c[2] >> 8);
      break;
    case PsdColorSpace::Hsb: {
      // Hue, saturation, brightness (HSV), not HSL.
      double h = c[0] * 360.0 / 65536.0, s = c[1] / 65535.0, v = c[2] / 65535.0;
      // c[0] * 360 / 65536 stays below 360, so sector is 0..5; f is the position inside the
      // 60-degree sector.
      int sector = static_cast<int>(h / 60.0) % 6;
      double f = h / 60.0 - std::floor(h / 60.0);
      double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
      double r, g, b;
      switch (sector) {
        case 0: r = v; g = t; b = p; break;
        case 1: r = q; g = v; b = p; break;
        case 2: r = p; g = v; b = t; break;
        case 3: r = p; g = q; b = v; break;
        case 4: r = t; g = p; b = v; break;
        default: r = v; g = p; b = q; break;
      }
      color = PsdArgb(255, ClampByte(r * 255.0 + 0.5), ClampByte(g * 255.0 + 0.5),
                      ClampByte(b * 255.0 + 0.5));
      break;
    }
    case PsdColorSpace::Cmyk:
      // The file stores 0 for full ink, so 255 minus the high byte is the ink: stored 0 gives ink
      // 255.
      color = PsdInkToArgb(255 - (c[0] >> 8), 255 - (c[1] >> 8), 255 - (c[2] >> 8),
                           255 - (c[3] >> 8));
      break;
    case PsdColorSpace::Lab:
      // L is capped at 10000 and scaled to 0..100. a and b are reinterpreted as signed and divided
      // by 100, truncating toward zero, so a stored -12800 gives -128.
      color = PsdLabToArgb(255, std::min<int>(c[0], 10000) / 100,
                           static_cast<int16_t>(c[1]) / 100, static_cast<int16_t>(c[2]) / 100);
      break;
    case 8: {  // greyscale, 10000 = black
      // 10000 is black: 5000 gives 5000 * 255 / 10000 = 127, hence grey 128.
      int grey = 255 - std::min<int>(c[0], 10000) * 255 / 10000;
      color = PsdArgb(255, grey, grey, grey);
      break;
    }
    default:
      if (out) *out = 0x00FFFFFF;
      return PsdStatus::UnknownColorSpace;
  }
  if (out) *out = color;
  return PsdStatus::Ok;
}

uint8_t PsdArgbAlpha(uint32_t argb) { return argb >> 24; }
uint8_t PsdArgbRed(uint32_t argb) { return (argb >> 16) & 0xFF; }
uint8_t PsdArgbGreen(uint32_t argb) { return (argb >> 8) & 0xFF; }
uint8_t PsdArgbBlue(uint32_t argb) { return argb & 0xFF; }

// Fills by doubling. Each pass copies min(filled, count - filled) values from the start, so source
// and destination never overlap and nothing past count is written; count 7 goes 1, 2, 4, 7.
void PsdFillArgb(uint32_t* destination, uint32_t value, int count) {
  if (count < 1 || !destination) return;
  destination[0] = value;
  int filled = 1;
  while (filled < count) {
    int n = std::min(filled, count - filled);
    std::memcpy(destination + filled, destination, static_cast<size_t>(n) * sizeof(uint32_t));
    filled += n;
  }
}

void PsdRgbToHsl(int red, int green, int blue, int* hue, int* saturation, int* lightness) {
  int mx = std::max({red, green, blue});
  int mn = std::min({red, green, blue});
  int l = (mx + mn + 1) >> 1;
  int h = 0, s = 0;
  if (mx != mn) {
    int d = mx - mn;
    // For (255, 0, 0): l = 128, d = 255, and the upper branch gives s = 255 * 255 / 256 = 254.
    s = l < 128 ? d * 255 / (mx + mn) : d * 255 / (511 - mx - mn);
    if (red == mx)
      h = (green - blue) * 60 / d;
    else if (green == mx)
      h = (blue - red) * 60 / d + 120;
    else
      h = (red - green) * 60 / d + 240;
    h = (h + 360) % 360;
  }
  if (hue) *hue = h;
  if (saturation) *saturation = s;
  if (lightness) *lightness = l;
}

void PsdHslToRgb(int hue, int saturation, int lightness, int* red, int* green, int* blue) {
  if (saturation == 0) {
    if (red) *red = lightness;
    if (green) *green = lightness;
    if (blue) *blue = lightness;
    return;
  }
  // Uses >> 8 as the division, and results are not clamped. Hue 0, saturation 255 and lightness
  // 128 give m2 = 383 - 127 = 256, so red comes out as 256.
  int m2 = lightness < 128 ? lightness + (saturation * lightness >> 8)
                           : lightness + saturation - (saturation * lightness >> 8);
  int m1 = 2 * lightness - m2;
  auto channel = [m1, m2](int h) {
    h %= 360;
    if (h < 0) h += 360;
    if (h < 60) return m1 + (m2 - m1) * h / 60;
    if (h < 180) return m2;
    if (h < 240) return m1 + (m2 - m1) * (240 - h) / 60;
    return m1;
  };
  int h = hue % 360;
  if (red) *red = channel(h + 480);
  if (green) *green = channel(h + 360);
  if (blue) *blue = channel(h + 240);
}

int PsdLightness(int red, int green, int blue) {
  return (std::max({red, green, blue}) + std::min({red, green, blue}) + 1) >> 1;
}

// k is 255 minus the brightest channel, and the other channels are rescaled by 255 / (255 - k).
// Black (k = 255) skips the division and leaves c, m and y at 0.
void PsdRgbToInk(int red, int green, int blue, int* c, int* m, int* y, int* k) {
  int kk = std::min({255 - red, 255 - green, 255 - blue});
  int cc = 0, mm = 0, yy = 0;
  if (kk < 255) {
    cc = (255 - red - kk) * 255 / (255 - kk);
    mm = (255 - green - kk) * 255 / (255 - kk);
    yy = (255 - blue - kk) * 255 / (255 - kk);
  }
  if (c) *c = cc;
  if (m) *m = mm;
  if (y) *y = yy;
  if (k) *k = kk;
}

// Same fixed-point formula as InkChannel, without masking. Ink (0, 127, 255, 0) gives (255, 129,
// 1), so a round trip through PsdRgbToInk is not exact.
void PsdInkToRgb(int c, int m, int y, int k, int* red, int* green, int* blue) {
  if (red) *red = (65535 - (255 - k) * c - 256 * k) >> 8;
  if (green) *green = (65535 - (255 - k) * m - 256 * k) >> 8;
  if (blue) *blue = (65535 - (255 - k) * y - 256 * k) >> 8;
}
