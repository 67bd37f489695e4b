#pragma once
// Fixed-point conversions of the PSD renderers (26.6, 16.16 and 8.24 in a
// signed 32-bit int) and the approximate square root the gradient shapes
// use. Each is a pure function. Rounding adds one half minus one unit, so an
// exact half rounds down.

#include <cstdint>

int32_t PsdFixed6FromFloat(float x);
int32_t PsdFixed6FromInt(int32_t a);
int32_t PsdFixed6Floor(int32_t a);
int32_t PsdFixed6Ceil(int32_t a);
int32_t PsdFixed6Round(int32_t a);

int32_t PsdFixed16FromFloat(float x);
int32_t PsdFixed16FromInt(int32_t a);
int32_t PsdFixed16Floor(int32_t a);
int32_t PsdFixed16Ceil(int32_t a);
int32_t PsdFixed16Round(int32_t a);
float PsdFixed16ToFloat(int32_t a);
// Product of two 16.16 values; when the integer parts' product leaves the
// 16-bit range, that product itself is answered (with the sign).
int32_t PsdFixed16Mul(int32_t a, int32_t b);
// Quotient; 0 when either is 0, saturated to the 32-bit range.
int32_t PsdFixed16Div(int32_t a, int32_t b);

int32_t PsdFixed24FromFloat(float x);
// Only the low 8 bits of a fit the integer part.
int32_t PsdFixed24FromInt(int32_t a);
int32_t PsdFixed24Floor(int32_t a);
int32_t PsdFixed24Ceil(int32_t a);
int32_t PsdFixed24Round(int32_t a);
float PsdFixed24ToFloat(int32_t a);

// A fast approximation of sqrt(x) from the float's bit pattern.
float PsdFastSqrt(float x);
