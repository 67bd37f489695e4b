#pragma once
// Patterns stored in "Patt"/"Pat2"/"Pat3" blocks after the global layer mask.

#include <cstdint>

#include "psd/PsdDocument.h"

struct PsdPattern {
  int32_t mode;  // PsdColorMode
  int16_t height, width;
  int32_t unicodeNameLength;
  uint16_t* unicodeName;  // units as stored
  char identifier[256];
  int32_t listVersion;
  int16_t top, left, bottom, right;
  int32_t channelCount;  // decoded channels
  uint32_t* argb;        // height x width
};

// Reads one pattern at the stream position; the pattern may not extend past
// `blockEnd` (the end of its "Patt" block). The stream is left at the
// pattern's end (never past blockEnd). A failed pattern is not added.
// Answers 0, -4, -5, -19, -20, -101, -531, -533.
int PsdReadPattern(PsdDocument* doc, int64_t blockEnd);
// Frees every pattern and the list.
void PsdFreePatterns(PsdDocument* doc);
