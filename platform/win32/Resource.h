// Resources. What Windows keeps inside the executable (textures, cursors,
// bitmaps) lies beside the program here: one file per resource in the
// "Resources" folder of the program folder, named after the resource's
// number ("114.cur", "2001.png") or its name ("SKIN.png", matched without
// regard to case, as Windows matches resource names).
#pragma once

#include <string>

#include "platform/win32/BaseTypes.h"

// A resource named by number travels as a pointer value up to 0xFFFF.
inline const char* MAKEINTRESOURCEA(WORD id) { return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(id)); }
inline const char* MAKEINTRESOURCE(WORD id) { return MAKEINTRESOURCEA(id); }
inline bool IS_INTRESOURCE(const char* name) { return reinterpret_cast<std::uintptr_t>(name) <= 0xFFFF; }

// The path of the resource `name` (a number from MAKEINTRESOURCE or a
// name) of the program, whose file ends in `extension` (".cur"; null or
// empty: any extension, the first match in name order). Every module
// handle stands for the program: it has no other modules. Empty when there
// is no such file, for number 0, for an empty name and for names holding a
// path separator.
std::string FindResourceFile(HMODULE module, const char* name, const char* extension);

// The folder searched from now on; null goes back to the default
// "<program folder>/Resources". For tests and for running from the build
// tree.
void SetResourceFolder(const char* folder);
