#pragma once
// The image resource section: resolution, alpha-channel names and ids,
// caption, display info, layer groups, thumbnail, version info and the
// global light settings.

#include "psd/PsdDocument.h"

// Reads the section, interpreting the resources the document's load tag
// asks for. Every resource is parsed within its own data only. Answers 0,
// -4, -5 (section or block past the end of the file), -400 (a block without
// "8BIM"), -533 (a block running past the end of the section).
int PsdReadImageResources(PsdDocument* doc);
// Frees alpha-channel records, group ids, thumbnail bytes and version names.
void PsdFreeImageResources(PsdDocument* doc);
