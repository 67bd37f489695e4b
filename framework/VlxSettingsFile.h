// Helpers for every read and write of the settings files ("Orvalen.ini",
// "LensesBase.ini", printer keys). Their one rule: a key whose value is
// empty counts as missing, and a missing key leaves the caller's variable
// untouched, so callers preset their defaults and then read.
//
// All take the ini file's path, the section and the key. Results: 1 for
// success, 0 for failure.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/win32/BaseTypes.h"

// Size of the value buffer: longer values read as their first 259 bytes.
constexpr int VLX_INI_VALUE_SIZE = 260;

// 1 when the value is not empty. `out` (260 bytes) receives the value, or
// the empty text when the key is missing or empty.
BOOL IniReadString(const char* file, const char* section, const char* key, char* out);
// A path, read whole: 1 when the value is not empty and shorter than
// `size` bytes, with `out` (`size` bytes) holding it; otherwise 0 and `out`
// empty (a path is never cut).
BOOL IniReadPath(const char* file, const char* section, const char* key, char* out, DWORD size);
// 1 when the value is not empty; only then *out := the value as strtol
// base 10 reads it (text without digits gives 0; out-of-range values are
// clamped to the int range).
BOOL IniReadInt(const char* file, const char* section, const char* key, int* out);
// As IniReadInt, converted as atof does.
BOOL IniReadFloat(const char* file, const char* section, const char* key, float* out);
BOOL IniReadDouble(const char* file, const char* section, const char* key, double* out);
// As IniReadInt, but only a value within [low, high] is stored: anything
// else leaves *out (the default) as it was and gives 0.
BOOL IniReadIntInRange(const char* file, const char* section, const char* key, int* out, int low, int high);
// As IniReadFloat and IniReadDouble, but only a finite value within
// [low, high] is stored; anything else leaves *out as it was and gives 0.
BOOL IniReadFloatInRange(const char* file, const char* section, const char* key, float* out, double low,
                         double high);
BOOL IniReadDoubleInRange(const char* file, const char* section, const char* key, double* out, double low,
                          double high);

// Write the value, creating file, section and key as needed; 1 when written.
BOOL IniWriteString(const char* file, const char* section, const char* key, const char* text);
// "%d".
BOOL IniWriteInt(const char* file, const char* section, const char* key, int value);
// Writes every key of `values` ("%d") in one change of the file: all of
// them reach the file, or none does (the file stays as it was). 1 when
// written; 0 with GetLastError telling why (ERROR_DISK_FULL, ...).
BOOL IniWriteInts(const char* file, const char* section,
                  const std::vector<std::pair<std::string, int>>& values);
// "%f" (six decimals).
BOOL IniWriteFloat(const char* file, const char* section, const char* key, float value);
BOOL IniWriteDouble(const char* file, const char* section, const char* key, double value);
// Removes the key, or with a null key the whole section; 1 when the file
// operation succeeded (also when there was no such key).
BOOL IniDeleteKey(const char* file, const char* section, const char* key);
