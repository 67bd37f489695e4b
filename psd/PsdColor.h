#pragma once
// Colour conversions of the PSD reader. Every colour ends up as 32-bit ARGB:
// alpha << 24 | red << 16 | green << 8 | blue. "Ink" is 0..255 where 255 is
// full ink (files store 255 - ink).

#include <cstdint>

namespace PsdColorSpace {
enum : int { Rgb = 0, Hsb = 1, Cmyk = 2, Lab = 7 };
}

// alpha, red, green, blue bytes -> ARGB.
uint32_t PsdArgb(uint8_t alpha, uint8_t red, uint8_t green, uint8_t blue);
// Low byte of each int -> opaque ARGB.
uint32_t PsdRgbToArgb(int red, int green, int blue);
// Ink fractions 0..1 -> opaque ARGB, channels clamped to 0..255.
uint32_t PsdCmykToArgb(double c, double m, double y, double k);
// As PsdCmykToArgb with the given alpha; channels are not clamped (values
// outside 0..1 wrap into the byte).
uint32_t PsdCmykAlphaToArgb(uint8_t alpha, double c, double m, double y, double k);
// Ink 0..255 -> opaque ARGB / ARGB with the given alpha.
uint32_t PsdInkToArgb(int c, int m, int y, int k);
uint32_t PsdInkAlphaToArgb(uint8_t alpha, int c, int m, int y, int k);
// CIE XYZ (0..100, D65) -> sRGB.
uint32_t PsdXyzToArgb(uint8_t alpha, double x, double y, double z);
uint32_t PsdXyzToArgbOpaque(double x, double y, double z);
// One HSL channel: hue in degrees (any int), m1/m2 as in the HSL model;
// answers trunc(v * 255).
int PsdHueToChannel(int hue, double m1, double m2);
// HSL (hue degrees, saturation and lightness 0..1) -> ARGB.
uint32_t PsdHslToArgb(uint8_t alpha, int hue, double saturation, double lightness);
uint32_t PsdHslToArgbOpaque(int hue, double saturation, double lightness);
// CIE L*a*b* (L 0..100, a and b signed) -> ARGB through XYZ.
uint32_t PsdLabToArgb(uint8_t alpha, int l, int a, int b);
uint32_t PsdLabToArgbOpaque(int l, int a, int b);
// A colour-space record whose components were already reduced to the ranges
// below: RGB low bytes; HSB hue in degrees, saturation and brightness in
// percent; CMYK ink in percent; Lab L, a, b as signed values. Stores the
// colour in *out and answers 0, or stores 0x00FFFFFF and answers
// PsdStatus::UnknownColorSpace for another space.
int PsdColorSpaceToArgb(uint32_t* out, int space, uint16_t c0, uint16_t c1, uint16_t c2,
                        uint16_t c3);
// A colour-space record exactly as stored in a file (four 16-bit components
// at full range: RGB 0..65535; HSB hue 0..65535 for 0..360 degrees,
// saturation and brightness 0..65535; CMYK 0..65535 with 0 meaning full ink;
// Lab L 0..10000, a and b signed -12800..12700; grey 0..10000 where 10000
// is black) -> ARGB in *out; status as PsdColorSpaceToArgb.
int PsdColorRecordToArgb(uint32_t* out, int space, const uint16_t components[4]);

uint8_t PsdArgbAlpha(uint32_t argb);
uint8_t PsdArgbRed(uint32_t argb);
uint8_t PsdArgbGreen(uint32_t argb);
uint8_t PsdArgbBlue(uint32_t argb);
// Fills count values (count < 1 does nothing).
void PsdFillArgb(uint32_t* destination, uint32_t value, int count);

// Integer helpers of the renderers.
void PsdRgbToHsl(int red, int green, int blue, int* hue, int* saturation, int* lightness);
void PsdHslToRgb(int hue, int saturation, int lightness, int* red, int* green, int* blue);
int PsdLightness(int red, int green, int blue);
void PsdRgbToInk(int red, int green, int blue, int* c, int* m, int* y, int* k);
void PsdInkToRgb(int c, int m, int y, int k, int* red, int* green, int* blue);
