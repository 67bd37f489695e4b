#pragma once
// The merged (composite) image: the last section of the file.

#include "psd/PsdDocument.h"

// Reads the image data into the merged buffers and the alpha-channel
// planes; gives a layerless document one layer showing the merged image
// (tags All and Layers). Answers 0, -4, -20, -101, -533 (sizes the file
// cannot back), -534 (provider buffer too small).
int PsdReadMergedImage(PsdDocument* doc);
// Frees the merged buffers the reader allocated, and the decode buffer.
void PsdFreeMergedImage(PsdDocument* doc);
