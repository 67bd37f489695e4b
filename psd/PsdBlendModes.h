#pragma once
// Per-channel targets of the layer blend modes and the dissolve noise.
// All arithmetic is 32-bit signed integer on 0..255 channels; every result
// stays in 0..255.

#include <cstdint>

// Target of one channel for modes 0 and 2..18 (PsdBlendMode): s is the
// layer's channel, d the composite's. Other modes answer s.
int PsdBlendChannel(int mode, int s, int d);

// Targets of the HSL modes 19..22 for the three channels at once; other
// modes answer the source triple.
void PsdBlendHsl(int mode, const int s[3], const int d[3], int out[3]);

// The dissolve generator: x := x * 214013 + 2531011 (wrapping), then the
// byte is bits 16..23 of x. Starting from state 0 the bytes are 38, 39,
// 246, 133, 151, ...
uint8_t PsdNextNoiseByte(uint32_t* state);
