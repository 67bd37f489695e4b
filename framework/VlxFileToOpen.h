// One file chosen in an open-file dialog, and the row types the dialogs
// take. A list of chosen files grows with VlxFilesToOpen::Add.
#pragma once

#include <string>

#include "framework/VlxArray.h"
#include "platform/win32/BaseTypes.h"

// A full path of any length: paths deep in a user's folders pass the
// 260-byte limit of the old record, and a cut path names another file.
struct VlxFileToOpen {
  std::string path;
};
// The list of chosen files; elements own their text, so they are copied by
// assignment.
using VlxFilesToOpen = VlxArray<VlxFileToOpen, false>;

// One filter row: a description and its patterns ("*.ovp", "*.jpg;*.jpeg").
// A first row whose pattern is exactly "*!?" asks for a combined row of
// every pattern, described by that row's description.
struct VlxFileToOpenFormatDesc {
  char description[256];
  char pattern[256];
};
