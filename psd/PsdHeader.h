#pragma once
// The fixed header and the colour-mode data (palette) of a PSD file.

#include "psd/PsdDocument.h"

// Reads the 26-byte header. Answers 0, -5 (fewer than 26 bytes), -200 (no
// "8BPS"), -201 (version not 1), -18 (depth), -19 (colour mode), or -3 when
// the width or height is outside 0..300000.
int PsdReadHeader(PsdDocument* doc);
// Reads the colour-mode data into the palette. Answers 0, -4, -5 (length
// past the end of the file).
int PsdReadColorModeData(PsdDocument* doc);
void PsdFreeColorModeData(PsdDocument* doc);
