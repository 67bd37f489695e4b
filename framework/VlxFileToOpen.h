// One file chosen in an open-file dialog, and the row types the dialogs
// take. A list of chosen files grows with VlxArray<VlxFileToOpen>::Add.
#pragma once

#include "framework/VlxArray.h"
#include "platform/win32/BaseTypes.h"

struct VlxFileToOpen {
  char path[MAX_PATH];  // NUL-terminated full path
};

// One filter row: a description and its patterns ("*.ovp", "*.jpg;*.jpeg").
// A first row whose pattern is exactly "*!?" asks for a combined row of
// every pattern, described by that row's description.
struct VlxFileToOpenFormatDesc {
  char description[256];
  char pattern[256];
};
