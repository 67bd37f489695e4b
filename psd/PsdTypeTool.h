#pragma once
// The legacy type tool block ("tySh") of text layers in old files: transform,
// fonts, style runs, placement, lines and colour. Kept with the layer as
// additional-information kind 13; the layer's kind is not changed.

#include <cstdint>

#include "psd/PsdDocument.h"

struct PsdTypeFont {
  int16_t mark;
  uint32_t fontType;
  char name[256];        // Pascal string bytes, zero-terminated
  char familyName[256];
  char styleName[256];
  int16_t script;
  int32_t axisCount;
  int32_t* axisValues;   // axisCount values, or null
};

struct PsdTypeStyle {
  int16_t mark, faceMark;
  int32_t size, tracking, kerning, leading, baseShift;
  uint8_t autoKern;
  uint8_t rotate;
};

struct PsdTypeLine {
  uint32_t characterCount;
  int16_t orientation, alignment, character, style;
};

struct PsdTypeToolInfo {
  double transform[6];
  int16_t fontCount;
  PsdTypeFont* fonts;
  int16_t styleCount;
  PsdTypeStyle* styles;
  int16_t type;
  int32_t scalingFactor, characterCount, horizontalPlacement, verticalPlacement, selectionStart,
      selectionEnd;
  int16_t lineCount;
  PsdTypeLine* lines;
  uint32_t color;  // ARGB
  uint8_t antiAlias;
};

// Reads the block at the stream's position (padded length `blockLength`).
// Answers 0, OutOfMemory, TooManyLayerInfos, or BadLength when a count or
// field does not fit in the block (negative counts included). The record
// stays with the layer whatever happens after it was added.
int PsdReadTypeTool(PsdDocument* doc, PsdDocumentLayer* layer, int64_t blockLength);

// Frees each font's axis values, the fonts, styles, lines and the record.
void PsdFreeTypeTool(PsdTypeToolInfo* record);
