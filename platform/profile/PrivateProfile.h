// The Windows private-profile functions on ini files (IniDocument rules).
// Writers lock the file against each other (other threads and processes)
// for the whole read-change-write, and put the new text in place with a
// rename, so a reader never sees a torn file and no writer loses another
// writer's keys.
#pragma once

#include "platform/win32/BaseTypes.h"

// Copies the value of `key` in `section` of `fileName` (or `defaultValue`
// when the file, section or key is missing) into `out`, cut to size - 1
// bytes without splitting a UTF-8 character, and NUL-terminates it.
// Returns the number of bytes copied. Section and key must be given.
DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue, char* out,
                               DWORD size, const char* fileName);

// Sets `key` in `section` to `value`, creating the file, section and key as
// needed; a null value deletes the key, and a null key the whole section.
// Returns FALSE (GetLastError tells
// why) when the file cannot be written, is write-protected, or a name or
// the value would not stay one line in the file.
BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                const char* fileName);
