// Reading and changing a whole ini file the way the profile functions do:
// for other ini-based stand-ins (the registry).
#pragma once

#include "platform/profile/IniDocument.h"
#include "platform/win32/BaseTypes.h"

#include <functional>

// Parses the file into *doc; a missing file is an empty document. False
// when the file cannot be read or is larger than an ini file may be.
bool ReadProfile(const char* file, IniDocument* doc);

// Runs `change` on the file's document while holding the file's write lock
// (other threads and processes wait) and, when it returns true and the
// text changed, puts the new text in place with a rename. `create` makes a
// missing file; otherwise a missing file is left missing and `change` is
// not run. FALSE with GetLastError when the file cannot be locked, read or
// written, or is write-protected.
BOOL EditProfile(const char* file, bool create, const std::function<bool(IniDocument&)>& change);
